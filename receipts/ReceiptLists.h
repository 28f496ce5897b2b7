#pragma once
// The read side of the receipts: the room list and room lookup of the editor, the history list with its
// range, and a receipt's guests. Statements and row building only; the windows show the results.
#include "data/ResultSet.h"
#include "widgets/StringGridRows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace ReceiptLists {

// Positions of the history's range box.
enum ListRange { AllReceipts = 0, TodaysReceipts = 1, MonthsReceipts = 2 };

QString RoomNoListStatement();
// The text is trimmed here; of rooms stored twice, the first (lowest ID) comes first.
QString RoomLookupStatement(const QString& roomText);
// The condition on tb_ReceiptMain that keeps a range position's receipts; empty for all of them.
QString RangeCondition(int range, const QDate& today);
// The condition on tb_ReceiptMain that keeps the receipts a typed search finds: the number or the room
// as typed, or a guest whose name holds the text, whose phone is it or ends in its last 4 digits, or
// whose ID number is it or ends in its last 6. Empty for an empty text.
QString SearchCondition(const QString& typed);
// The history list for a range position, on the given day.
QString ReceiptListStatement(int range, const QDate& today);
QString ReceiptGuestsStatement(const QString& receiptNO);

// The history grid's data rows, in the order the result returns them: line number, number, receipt
// date, room, check-in, check-out, total as money text, deposit, payee, remark, payment method, void mark.
QVector<QStringList> HistoryRows(const ResultSet& rows);
// What the history shows of a receipt's void reason: "作废：reason", empty for a receipt that stands.
QString VoidMark(const QString& reason);

// The same rows kept in the result itself, for the history grid to read: one compact copy of a list
// of a million receipts instead of a second one in texts. Takes the result over; throws like
// HistoryRows when it is closed, lacks a column or holds a total that is no number.
class HistoryList : public StringGridRows {
public:
    explicit HistoryList(ResultSet rows);
    int rowCount() const override;
    QString text(int col, int row) const override;

private:
    ResultSet m_rows;
    QVector<int> m_columns;       // result column of each grid column; -1 for the line number
    std::vector<double> m_totals; // read once, so a paint never meets a total that is no number
};

// The position of a named column in the result, letter case ignored; throws EDatabaseError when absent.
int ColumnOf(const ResultSet& rows, const QString& name);

// The six guest cells (name, phone, ID card, plate, address, VIP) of every returned guest row.
QVector<QStringList> GuestLines(const ResultSet& rows);

} // namespace ReceiptLists
