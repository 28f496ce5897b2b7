// DecryptString on arbitrary cipher texts and keys. Input: the cipher text, a line feed, the key.
// Besides crashes it checks the contract: a text of hex pairs (at least two) decodes to one character
// per pair after the first without a message; anything else gives an empty text and one message.
#include "FuzzSupport.h"
#include "data/ADOHelper.h"

namespace {

bool isAsciiHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Only whole pairs are read; a single digit at the end is ignored.
bool wellFormed(const QString& source) {
    if (source.size() < 4)
        return false;
    for (qsizetype i = 0; i < source.size() / 2 * 2; ++i)
        if (!isAsciiHex(source.at(i)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SilentDialogs& dialogs = fuzz::InstallSilentDialogs();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\n');
    const QString source = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString key = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    dialogs.messages = 0;
    const QString plain = ADOHelper::DecryptString(source, key);
    if (wellFormed(source)) {
        fuzz::Check(dialogs.messages == 0, "a well-formed cipher text was refused",
                    source + u'\n' + dialogs.lastText);
        fuzz::Check(plain.size() == (source.size() - 2) / 2, "wrong number of characters decoded", source);
    } else {
        fuzz::Check(plain.isEmpty(), "a malformed cipher text decoded to something", source);
        fuzz::Check(dialogs.messages == 1, "a malformed cipher text did not give exactly one message",
                    source);
    }
    return 0;
}
