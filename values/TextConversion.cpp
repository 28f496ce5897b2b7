/*
 * Turns trimmed field text into a double or a QDateTime, and throws EConvertError quoting the
 * untrimmed text when no accepted form matches.
 */
#include "values/TextConversion.h"

#include "core/AppErrors.h"
#include "values/SystemFormats.h"

#include <cmath>

namespace TextConversion {

double StrToFloat(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw EConvertError(QStringLiteral("“%1”不是有效的浮点数。").arg(text));
    return value;
}

QDateTime StrToDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    // A format must match the whole text, so a date alone fails both and reaches the QDate attempt
    // below.
    for (const QString& format : {SystemFormats::kDateTime, QStringLiteral("yyyy-MM-dd HH:mm")}) {
        const QDateTime value = QDateTime::fromString(trimmed, format);
        if (value.isValid())
            return value;
    }
    const QDate date = QDate::fromString(trimmed, SystemFormats::kShortDate);
    if (date.isValid())
        return date.startOfDay();
    throw EConvertError(QStringLiteral("“%1”不是有效的日期时间。").arg(text));
}

} // namespace TextConversion
