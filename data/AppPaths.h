#pragma once
// The program folder: the folder that holds Data/. The executable's folder at run time;
// tests point it at a temporary folder. The data folder is that folder's Data/ unless the program
// was started with another one (an installed program keeps it in the user's home).
#include <QString>

namespace AppPaths {

QString ProgramFolder();
// Also makes the data folder that folder's Data/ again.
void SetProgramFolder(const QString& folder);

// Where Config.ini, Data.mdb, Language/ and Template/ lie.
QString DataFolder();
void SetDataFolder(const QString& folder);

// Maps a Windows-style name relative to the program folder ("Data\Config.ini") to a path on this
// machine, names under "Data" into the data folder; an absolute name is only normalised.
QString Resolve(const QString& windowsStyleName);

// A Windows default such as "D:\澜汀收据（备份目录）" gets the same folder name under the home folder,
// or beside the data folder when that is not the program folder's own.
QString LocalizeWindowsDefault(const QString& path);

// The environment variable that names the data folder, as --data-dir does.
inline constexpr char kDataDirVariable[] = "LANTING_RECEIPT_DATA_DIR";
// The shipped files of an installed program: ../share/lanting-receipt from the executable's folder.
QString SharedFilesFolder();
// Where the data lives, in this order: the requested folder (--data-dir, else the environment
// variable), Data/ beside the executable, $XDG_DATA_HOME/lanting-receipt/Data.
QString ChooseDataFolder(const QString& requested);
// Makes a missing data folder (0700) from the shipped files in sharedFolder: Config.ini, Language/ and
// Template/ copied, Data.mdb made from schema.sql. Files already there stay untouched. An empty text
// when the folder is usable, otherwise what went wrong.
QString SeedDataFolder(const QString& folder, const QString& sharedFolder);

// Makes a file readable and writable by its owner only (0600), a folder usable by its owner only
// (0700): guests' data must not be readable by other users of the machine. False when the mode could
// not be changed (a file of another user, a missing file).
bool MakeOwnerOnly(const QString& path);
// Creates Data/ when missing and makes it, the database, its journal and Config.ini owner-only.
// Files the program cannot change are left as they are.
void SecureDataFolder();

// Why receipts cannot be saved in a database file: its folder (where its journal goes) or the file
// cannot be written, as on a read-only file system. Tried, not guessed from the modes; empty when both
// can be written. Without a file named, the data folder's database.
QString DataWriteProblem(const QString& databaseFile = {});
// The clerk's words for that: "数据目录只读，不能保存收据：" and what cannot be written.
QString ReadOnlyDataMessage(const QString& problem);

QString ConfigFile();   // Data/Config.ini
QString DatabaseFile(); // Data/Data.mdb
QString TemplateFolder();
QString TemplateFile(const QString& templateName); // Data/Template/<templateName>.fr3
QString LanguageFolder();

} // namespace AppPaths
