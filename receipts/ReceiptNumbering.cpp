#include "receipts/ReceiptNumbering.h"

#include "app/AppErrors.h"
#include "data/IniHelper.h"

#include <QRegularExpression>
#include <limits>

namespace ReceiptNumbering {

namespace {

QString readKey(const QString& key) {
    return IniHelper::ReadIniString(kSection, key, QString());
}

} // namespace

bool StrToBool(const QString& text) {
    const QString trimmed = text.trimmed();
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    if (number.match(trimmed).hasMatch())
        return trimmed.toDouble() != 0.0;
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError(QStringLiteral("'%1' 不是有效的布尔值").arg(text));
}

bool IsDatePartOn() {
    const QString text = readKey(kPreDateKey);
    try {
        return StrToBool(text);
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("'%1' 不是有效的布尔值 (%2)").arg(text, kPreDateKey));
    }
}

QString DatePart(const QDate& day) {
    return day.toString(QStringLiteral("yyMMdd"));
}

QString GetReceiptNO() {
    return GetReceiptNO(QDate::currentDate());
}

QString GetReceiptNO(const QDate& today) {
    const QString prefix = readKey(kPreCustomKey);
    const QString datePart = IsDatePartOn() ? DatePart(today) : QString();
    return prefix + datePart + readKey(kBeginNumKey);
}

void AdvanceReceiptNO() {
    const QString current = readKey(kBeginNumKey);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = digits.match(current).hasMatch();
    const qlonglong value = ok ? current.toLongLong(&ok) : 0;
    if (!ok || value > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' 不是有效的整数值 (%2)").arg(current, kBeginNumKey));
    if (value == std::numeric_limits<int>::max())
        throw EConvertError(
            QStringLiteral("收据编号 '%1' 已到最大值，无法再加一 (%2)").arg(current, kBeginNumKey));
    IniHelper::WriteIniString(kSection, kBeginNumKey,
                              QStringLiteral("%1").arg(value + 1, int(current.size()), 10, QLatin1Char('0')));
}

} // namespace ReceiptNumbering
