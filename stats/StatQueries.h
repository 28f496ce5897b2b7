#pragma once
// The two statistics over the saved receipts, as functions of their conditions: the statements,
// the rows the result grids show and the points the charts draw. No window is needed, so tests and
// benchmarks call them directly.
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class ResultSet;

namespace StatQueries {

// Each condition applies only while its switch is on.
struct StatConditions {
    bool useReceiptDate = false;
    QDate beginDate, endDate; // whole days, both included
    bool useReceiptNO = false;
    QString receiptNO; // contained, letter case ignored; empty matches every receipt
    bool useRoomNo = false;
    QString roomNo;
    bool useCheckIn = false;
    QDate checkIn; // the whole day
    bool useCheckOut = false;
    QDate checkOut;
    bool usePayee = false;
    QString payee;
};

// The caption of the last row of both result lists, in column 0.
inline const QString kTotalCaption = QStringLiteral("合计");
// Columns of the receipt list and of the sales list that hold running numbers, amounts or counts.
inline const QList<int> kReceiptNumberColumns{0, 6};
inline const QList<int> kSaleNumberColumns{0, 2, 3, 4, 5};
// Column of the receipt list whose total row holds the receipt count (a receipt number elsewhere).
inline constexpr int kReceiptCountColumn = 1;

QString ReceiptStatStatement(const StatConditions& conditions);
QString SaleStatStatement(const StatConditions& conditions);

// An amount stored as text or number: blanks around it are ignored; anything that is not a finite
// number in full counts as 0.
double AmountOf(QByteArrayView stored);

// One row per receipt in the order of the result (number, receipt number, receipt date, room,
// check-in, check-out, total as money, payee, remark), then the total row: "合计", the receipt
// count and, in column 6, the sum of the totals.
QVector<QStringList> ReceiptStatRows(const ResultSet& receipts);
// One row per room number (room, sum of totals, sum of deposits, receipts, average total), the
// room with the highest sum first, then the total row.
QVector<QStringList> SaleStatRows(const ResultSet& receipts);

// Run the statement through the database layer and build the rows; a failed query gives the total
// row alone (the layer has shown its message).
QVector<QStringList> ReceiptStatistics(const StatConditions& conditions);
QVector<QStringList> SaleStatistics(const StatConditions& conditions);

bool IsTotalRow(const QStringList& row);

struct ChartPoint {
    QString label;
    double value = 0;
    QString tip; // the whole name or period where the label is short; empty when the label says it all
};

enum class Period { Day, Week, Month };
struct PeriodTotals {
    Period period = Period::Day;
    QVector<ChartPoint> points; // every period from the first receipt's to the last one's, oldest first
};
// Sum of column 6 per period of the receipt date (column 2): per day over up to kMaxDays days, per
// week (from Monday) over up to kMaxWeeks weeks, per month beyond. Periods without receipts are there
// with 0, so the axis is time. Days and weeks are labelled "MM-dd", months "yyyy-MM".
inline constexpr int kMaxDays = 62;
inline constexpr int kMaxWeeks = 26;
PeriodTotals ReceiptTotalsByPeriod(const QVector<QStringList>& rows);
Period PeriodFor(const QDate& first, const QDate& last);
// Sum of column 6 per room (column 3), highest first.
QVector<ChartPoint> ReceiptTotalsByRoom(const QVector<QStringList>& rows);
// Column 2 per room (column 1) of the sales list, in its order.
QVector<ChartPoint> SaleTotalsByRoom(const QVector<QStringList>& rows);

} // namespace StatQueries
