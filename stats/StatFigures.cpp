/*
 * Turns statistics rows and sums into grid texts, chart points and condition captions. The receipt
 * grid asks for one cell at a time, while the sales list is built whole. For charts, the overloads
 * for a receipt table and for grouped database sums first reduce their input to a common form,
 * days or room spellings, and then share periodTotals or roomPoints, so both sources follow the
 * same rules. Amounts are added as Money and become double only when a point is filled.
 */
#include "stats/StatFigures.h"

#include <QMap>

#include <algorithm>
#include <map>

namespace StatQueries {

namespace {

// Fills the field from its last digit backwards, padding with zeros, then moves the caller's
// pointer past it: 7 in width 2 gives "07". Digits beyond the width are dropped.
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
    // The longest form has 19 characters: 10 for the date, a space and 8 for the time. No
    // terminator is written, so the string is built from the distance at has moved.
    char16_t text[19];
    char16_t* at = text;
    putDigits(at, year, 4);
    *at++ = u'-';
    putDigits(at, month, 2);
    *at++ = u'-';
    putDigits(at, day, 2);
    // The comparison includes milliseconds, so half a second past midnight still prints
    // "00:00:00".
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
    // The total row follows the last receipt, so with no receipts it is row 0. Other rows outside
    // the table give an empty text.
    if (row == count)
        return ReceiptTotalText(col, count, m_table->sum(), m_table->voided());
    return row >= 0 && row < count ? ReceiptCellText(*m_table, row, col, row + 1) : QString();
}

// The column numbers must stay in step with ReceiptCellText: 6 is the total there and 8 the
// remark.
QString ReceiptTotalText(int col, int count, Money sum, int voided) {
    switch (col) {
    case 0:
        return kTotalCaption;
    case kReceiptCountColumn:
        return QString::number(count);
    case 6:
        return sum.text();
    case 8:
        return voided > 0 ? QStringLiteral("作废 %1 张").arg(voided) : QString();
    default:
        return QString();
    }
}

QString ReceiptCellText(const ReceiptStatTable& table, int i, int col, int line) {
    switch (col) {
    case 0:
        return QString::number(line);
    case 1:
        return table.receiptNO(i);
    case 2:
        return DateTimeText(table.receiptDate(i));
    case 3:
        return table.roomNo(i);
    case 4:
        return DateTimeText(table.checkIn(i));
    case 5:
        return DateTimeText(table.checkOut(i));
    case 6:
        return table.total(i).text();
    case 7:
        return table.payee(i);
    case 8:
        return table.remark(i);
    default:
        return QString();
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
    // Ordinary rows carry a running number in the first cell, so the caption cannot be mistaken
    // for one of them.
    return !row.isEmpty() && row.first() == kTotalCaption;
}

Period PeriodFor(const QDate& first, const QDate& last) {
    // Both ends count, so a single day gives 1. Up to 62 days are shown by day, 63 to 182 by week
    // and from 183 by month.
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
        // dayOfWeek is 1 for Monday, so a Wednesday (3) goes back two days and a Monday stays.
        return day.addDays(1 - day.dayOfWeek());
    case Period::Month:
        return QDate(day.year(), day.month(), 1);
    }
    return day;
}

// Expects a start made by periodStart; stepping months from the 31st would be clipped to shorter
// months and drift.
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

const QString kIsoDay = QStringLiteral("yyyy-MM-dd");

// from and to bound the days counted; a period reaching past either is partial.
ChartPoint periodPoint(const QDate& start, Period period, Money amount, const QDate& from, const QDate& to) {
    const double value = amountValue(amount);
    // A day cannot be cut short, so it returns before the bounds are looked at.
    if (period == Period::Day)
        return {start.toString(QStringLiteral("MM-dd")), value, start.toString(kIsoDay)};
    const QDate end = nextPeriod(start, period).addDays(-1);
    const QDate first = from.isValid() ? std::max(start, from) : start;
    const QDate last = to.isValid() ? std::min(end, to) : end;
    ChartPoint p;
    p.value = value;
    // With from on Wednesday 2026-01-14, the week starting 2026-01-12 gets first = 01-14 and is
    // partial. Its label becomes "01-14(不完整)" and its tip "2026-01-14 至 2026-01-18(不完整)". An
    // invalid bound cuts nothing.
    p.partial = first != start || last != end;
    if (period == Period::Week) {
        p.label = first.toString(QStringLiteral("MM-dd"));
        p.tip = first.toString(kIsoDay) + QStringLiteral(" 至 ") + last.toString(kIsoDay);
    } else {
        p.label = start.toString(QStringLiteral("yyyy-MM"));
        // A whole month needs no tip, as its label already names it; a partial one lists the days
        // covered.
        if (p.partial)
            p.tip = first.toString(kIsoDay) + QStringLiteral(" 至 ") + last.toString(kIsoDay);
    }
    if (p.partial) {
        p.label += kPartialMark;
        p.tip += kPartialMark;
    }
    return p;
}

} // namespace

namespace {

PeriodTotals periodTotals(const std::map<qint64, Money>& days, const QDate& from, const QDate& to) {
    PeriodTotals totals;
    if (days.empty())
        return totals;
    // The map is ordered by day, so its ends are the first and last day with a receipt. These
    // choose the period, not from and to.
    const QDate first = QDate::fromJulianDay(days.begin()->first);
    const QDate last = QDate::fromJulianDay(days.rbegin()->first);
    totals.period = PeriodFor(first, last);
    QMap<QDate, Money> sums;
    for (const auto& [day, amount] : days)
        sums[periodStart(QDate::fromJulianDay(day), totals.period)] += amount;
    const QDate end = periodStart(last, totals.period);
    // Walks the calendar rather than the sums, so gaps become points of zero. Keys and steps both
    // lie on period starts, which is what makes the lookup match. Receipts on 2026-01-30 and
    // 2026-08-02 span 185 days and give eight monthly points, January to August.
    for (QDate start = sums.firstKey(); start <= end; start = nextPeriod(start, totals.period))
        totals.points.append(periodPoint(start, totals.period, sums.value(start), from, to));
    return totals;
}

// Sums per stored spelling in the order met, made sums per room with letter case ignored.
QVector<ChartPoint> roomPoints(const QVector<std::pair<QString, Money>>& spellings) {
    QVector<ChartPoint> points;
    QVector<Money> sums;
    QHash<QString, int> index;
    for (const auto& [room, sum] : spellings) {
        // The folded text serves only as the key; the label keeps the spelling met first. "a101"
        // with 100 and then "A101" with 50 give one point "a101" of 150.
        auto it = index.find(room.toCaseFolded());
        if (it == index.end()) {
            it = index.insert(room.toCaseFolded(), int(points.size()));
            points.append({room, 0, {}});
            sums.append(Money());
        }
        sums[*it] += sum;
    }
    // sums runs parallel to points, so the values must be filled in before sorting moves the
    // points.
    for (int p = 0; p < points.size(); ++p)
        points[p].value = amountValue(sums[p]);
    // The stable sort leaves rooms with equal totals in the order they were met.
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.value > b.value; });
    return points;
}

} // namespace

PeriodTotals ReceiptTotalsByPeriod(const ReceiptStatTable& table, const QDate& from, const QDate& to) {
    std::map<qint64, Money> days; // by Julian day
    for (int i = 0; i < table.count(); ++i) {
        const QDate day = table.receiptDay(i);
        // Receipts without a valid day have no place on a time axis and are left out of the
        // points.
        if (day.isValid())
            days[day.toJulianDay()] += table.total(i);
    }
    return periodTotals(days, from, to);
}

PeriodTotals ReceiptTotalsByPeriod(const QVector<GroupSums>& days, const QDate& from, const QDate& to) {
    std::map<qint64, Money> byDay;
    for (const GroupSums& sums : days) {
        const QDate day = QDate::fromString(sums.key, QStringLiteral("yyyy-MM-dd"));
        // A key that does not parse as a date is skipped along with its amount; repeated days are
        // added together.
        if (day.isValid())
            byDay[day.toJulianDay()] += sums.total;
    }
    return periodTotals(byDay, from, to);
}

QVector<ChartPoint> ReceiptTotalsByRoom(const ReceiptStatTable& table) {
    QHash<int, Money> byKey;
    // QHash has no defined order, so the keys are also listed as met. That order decides which
    // spelling becomes the label and how ties are placed.
    QVector<int> keys;
    for (int i = 0; i < table.count(); ++i) {
        auto it = byKey.find(table.roomKey(i));
        if (it == byKey.end()) {
            it = byKey.insert(table.roomKey(i), Money());
            keys.append(table.roomKey(i));
        }
        *it += table.total(i);
    }
    QVector<std::pair<QString, Money>> spellings;
    for (int key : keys)
        spellings.append({table.text(key), byKey.value(key)});
    return roomPoints(spellings);
}

QVector<ChartPoint> ReceiptTotalsByRoom(const QVector<GroupSums>& rooms) {
    QVector<std::pair<QString, Money>> spellings;
    for (const GroupSums& room : rooms)
        spellings.append({room.key, room.total});
    return roomPoints(spellings);
}

QVector<ChartPoint> SaleTotalsByRoom(const SaleStatTable& table) {
    QVector<ChartPoint> points;
    for (const SaleStatRow& room : table.rooms)
        points.append({room.roomNo, amountValue(room.total), {}});
    return points;
}

QString PeriodText(const StatConditions& c) {
    if (!c.useReceiptDate)
        return QStringLiteral("全部日期");
    return c.beginDate.toString(kIsoDay) + QStringLiteral(" 至 ") + c.endDate.toString(kIsoDay);
}

QString OtherConditionsText(const StatConditions& c) {
    QStringList parts;
    // An empty receipt number is not mentioned even when its switch is on. The other conditions
    // appear whenever they are switched on, even with an empty value.
    if (c.useReceiptNO && !c.receiptNO.isEmpty())
        parts << QStringLiteral("收据编号含“%1”").arg(c.receiptNO);
    if (c.useRoomNo)
        parts << QStringLiteral("入住房号：") + c.roomNo;
    if (c.useCheckIn)
        parts << QStringLiteral("入住日期：") + c.checkIn.toString(kIsoDay);
    if (c.useCheckOut)
        parts << QStringLiteral("退房日期：") + c.checkOut.toString(kIsoDay);
    if (c.usePayee)
        parts << QStringLiteral("收款人：") + c.payee;
    return parts.join(QStringLiteral("，"));
}

QString ChartTitle(const StatConditions& conditions, const QString& shown) {
    const QString others = OtherConditionsText(conditions);
    return PeriodText(conditions) + QLatin1Char(' ') + shown +
           (others.isEmpty() ? QString() : QStringLiteral("，") + others);
}

QString ConditionsLine(const StatConditions& conditions) {
    const QString others = OtherConditionsText(conditions);
    return QStringLiteral("统计条件：开单日期") +
           (conditions.useReceiptDate ? QLatin1Char(' ') + PeriodText(conditions) : QStringLiteral("不限")) +
           (others.isEmpty() ? QString() : QStringLiteral("，") + others);
}

} // namespace StatQueries
