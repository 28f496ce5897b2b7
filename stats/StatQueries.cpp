#include "stats/StatQueries.h"

#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "receipts/ReceiptLists.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace StatQueries {

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

namespace {

QString dateLiteral(const QDate& day, const char* time) {
    return QLatin1Char('#') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(time) +
           QLatin1Char('#');
}

// A range of whole days the way the history list bounds them: first day 00:00:00 to last day 23:59:59.
QString betweenDays(const QString& column, const QDate& first, const QDate& last) {
    return column + QStringLiteral(" between ") + dateLiteral(first, " 00:00:00") + QStringLiteral(" and ") +
           dateLiteral(last, " 23:59:59");
}

QStringList conditionTerms(const StatConditions& c) {
    QStringList terms;
    if (c.useReceiptDate)
        terms << betweenDays(QStringLiteral("ReceiptDate"), c.beginDate, c.endDate);
    // InStr instead of like: a typed "%" or "_" is a character of the number, not a wildcard.
    if (c.useReceiptNO && !c.receiptNO.isEmpty())
        terms << QStringLiteral("InStr(LCase(ReceiptNO), LCase(") + Quoted(c.receiptNO) +
                     QStringLiteral(")) > 0");
    if (c.useRoomNo)
        terms << QStringLiteral("RoomNo = ") + Quoted(c.roomNo);
    if (c.useCheckIn)
        terms << betweenDays(QStringLiteral("CheckIn"), c.checkIn, c.checkIn);
    if (c.useCheckOut)
        terms << betweenDays(QStringLiteral("CheckOut"), c.checkOut, c.checkOut);
    if (c.usePayee)
        terms << QStringLiteral("Payee = ") + Quoted(c.payee);
    return terms;
}

// A voided receipt keeps its number in the history but counts for no amount: it is counted apart.
QStringList statementLines(const QString& select, const StatConditions& c, bool voided = false) {
    const QStringList terms = QStringList{voided ? QStringLiteral("VoidReason is not null")
                                                 : QStringLiteral("VoidReason is null")} +
                              conditionTerms(c);
    return {select, QStringLiteral(" from tb_ReceiptMain "),
            QStringLiteral(" where ") + terms.join(QStringLiteral(" and "))};
}

// Digits of a fixed width at text; -1 when one is no digit.
int digitsAt(const char* text, int width) {
    int value = 0;
    for (int i = 0; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Half away from zero, for a divisor above 0.
qint64 dividedRounded(qint64 amount, qint64 divisor) {
    const qint64 whole = amount / divisor;
    const qint64 rest = amount % divisor;
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        return whole + (amount < 0 ? -1 : 1);
    return whole;
}

// Below 10^15 a double times 100 needs at most 60 bits of mantissa: exact in the 64 of long double, so
// the rounding sees the exact value as Money's does, without its texts, which a million rows would feel.
Money moneyOf(double amount) {
    if (std::fabs(amount) < 1e15)
        return Money::fromCents(std::llroundl(static_cast<long double>(amount) * 100));
    return Money::tryFromDouble(amount).value_or(Money());
}

constexpr qint64 kNoDateTime = std::numeric_limits<qint64>::min();
constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

// Seconds since 1970-01-01 00:00:00 of a stored date-time, read as it stands; kNoDateTime for anything
// that is not one.
qint64 storedSeconds(QByteArrayView stored) {
    if (stored.size() != 10 && stored.size() != 19)
        return kNoDateTime;
    const char* t = stored.data();
    if (t[4] != '-' || t[7] != '-')
        return kNoDateTime;
    const int year = digitsAt(t, 4), month = digitsAt(t + 5, 2), day = digitsAt(t + 8, 2);
    if (year < 0 || month < 0 || day < 0 || !QDate::isValid(year, month, day))
        return kNoDateTime;
    int hour = 0, minute = 0, second = 0;
    if (stored.size() == 19) {
        if (t[10] != ' ' || t[13] != ':' || t[16] != ':')
            return kNoDateTime;
        hour = digitsAt(t + 11, 2);
        minute = digitsAt(t + 14, 2);
        second = digitsAt(t + 17, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return kNoDateTime;
    }
    const qint64 days = QDate(year, month, day).toJulianDay() - kEpochJulianDay;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

QDateTime dateTimeOf(qint64 seconds) {
    return seconds == kNoDateTime ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

Money AmountOf(QByteArrayView stored) {
    const char* begin = stored.data();
    const char* end = begin + stored.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin == end)
        return Money();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return Money();
    return moneyOf(value);
}

QDateTime StoredDateTime(QByteArrayView stored) {
    return dateTimeOf(storedSeconds(stored));
}

ReceiptStatTable::ReceiptStatTable() {
    m_texts.append(QString());
    m_textKeys.emplace(std::string(), 0);
}

void ReceiptStatTable::reserve(int count) {
    m_rows.reserve(size_t(count));
}

QDateTime ReceiptStatTable::receiptDate(int i) const {
    return dateTimeOf(m_rows[size_t(i)].receiptDate);
}
QDateTime ReceiptStatTable::checkIn(int i) const {
    return dateTimeOf(m_rows[size_t(i)].checkIn);
}
QDateTime ReceiptStatTable::checkOut(int i) const {
    return dateTimeOf(m_rows[size_t(i)].checkOut);
}

QDate ReceiptStatTable::receiptDay(int i) const {
    const qint64 seconds = m_rows[size_t(i)].receiptDate;
    if (seconds == kNoDateTime)
        return QDate();
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return QDate::fromJulianDay(kEpochJulianDay + days);
}

quint32 ReceiptStatTable::textKey(QByteArrayView utf8) {
    std::string key(utf8.data(), size_t(utf8.size()));
    const auto it = m_textKeys.find(key);
    if (it != m_textKeys.end())
        return it->second;
    const auto index = quint32(m_texts.size());
    m_texts.append(QString::fromUtf8(utf8));
    m_textKeys.emplace(std::move(key), index);
    return index;
}

void ReceiptStatTable::append(const StoredReceipt& stored) {
    Row row;
    row.receiptDate = storedSeconds(stored.receiptDate);
    row.checkIn = storedSeconds(stored.checkIn);
    row.checkOut = storedSeconds(stored.checkOut);
    row.total = AmountOf(stored.total);
    row.numberAt = quint32(m_numbers.size());
    row.numberLength = quint32(stored.receiptNO.size());
    m_numbers.append(stored.receiptNO);
    row.roomNo = textKey(stored.roomNo);
    row.payee = textKey(stored.payee);
    row.remark = textKey(stored.remark);
    m_rows.push_back(row);
    m_sum += row.total;
}

QString ReceiptStatTable::receiptNO(int i) const {
    const Row& row = m_rows[size_t(i)];
    return QString::fromUtf8(m_numbers.constData() + row.numberAt, row.numberLength);
}

ReceiptStatRow ReceiptStatTable::row(int i) const {
    return {receiptNO(i), receiptDate(i), roomNo(i), checkIn(i), checkOut(i), total(i), payee(i), remark(i)};
}

Money SaleStatRow::average() const {
    return receipts > 0 ? Money::fromCents(dividedRounded(total.cents(), receipts)) : Money();
}

void SaleTally::add(QByteArrayView roomNo, QByteArrayView total, QByteArrayView deposit) {
    std::string key(roomNo.data(), size_t(roomNo.size()));
    auto it = m_byBytes.find(key);
    if (it == m_byBytes.end()) {
        const QString name = QString::fromUtf8(roomNo);
        const QString folded = name.toCaseFolded();
        int index = m_byFolded.value(folded, -1);
        if (index < 0) {
            index = int(m_rooms.size());
            m_rooms.append(SaleStatRow());
            m_rooms.last().roomNo = name;
            m_byFolded.insert(folded, index);
        }
        it = m_byBytes.emplace(std::move(key), index).first;
    }
    SaleStatRow& room = m_rooms[it->second];
    room.total += AmountOf(total);
    room.deposit += AmountOf(deposit);
    ++room.receipts;
}

SaleStatTable SaleTally::table() const {
    SaleStatTable table{m_rooms, {}};
    std::stable_sort(table.rooms.begin(), table.rooms.end(), [](const SaleStatRow& x, const SaleStatRow& y) {
        if (x.total != y.total)
            return x.total > y.total;
        return x.roomNo < y.roomNo;
    });
    for (const SaleStatRow& room : table.rooms) {
        table.sum.total += room.total;
        table.sum.deposit += room.deposit;
        table.sum.receipts += room.receipts;
    }
    return table;
}

QString ReceiptStatStatement(const StatConditions& conditions) {
    QStringList lines = statementLines(
        QStringLiteral(" select ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, Payee, Remark "),
        conditions);
    lines << QStringLiteral(" order by ReceiptDate desc, ID desc ");
    return JoinLines(lines);
}

QString SaleStatStatement(const StatConditions& conditions) {
    return JoinLines(statementLines(QStringLiteral(" select RoomNo, Total, Deposit "), conditions));
}

QString VoidedCountStatement(const StatConditions& conditions) {
    return JoinLines(statementLines(QStringLiteral(" select count(*) as RowTotal "), conditions, true));
}

ReceiptStatTable ReceiptStatistics(const StatConditions& conditions) {
    ResultSet receipts;
    ADOHelper::GetQuery(receipts, ReceiptStatStatement(conditions), ADOHelper::kAccess);
    ReceiptStatTable table;
    if (!receipts.isOpen())
        return table;
    const int count = receipts.recordCount();
    table.reserve(count);
    // The columns in the order the statement names them.
    for (int a = 0; a < count; ++a)
        table.append({receipts.utf8At(a, 0), receipts.utf8At(a, 1), receipts.utf8At(a, 2),
                      receipts.utf8At(a, 3), receipts.utf8At(a, 4), receipts.utf8At(a, 5),
                      receipts.utf8At(a, 6), receipts.utf8At(a, 7)});
    ResultSet voided;
    ADOHelper::GetQuery(voided, VoidedCountStatement(conditions), ADOHelper::kAccess);
    voided.first();
    if (voided.isOpen() && !voided.eof())
        table.setVoided(voided.fieldAsInteger(QStringLiteral("RowTotal")));
    return table;
}

SaleStatTable SaleStatistics(const StatConditions& conditions) {
    ResultSet receipts;
    ADOHelper::GetQuery(receipts, SaleStatStatement(conditions), ADOHelper::kAccess);
    SaleTally tally;
    if (receipts.isOpen()) {
        const int count = receipts.recordCount();
        for (int a = 0; a < count; ++a)
            tally.add(receipts.utf8At(a, 0), receipts.utf8At(a, 1), receipts.utf8At(a, 2));
    }
    return tally.table();
}

QVector<GuestRow> ReceiptGuests(const QString& receiptNO) {
    ResultSet guests;
    ADOHelper::GetQuery(guests, ReceiptLists::ReceiptGuestsStatement(receiptNO), ADOHelper::kAccess);
    QVector<GuestRow> rows;
    for (const QStringList& cells : ReceiptLists::GuestLines(guests))
        rows.append({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
    return rows;
}

} // namespace StatQueries
