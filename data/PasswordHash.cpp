/*
 * Makes and checks password hash strings with libsodium. Each public function first calls ready();
 * if the library cannot start, Hash gives an empty text and the others give false. Hash and
 * IsOwnHash must keep the same cost constants, or newly made hashes would not be recognised.
 */
#include "data/PasswordHash.h"

#include <sodium.h>

namespace PasswordHash {
namespace {
bool ready() {
    // A repeated sodium_init returns 1, so only negative values mean failure.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}
} // namespace

QString Hash(const QString& password) {
    if (!ready())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool Verify(const QString& password, const QString& hash) {
    if (!ready() || hash.isEmpty())
        return false;
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

bool IsOwnHash(const QString& text) {
    if (!ready() || !text.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)))
        return false;
    const QByteArray stored = text.toLatin1();
    // Nonzero covers both other cost settings and an unreadable string.
    return crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
}

} // namespace PasswordHash
