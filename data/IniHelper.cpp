#include "data/IniHelper.h"

#include "data/AppPaths.h"
#include "data/IniFile.h"

#include <exception>
#include <optional>

namespace IniHelper {
namespace {

// Only the configuration file lives beside the program whatever the current directory; any other
// name is used as given, a relative one against the current directory as on Windows.
QString resolve(const QString& fileName) {
    if (fileName == kConfigFile)
        return AppPaths::Resolve(fileName);
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// The loaded file, or nothing when it exists but cannot be read (a missing file loads as empty).
std::optional<IniFile> open(const QString& fileName) {
    if (fileName.isEmpty())
        return std::nullopt;
    IniFile ini(resolve(fileName));
    if (ini.load() == IniFile::LoadStatus::Failed)
        return std::nullopt;
    return ini;
}

bool write(const QString& section, const QString& key, const QString& value, const QString& fileName) {
    try {
        std::optional<IniFile> ini = open(fileName);
        return ini && ini->setValue(section, key, value) && ini->save();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QString ReadIniString(const QString& section, const QString& key, const QString& defaultValue,
                      const QString& fileName) {
    try {
        const std::optional<IniFile> ini = open(fileName);
        return ini ? ini->readString(section, key, defaultValue) : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

int ReadIniInteger(const QString& section, const QString& key, int defaultValue, const QString& fileName) {
    try {
        const std::optional<IniFile> ini = open(fileName);
        return ini ? ini->readInteger(section, key, defaultValue) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

bool ReadIniBool(const QString& section, const QString& key, bool defaultValue, const QString& fileName) {
    try {
        const std::optional<IniFile> ini = open(fileName);
        return ini ? ini->readBool(section, key, defaultValue) : false;
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteIniString(const QString& section, const QString& key, const QString& value,
                    const QString& fileName) {
    return write(section, key, value, fileName);
}

bool WriteIniInteger(const QString& section, const QString& key, int value, const QString& fileName) {
    return write(section, key, QString::number(value), fileName);
}

bool WriteIniBool(const QString& section, const QString& key, bool value, const QString& fileName) {
    return write(section, key, value ? QStringLiteral("1") : QStringLiteral("0"), fileName);
}

} // namespace IniHelper
