/*
 * Parses field texts into numbers and date-times, throwing EConvertError with the text as it was
 * given when no form fits, and tidies pasted text without throwing.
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

QString OneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    return line;
}

std::optional<QString> AmountText(const QString& text) {
    // NFKC folds the full-width forms ("２５８．５０", the ideographic blank) and ￥ to ¥.
    QString amount = text.normalized(QString::NormalizationForm_KC).trimmed();
    // Only one sign goes, and the second trim takes the blank before it: "２５８．５０ 元" gives
    // "258.50", while "5元元" keeps a 元 and ends as nothing.
    if (amount.endsWith(u'元') || amount.endsWith(u'¥'))
        amount = amount.chopped(1).trimmed();
    bool point = false;
    for (const QChar c : amount) {
        if (c == u'.' && !point)
            point = true;
        else if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // An empty text and a lone "." get here too; StrToFloat refuses both.
    return amount;
}

} // namespace TextConversion
