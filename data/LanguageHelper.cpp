#include "data/LanguageHelper.h"

#include "data/AppPaths.h"
#include "data/IniFile.h"
#include "data/SearchFileHelper.h"
#include "data/Settings.h"

#include <QDir>
#include <exception>

namespace LanguageHelper {
namespace {

struct Entries {
    QStringList keys;
    QStringList values;
};

Entries readEntries() {
    Entries entries;
    try {
        IniFile file(CurrentLanguageFile());
        if (file.load() != IniFile::LoadStatus::Loaded)
            return entries;
        for (const QString& key : file.keys(kTranslationsSection)) {
            entries.keys << key;
            entries.values << file.value(kTranslationsSection, key).value_or(QString());
        }
    } catch (const std::exception&) {
        return {};
    }
    return entries;
}

} // namespace

QString CurrentLanguageFile() {
    return QDir(AppPaths::LanguageFolder()).filePath(Settings::Read(Settings::CurrentLanguage) + ".ini");
}

QStringList GetLanguageList() {
    return SearchFileHelper::SearchFiles(AppPaths::LanguageFolder(), true, QStringLiteral(".ini"));
}

QStringList GetLanguageKeys() {
    return readEntries().keys;
}

QStringList GetLanguageValues() {
    return readEntries().values;
}

bool WriteLanguageText(const QString& section, const QString& key, const QString& value) {
    try {
        IniFile file(CurrentLanguageFile());
        // Only entries the shipped file already has are changed; a missing file is not created.
        if (file.load() != IniFile::LoadStatus::Loaded || !file.value(section, key))
            return false;
        return file.setValue(section, key, value) && file.save();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace LanguageHelper
