#include "stats/StatQueries.h"

#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "receipts/ReceiptLists.h"
#include "values/MoneyText.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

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

QStringList statementLines(const QString& select, const StatConditions& c) {
    QStringList lines{select, QStringLiteral(" from tb_ReceiptMain ")};
    const QStringList terms = conditionTerms(c);
    if (!terms.isEmpty())
        lines << QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    return lines;
}

QStringList receiptTotalRow(int count, double sum) {
    return {kTotalCaption, QString::number(count),   QString(), QString(), QString(),
            QString(),     MyHelper::MoneyText(sum), QString(), QString()};
}

QStringList saleRow(const QString& first, const QString& room, double total, double deposit, int count) {
    return {first,
            room,
            MyHelper::MoneyText(total),
            MyHelper::MoneyText(deposit),
            QString::number(count),
            MyHelper::MoneyText(count > 0 ? total / count : 0.0)};
}

} // namespace

QString ReceiptStatStatement(const StatConditions& conditions) {
    QStringList lines = statementLines(
        QStringLiteral(
            " select ID, ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, Deposit, Payee, "
            "Remark "),
        conditions);
    lines << QStringLiteral(" order by ReceiptDate desc, ID desc ");
    return JoinLines(lines);
}

QString SaleStatStatement(const StatConditions& conditions) {
    return JoinLines(statementLines(QStringLiteral(" select RoomNo, Total, Deposit "), conditions));
}

double AmountOf(QByteArrayView stored) {
    const char* begin = stored.data();
    const char* end = begin + stored.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin == end)
        return 0;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

QVector<QStringList> ReceiptStatRows(const ResultSet& receipts) {
    // The history list builds the same cells, deposit included; the statistics show no deposit.
    QVector<QStringList> rows = ReceiptLists::HistoryRows(receipts);
    constexpr int kDepositColumn = 7;
    const int total = ReceiptLists::ColumnOf(receipts, QStringLiteral("Total"));
    double sum = 0;
    for (int a = 0; a < rows.size(); ++a) {
        rows[a].removeAt(kDepositColumn);
        sum += AmountOf(receipts.utf8At(a, total));
    }
    rows.append(receiptTotalRow(int(rows.size()), sum));
    return rows;
}

QVector<QStringList> SaleStatRows(const ResultSet& receipts) {
    struct Room {
        QString name;
        double total = 0;
        double deposit = 0;
        int count = 0;
    };
    const int roomCol = ReceiptLists::ColumnOf(receipts, QStringLiteral("RoomNo"));
    const int totalCol = ReceiptLists::ColumnOf(receipts, QStringLiteral("Total"));
    const int depositCol = ReceiptLists::ColumnOf(receipts, QStringLiteral("Deposit"));

    // Room numbers compare without regard to case, as the database compares them. The stored bytes
    // map to a room first, so each distinct spelling is made into a text only once.
    QVector<Room> rooms;
    QHash<QString, int> byFolded;
    std::unordered_map<std::string, int> byBytes;
    const int count = receipts.recordCount();
    for (int a = 0; a < count; ++a) {
        const QByteArrayView bytes = receipts.utf8At(a, roomCol);
        std::string key(bytes.data(), size_t(bytes.size()));
        auto it = byBytes.find(key);
        if (it == byBytes.end()) {
            const QString name = QString::fromUtf8(bytes);
            const QString folded = name.toCaseFolded();
            int index = byFolded.value(folded, -1);
            if (index < 0) {
                index = int(rooms.size());
                rooms.append(Room{name});
                byFolded.insert(folded, index);
            }
            it = byBytes.emplace(std::move(key), index).first;
        }
        Room& room = rooms[it->second];
        room.total += AmountOf(receipts.utf8At(a, totalCol));
        room.deposit += AmountOf(receipts.utf8At(a, depositCol));
        ++room.count;
    }
    std::stable_sort(rooms.begin(), rooms.end(), [](const Room& x, const Room& y) {
        if (x.total != y.total)
            return x.total > y.total;
        return x.name < y.name;
    });

    QVector<QStringList> rows;
    rows.reserve(rooms.size() + 1);
    double total = 0, deposit = 0;
    for (int i = 0; i < rooms.size(); ++i) {
        rows.append(
            saleRow(QString::number(i + 1), rooms[i].name, rooms[i].total, rooms[i].deposit, rooms[i].count));
        total += rooms[i].total;
        deposit += rooms[i].deposit;
    }
    rows.append(saleRow(kTotalCaption, QString(), total, deposit, count));
    return rows;
}

QVector<QStringList> ReceiptStatistics(const StatConditions& conditions) {
    ResultSet receipts;
    ADOHelper::GetQuery(receipts, ReceiptStatStatement(conditions), ADOHelper::kAccess);
    if (!receipts.isOpen())
        return {receiptTotalRow(0, 0)};
    return ReceiptStatRows(receipts);
}

QVector<QStringList> SaleStatistics(const StatConditions& conditions) {
    ResultSet receipts;
    ADOHelper::GetQuery(receipts, SaleStatStatement(conditions), ADOHelper::kAccess);
    if (!receipts.isOpen())
        return {saleRow(kTotalCaption, QString(), 0, 0, 0)};
    return SaleStatRows(receipts);
}

bool IsTotalRow(const QStringList& row) {
    return !row.isEmpty() && row.first() == kTotalCaption;
}

namespace {

double cellAmount(const QStringList& row, int col) {
    return col < row.size() ? AmountOf(QByteArrayView(row[col].toLatin1())) : 0.0;
}

} // namespace

Period PeriodFor(const QDate& first, const QDate& last) {
    const qint64 days = first.daysTo(last) + 1;
    if (days <= kMaxDays)
        return Period::Day;
    return days <= kMaxWeeks * 7 ? Period::Week : Period::Month;
}

namespace {

QDate periodStart(const QDate& day, Period period) {
    switch (period) {
    case Period::Day:
        break;
    case Period::Week:
        return day.addDays(1 - day.dayOfWeek());
    case Period::Month:
        return QDate(day.year(), day.month(), 1);
    }
    return day;
}

QDate nextPeriod(const QDate& start, Period period) {
    switch (period) {
    case Period::Day:
        break;
    case Period::Week:
        return start.addDays(7);
    case Period::Month:
        return start.addMonths(1);
    }
    return start.addDays(1);
}

ChartPoint periodPoint(const QDate& start, Period period, double value) {
    const QString iso = QStringLiteral("yyyy-MM-dd");
    switch (period) {
    case Period::Day:
        break;
    case Period::Week:
        return {start.toString(QStringLiteral("MM-dd")), value,
                start.toString(iso) + QStringLiteral(" 至 ") + start.addDays(6).toString(iso)};
    case Period::Month:
        return {start.toString(QStringLiteral("yyyy-MM")), value, QString()};
    }
    return {start.toString(QStringLiteral("MM-dd")), value, start.toString(iso)};
}

} // namespace

PeriodTotals ReceiptTotalsByPeriod(const QVector<QStringList>& rows) {
    QMap<QDate, double> days;
    for (const QStringList& row : rows) {
        if (IsTotalRow(row) || row.size() <= 6)
            continue;
        const QDate day = QDate::fromString(row[2].left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            days[day] += cellAmount(row, 6);
    }
    PeriodTotals totals;
    if (days.isEmpty())
        return totals;
    totals.period = PeriodFor(days.firstKey(), days.lastKey());
    QMap<QDate, double> sums;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        sums[periodStart(it.key(), totals.period)] += it.value();
    const QDate last = periodStart(days.lastKey(), totals.period);
    for (QDate start = sums.firstKey(); start <= last; start = nextPeriod(start, totals.period))
        totals.points.append(periodPoint(start, totals.period, sums.value(start)));
    return totals;
}

QVector<ChartPoint> ReceiptTotalsByRoom(const QVector<QStringList>& rows) {
    QVector<ChartPoint> points;
    QHash<QString, int> index;
    for (const QStringList& row : rows) {
        if (IsTotalRow(row) || row.size() <= 6)
            continue;
        const QString folded = row[3].toCaseFolded();
        auto it = index.find(folded);
        if (it == index.end()) {
            it = index.insert(folded, int(points.size()));
            points.append({row[3], 0, {}});
        }
        points[*it].value += cellAmount(row, 6);
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.value > b.value; });
    return points;
}

QVector<ChartPoint> SaleTotalsByRoom(const QVector<QStringList>& rows) {
    QVector<ChartPoint> points;
    for (const QStringList& row : rows)
        if (!IsTotalRow(row) && row.size() > 2)
            points.append({row[1], cellAmount(row, 2), {}});
    return points;
}

} // namespace StatQueries
