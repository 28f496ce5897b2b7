#pragma once
// The encrypted backup of the embedded database without a plaintext copy anywhere: one read transaction
// holds the database still while its integrity is checked and its file's bytes, read through SQLite's own
// file handle, are encrypted into the backup. Memory stays at a few chunks whatever the database's size.
#include "maintenance/AgeFile.h"

#include <QString>

class QIODevice;

namespace SealedBackup {

enum class Result { Sealed, Failed, NotPossible };

// Encrypts databaseFile into out for sender. NotPossible (nothing written) when the file alone is not the
// whole database (a write-ahead log holds part of it): the caller then takes a copy first. Failed with
// reason set otherwise.
Result SealDatabaseFile(const QString& databaseFile, QIODevice& out, const AgeFile::Sender& sender,
                        int busyWaitMs, QString* reason);

} // namespace SealedBackup
