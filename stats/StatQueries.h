#pragma once
// The statistics store: the statements of both statistics over the saved receipts and of a receipt's
// guests, run through the database layer, with their results as typed rows. No window is needed, so
// tests and benchmarks call it directly.
#include "values/Money.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <string>
#include <unordered_map>
#include <vector>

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

// An amount stored as text or number: blanks around it are ignored; anything that is not a finite
// number in full counts as 0. Rounded from the exact value, a half cent away from zero, as Money rounds.
Money AmountOf(QByteArrayView stored);

// A stored date-time ("yyyy-MM-dd HH:mm:ss", or the date alone at midnight) as a QDateTime in UTC,
// which stands for "as stored, no zone"; anything else, NULL included, gives an invalid one.
QDateTime StoredDateTime(QByteArrayView stored);

// One receipt of the receipt statistics.
struct ReceiptStatRow {
    QString receiptNO;
    QDateTime receiptDate; // as StoredDateTime gives it
    QString roomNo;
    QDateTime checkIn, checkOut;
    Money total;
    QString payee, remark;
};

// The stored cells of one receipt in the columns of ReceiptStatStatement, UTF-8, empty for NULL.
struct StoredReceipt {
    QByteArrayView receiptNO, receiptDate, roomNo, checkIn, checkOut, total, payee, remark;
};

// The receipts of the receipt statistics in their order, newest first. Kept compact, since a list may
// hold a million receipts: the numbers as UTF-8 one after another, date-times as seconds, repeated
// rooms, payees and remarks once each. A row is handed out whole or one typed value at a time.
class ReceiptStatTable {
public:
    ReceiptStatTable();
    void reserve(int count);
    void append(const StoredReceipt& stored);

    int count() const { return int(m_rows.size()); }
    ReceiptStatRow row(int i) const;
    QString receiptNO(int i) const;
    QDateTime receiptDate(int i) const;
    QDate receiptDay(int i) const; // invalid when no date is stored
    QString roomNo(int i) const { return m_texts[m_rows[size_t(i)].roomNo]; }
    QDateTime checkIn(int i) const;
    QDateTime checkOut(int i) const;
    Money total(int i) const { return m_rows[size_t(i)].total; }
    QString payee(int i) const { return m_texts[m_rows[size_t(i)].payee]; }
    QString remark(int i) const { return m_texts[m_rows[size_t(i)].remark]; }
    // Rows with the same room text share the number, for grouping without making texts.
    int roomKey(int i) const { return int(m_rows[size_t(i)].roomNo); }
    QString text(int key) const { return m_texts[key]; }
    Money sum() const { return m_sum; }
    // The voided receipts the conditions take, counted apart from the rows and the sum.
    int voided() const { return m_voided; }
    void setVoided(int count) { m_voided = count; }

private:
    struct Row {
        qint64 receiptDate, checkIn, checkOut; // seconds since 1970-01-01 00:00:00 as stored, or none
        Money total;
        quint32 numberAt, numberLength; // in m_numbers
        quint32 roomNo, payee, remark;  // in m_texts
    };
    quint32 textKey(QByteArrayView utf8);

    std::vector<Row> m_rows;
    QByteArray m_numbers;
    QStringList m_texts; // 0 is the empty text
    std::unordered_map<std::string, quint32> m_textKeys;
    Money m_sum;
    int m_voided = 0;
};

// One room of the sales statistics, or their sum.
struct SaleStatRow {
    QString roomNo;
    Money total, deposit;
    int receipts = 0;
    // The total per receipt, a half cent away from zero; 0 without receipts.
    Money average() const;
};

struct SaleStatTable {
    QVector<SaleStatRow> rooms; // the room with the highest total first, equal totals by room number
    SaleStatRow sum;            // every room's; no room number
};

// Sums the receipts of the sales statistics per room. Room numbers compare without regard to case, as
// the database compares them; the first spelling met names the room (SaleStatistics meets them in the
// order they were stored).
class SaleTally {
public:
    // The stored cells of one receipt in the columns of SaleStatStatement.
    void add(QByteArrayView roomNo, QByteArrayView total, QByteArrayView deposit);
    // Receipts already summed under one spelling of a room number.
    void addSums(const QString& roomNo, Money total, Money deposit, int receipts);
    SaleStatTable table() const;

private:
    int roomIndex(const QString& roomNo);
    void addSums(int index, Money total, Money deposit, int receipts);

    QVector<SaleStatRow> m_rooms;
    QHash<QString, int> m_byFolded;
    std::unordered_map<std::string, int> m_byBytes; // each distinct spelling is made a text once
};

// The receipts' sums grouped where they are stored, in the same cents as the typed rows give: the
// database rounds and adds the plain amounts, and the few that the typed rule must settle (a half cent
// in the binary value, a deposit that is not a plain number of cents) are read and added here.
enum class StatGroup { All, Day, Room, Payee };
struct GroupSums {
    QString key;        // the stored text as spelled (a day as "yyyy-MM-dd"); empty for All
    qint64 firstId = 0; // the group's first receipt, so that spellings keep the order they were met
    int receipts = 0;
    Money total, deposit;
};
// Groups by the exact stored text, in the order of their first receipt; All gives one group (none
// without matching receipts). Without deposits their sums stay 0 and cost nothing.
QVector<GroupSums> GroupedSums(const StatConditions& conditions, StatGroup group, bool deposits = true);
// Its two statements: the sums with the key, first ID, count, total and deposit cents of the plain
// amounts and the count of rows whose amounts are not plain; then the rows whose amounts are not plain, with
// the key, Total, Deposit and the two flags.
QStringList GroupedSumsStatements(const StatConditions& conditions, StatGroup group, bool deposits = true);

QString ReceiptStatStatement(const StatConditions& conditions);
QString SaleStatStatement(const StatConditions& conditions);
// Both leave voided receipts out; this counts those the conditions take.
QString VoidedCountStatement(const StatConditions& conditions);
int VoidedCount(const StatConditions& conditions);
// The receipts of the receipt statistics in an order ("ReceiptDate desc, ID desc"), limit rows from
// offset on; every row for a limit below 0.
QString ReceiptStatPageStatement(const StatConditions& conditions, const QString& order, int limit,
                                 int offset);
// The rows of a statement in the columns of ReceiptStatStatement; none when it fails.
ReceiptStatTable ReceiptStatRows(const QString& statement);
// Whether the receipt statistics still hold the receipt.
bool ReceiptStatHolds(const StatConditions& conditions, const QString& receiptNO);

// Run the statement through the database layer; a failed query gives no rows (the layer has shown
// its message).
ReceiptStatTable ReceiptStatistics(const StatConditions& conditions);
SaleStatTable SaleStatistics(const StatConditions& conditions);

// One guest of a receipt, as stored.
struct GuestRow {
    QString name, phone, idCard, plateNo, address, vip;
};
// The guests of a receipt in the database's order.
QVector<GuestRow> ReceiptGuests(const QString& receiptNO);

} // namespace StatQueries
