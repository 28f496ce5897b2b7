#pragma once
// Backup and restore of the database file, without windows. A backup is taken with SQLite's online
// backup into a temporary file beside its final name, checked, and only then given that name, so a
// backup taken while another desk writes is never torn. A restore treats the chosen file as untrusted
// input: only its rows come back, into a fresh database (RestoreCandidate), the current data is saved
// as a backup first, and the checked copy is renamed over the database. Results and reasons go to the
// log (lcBackup).
#include "maintenance/AgeFile.h"

#include <QDateTime>
#include <QString>

namespace DatabaseBackup {

// Full-width colons between hour, minute and second: the ordinary colon is no file-name character
// on every system the backups may be carried to.
inline const QString kBackupStampPattern = QStringLiteral("yyyy_MM_dd_HH：mm：ss");

// folder + "/Data_" + stamp + ".bak", and ".age" after it while backups are encrypted; a folder ending
// in a separator gives a doubled one, which the file system accepts.
QString BackupFileName(const QString& folder, const QDateTime& when);
// The name of a backup made by the command line, the only ones its pruning may remove:
// "Data_" + stamp + "_scheduled.bak" (+ ".age").
QString ScheduledBackupFileName(const QString& folder, const QDateTime& when);

// The owner's age recipient every backup is encrypted for ([Backup] Recipient); empty while backups
// are not encrypted. Encrypted backups are taken into a private folder inside the data folder, checked
// there, and reach the backup folder only as ciphertext.
QString BackupRecipient();
// Sets or (with an empty text) removes the recipient, with its row in the audit trail. For an
// administrator only; false with LastFailure() set otherwise or for a malformed recipient.
bool ChangeBackupRecipient(const QString& recipient);

// The backup folder: read from DatabaseBackupPath when the main window is shown, changed by the
// backup window's folder picker or by a backup into the folder typed there (both write the key).
void LoadBackupFolder();
QString BackupFolder();
void ChooseBackupFolder(const QString& folder);

// On the server (DatabaseEngine PostgreSQL) backup and restore run pg_dump and pg_restore instead, with
// the same file names, checks and results.

// Copies the database file into BackupFileName(folder, when). The folder, a full path, is created
// owner-only when missing (one level only); a backup of that name already there makes it fail. The file is
// owner-only. Each backup adds its row to the audit trail.
bool RunBackup(const QString& folder, const QDateTime& when);
// The same without the row: before a schema upgrade the database may not have the trail's table yet.
bool RunBackupBeforeUpgrade(const QString& folder, const QDateTime& when);
// A one-off backup encrypted with a passphrase (scrypt, work factor 2^18) instead of the recipient, for
// handing over to someone without the key file; named like BackupFileName, with ".age".
bool RunPassphraseBackup(const QString& folder, const QDateTime& when, const QString& passphrase);
// The backup of the command line, under ScheduledBackupFileName.
bool RunScheduledBackup(const QString& folder, const QDateTime& when);
// The file the last successful backup on this thread was written to.
QString LastBackupFile();

// After the backup at closing failed for reason: logs it and keeps the reason for the notice at the
// next start.
void RecordClosingFailure(const QString& reason);
// The reason kept by RecordClosingFailure, once: empty when there is none or it was taken already.
QString TakeClosingFailure();
// The same from any database file to any target name (the target must not exist yet).
bool BackupDatabaseFile(const QString& databaseFile, const QString& target);

// An SQLite database that passes its integrity check and holds the six tables of the program.
bool IsReceiptDatabase(const QString& file);

enum class RestoreResult { Restored, NotAdministrator, NoFile, Failed };

// Whether file is an encrypted backup, which a restore opens with unlock.
bool IsEncryptedBackup(const QString& file);

// Replaces the database with the rows of chosenFile (blanks around the name are ignored). Only for an
// administrator; the current database is first backed up into the backup folder, with every other
// program's writes kept out from before that backup until the new data is in place. An encrypted file
// is decrypted with unlock into a private folder inside the data folder first and then checked like
// any other. A refused file leaves the database as it was, byte for byte, and LastFailure() says why.
RestoreResult RunRestore(const QString& chosenFile, const QDateTime& when,
                         const AgeFile::Unlock& unlock = {});

// Why the last backup or restore on this thread failed (the server tools' own words included); empty
// after success.
QString LastFailure();
// A reason on a new line, to follow a failure message; empty when there is no reason.
QString FailureNote(const QString& reason);

// Opens the backup folder in the desktop's file browser, or tells that there is none yet.
void OpenBackupFolder();

} // namespace DatabaseBackup
