#pragma once
// Receipts in the database: the record that carries a receipt from the editor to the statements, the
// insert and delete statements, and a writer that stores a receipt with its guests in one transaction.
// Nothing here touches a window, so the statements can be built and checked on their own.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ReceiptStore {

inline constexpr int kGuestLines = 6;
inline constexpr int kGuestFields = 6; // name, phone, ID card, plate, address, VIP

// The editor's texts, exactly as its controls hold them.
struct ReceiptInput {
    QString receiptNO;
    QString roomNo;
    QString deposit;
    QString checkInDate;
    QString checkInTime; // "HH:mm"
    QString checkOutDate;
    QString checkOutTime;
    QString payee;
    QString total;    // money text
    QString totalBig; // capitals text
    QString remark;
    // Line r (0-based) of the guest grid: the six cells of columns 1 to 6.
    QVector<QStringList> guests;
};

// One statement-ready text per column of tb_ReceiptMain: every value quoted except Total.
struct TReceipt {
    QString ReceiptNO;
    QString ReceiptDate;
    QString RoomNo;
    QString Deposit;
    QString CheckIn;
    QString CheckOut;
    QString Payee;
    QString Total;
    QString TotalBig;
    QString TotalBig9, TotalBig8, TotalBig7, TotalBig6, TotalBig5, TotalBig4, TotalBig3, TotalBig2, TotalBig1;
    QString Remark;
};

// One guest line of tb_ReceiptDetail, statement-ready: index bare, the rest quoted.
struct TGuest {
    QString index;
    QString ReceiptNO;
    QString Name;
    QString Phone;
    QString IDCard;
    QString PlateNo;
    QString Address;
    QString VIP;
};

// The receipt as it is saved at the moment now. The header is taken untrimmed.
TReceipt CollectReceipt(const ReceiptInput& input, const QDateTime& now);
// The guest of grid line lineNumber (1 to 6) from its six cells, trimmed, under the receipt's number.
TGuest CollectGuest(int lineNumber, const QStringList& cells, const QString& quotedReceiptNO);
// Every line whose trimmed name is not empty, each with its own line number (gaps stay).
QVector<TGuest> CollectGuests(const QVector<QStringList>& lines, const QString& quotedReceiptNO);

QString MainInsertStatement(const TReceipt& receipt);
QString GuestInsertStatement(const TGuest& guest);
QStringList DeleteReceiptStatements(const QString& receiptNO);
QStringList DeleteAllReceiptsStatements();

// Whether the receipt's number is taken, its letter case disregarded.
bool ReceiptNOExists(const TReceipt& receipt);

// Gathers the statements of one save and runs them as one transaction: a receipt is stored with all of
// its guests or not at all, and a change removes the old rows only when the new ones are stored.
class ReceiptWriter {
public:
    void DeleteReceipt(const QString& receiptNO);
    void DeleteAllReceipts();
    void InsertReceiptMain(const TReceipt& receipt);
    void InsertReceiptDetails(const QVector<TGuest>& guests);

    // Runs everything gathered; on failure the database layer has shown its message and nothing changed.
    bool Commit();

    const QStringList& statements() const { return m_statements; }

private:
    QStringList m_statements;
    QList<int> m_inserts; // an insert that stores no row fails the whole save
};

} // namespace ReceiptStore
