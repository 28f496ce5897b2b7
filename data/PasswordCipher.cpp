// DecryptString and its inverse, for the passwords kept in Config.ini.
#include "data/PasswordCipher.h"

#include "core/AppErrors.h"
#include "data/LayerError.h"

namespace ADOHelper {
namespace {

// Gives the value, 0 to 255, of the digits at position and position + 1: "1A" is 1 * 16 + 10 = 26.
// A missing or wrong digit throws, which Guarded turns into DecryptString's message.
int hexPair(const QString& source, qsizetype position) { // position counts from 1
    if (position + 1 > source.size())
        throw EConvertError(QStringLiteral("密文在第 %1 位缺少一对十六进制数字。").arg(position));
    const QString pair = source.mid(position - 1, 2);
    int value = 0;
    for (const QChar c : pair) {
        // isDigit() also accepts digits of other scripts, for which subtracting '0' gives no digit
        // value; the bound of 128 keeps them out.
        const int digit = c.isDigit() && c.unicode() < 128               ? c.unicode() - '0'
                          : (c.toLower() >= u'a' && c.toLower() <= u'f') ? c.toLower().unicode() - 'a' + 10
                                                                         : -1;
        if (digit < 0)
            throw EConvertError(QStringLiteral("“%1”不是有效的十六进制数。").arg(pair));
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString DecryptString(const QString& source, const QString& key) {
    return Guarded(QStringLiteral("DecryptString"), QString(), [&] {
        // Taken from the key passed in, not from usedKey: an empty key gives 0, so keyPosition
        // stays at 1 and only the default key's first character is used. EncryptString counts the
        // same way, and the two must agree.
        const qsizetype keyLength = key.size();
        const QString usedKey = key.isEmpty() ? kDefaultDecryptKey : key;
        qsizetype keyPosition = 0;
        int offset = hexPair(source, 1);
        qsizetype sourcePosition = 3;
        QString result;
        // The body runs at least once, so a source holding only the offset pair throws in hexPair.
        do {
            const int code = hexPair(source, sourcePosition);
            keyPosition = keyPosition < keyLength ? keyPosition + 1 : 1;
            int t = code ^ usedKey.at(keyPosition - 1).unicode();
            // Undoes the wrap at 255 in EncryptString: with offset 200, character 100 was stored
            // as 100 - 255 + 200 = 45, and 255 + 45 - 200 gives 100 again.
            t = t <= offset ? 255 + t - offset : t - offset;
            result += QChar(t);
            offset = code;
            sourcePosition += 2;
        } while (sourcePosition < source.size());
        return result;
    });
}

std::optional<QString> EncryptString(const QString& plain, const QString& key, int firstOffset) {
    if (plain.isEmpty() || firstOffset < 0 || firstOffset > 255)
        return std::nullopt;
    const QString usedKey = key.isEmpty() ? kDefaultDecryptKey : key;
    QString out = QStringLiteral("%1").arg(firstOffset, 2, 16, QLatin1Char('0')).toUpper();
    int offset = firstOffset;
    qsizetype keyPosition = 0;
    for (const QChar ch : plain) {
        const int c = ch.unicode();
        // Zero cannot be carried: its sum would equal the offset, which decrypts as 255.
        if (c < 1 || c > 255)
            return std::nullopt;
        keyPosition = keyPosition < key.size() ? keyPosition + 1 : 1;
        const int t = c + offset <= 255 ? c + offset : c - 255 + offset;
        const int keyCode = usedKey.at(keyPosition - 1).unicode();
        // A larger key code could push the XOR result past two hexadecimal digits and shift every
        // later pair.
        if (keyCode > 255)
            return std::nullopt;
        const int code = t ^ keyCode;
        out += QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
        offset = code;
    }
    return out;
}

} // namespace ADOHelper
