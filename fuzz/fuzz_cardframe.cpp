// The ID-card reader's frame decoder and card text on arbitrary bytes from the serial line. Checks,
// besides crashes: the bytes fed in any pieces give the same frames as fed whole; every frame taken
// out stands in the input as it would be encoded; the decoder never holds more than one longest
// frame's worth of bytes after it is done; a text block that parses has its fields within their sizes.
#include "FuzzSupport.h"
#include "devices/CardFrame.h"
#include "devices/IdCardRecord.h"

namespace {

QList<QByteArray> framesOf(const QByteArray& bytes, int piece, CardFrame::Decoder& decoder) {
    QList<QByteArray> bodies;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        decoder.feed(bytes.mid(at, piece));
        QByteArray body;
        for (auto r = decoder.next(body); r != CardFrame::Decoder::Result::NeedMore; r = decoder.next(body))
            if (r == CardFrame::Decoder::Result::Frame)
                bodies << body;
    }
    return bodies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallSilentDialogs();
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    CardFrame::Decoder whole, pieces;
    const QList<QByteArray> once = framesOf(bytes, int(std::max<qsizetype>(bytes.size(), 1)), whole);
    const QList<QByteArray> split = framesOf(bytes, piece, pieces);
    fuzz::Check(once == split, "frames depend on how the bytes arrive", QString::number(piece));
    for (const QByteArray& body : once)
        fuzz::Check(bytes.contains(CardFrame::Encode(body)), "a frame that is not in the input",
                    QString::fromLatin1(body.toHex()));
    fuzz::Check(whole.buffered() <= CardFrame::kHeader.size() + 2 + CardFrame::kMaxBody + 1,
                "the decoder holds more than one frame", QString::number(whole.buffered()));

    if (bytes.size() >= IdCardText::kSize) {
        QString problem;
        const std::optional<IdCardRecord> card = IdCardText::Parse(bytes.left(IdCardText::kSize), &problem);
        if (card) {
            fuzz::Check(card->name.size() <= 15 && card->address.size() <= 35 && card->idNumber.size() <= 18,
                        "a field longer than its place", card->name);
            fuzz::Check(card->birthDate.isValid() && card->validFrom.isValid(), "a date that is no date",
                        card->name);
        } else {
            fuzz::Check(!problem.isEmpty(), "a refused text block without a reason", QString());
        }
    }
    return 0;
}
