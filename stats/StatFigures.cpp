#include "stats/StatFigures.h"

#include <QMap>

#include <algorithm>
#include <map>

namespace StatQueries {

namespace {

constexpr int kReceiptColumns = 9;

void putDigits(char16_t*& at, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char16_t(u'0' + value % 10);
    at += width;
}

double amountValue(Money amount) {
    return amount.toDouble();
}

QStringList saleRow(const QString& first, const SaleStatRow& room) {
    return {first,
            room.roomNo,
            room.total.text(),
            room.deposit.text(),
            QString::number(room.receipts),
            room.average().text()};
}

} // namespace

QString DateTimeText(const QDateTime& stored) {
    if (!stored.isValid())
        return QString();
    int year = 0, month = 0, day = 0;
    stored.date().getDate(&year, &month, &day);
    const QTime time = stored.time();
    char16_t text[19];
    char16_t* at = text;
    putDigits(at, year, 4);
    *at++ = u'-';
    putDigits(at, month, 2);
    *at++ = u'-';
    putDigits(at, day, 2);
    if (time != QTime(0, 0)) {
        *at++ = u' ';
        putDigits(at, time.hour(), 2);
        *at++ = u':';
        putDigits(at, time.minute(), 2);
        *at++ = u':';
        putDigits(at, time.second(), 2);
    }
    return QString(reinterpret_cast<const QChar*>(text), at - text);
}

QString ReceiptStatGridRows::text(int col, int row) const {
    const int count = m_table->count();
    if (col < 0 || col >= kReceiptColumns || row < 0 || row > count)
        return QString();
    if (row == count) {
        switch (col) {
        case 0:
            return kTotalCaption;
        case kReceiptCountColumn:
            return QString::number(count);
        case 6:
            return m_table->sum().text();
        case 8:
            return m_table->voided() > 0 ? QStringLiteral("作废 %1 张").arg(m_table->voided()) : QString();
        default:
            return QString();
        }
    }
    switch (col) {
    case 0:
        return QString::number(row + 1);
    case 1:
        return m_table->receiptNO(row);
    case 2:
        return DateTimeText(m_table->receiptDate(row));
    case 3:
        return m_table->roomNo(row);
    case 4:
        return DateTimeText(m_table->checkIn(row));
    case 5:
        return DateTimeText(m_table->checkOut(row));
    case 6:
        return m_table->total(row).text();
    case 7:
        return m_table->payee(row);
    default:
        return m_table->remark(row);
    }
}

QVector<QStringList> SaleStatTexts(const SaleStatTable& table) {
    QVector<QStringList> rows;
    rows.reserve(table.rooms.size() + 1);
    for (int i = 0; i < table.rooms.size(); ++i)
        rows.append(saleRow(QString::number(i + 1), table.rooms[i]));
    rows.append(saleRow(kTotalCaption, table.sum));
    return rows;
}

bool IsTotalRow(const QStringList& row) {
    return !row.isEmpty() && row.first() == kTotalCaption;
}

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

ChartPoint periodPoint(const QDate& start, Period period, Money amount) {
    const QString iso = QStringLiteral("yyyy-MM-dd");
    const double value = amountValue(amount);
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

PeriodTotals ReceiptTotalsByPeriod(const ReceiptStatTable& table) {
    std::map<qint64, Money> days; // by Julian day
    for (int i = 0; i < table.count(); ++i) {
        const QDate day = table.receiptDay(i);
        if (day.isValid())
            days[day.toJulianDay()] += table.total(i);
    }
    PeriodTotals totals;
    if (days.empty())
        return totals;
    const QDate first = QDate::fromJulianDay(days.begin()->first);
    const QDate last = QDate::fromJulianDay(days.rbegin()->first);
    totals.period = PeriodFor(first, last);
    QMap<QDate, Money> sums;
    for (const auto& [day, amount] : days)
        sums[periodStart(QDate::fromJulianDay(day), totals.period)] += amount;
    const QDate end = periodStart(last, totals.period);
    for (QDate start = sums.firstKey(); start <= end; start = nextPeriod(start, totals.period))
        totals.points.append(periodPoint(start, totals.period, sums.value(start)));
    return totals;
}

QVector<ChartPoint> ReceiptTotalsByRoom(const ReceiptStatTable& table) {
    // Sums per stored spelling first, in the order met, then per room with letter case ignored.
    QHash<int, Money> byKey;
    QVector<int> keys;
    for (int i = 0; i < table.count(); ++i) {
        auto it = byKey.find(table.roomKey(i));
        if (it == byKey.end()) {
            it = byKey.insert(table.roomKey(i), Money());
            keys.append(table.roomKey(i));
        }
        *it += table.total(i);
    }
    QVector<ChartPoint> points;
    QVector<Money> sums;
    QHash<QString, int> index;
    for (int key : keys) {
        const QString room = table.text(key);
        auto it = index.find(room.toCaseFolded());
        if (it == index.end()) {
            it = index.insert(room.toCaseFolded(), int(points.size()));
            points.append({room, 0, {}});
            sums.append(Money());
        }
        sums[*it] += byKey.value(key);
    }
    for (int p = 0; p < points.size(); ++p)
        points[p].value = amountValue(sums[p]);
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.value > b.value; });
    return points;
}

QVector<ChartPoint> SaleTotalsByRoom(const SaleStatTable& table) {
    QVector<ChartPoint> points;
    for (const SaleStatRow& room : table.rooms)
        points.append({room.roomNo, amountValue(room.total), {}});
    return points;
}

} // namespace StatQueries
