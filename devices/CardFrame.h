#pragma once
// The frames an ID-card reader speaks (GA/T 467): the header AA AA AA 96 69, a two-byte length (big
// endian) counting the body and the checksum, the body, and the XOR of the length bytes and the body.
// A command's body is its command and parameter bytes and data; a reply's body starts with the three
// status bytes SW1 SW2 SW3.
#include <QByteArray>
#include <QtGlobal>

namespace CardFrame {

inline const QByteArray kHeader = QByteArrayLiteral("\xAA\xAA\xAA\x96\x69");
// The longest body a reader sends (text and photo with a fingerprint block is about 2.3 KiB); a longer
// length field is noise, not a frame.
constexpr int kMaxBody = 4096;

// Replies' third status byte. Every other value is a failure of the step (80 no card found, 81 select
// failed, 41 read failed: the card went away).
constexpr quint8 kSuccess = 0x90;
constexpr quint8 kCardFound = 0x9F;
constexpr quint8 kBadChecksumReceived = 0x10; // the reader received our frame damaged

QByteArray Encode(const QByteArray& body);
QByteArray Command(quint8 command, quint8 parameter, const QByteArray& data = {});

struct Reply {
    quint8 sw1 = 0, sw2 = 0, sw3 = 0;
    QByteArray data;
};

// Takes frames out of the bytes as they arrive, in pieces of any size. Bytes before a header are
// skipped; a frame whose checksum or length is wrong is reported and skipped by one byte, so that a
// header inside it is still found.
class Decoder {
public:
    enum class Result { NeedMore, Frame, BadChecksum, BadLength };

    void feed(const QByteArray& bytes) { m_buffer += bytes; }
    // The next frame's body, or why none can be taken yet.
    Result next(QByteArray& body);
    void clear() { m_buffer.clear(); }
    qsizetype buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};

// A reply body split into its status and data; false when it is shorter than the three status bytes.
bool ParseReply(const QByteArray& body, Reply& reply);

} // namespace CardFrame
