#include "program/LanguageTexts.h"

#include "app/ApplyLanguage.h"

#include <QSet>

QStringList CollectWindowTexts(const QList<QWidget*>& windows) {
    QStringList texts;
    QSet<QString> seen;
    for (QWidget* window : windows)
        VisitWindowTexts(window, [&](const QString& text) {
            // What ApplyLanguage would look up: the text with its blanks around it removed. A text
            // that spans lines cannot be a key of an INI file and so is never replaced.
            const QString key = text.trimmed();
            if (!key.isEmpty() && !key.contains(QLatin1Char('\n')) && !key.contains(QLatin1Char('=')) &&
                !seen.contains(key)) {
                seen.insert(key);
                texts << key;
            }
            return text;
        });
    for (const QString& text : RunTimeTexts::kAll)
        if (!seen.contains(text))
            texts << text;
    return texts;
}
