#pragma once
// Language files: Data/Language/<name>.ini, one per language, whose section "Translations" maps
// each built-in text of the windows to the text shown instead. The current language is the
// configuration's CurrentLanguage, read anew on every call so the custom texts window follows a
// change made in the language menu.
#include <QLocale>
#include <QString>
#include <QStringList>

namespace LanguageHelper {

inline const QString kTranslationsSection = QStringLiteral("Translations");

// The names of the language files (without ".ini"), in the order the folder lists them.
QStringList GetLanguageList();
// The entries of the current language file in file order; nothing on any error.
QStringList GetLanguageKeys();
QStringList GetLanguageValues();
// Changes one entry of the current language file; false on any error (read-only file, ...).
bool WriteLanguageText(const QString& section, const QString& key, const QString& value);

// The file of the current language (it may not exist).
QString CurrentLanguageFile();

// The locale whose Qt translation matches a language file's name ("繁體中文" → zh_TW, "English" → en);
// a name we do not know keeps the Simplified Chinese of the built-in texts.
QLocale QtLocaleFor(const QString& languageName);

} // namespace LanguageHelper
