/*
 * Finds the ini file of the language chosen in the settings and reads or edits its translations.
 * Both list getters parse that file afresh on each call, with no cache, while a write loads it,
 * changes one existing entry and saves it. Exceptions while reading or writing entries become
 * empty lists or false.
 */
#include "data/LanguageHelper.h"

#include "data/AppPaths.h"
#include "data/IniFile.h"
#include "data/SearchFileHelper.h"
#include "data/Settings.h"

#include <QDir>
#include <exception>

namespace LanguageHelper {
namespace {

// Parallel lists: values[i] belongs to keys[i], so both must grow together.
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
            // A key without a value still adds an empty string; skipping it would shift every
            // later pair.
            entries.values << file.value(kTranslationsSection, key).value_or(QString());
        }
    } catch (const std::exception&) {
        // Drops whatever was gathered before the exception, so callers never get a partial list.
        return {};
    }
    return entries;
}

} // namespace

QString CurrentLanguageFile() {
    // With the setting at "English" this gives English.ini in the language folder.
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
        // The save is skipped when setValue returns false.
        return file.setValue(section, key, value) && file.save();
    } catch (const std::exception&) {
        return false;
    }
}

QLocale QtLocaleFor(const QString& languageName) {
    static const struct {
        const char16_t* name;
        QLocale::Language language;
        QLocale::Territory territory;
    } known[] = {
        {u"简体中文", QLocale::Chinese, QLocale::China},
        {u"繁體中文", QLocale::Chinese, QLocale::Taiwan},
        {u"English", QLocale::English, QLocale::UnitedStates},
    };
    for (const auto& entry : known)
        if (languageName.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return QLocale(entry.language, entry.territory);
    // An unlisted name falls back to Chinese (China).
    return QLocale(QLocale::Chinese, QLocale::China);
}

} // namespace LanguageHelper
