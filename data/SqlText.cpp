// The quoting rule and the line joining of statement text.
#include "data/SqlText.h"

namespace ADOHelper {

QString JetLower(const QString& text) {
    return text.toLower();
}

QString Quoted(const QString& value) {
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString JoinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace ADOHelper
