#pragma once
// The six configuration operations. A write opens the file, changes one line and closes it; a read
// is answered from the file as last parsed while the file on disk is unchanged, so a change made by
// any writer is seen by the next read. Errors are never shown. The file name "Data\Config.ini" is taken
// relative to the program folder.
#include <QString>

namespace IniHelper {

inline const QString kConfigFile = QStringLiteral("Data\\Config.ini");

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName = kConfigFile);
int ReadIniInteger(const QString& section, const QString& key, int defaultValue,
                   const QString& fileName = kConfigFile);
bool ReadIniBool(const QString& section, const QString& key, bool defaultValue,
                 const QString& fileName = kConfigFile);
bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName = kConfigFile);
bool WriteIniInteger(const QString& section, const QString& key, int value,
                     const QString& fileName = kConfigFile);
bool WriteIniBool(const QString& section, const QString& key, bool value,
                  const QString& fileName = kConfigFile);

} // namespace IniHelper
