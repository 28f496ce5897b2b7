#pragma once
// What the statistics windows show of the store's typed rows: the texts of the result grids, total
// rows included, the points of the charts and the texts that state the conditions.
#include "stats/StatQueries.h"
#include "widgets/StringGridRows.h"

#include <memory>

namespace StatQueries {

// The caption of the last row of both result lists, in column 0.
inline const QString kTotalCaption = QStringLiteral("合计");
// Columns of the receipt list and of the sales list that hold running numbers, amounts or counts.
inline const QList<int> kReceiptNumberColumns{0, 6};
inline const QList<int> kSaleNumberColumns{0, 2, 3, 4, 5};
// Column of the receipt list whose total row holds the receipt count (a receipt number elsewhere).
inline constexpr int kReceiptCountColumn = 1;

// A date-time as the database layer gives a stored one: "yyyy-MM-dd HH:mm:ss", the date alone at
// midnight, empty for none.
QString DateTimeText(const QDateTime& stored);

// The receipt list as the grid shows it, read from the table it keeps: per receipt the running number,
// receipt number, receipt date, room, check-in, check-out, total, payee and remark; then the total row:
// "合计", the receipt count, in column 6 the sum of the totals and in column 8 "作废 N 张" when the
// conditions take voided receipts, which the rows and the sum leave out.
class ReceiptStatGridRows : public StringGridRows {
public:
    explicit ReceiptStatGridRows(std::shared_ptr<const ReceiptStatTable> table) : m_table(std::move(table)) {}
    int rowCount() const override { return m_table->count() + 1; }
    QString text(int col, int row) const override;

private:
    std::shared_ptr<const ReceiptStatTable> m_table;
};

// One cell of receipt i of a table in the receipt list, numbered line in column 0; "" beyond the columns.
QString ReceiptCellText(const ReceiptStatTable& table, int i, int col, int line);
// One cell of the receipt list's total row.
QString ReceiptTotalText(int col, int count, Money sum, int voided);

// The sales list as the grid shows it: per room the running number, room, total, deposit, receipts and
// average, then the total row.
QVector<QStringList> SaleStatTexts(const SaleStatTable& table);

bool IsTotalRow(const QStringList& row);

struct ChartPoint {
    QString label;
    double value = 0;
    QString tip; // the whole name or period where the label is short; empty when the label says it all
    bool partial = false; // a period the statistics' days or today cut short
};

// What a partial period's label and tip end with.
inline const QString kPartialMark = QStringLiteral("(不完整)");

enum class Period { Day, Week, Month };
struct PeriodTotals {
    Period period = Period::Day;
    QVector<ChartPoint> points; // every period from the first receipt's to the last one's, oldest first
};
// Sum of the totals per period of the receipt date: per day over up to kMaxDays days, per week (from
// Monday) over up to kMaxWeeks weeks, per month beyond. Periods without receipts are there with 0, so
// the axis is time. Days and weeks are labelled "MM-dd", months "yyyy-MM". A week or month that
// begins before `from` or ends after `to` (invalid for open ends) is marked partial, and a week that
// `from` cuts is labelled by its first day inside.
inline constexpr int kMaxDays = 62;
inline constexpr int kMaxWeeks = 26;
PeriodTotals ReceiptTotalsByPeriod(const ReceiptStatTable& table, const QDate& from = QDate(),
                                   const QDate& to = QDate());
// The same from the database's sums per day (GroupedSums by StatGroup::Day).
PeriodTotals ReceiptTotalsByPeriod(const QVector<GroupSums>& days, const QDate& from = QDate(),
                                   const QDate& to = QDate());
Period PeriodFor(const QDate& first, const QDate& last);
// Sum of the totals per room, letter case ignored, highest first.
QVector<ChartPoint> ReceiptTotalsByRoom(const ReceiptStatTable& table);
// The same from the database's sums per spelling (GroupedSums by StatGroup::Room).
QVector<ChartPoint> ReceiptTotalsByRoom(const QVector<GroupSums>& rooms);
// The total per room of the sales list, in its order.
QVector<ChartPoint> SaleTotalsByRoom(const SaleStatTable& table);

// The days the statistics covered: "2026-01-01 至 2026-12-31", or "全部日期" without the date condition.
QString PeriodText(const StatConditions& conditions);
// The other conditions in force, "，"-separated ("收款人：张三"); empty when none.
QString OtherConditionsText(const StatConditions& conditions);
// A chart's title: the period, what is shown and the other conditions
// ("2026-01-01 至 2026-12-31 每月房费，收款人：张三").
QString ChartTitle(const StatConditions& conditions, const QString& shown);
// The line an export carries above its table: "统计条件：开单日期 … 至 …，收款人：张三", or
// "统计条件：开单日期不限" without conditions.
QString ConditionsLine(const StatConditions& conditions);

} // namespace StatQueries
