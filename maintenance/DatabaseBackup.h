#pragma once
// Backup and restore of the database file, without windows. A backup is taken with SQLite's online
// backup into a temporary file beside its final name, checked, and only then given that name, so a
// backup taken while another desk writes is never torn. A restore accepts only a sound receipt
// database, saves the current one as a backup first and swaps the chosen copy in whole.
#include <QDateTime>
#include <QString>

namespace DatabaseBackup {

// Full-width colons between hour, minute and second: the ordinary colon is no file-name character
// on every system the backups may be carried to.
inline const QString kBackupStampPattern = QStringLiteral("yyyy_MM_dd_HH：mm：ss");

// folder + "/Data_" + stamp + ".bak"; a folder ending in a separator gives a doubled one, which the
// file system accepts.
QString BackupFileName(const QString& folder, const QDateTime& when);

// The backup folder: read from DatabaseBackupPath when the main window is shown, changed only by
// the backup window's folder picker (which also writes the key).
void LoadBackupFolder();
QString BackupFolder();
void ChooseBackupFolder(const QString& folder);

// On the server (DatabaseEngine PostgreSQL) backup and restore run pg_dump and pg_restore instead, with
// the same file names, checks and results.

// Copies the database file into BackupFileName(folder, when). The folder is created when missing
// (one level only); a backup of that name already there makes it fail. The file is owner-only.
bool RunBackup(const QString& folder, const QDateTime& when);
// The same from any database file to any target name (the target must not exist yet).
bool BackupDatabaseFile(const QString& databaseFile, const QString& target);

// An SQLite database that passes its integrity check and holds the six tables of the program.
bool IsReceiptDatabase(const QString& file);

enum class RestoreResult { Restored, NotAdministrator, NoFile, Failed };

// Replaces the database file with a copy of chosenFile (blanks around the name are ignored). Only
// for an administrator; the current database is first backed up into the backup folder.
RestoreResult RunRestore(const QString& chosenFile, const QDateTime& when);

// A new line with the tool's own words on why the last server backup or restore failed, to follow the
// failure message; empty otherwise.
QString FailureNote();

// Opens the backup folder in the desktop's file browser, or tells that there is none yet.
void OpenBackupFolder();

} // namespace DatabaseBackup
