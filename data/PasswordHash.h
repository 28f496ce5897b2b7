#pragma once
// Passwords are kept as Argon2id hash strings (libsodium), never in the clear.
#include <QString>

namespace PasswordHash {
// An empty text when hashing failed (out of memory).
QString Hash(const QString& password);
bool Verify(const QString& password, const QString& hash);
} // namespace PasswordHash
