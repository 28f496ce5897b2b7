#pragma once
// Receipts in the database: the record that carries a receipt from the editor to the statements, the
// insert and delete statements, the add and change flows that test and store a receipt with its guests
// inside one write transaction, and a writer for the deletes. Nothing here touches a window, so every
// flow can be run and checked on its own. Values stay typed until a statement is built.
#include "receipts/Receipt.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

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
    QString total; // money text; the capitals follow from it
    QString remark;
    QString charge; // empty: not known, the loaded receipt's total kept
    QString days;
    QString payment; // empty: not known
    // Line r (0-based) of the guest grid: the six cells of columns 1 to 6.
    QVector<QStringList> guests;
    // The lines (1 to 6) filled from an ID card and still holding its number: the audit trail says so.
    QList<int> cardLines;
};

// The receipt as it is saved at the moment now, with its guests, its capitals in the form the print
// settings choose. The header is taken untrimmed. Throws
// EConvertError when the total is no number a receipt can hold.
Receipt CollectReceipt(const ReceiptInput& input, const QDateTime& now);
// Every line whose trimmed name is not empty, each with its own line number (gaps stay), its cells
// made one line, trimmed and its identity number normalised.
QVector<Guest> CollectGuests(const QVector<QStringList>& lines);
// The first line (1 to 6) with a phone, identity number, plate or address but no name, 0 when there is
// none: such a line would be dropped with what it holds, so a save refuses it.
int FirstNamelessLine(const QVector<QStringList>& lines);
// The refusal for that line: "第 N 行客人没有姓名".
QString NamelessLineRefusal(int line);

// The receipt number as it is compared and stored, the same on either engine: format characters that
// show nothing (U+200B to U+200F, U+2060, U+FEFF) removed, compatibility forms folded (NFKC: full-width
// digits and letters become ASCII) and blanks at either end trimmed.
QString NormalizedReceiptNO(const QString& typed);

QString MainInsertStatement(const Receipt& receipt);
// Puts the receipt's charge, days and payment method into its main row (NULL for an unknown one); the main
// insert stays the one older programs and the templates know.
QString AmountsUpdateStatement(const Receipt& receipt);
// The stored charge, days and payment method of a receipt; each empty when not kept (or the query failed:
// the database layer has shown it).
struct StoredAmounts {
    QString charge;
    QString days;
    QString payment;
};
// The payment methods the editor offers: the settings' list, split at commas (either width), trimmed,
// each once; the shipped five when the list holds none.
QStringList PaymentMethods();
QString AmountsStatement(const QString& receiptNO);
StoredAmounts ReadAmounts(const QString& receiptNO);
QString GuestInsertStatement(const QString& receiptNO, const Guest& guest);
QStringList DeleteReceiptStatements(const QString& receiptNO);
QStringList DeleteAllReceiptsStatements();

// How far a taken number is advanced in search of a free one before the save is refused.
inline constexpr int kMaxNumberTries = 1000;

// What a save came to. Not stored with an empty refusal: the database layer has shown its message.
struct SaveOutcome {
    bool stored = false;
    QString receiptNO; // the number stored
    QString refusal;   // why nothing was stored, for the clerk
};

// Voids a stored receipt: it keeps its number and rows, marked with the reason (made one line, trimmed),
// and the audit trail keeps the change. Refuses an empty reason, a receipt not found and one already
// voided. A voided receipt cannot be changed (ChangeReceipt refuses it), so that no save drops the mark.
SaveOutcome VoidReceipt(const QString& receiptNO, const QString& reason);

// Both flows refuse, before any statement runs, a receipt whose number is empty once normalised, whose
// total is no finite number, or a text with half a UTF-16 surrogate pair (it cannot be stored unaltered).
// The number is stored normalised.
//
// Stores a new receipt with its guests. Inside one write transaction a number that is taken (letter case
// disregarded) is replaced by the counter's number, advanced until a free one is found; after the rows
// the counter moves on. A counter that cannot be read or written, or no free number, stores nothing.
SaveOutcome AddReceipt(const ReceiptInput& input, const QDateTime& now);
// Replaces the stored receipt loadedNO with the editor's, in one write transaction; refused when the
// edited number belongs to another receipt. The counter stays.
SaveOutcome ChangeReceipt(const QString& loadedNO, const ReceiptInput& input, const QDateTime& now);

// Guest lines on receipts dated before cutoff that still hold a phone, identity number, plate or address:
// how many there are, and the update that blanks those four values in them.
QString ExpiredGuestLinesCountStatement(const QDate& cutoff);
QString BlankExpiredGuestLinesStatement(const QDate& cutoff);

// The running number the desks of a server share: reading it and storing a new one.
QString CounterReadStatement();
QString CounterWriteStatement(const QString& value);

// Gives an existing database the unique number index; one that already holds a number twice stays as it
// is, silently. True when the index is in place.
bool EnsureUniqueReceiptNO();

// What a returning guest gave at the latest stay, to offer when the same identity number is typed again.
struct GuestStay {
    QString name;
    QString phone;
    QString plateNo;
    QString address;
};
// The guest line with this identity number (letter case disregarded) on the receipt of the latest
// receipt date; it runs on the number's index.
QString LatestStayStatement(const QString& idCard);
// Nothing for an empty number, an unknown one, or a failed query (the database layer has shown it).
std::optional<GuestStay> LatestStay(const QString& idCard);

// Another receipt of the same room whose stay overlaps the one being saved: its number and its first
// guest's name (empty when it has none).
struct OverlappingStay {
    QString receiptNO;
    QString guestName;
};
// The receipt of room roomNo, other than excludedNO (the receipt being changed; empty for a new one),
// that was checked in before checkOut and checks out after checkIn; the earliest check-in first. A stay
// that ends when the other begins does not overlap.
QString OverlappingStayStatement(const QString& roomNo, const QDateTime& checkIn, const QDateTime& checkOut,
                                 const QString& excludedNO);
// Nothing for a receipt without room, when no stay overlaps, or a failed query (the database layer has
// shown it).
std::optional<OverlappingStay> FindOverlappingStay(const QString& roomNo, const QDateTime& checkIn,
                                                   const QDateTime& checkOut, const QString& excludedNO);
// "房间 102 在这段时间已有收据 2701050007（张三），仍然保存吗？"
QString OverlapQuestion(const QString& roomNo, const OverlappingStay& stay);

// Gathers the deletes of one action and runs them as one transaction: a receipt goes with its guests, and
// each delete writes its row of the audit trail in the same transaction.
class ReceiptWriter {
public:
    void DeleteReceipt(const QString& receiptNO);
    void DeleteAllReceipts();

    // Runs everything gathered; on failure the database layer has shown its message and nothing changed.
    bool Commit();

private:
    QList<std::optional<QString>> m_deletes; // a receipt's number, or nothing for all of them
};

} // namespace ReceiptStore
