#pragma once
// The program folder: the folder that holds Data/. The executable's folder at run time;
// tests point it at a temporary folder.
#include <QString>

namespace AppPaths {

QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// Maps a Windows-style name relative to the program folder ("Data\Config.ini") to a path on this
// machine; an absolute name is only normalised.
QString Resolve(const QString& windowsStyleName);

// A Windows default such as "D:\澜汀收据（备份目录）" gets the same folder name under the home folder.
QString LocalizeWindowsDefault(const QString& path);

// Makes a file readable and writable by its owner only (0600), a folder usable by its owner only
// (0700): guests' data must not be readable by other users of the machine. False when the mode could
// not be changed (a file of another user, a missing file).
bool MakeOwnerOnly(const QString& path);
// Creates Data/ when missing and makes it, the database, its journal and Config.ini owner-only.
// Files the program cannot change are left as they are.
void SecureDataFolder();

QString ConfigFile();   // Data/Config.ini
QString DatabaseFile(); // Data/Data.mdb
QString TemplateFolder();
QString TemplateFile(const QString& templateName); // Data/Template/<templateName>.fr3
QString LanguageFolder();

} // namespace AppPaths
