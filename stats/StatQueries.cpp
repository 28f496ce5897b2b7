/*
 * Builds the SQL for statistics over tb_ReceiptMain, runs it through ADOHelper and turns the rows
 * into typed tables. statementLines puts the same condition terms under the lists, counts and
 * sums, so they agree on which receipts they take. Receipt rows go from ReceiptStatRows into a
 * ReceiptStatTable; sales figures go from GroupedSums into a SaleTally, which merges the spellings
 * of a room and sorts. Money has two paths that must give the same cents, the SQL of amountSql for
 * plain amounts and AmountOf for the others, so a change to one rounding rule needs its match in
 * the other.
 */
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

// The text in time brings its own leading blank: 1 May 2024 with " 23:59:59" gives #2024-05-01
// 23:59:59#.
QString dateLiteral(const QDate& day, const char* time) {
    return QLatin1Char('#') + day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(time) +
           QLatin1Char('#');
}

// A range of whole days the way the history list bounds them: first day 00:00:00 to last day 23:59:59.
QString betweenDays(const QString& column, const QDate& first, const QDate& last) {
    return column + QStringLiteral(" between ") + dateLiteral(first, " 00:00:00") + QStringLiteral(" and ") +
           dateLiteral(last, " 23:59:59");
}

// One term per switch that is on, for statementLines to join with "and". A begin date after the
// end date is not caught here: its "between" matches no row, which is why TfrmStatBase refuses
// such a range first.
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
    // The column may hold a time of day, so a single day is asked for as a range; comparing with
    // the date alone would find only midnight.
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
    // The void test is there in either case, so the where clause has a term even without
    // conditions and callers can add another with "and".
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
    // Division cuts toward zero, so the size of the rest decides: 2000 / 3 is 666 rest 2, and 4 >=
    // 3 gives 667; 1000 / 3 is 333 rest 1, and 2 < 3 keeps 333.
    const qint64 whole = amount / divisor;
    const qint64 rest = amount % divisor;
    // The step takes its sign from amount, not from whole, which may be 0: -1 / 2 has whole 0 and
    // rest -1 and must become -1.
    if (2 * (rest < 0 ? -rest : rest) >= divisor)
        return whole + (amount < 0 ? -1 : 1);
    return whole;
}

// Below 10^15 a double times 100 needs at most 60 bits of mantissa: exact in the 64 of long double, so
// the rounding sees the exact value as Money's does, without its texts, which a million rows would feel.
Money moneyOf(double amount) {
    if (std::fabs(amount) < 1e15)
        return Money::fromCents(std::llroundl(static_cast<long double>(amount) * 100));
    // NaN fails the comparison above and lands here along with the large amounts; where no Money
    // can be made, the amount counts as 0.
    return Money::tryFromDouble(amount).value_or(Money());
}

// No real time can equal this: years are read as four digits, so real values have at most 12
// digits.
constexpr qint64 kNoDateTime = std::numeric_limits<qint64>::min();
constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

// Seconds since 1970-01-01 00:00:00 of a stored date-time, read as it stands; kNoDateTime for anything
// that is not one.
qint64 storedSeconds(QByteArrayView stored) {
    // The lengths are tested before any character is read, since the fixed positions below rely on
    // them.
    if (stored.size() != 10 && stored.size() != 19)
        return kNoDateTime;
    const char* t = stored.data();
    if (t[4] != '-' || t[7] != '-')
        return kNoDateTime;
    const int year = digitsAt(t, 4), month = digitsAt(t + 5, 2), day = digitsAt(t + 8, 2);
    // digitsAt gives -1 for a character that is no digit, and isValid turns down days the calendar
    // lacks, such as 2023-02-30.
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
    // 1970-01-02 00:00:01 is Julian day 2440589, so days is 1 and the result 86401. Dates before
    // 1970 give negative seconds, which receiptDay has to allow for.
    const qint64 days = QDate(year, month, day).toJulianDay() - kEpochJulianDay;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

QDateTime dateTimeOf(qint64 seconds) {
    return seconds == kNoDateTime ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// What the database rounds and adds itself, per engine. A total is plain when it is a finite number
// whose hundredfold is no exact half: then the engine's rounding of the hundredfold gives the cents of
// the exact value (a half in the product may stand for a value just below or above it). A deposit is
// plain when it has no digit (it reads as 0) or is a number of cents, as plain as it prints.
struct AmountSql {
    QString totalPlain, totalCents, depositPlain, depositCents;
};

// Both branches write one rule, in PostgreSQL's dialect for the server and in SQLite's otherwise.
// A cents text may be used only inside a case where its plain test holds: on the server, casting a
// text that is no number would fail the whole statement.
AmountSql amountSql(bool server) {
    const QString product = QStringLiteral("Total * 100");
    // 0.12 * 100 is 12, no distance from its rounded value: plain. 0.125 * 100 is 12.5, which lies
    // 0.5 away whichever way the engine rounds halves, so AmountOf settles it. The limit keeps out
    // infinities and holds the product below 1e15, where a double still tells halves apart.
    const QString totalFinite =
        QStringLiteral("abs(Total) < 1e13 and abs(%1 - round(%1)) <> 0.5").arg(product);
    if (server) {
        // Blanks and tabs are what AmountOf trims too. nullif then turns an empty text into NULL
        // before the cast, and coalesce makes that 0.
        const QString trimmed = QStringLiteral("btrim(Deposit, E' \\t')");
        return {QStringLiteral("(Total is null or (%1))").arg(totalFinite),
                QStringLiteral("coalesce(round(%1), 0)").arg(product),
                QStringLiteral("(coalesce(%1, '') = '' or Deposit collate \"C\" ~ "
                               "'^[ \\t]*-?[0-9]{1,12}(\\.[0-9]{1,2})?[ \\t]*$')")
                    .arg(trimmed),
                QStringLiteral("coalesce(round(cast(nullif(%1, '') as double precision) * 100), 0)")
                    .arg(trimmed)};
    }
    // Cheap tests first, each once: no digit (a word, blanks) reads as 0; a whole number or one of one or
    // two decimals as it would print. Anything else (blanks around, "1e2", "+5") is settled here.
    const QString value = QStringLiteral("cast(Deposit as real)");
    // "100" matches the integer form, "12.50" the one with two decimals and "12.5" the one with
    // one. "007" and "12.345" match none and are left to AmountOf.
    const QString depositPlain =
        QStringLiteral(
            "(Deposit is null or Deposit not glob '*[0-9]*' or (length(Deposit) <= 13 and (Deposit = "
            "cast(cast(Deposit as integer) as text) or Deposit = printf('%.2f', %1) or Deposit = "
            "printf('%.1f', %1))))")
            .arg(value);
    // SQLite can store a text in a number column, so typeof sends a text Total to AmountOf instead
    // of letting SQL arithmetic read just its leading digits.
    return {
        QStringLiteral("(Total is null or (typeof(Total) in ('integer', 'real') and %1))").arg(totalFinite),
        QStringLiteral("coalesce(round(%1), 0)").arg(product), depositPlain,
        QStringLiteral("coalesce(round(%1 * 100), 0)").arg(value)};
}

// The grouping key: the stored text byte for byte, whatever the column's collation.
QString groupKey(StatGroup group, bool server) {
    // "a101" and "A101" stay separate groups here even where the column ignores case; SaleTally
    // joins them later.
    const QString exact = server ? QStringLiteral(" collate \"C\"") : QStringLiteral(" collate binary");
    switch (group) {
    case StatGroup::All:
        return QString();
    case StatGroup::Day:
        return server ? QStringLiteral("to_char(ReceiptDate, 'YYYY-MM-DD')")
                      : QStringLiteral("substr(ReceiptDate, 1, 10)");
    case StatGroup::Room:
        return QStringLiteral("RoomNo") + exact;
    case StatGroup::Payee:
        return QStringLiteral("Payee") + exact;
    }
    return QString();
}

QVector<GroupSums> sorted(QVector<GroupSums> sums) {
    // The statement has no order by, so the groups may arrive in any order.
    std::sort(sums.begin(), sums.end(),
              [](const GroupSums& x, const GroupSums& y) { return x.firstId < y.firstId; });
    return sums;
}

qint64 integerAt(const ResultSet& rows, int row, int col) {
    const QByteArrayView text = rows.utf8At(row, col);
    // from_chars leaves value untouched when it reads no number or one that does not fit, so an
    // empty cell gives 0.
    qint64 value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

QStringList GroupedSumsStatements(const StatConditions& conditions, StatGroup group, bool deposits) {
    const bool server = ADOHelper::UsesServer();
    AmountSql amount = amountSql(server);
    // Every row then passes the deposit test and adds 0, so a deposit alone never sends a row to
    // the second statement.
    if (!deposits) {
        amount.depositPlain = QStringLiteral("(1 = 1)");
        amount.depositCents = QStringLiteral("0");
    }
    const QString key = groupKey(group, server);
    const QString keyColumn = key.isEmpty() ? QStringLiteral("''") : key;
    // The last column counts rows with at least one amount that is not plain. This arg fills all
    // markers in one pass, so the percent signs in the printf formats of the inserted pieces are
    // not taken for markers.
    QStringList sums = statementLines(
        QStringLiteral(" select %1, min(ID), count(*), cast(sum(case when %2 then %3 else 0 end) as bigint), "
                       "cast(sum(case when %4 then %5 else 0 end) as bigint), "
                       "sum(case when %2 and %4 then 0 else 1 end) ")
            .arg(keyColumn, amount.totalPlain, amount.totalCents, amount.depositPlain, amount.depositCents),
        conditions);
    if (!key.isEmpty())
        sums << QStringLiteral(" group by ") + key;
    // The amounts the typed rule settles, few by nature.
    QStringList odd = statementLines(
        QStringLiteral(
            " select %1, Total, Deposit, case when %2 then 1 else 0 end, case when %3 then 1 else 0 end ")
            .arg(keyColumn, amount.totalPlain, amount.depositPlain),
        conditions);
    // Both tests give true for a NULL amount, not unknown, so a row that the first statement
    // counted as plain is never listed here and no other row is lost.
    odd << (odd.size() > 2 ? QStringLiteral(" and ") : QStringLiteral(" where ")) +
               QStringLiteral("not (%1 and %2)").arg(amount.totalPlain, amount.depositPlain);
    return {JoinLines(sums), JoinLines(odd)};
}

// Adds in two steps. For a receipt with Total 20 and Deposit "1e2" the first statement adds 2000
// cents to the total, 0 to the deposit and counts the row as unsettled; the second returns it with
// the flags 1 and 0, and only the deposit of 100.00 is added here.
QVector<GroupSums> GroupedSums(const StatConditions& conditions, StatGroup group, bool deposits) {
    const QStringList statements = GroupedSumsStatements(conditions, group, deposits);
    ResultSet groups;
    ADOHelper::GetQuery(groups, statements[0], ADOHelper::kAccess);
    QVector<GroupSums> result;
    if (!groups.isOpen())
        return result;
    QHash<QString, int> byKey;
    qint64 settled = 0; // rows whose amounts are settled here
    for (int a = 0; a < groups.recordCount(); ++a) {
        if (integerAt(groups, a, 2) == 0)
            continue; // an aggregate without groups still gives its one row
        result.append({groups.valueAt(a, 0), integerAt(groups, a, 1), int(integerAt(groups, a, 2)),
                       Money::fromCents(integerAt(groups, a, 3)), Money::fromCents(integerAt(groups, a, 4))});
        // byKey holds positions in result, so result may be sorted only after the second loop has
        // used them.
        byKey.insert(result.last().key, int(result.size()) - 1);
        settled += integerAt(groups, a, 5);
    }
    if (settled == 0)
        return sorted(std::move(result));
    ResultSet rows;
    ADOHelper::GetQuery(rows, statements[1], ADOHelper::kAccess);
    // Without these rows some sums would be too low, so a failed second query gives no groups
    // rather than partial sums.
    if (!rows.isOpen())
        return {};
    for (int a = 0; a < rows.recordCount(); ++a) {
        const int at = byKey.value(rows.valueAt(a, 0), -1);
        if (at < 0)
            continue; // changed between the two statements
        // Flag 0 means the first statement took this amount as 0; adding one with flag 1 would
        // count it twice.
        if (integerAt(rows, a, 3) == 0)
            result[at].total += AmountOf(rows.utf8At(a, 1));
        if (integerAt(rows, a, 4) == 0)
            result[at].deposit += AmountOf(rows.utf8At(a, 2));
    }
    return sorted(std::move(result));
}

Money AmountOf(QByteArrayView stored) {
    const char* begin = stored.data();
    const char* end = begin + stored.size();
    // from_chars skips no leading blanks, so they must go first. It takes no leading "+" either,
    // which makes "+5" count as 0.
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin == end)
        return Money();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // A ptr short of end means trailing characters: "12abc" counts as 0, not as 12. from_chars
    // also reads "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return Money();
    return moneyOf(value);
}

QDateTime StoredDateTime(QByteArrayView stored) {
    return dateTimeOf(storedSeconds(stored));
}

ReceiptStatTable::ReceiptStatTable() {
    // Text and key are entered together, as in textKey: an index in m_textKeys must be a place in
    // m_texts.
    m_texts.append(QString());
    m_textKeys.emplace(std::string(), 0);
}

void ReceiptStatTable::reserve(int count) {
    m_rows.reserve(size_t(count));
}

// Here and in the other getters i must lie between 0 and count() - 1, since the vector's
// operator[] does not check it.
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
    // Tested before the arithmetic, because negating the smallest qint64 would overflow.
    if (seconds == kNoDateTime)
        return QDate();
    // Rounds down before 1970 too, where plain division would cut toward zero: second -1 gives
    // -((1 + 86399) / 86400) = -1, which is 1969-12-31, and -86400, the midnight of that day, also
    // gives -1.
    const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return QDate::fromJulianDay(kEpochJulianDay + days);
}

quint32 ReceiptStatTable::textKey(QByteArrayView utf8) {
    std::string key(utf8.data(), size_t(utf8.size()));
    const auto it = m_textKeys.find(key);
    if (it != m_textKeys.end())
        return it->second;
    // The size before the append is the place where the new text lands.
    const auto index = quint32(m_texts.size());
    m_texts.append(QString::fromUtf8(utf8));
    m_textKeys.emplace(std::move(key), index);
    return index;
}

// Copies what it keeps, so the views in stored need to last only for this call. m_sum takes the
// same rounded total as the row and so equals the sum of the totals shown.
void ReceiptStatTable::append(const StoredReceipt& stored) {
    Row row;
    row.receiptDate = storedSeconds(stored.receiptDate);
    row.checkIn = storedSeconds(stored.checkIn);
    row.checkOut = storedSeconds(stored.checkOut);
    row.total = AmountOf(stored.total);
    // Taken before the number is appended, as its start. Being 32 bits wide, it bounds the bytes
    // of all numbers together to 4 GiB.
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
    // The test also keeps the divisor above 0, as dividedRounded requires.
    return receipts > 0 ? Money::fromCents(dividedRounded(total.cents(), receipts)) : Money();
}

// Rooms are only appended, never moved or removed, so an index kept in m_byFolded or m_byBytes
// stays valid.
int SaleTally::roomIndex(const QString& roomNo) {
    const QString folded = roomNo.toCaseFolded();
    int index = m_byFolded.value(folded, -1);
    if (index < 0) {
        index = int(m_rooms.size());
        m_rooms.append(SaleStatRow());
        m_rooms.last().roomNo = roomNo;
        m_byFolded.insert(folded, index);
    }
    return index;
}

// A spelling seen before is found by its bytes; only a new one goes through roomIndex, so two
// spellings of one room end up with the same index.
void SaleTally::add(QByteArrayView roomNo, QByteArrayView total, QByteArrayView deposit) {
    std::string key(roomNo.data(), size_t(roomNo.size()));
    auto it = m_byBytes.find(key);
    if (it == m_byBytes.end())
        it = m_byBytes.emplace(std::move(key), roomIndex(QString::fromUtf8(roomNo))).first;
    addSums(it->second, AmountOf(total), AmountOf(deposit), 1);
}

// The groups "A101" with 2 receipts and "a101" with 3 become one room with 5.
void SaleTally::addSums(const QString& roomNo, Money total, Money deposit, int receipts) {
    addSums(roomIndex(roomNo), total, deposit, receipts);
}

void SaleTally::addSums(int index, Money total, Money deposit, int receipts) {
    SaleStatRow& room = m_rooms[index];
    room.total += total;
    room.deposit += deposit;
    room.receipts += receipts;
}

SaleStatTable SaleTally::table() const {
    // Sorts a copy: reordering m_rooms itself would break the indexes in both maps.
    SaleStatTable table{m_rooms, {}};
    std::stable_sort(table.rooms.begin(), table.rooms.end(), [](const SaleStatRow& x, const SaleStatRow& y) {
        if (x.total != y.total)
            return x.total > y.total;
        // Room numbers compare character by character, so at equal totals "10" comes before "9".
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
    return ReceiptStatPageStatement(conditions, QStringLiteral("ReceiptDate desc, ID desc"), -1, 0);
}

// order goes into the SQL as it stands, so it must be valid order terms. For reading page by page
// it should end in a unique column such as ID, or rows that tie may repeat or go missing between
// pages.
QString ReceiptStatPageStatement(const StatConditions& conditions, const QString& order, int limit,
                                 int offset) {
    QStringList lines = statementLines(
        QStringLiteral(" select ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, Payee, Remark "),
        conditions);
    lines << QStringLiteral(" order by ") + order + QLatin1Char(' ');
    if (limit >= 0)
        lines << QStringLiteral(" limit %1 offset %2 ").arg(limit).arg(offset);
    return JoinLines(lines);
}

// Asks for the exact number, unlike the contained search in conditionTerms, and on top of whatever
// conditions are on.
static QString ReceiptStatCountStatement(const StatConditions& conditions, const QString& receiptNO) {
    QStringList lines = statementLines(QStringLiteral(" select count(*) "), conditions);
    lines << (lines.size() > 2 ? QStringLiteral(" and ") : QStringLiteral(" where ")) +
                 QStringLiteral("ReceiptNO = ") + Quoted(receiptNO);
    return JoinLines(lines);
}

QString VoidedCountStatement(const StatConditions& conditions) {
    return JoinLines(statementLines(QStringLiteral(" select count(*) as RowTotal "), conditions, true));
}

int VoidedCount(const StatConditions& conditions) {
    ResultSet voided;
    ADOHelper::GetQuery(voided, VoidedCountStatement(conditions), ADOHelper::kAccess);
    // fieldAsInteger reads the current row, hence the move to the first. A failed query gives 0
    // just as an empty count does.
    voided.first();
    return voided.isOpen() && !voided.eof() ? voided.fieldAsInteger(QStringLiteral("RowTotal")) : 0;
}

// Cells are read by position, so a statement with its columns in another order would fill the
// wrong members without any error.
ReceiptStatTable ReceiptStatRows(const QString& statement) {
    ResultSet receipts;
    ADOHelper::GetQuery(receipts, statement, ADOHelper::kAccess);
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
    return table;
}

bool ReceiptStatHolds(const StatConditions& conditions, const QString& receiptNO) {
    ResultSet rows;
    ADOHelper::GetQuery(rows, ReceiptStatCountStatement(conditions, receiptNO), ADOHelper::kAccess);
    return rows.isOpen() && rows.recordCount() > 0 && rows.valueAt(0, 0).toInt() > 0;
}

QString SaleStatStatement(const StatConditions& conditions) {
    return JoinLines(statementLines(QStringLiteral(" select RoomNo, Total, Deposit "), conditions));
}

// The voided receipts take a query of their own; if only that one fails, the rows still stand and
// the count is 0.
ReceiptStatTable ReceiptStatistics(const StatConditions& conditions) {
    ReceiptStatTable table = ReceiptStatRows(ReceiptStatStatement(conditions));
    table.setVoided(VoidedCount(conditions));
    return table;
}

SaleStatTable SaleStatistics(const StatConditions& conditions) {
    SaleTally tally;
    // The groups come by first receipt and a room keeps the first spelling it gets, so the order
    // of this loop decides the names shown.
    for (const GroupSums& room : GroupedSums(conditions, StatGroup::Room))
        tally.addSums(room.key, room.total, room.deposit, room.receipts);
    return tally.table();
}

QVector<GuestRow> ReceiptGuests(const QString& receiptNO) {
    ResultSet guests;
    ADOHelper::GetQuery(guests, ReceiptLists::ReceiptGuestsStatement(receiptNO), ADOHelper::kAccess);
    QVector<GuestRow> rows;
    // Each line must have at least six cells, in the order of GuestRow's members.
    for (const QStringList& cells : ReceiptLists::GuestLines(guests))
        rows.append({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
    return rows;
}

} // namespace StatQueries
