/*
 * Composes receipt numbers and moves the running number on. GetReceiptNO only reads, so asking
 * twice gives the same number until AdvanceReceiptNO or WriteBeginNum stores another. ReadBeginNum
 * and WriteBeginNum hide where the counter lives: in the settings without a server, otherwise in
 * the database, through the caller's transaction when one is passed. A save should therefore pass
 * the same transaction to reading and advancing.
 */
#include "receipts/ReceiptNumbering.h"

#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/Settings.h"
#include "receipts/ReceiptStore.h"

#include <QRegularExpression>
#include <limits>

namespace ReceiptNumbering {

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
    const QString text = Settings::Read(Settings::ReceiptNOPreDate);
    try {
        return StrToBool(text);
    } catch (const EConvertError&) {
        // Thrown anew so that the message names the setting as well as its text.
        throw EConvertError(
            QStringLiteral("'%1' 不是有效的布尔值 (%2)").arg(text, Settings::ReceiptNOPreDate.name));
    }
}

QString DatePart(const QDate& day) {
    return day.toString(QStringLiteral("yyMMdd"));
}

QString ReadBeginNum(ADOHelper::Transaction* in) {
    if (!ADOHelper::UsesServer())
        return Settings::Read(Settings::ReceiptNOBeginNum);
    const QString statement = ReceiptStore::CounterReadStatement();
    ResultSet rows;
    if (in)
        in->Query(rows, statement);
    else
        ADOHelper::GetQuery(rows, statement, ADOHelper::kAccess);
    rows.first();
    const QString shared = rows.eof() ? QString() : rows.fieldAsString(QStringLiteral("Value"));
    // A missing counter row and an empty value are treated alike: this desk's own setting supplies
    // the number.
    return shared.isEmpty() ? Settings::Read(Settings::ReceiptNOBeginNum) : shared;
}

bool WriteBeginNum(const QString& value, ADOHelper::Transaction* in) {
    if (!ADOHelper::UsesServer())
        return Settings::Write(Settings::ReceiptNOBeginNum, value);
    const QString statement = ReceiptStore::CounterWriteStatement(value);
    // Inside a transaction, a result of zero from Exec counts as not stored.
    return in ? in->Exec(statement) > 0 : ADOHelper::ExecUpdate(statement, ADOHelper::kAccess);
}

QString GetReceiptNO(ADOHelper::Transaction* in) {
    return GetReceiptNO(QDate::currentDate(), in);
}

QString GetReceiptNO(const QDate& today, ADOHelper::Transaction* in) {
    const QString prefix = Settings::Read(Settings::ReceiptNOPreCustom);
    // Evaluated before the counter is read, so an invalid switch throws without a query. Prefix
    // "A", 5 March 2024 and counter "0099" give "A2403050099".
    const QString datePart = IsDatePartOn() ? DatePart(today) : QString();
    return prefix + datePart + ReadBeginNum(in);
}

// The running number's value, or -1 when it is not a run of decimal digits within 32 bits.
static qlonglong BeginNumValue(const QString& text) {
    // Checked first because toLongLong alone would accept a sign. A run of digits too long for 64
    // bits clears ok in the conversion and also ends as -1.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = digits.match(text).hasMatch();
    const qlonglong value = ok ? text.toLongLong(&ok) : 0;
    return ok && value <= std::numeric_limits<int>::max() ? value : -1;
}

// 2147483647 itself is a readable value but has no successor, hence the strict comparison.
bool IsCountableBeginNum(const QString& text) {
    const qlonglong value = BeginNumValue(text);
    return value >= 0 && value < std::numeric_limits<int>::max();
}

void AdvanceReceiptNO(ADOHelper::Transaction* in) {
    const QString current = ReadBeginNum(in);
    const qlonglong value = BeginNumValue(current);
    if (value < 0)
        throw EConvertError(
            QStringLiteral("'%1' 不是有效的整数值 (%2)").arg(current, Settings::ReceiptNOBeginNum.name));
    // Kept apart from the test above so that the clerk learns the counter is exhausted, not
    // malformed. Both tests precede the write, so neither failure changes the counter.
    if (value == std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("收据编号 '%1' 已到最大值，无法再加一 (%2)")
                                .arg(current, Settings::ReceiptNOBeginNum.name));
    // The old length is a minimum width filled with zeros, so leading zeros survive and a carry
    // may lengthen the text.
    if (!WriteBeginNum(QStringLiteral("%1").arg(value + 1, int(current.size()), 10, QLatin1Char('0')), in)) {
        if (ADOHelper::UsesServer())
            throw EDatabaseError(QStringLiteral("无法写入数据库中的收据编号计数，收据编号不能前进。"));
        throw EFileError(
            QStringLiteral("无法写入配置文件“%1”，收据编号不能前进。").arg(AppPaths::ConfigFile()));
    }
}

} // namespace ReceiptNumbering
