#pragma once
// The cipher of the passwords kept in Config.ini: pairs of hexadecimal digits, each byte chained to the
// pair before it and XORed with the key.
#include <QString>
#include <optional>

namespace ADOHelper {

// DecryptString's key when none is given.
inline const QString kDefaultDecryptKey = QStringLiteral("qarnelvistowe");

// The plain text; a malformed source shows the layer's message naming "DecryptString" and gives "".
QString DecryptString(const QString& source, const QString& key);
// The text DecryptString turns back into plain, starting from firstOffset (0-255); nothing when plain
// is empty or it or the key holds a character the cipher cannot carry (it works on single bytes:
// U+0001 to U+00FF).
std::optional<QString> EncryptString(const QString& plain, const QString& key, int firstOffset);

} // namespace ADOHelper
