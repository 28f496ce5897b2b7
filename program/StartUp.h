#pragma once
// What the executable does before the login: its command line, the data folder it works in and the
// schema of the database it opens.
#include <QIcon>
#include <QString>
#include <QStringList>

namespace StartUp {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool selfTest = false;
    bool backup = false;  // --backup [FOLDER]
    QString backupFolder; // its folder, empty for the configured one
    QString dataDir;      // --data-dir, empty when not given
    QString error;        // an unknown option or a missing value
};

// arguments as QCoreApplication::arguments() gives them: the program's name first, Qt's own options
// already taken out.
CommandLine ParseCommandLine(const QStringList& arguments);
// The texts of --help and --version (the manual page is made from them).
QString HelpText();
QString VersionText();

// Chooses the data folder (--data-dir, the environment variable, Data/ beside the executable, the user's
// data folder) and lays out a new one from the shipped files. False, after telling the clerk why, when
// the program cannot work in it.
bool PrepareDataFolder(const QString& requested);

// Removes what an interrupted backup or restore left in the data and backup folders, then brings the
// database to this program's schema version, backing it up first. False, after telling the
// clerk why, when the program must not open it (newer than the program, a step failed). A database that
// cannot be reached is left to the login to report.
bool UpgradeDatabase();

// --backup: one backup of the configured database into line.backupFolder (or the configured folder),
// without a display or a login, then the pruning of the command's own old backups. Prints the backup's
// path; returns the exit code (non-zero with the reason on standard error). Needs a QCoreApplication.
int RunBackupCommand(const CommandLine& line);

// The menu entry's icon in every size it ships in (compiled into the executable), for the windows.
QIcon ProgramIcon();

// For --self-test: once the login window is shown, prints so, closes it and sets *shown.
void WatchForLogin(bool* shown);

} // namespace StartUp
