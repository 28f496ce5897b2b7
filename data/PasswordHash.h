#pragma once
// Passwords are kept as Argon2id hash strings (libsodium), never in the clear.
#include <QString>

namespace PasswordHash {
// An empty text when hashing failed (out of memory).
QString Hash(const QString& password);
bool Verify(const QString& password, const QString& hash);
// Whether text is a hash string this program makes (Argon2id with its own cost settings), so that a
// login can verify against it in the usual time: a foreign or damaged one, or one asking for far more
// memory or time, is not.
bool IsOwnHash(const QString& text);
} // namespace PasswordHash
