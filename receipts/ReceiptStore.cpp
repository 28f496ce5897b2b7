/*
 * Builds the SQL that stores, reads, voids and deletes receipts, and runs saves and deletes as
 * transactions that also write the audit trail. A save takes the editor's raw texts through
 * prepare, which refuses unusable input or fills a Receipt, and then into runSave, whose
 * transaction body checks the number, writes the rows and records the change. Guests in
 * tb_ReceiptDetail are tied to their header in tb_ReceiptMain by the receipt number, so both
 * tables have to change together. Expected refusals come back as text in SaveOutcome, while a row
 * that was not written throws. Deletes are gathered in a ReceiptWriter and run only on Commit.
 */
#include "receipts/ReceiptStore.h"

#include "app/GlobalHelper.h"
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "data/Settings.h"
#include "receipts/IdentityCard.h"
#include "receipts/PrintSettings.h"
#include "receipts/ReceiptAudit.h"
#include "receipts/ReceiptNumbering.h"
#include "values/MoneyText.h"
#include "values/SystemFormats.h"
#include "values/TextConversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <functional>
#include <utility>

namespace ReceiptStore {

namespace {
const QString kMainTable = QStringLiteral("tb_ReceiptMain");
const QString kNumberColumn = QStringLiteral("ReceiptNO");
// The same statement as in schema.sql; the column's NOCASE collation makes it case-insensitive.
const QString kUniqueNumberIndex = QStringLiteral(
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO)");
} // namespace

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

namespace {
// A charge or days text that is no number ("", ".") is kept as not known: it gave the total no factor.
QString numberText(const QString& text) {
    bool number = false;
    const double value = text.trimmed().toDouble(&number);
    return number && std::isfinite(value) ? text.trimmed() : QString();
}
} // namespace

// Turns the editor's texts into the record to store. Money::parse may throw EConvertError on a bad
// total, which prepare catches, and the receipt number is copied raw here because prepare replaces
// it with the normalized one.
Receipt CollectReceipt(const ReceiptInput& input, const QDateTime& now) {
    Receipt r;
    r.receiptNO = input.receiptNO;
    // The receipt date is the moment of saving. ChangeReceipt collects its record here too, so a
    // changed receipt takes the time of the change.
    r.receiptDate = now;
    r.roomNo = TextConversion::OneLine(input.roomNo);
    r.deposit = input.deposit;
    // The time box has to deliver hours and minutes only, as the seconds are added here: "14:00"
    // becomes "14:00:00".
    r.checkIn = input.checkInDate + QLatin1Char(' ') + input.checkInTime + QStringLiteral(":00");
    r.checkOut = input.checkOutDate + QLatin1Char(' ') + input.checkOutTime + QStringLiteral(":00");
    r.payee = input.payee;
    r.total = Money::parse(input.total);
    // The form of the capitals is read from the print settings at this moment, so the stored
    // capitals follow the setting in force when the receipt is saved.
    r.totalBigForm = PrintSettings::ReadTotalBigForm();
    r.remark = TextConversion::OneLine(input.remark);
    r.charge = numberText(input.charge);
    r.days = numberText(input.days);
    r.payment = TextConversion::OneLine(input.payment).trimmed();
    r.guests = CollectGuests(input.guests);
    return r;
}

// Takes at most kGuestLines lines and skips those without a name. A skipped line may still hold
// data, so prepare runs FirstNamelessLine before this and refuses such input.
QVector<Guest> CollectGuests(const QVector<QStringList>& lines) {
    QVector<Guest> guests;
    for (int r = 0; r < lines.size() && r < kGuestLines; ++r) {
        const QStringList& cells = lines[r];
        // value(i) gives an empty text for a cell the line does not have, so short lines need no
        // test of their own.
        auto cell = [&](int i) { return TextConversion::OneLine(cells.value(i)).trimmed(); };
        if (cell(0).isEmpty())
            continue;
        guests.append(
            {r + 1, cell(0), cell(1), IdentityCard::Normalized(cell(2)), cell(3), cell(4), cell(5)});
    }
    return guests;
}

// Gives the first line, counted from 1, that has data but no name; 0 means there is none, which
// lets prepare use the result as a condition. Cells are cleaned as in CollectGuests, so a name of
// blanks counts as no name in both.
int FirstNamelessLine(const QVector<QStringList>& lines) {
    for (int r = 0; r < lines.size() && r < kGuestLines; ++r) {
        auto filled = [&](int i) { return !TextConversion::OneLine(lines[r].value(i)).trimmed().isEmpty(); };
        // Cell 5 is left out of the test: a line where only that cell is filled is not refused,
        // and CollectGuests then skips it.
        if (!filled(0) && (filled(1) || filled(2) || filled(3) || filled(4)))
            return r + 1;
    }
    return 0;
}

QString NamelessLineRefusal(int line) {
    return QStringLiteral("第 %1 行客人没有姓名").arg(line);
}

// Brings typed and counter numbers to one form, so that numbers that look alike also compare
// alike. Compatibility normalization turns full-width characters into plain ones: "Ａ０１" becomes
// "A01". A text of blanks and invisible characters ends up empty, which prepare refuses.
QString NormalizedReceiptNO(const QString& typed) {
    QString visible;
    visible.reserve(typed.size());
    for (const QChar c : typed) {
        const char16_t u = c.unicode();
        // Zero-width and direction marks, the word joiner and the byte order mark are dropped
        // first, so that a blank hidden behind one of them still falls to the trimming at the end.
        if ((u >= 0x200B && u <= 0x200F) || u == 0x2060 || u == 0xFEFF)
            continue;
        visible.append(c);
    }
    return visible.normalized(QString::NormalizationForm_KC).trimmed();
}

// Columns and values are matched by position alone, so a column added to the first half needs its
// value at the same place in the second. Charge, Days and Payment are not part of it;
// AmountsUpdateStatement writes them afterwards.
QString MainInsertStatement(const Receipt& receipt) {
    auto place = [&](int k) { return Quoted(receipt.totalBigPlace(k)); };
    // The total goes in as the double its money text reads as, in a form that reads back to that very
    // double; quoted, as every value is, so that no text can become SQL.
    const QString total = Quoted(QString::number(receipt.total.toDouble(), 'g', 17));
    const QString sep = QStringLiteral(",  ");
    return JoinLines({
        QStringLiteral(" insert into tb_ReceiptMain ( "),
        QStringLiteral(" ReceiptNO,  "),
        QStringLiteral(" ReceiptDate,"),
        QStringLiteral(" RoomNo,     "),
        QStringLiteral(" Deposit,    "),
        QStringLiteral(" CheckIn,    "),
        QStringLiteral(" CheckOut,   "),
        QStringLiteral(" Payee,      "),
        QStringLiteral(" Total,      "),
        QStringLiteral(" TotalBig,   "),
        QStringLiteral(" TotalBig9,  "),
        QStringLiteral(" TotalBig8,  "),
        QStringLiteral(" TotalBig7,  "),
        QStringLiteral(" TotalBig6,  "),
        QStringLiteral(" TotalBig5,  "),
        QStringLiteral(" TotalBig4,  "),
        QStringLiteral(" TotalBig3,  "),
        QStringLiteral(" TotalBig2,  "),
        QStringLiteral(" TotalBig1,  "),
        QStringLiteral(" Remark      "),
        QStringLiteral(" ) values (  "),
        Quoted(receipt.receiptNO) + sep,
        Quoted(receipt.receiptDate.toString(SystemFormats::kDateTime)) + QStringLiteral(","),
        Quoted(receipt.roomNo) + QStringLiteral(", "),
        Quoted(receipt.deposit) + QStringLiteral(","),
        Quoted(receipt.checkIn) + QStringLiteral(",    "),
        Quoted(receipt.checkOut) + QStringLiteral(",   "),
        Quoted(receipt.payee) + QStringLiteral(",      "),
        total + QStringLiteral(",      "),
        Quoted(receipt.totalBig()) + QStringLiteral(",   "),
        place(9) + sep,
        place(8) + sep,
        place(7) + sep,
        place(6) + sep,
        place(5) + sep,
        place(4) + sep,
        place(3) + sep,
        place(2) + sep,
        place(1) + sep,
        Quoted(receipt.remark) + QStringLiteral(")     "),
    });
}

// Fills the three amounts of a header that is already inserted. An empty text is written as NULL,
// so "not known" stays apart from a real value: with no charge and 2 days, Charge becomes NULL and
// Days gets the quoted 2.
QString AmountsUpdateStatement(const Receipt& receipt) {
    auto value = [](const QString& text) { return text.isEmpty() ? QStringLiteral("NULL") : Quoted(text); };
    return JoinLines({QStringLiteral(" update tb_ReceiptMain set Charge = ") + value(receipt.charge) +
                          QStringLiteral(", Days = ") + value(receipt.days) + QStringLiteral(", Payment = ") +
                          value(receipt.payment),
                      QStringLiteral(" where ReceiptNO = ") + Quoted(receipt.receiptNO)});
}

// ReadAmounts takes the columns by position, so their order here has to stay Charge, Days,
// Payment.
QString AmountsStatement(const QString& receiptNO) {
    return JoinLines({QStringLiteral(" select Charge, Days, Payment from tb_ReceiptMain "),
                      QStringLiteral(" where ReceiptNO = ") + Quoted(receiptNO)});
}

// Gives empty amounts both when the query did not open and when there is no such receipt; a caller
// cannot tell these two cases apart.
StoredAmounts ReadAmounts(const QString& receiptNO) {
    ResultSet rows;
    ADOHelper::GetQuery(rows, AmountsStatement(receiptNO), ADOHelper::kAccess);
    if (!rows.isOpen() || rows.recordCount() < 1)
        return {};
    return {rows.valueAt(0, 0), rows.valueAt(0, 1), rows.valueAt(0, 2)};
}

namespace {
// The list comes by value because replace changes it in place. Full-width commas count as
// separators too, and empty parts and repeats are dropped while the order stays: "cash，card,,cash"
// gives cash and card.
QStringList splitMethods(QString list) {
    QStringList methods;
    for (const QString& part : list.replace(QChar(0xFF0C), QLatin1Char(',')).split(QLatin1Char(','))) {
        const QString method = TextConversion::OneLine(part).trimmed();
        if (!method.isEmpty() && !methods.contains(method))
            methods << method;
    }
    return methods;
}
} // namespace

// A setting that yields no method at all, such as one holding only commas, falls back to the
// setting's default list, split in the same way.
QStringList PaymentMethods() {
    const QStringList methods = splitMethods(Settings::Read(Settings::PaymentMethods));
    return methods.isEmpty() ? splitMethods(Settings::PaymentMethods.fallback) : methods;
}

// The index goes in unquoted because it is a number made by CollectGuests and not typed text; the
// typed values go through Quoted. The column name needs its brackets, as index is an SQL keyword.
QString GuestInsertStatement(const QString& receiptNO, const Guest& guest) {
    return JoinLines({
        QStringLiteral(" insert into tb_ReceiptDetail ( "),
        QStringLiteral("[index],    "),
        QStringLiteral(" ReceiptNO, "),
        QStringLiteral(" Name,      "),
        QStringLiteral(" Phone,     "),
        QStringLiteral(" IDCard,    "),
        QStringLiteral(" PlateNo,   "),
        QStringLiteral(" Address,   "),
        QStringLiteral(" VIP        "),
        QStringLiteral(" ) values ( "),
        QString::number(guest.index) + QStringLiteral(",            "),
        Quoted(receiptNO) + QStringLiteral(",    "),
        Quoted(guest.name) + QStringLiteral(",   "),
        Quoted(guest.phone) + QStringLiteral(",  "),
        Quoted(guest.idCard) + QStringLiteral(", "),
        Quoted(guest.plateNo) + QStringLiteral(","),
        Quoted(guest.address) + QStringLiteral(","),
        Quoted(guest.vip) + QStringLiteral(")    "),
    });
}

// Finds the newest receipt that holds this identity number. The number is normalized as
// CollectGuests does before storing, otherwise the same number typed differently would not match.
// Among lines of equal receipt date, the one with the highest ID wins. Voided receipts are
// searched as well.
QString LatestStayStatement(const QString& idCard) {
    return JoinLines({
        QStringLiteral(" select top 1 tb_ReceiptDetail.Name, tb_ReceiptDetail.Phone, "),
        QStringLiteral("        tb_ReceiptDetail.PlateNo, tb_ReceiptDetail.Address "),
        QStringLiteral(" from tb_ReceiptDetail inner join tb_ReceiptMain "),
        QStringLiteral("   on tb_ReceiptMain.ReceiptNO = tb_ReceiptDetail.ReceiptNO "),
        QStringLiteral(" where tb_ReceiptDetail.IDCard = ") + Quoted(IdentityCard::Normalized(idCard)),
        QStringLiteral(" order by tb_ReceiptMain.ReceiptDate desc, tb_ReceiptDetail.ID desc "),
    });
}

std::optional<GuestStay> LatestStay(const QString& idCard) {
    // Without this test an empty number would match lines stored without one, including those
    // blanked by BlankExpiredGuestLinesStatement, and offer a stranger's data.
    if (idCard.trimmed().isEmpty())
        return std::nullopt;
    ResultSet rows;
    ADOHelper::GetQuery(rows, LatestStayStatement(idCard), ADOHelper::kAccess);
    if (!rows.isOpen() || rows.recordCount() < 1)
        return std::nullopt;
    return GuestStay{rows.valueAt(0, 0), rows.valueAt(0, 1), rows.valueAt(0, 2), rows.valueAt(0, 3)};
}

// Two stays overlap when each begins before the other ends. Both comparisons are strict, so a
// guest may check in at 12:00 on the day another checks out at 12:00. The room goes through
// OneLine without trimming, just as CollectReceipt stores it. Of several overlapping receipts, the
// one with the earliest check-in is taken.
QString OverlappingStayStatement(const QString& roomNo, const QDateTime& checkIn, const QDateTime& checkOut,
                                 const QString& excludedNO) {
    auto stamp = [](const QDateTime& t) { return Quoted(t.toString(SystemFormats::kDateTime)); };
    // One condition a line, so that a receipt's further states (settled) can join them. A voided
    // receipt holds no room.
    QStringList conditions{
        QStringLiteral("RoomNo = ") + Quoted(TextConversion::OneLine(roomNo)),
        QStringLiteral("CheckIn < ") + stamp(checkOut),
        QStringLiteral("CheckOut > ") + stamp(checkIn),
        QStringLiteral("VoidReason is null"),
    };
    // When a receipt is being changed, its own stored row would otherwise be reported as
    // overlapping with itself.
    if (!excludedNO.isEmpty())
        conditions << QStringLiteral("ReceiptNO <> ") + Quoted(excludedNO);
    return JoinLines({QStringLiteral(" select top 1 ReceiptNO from tb_ReceiptMain "),
                      QStringLiteral(" where ") + conditions.join(QStringLiteral(" and ")),
                      QStringLiteral(" order by CheckIn, ReceiptNO ")});
}

// Looks up the receipt in the way and the name of its first guest, for the question to the clerk.
// The saves do not repeat this check, so an overlap is a matter for the caller to ask about and
// does not stop AddReceipt or ChangeReceipt.
std::optional<OverlappingStay> FindOverlappingStay(const QString& roomNo, const QDateTime& checkIn,
                                                   const QDateTime& checkOut, const QString& excludedNO) {
    // Receipts without a room would otherwise match one another on the empty room text.
    if (TextConversion::OneLine(roomNo).trimmed().isEmpty())
        return std::nullopt;
    ResultSet rows;
    ADOHelper::GetQuery(rows, OverlappingStayStatement(roomNo, checkIn, checkOut, excludedNO),
                        ADOHelper::kAccess);
    if (!rows.isOpen() || rows.recordCount() < 1)
        return std::nullopt;
    OverlappingStay stay{rows.valueAt(0, 0), QString()};
    ResultSet guests;
    ADOHelper::GetQuery(guests,
                        JoinLines({QStringLiteral(" select top 1 Name from tb_ReceiptDetail "),
                                   QStringLiteral(" where ReceiptNO = ") + Quoted(stay.receiptNO),
                                   QStringLiteral(" order by [index], ID ")}),
                        ADOHelper::kAccess);
    // A receipt may have no guests; the name then stays empty, and OverlapQuestion leaves out the
    // brackets.
    if (guests.isOpen() && guests.recordCount() > 0)
        stay.guestName = guests.valueAt(0, 0);
    return stay;
}

QString OverlapQuestion(const QString& roomNo, const OverlappingStay& stay) {
    const QString guest = stay.guestName.isEmpty() ? QString() : QStringLiteral("（%1）").arg(stay.guestName);
    // The three texts go into one arg call, which replaces all places in a single pass. Chained
    // calls would treat a "%2" inside a room name as a place to fill.
    return QStringLiteral("房间 %1 在这段时间已有收据 %2%3，仍然保存吗？")
        .arg(TextConversion::OneLine(roomNo).trimmed(), stay.receiptNO, guest);
}

namespace {
// The guest lines of old receipts that still hold something to blank.
QString expiredGuestLines(const QDate& cutoff) {
    // The cutoff is midnight at the start of its day, so receipts of the cutoff day itself are
    // kept. coalesce makes NULL count as empty. Lines already blanked no longer match, so counting
    // again after a purge gives 0 for the same cutoff.
    return QStringLiteral(
               " from tb_ReceiptDetail where ReceiptNO in (select ReceiptNO from tb_ReceiptMain where "
               "ReceiptDate < %1) and (coalesce(Phone, '') <> '' or coalesce(IDCard, '') <> '' or "
               "coalesce(PlateNo, '') <> '' or coalesce(Address, '') <> '')")
        .arg(Quoted(cutoff.toString(SystemFormats::kShortDate) + QStringLiteral(" 00:00:00")));
}

// The counter's row in tb_Counter is found by the name of the ReceiptNOBeginNum setting. Reading
// and writing share this condition, so they reach the same row.
QString counterWhere() {
    return QStringLiteral(" where Name=") + Quoted(Settings::ReceiptNOBeginNum.name);
}
} // namespace

QString ExpiredGuestLinesCountStatement(const QDate& cutoff) {
    return QStringLiteral(" select count(*)") + expiredGuestLines(cutoff);
}

// The lines are chosen by the very test that counts them.
QString BlankExpiredGuestLinesStatement(const QDate& cutoff) {
    // Blanks the four contact and identity fields but leaves the row, with the guest's name, in
    // place, so the old receipt still shows who stayed.
    return QStringLiteral(" update tb_ReceiptDetail set Phone = '', IDCard = '', PlateNo = '', "
                          "Address = '' where ID in (select ID") +
           expiredGuestLines(cutoff) + QStringLiteral(")");
}

QString CounterReadStatement() {
    return JoinLines({QStringLiteral(" select Value from tb_Counter"), counterWhere()});
}

// This is an update and not an insert: if the counter has no row, nothing is written.
QString CounterWriteStatement(const QString& value) {
    return JoinLines({QStringLiteral(" update tb_Counter set Value=") + Quoted(value), counterWhere()});
}

// Both statements belong in one transaction. A header deleted alone would leave its guests behind,
// and a later receipt with the same number would take them over.
QStringList DeleteReceiptStatements(const QString& receiptNO) {
    const QString q = Quoted(receiptNO);
    return {JoinLines({QStringLiteral(" delete from tb_ReceiptMain where ReceiptNO=") + q}),
            JoinLines({QStringLiteral(" delete from tb_ReceiptDetail where ReceiptNO=") + q})};
}

QStringList DeleteAllReceiptsStatements() {
    return {JoinLines({QStringLiteral(" delete from tb_ReceiptMain")}),
            JoinLines({QStringLiteral(" delete from tb_ReceiptDetail")})};
}

namespace {

// Rows that an insert did not store fail the whole save.
void insertRows(ADOHelper::Transaction& transaction, const Receipt& receipt) {
    // The header comes first because the amounts update needs its row to exist; the guests follow.
    QStringList statements{MainInsertStatement(receipt), AmountsUpdateStatement(receipt)};
    for (const Guest& guest : receipt.guests)
        statements << GuestInsertStatement(receipt.receiptNO, guest);
    // The number in the message is the place in this list: 1 is the header, 2 the amounts, and 3
    // the first guest. The amounts update is held to the same rule, as changing no row means the
    // header was not found.
    for (int i = 0; i < statements.size(); ++i)
        if (transaction.Exec(statements[i]) == 0)
            throw EDatabaseError(QStringLiteral("第 %1 条语句没有写入任何行，全部撤销。").arg(i + 1));
}

// Ignores letter case, as the unique index does. Asking first lets a save choose another number or
// give a clear refusal instead of running into the index.
bool taken(ADOHelper::Transaction& transaction, const QString& receiptNO) {
    return transaction.ExistsIgnoringCase(kMainTable, kNumberColumn, receiptNO);
}

// A receipt counts as voided once VoidReason is not NULL, whatever the text. An unknown number
// gives false, so a caller that must tell "not there" from "not voided" has to check that
// separately, as VoidReceipt does.
bool voided(ADOHelper::Transaction& transaction, const QString& receiptNO) {
    ResultSet rows;
    transaction.Query(rows, QStringLiteral(" select VoidReason from tb_ReceiptMain where ReceiptNO=") +
                                Quoted(receiptNO) + QStringLiteral(" and VoidReason is not null"));
    return rows.recordCount() > 0;
}

// The first free number from the counter on, the counter moved past every taken one; empty after
// kMaxNumberTries taken numbers.
QString freeNumberFromCounter(ADOHelper::Transaction& transaction) {
    // The counter is read through the save's own transaction, so the number is found and used
    // within the same unit of work.
    QString number = NormalizedReceiptNO(ReceiptNumbering::GetReceiptNO(&transaction));
    // The limit is tested only after a number proves taken. With a limit of 3, the counter moves
    // on three times, and a fourth taken number ends the search.
    for (int tries = 0; taken(transaction, number); ++tries) {
        if (tries == kMaxNumberTries)
            return QString();
        ReceiptNumbering::AdvanceReceiptNO(&transaction);
        number = NormalizedReceiptNO(ReceiptNumbering::GetReceiptNO(&transaction));
    }
    return number;
}

// The receipt as the audit trail keeps it: the header and the guests' names. Phone, identity and plate
// numbers and addresses stay out, so that a purge of old guests' data leaves none of it in the trail.
QString receiptSnapshot(ADOHelper::Transaction& transaction, const QString& receiptNO) {
    const QString number = Quoted(receiptNO);
    const QString header = AuditTrail::Snapshot(
        transaction, {kMainTable,
                      {QStringLiteral("ReceiptNO"), QStringLiteral("ReceiptDate"), QStringLiteral("RoomNo"),
                       QStringLiteral("Deposit"), QStringLiteral("CheckIn"), QStringLiteral("CheckOut"),
                       QStringLiteral("Payee"), QStringLiteral("Total"), QStringLiteral("TotalBig"),
                       QStringLiteral("Remark"), QStringLiteral("Payment"), QStringLiteral("VoidReason")},
                      QStringLiteral("ReceiptNO=") + number});
    // An empty snapshot means there is no such receipt; VoidReceipt relies on this to refuse an
    // unknown number.
    if (header.isEmpty())
        return QString();
    ResultSet names;
    transaction.Query(names, QStringLiteral(" select Name from tb_ReceiptDetail where ReceiptNO=") + number +
                                 QStringLiteral(" order by [index]"));
    QJsonArray guests;
    for (int r = 0; r < names.recordCount(); ++r)
        guests.append(names.valueAt(r, 0));
    // The guests are put into the header's own JSON object, so the trail keeps one compact text
    // for the whole receipt.
    QJsonObject object = QJsonDocument::fromJson(header.toUtf8()).object();
    object.insert(QStringLiteral("Guests"), guests);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Which saved lines were read from an ID card, and which of their fields the card gave: the fields
// by name only, as the snapshot keeps no number of a typed line either.
QString withCardNote(const QString& snapshot, const ReceiptInput& input) {
    QJsonArray lines;
    for (int line : input.cardLines)
        if (line >= 1 && line <= input.guests.size() && !input.guests[line - 1].value(0).trimmed().isEmpty())
            lines.append(QJsonObject{
                {QStringLiteral("Line"), line},
                {QStringLiteral("Fields"),
                 QJsonArray{QStringLiteral("Name"), QStringLiteral("IDCard"), QStringLiteral("Address")}}});
    // Without a card line the snapshot goes back unchanged, and an empty one stays empty rather
    // than becoming an object that holds only the note.
    if (lines.isEmpty() || snapshot.isEmpty())
        return snapshot;
    QJsonObject object = QJsonDocument::fromJson(snapshot.toUtf8()).object();
    object.insert(QStringLiteral("ReadFromCard"), lines);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Runs in the caller's transaction, so the trail's row belongs to the same unit as the change it
// describes. An added receipt has no state before, and a deleted one has none after.
void recordChange(ADOHelper::Transaction& transaction, const QString& action, const QString& receiptNO,
                  const QString& before, const QString& after) {
    transaction.Exec(AuditTrail::InsertStatement(
        {QString(), GlobalHelper::CurrentUserName, action, receiptNO, before, after}));
}

// Half of a surrogate pair has no valid UTF-8 form and would be replaced on conversion, so the
// stored text would differ from the typed one. The raw input is tested, before any cleaning. A
// text field added to ReceiptInput has to join this list to be covered.
bool allTextsValid(const ReceiptInput& input) {
    for (const QString* text : {&input.receiptNO, &input.roomNo, &input.deposit, &input.checkInDate,
                                &input.checkInTime, &input.checkOutDate, &input.checkOutTime, &input.payee,
                                &input.total, &input.remark, &input.charge, &input.days, &input.payment})
        if (!text->isValidUtf16())
            return false;
    for (const QStringList& line : input.guests)
        for (const QString& cell : line)
            if (!cell.isValidUtf16())
                return false;
    return true;
}

// The record to store, or why the input cannot be stored at all (before any statement runs).
QString prepare(const ReceiptInput& input, const QDateTime& now, Receipt& receipt) {
    const QString unsaved = QStringLiteral("收据未保存。");
    if (!allTextsValid(input))
        return QStringLiteral("收据中有无法保存的字符（不成对的 UTF-16 代理项），") + unsaved;
    // The number is normalized before the test for emptiness, so one made only of blanks or
    // invisible characters is refused too.
    const QString number = NormalizedReceiptNO(input.receiptNO);
    if (number.isEmpty())
        return QStringLiteral("收据编号为空，") + unsaved;
    if (const int line = FirstNamelessLine(input.guests))
        return NamelessLineRefusal(line);

    try {
        receipt = CollectReceipt(input, now);
    } catch (const EConvertError&) {
        return QStringLiteral("金额“%1”不是有效的数字，").arg(input.total) + unsaved;
    }
    // Comes after CollectReceipt, which has just put the raw typed number into the record.
    receipt.receiptNO = number;
    return QString();
}

// Runs a save in one write transaction; a counter that cannot be read or written refuses it.
SaveOutcome runSave(const std::function<bool(ADOHelper::Transaction&, SaveOutcome&)>& body) {
    SaveOutcome outcome;
    // The runner's result alone decides whether anything was stored. The body fills receiptNO
    // before the transaction ends, so callers should test stored first.
    outcome.stored = ADOHelper::RunInTransaction(
        QStringLiteral("ExecTransaction"), ADOHelper::kAccess, [&](ADOHelper::Transaction& transaction) {
            // These two exceptions are caught inside the body, so they become a refusal text and a
            // false result instead of leaving through the transaction runner. Others, such as the
            // EDatabaseError from insertRows, pass on to the runner and leave refusal empty.
            try {
                return body(transaction, outcome);
            } catch (const EConvertError& e) {
                outcome.refusal = e.message() + QStringLiteral("\r收据未保存。");
            } catch (const EFileError& e) {
                outcome.refusal = e.message() + QStringLiteral("\r收据未保存。");
            }
            return false;
        });
    return outcome;
}

} // namespace

// Stores a new receipt. The number stored may differ from the typed one, so the caller has to go
// on with outcome.receiptNO.
SaveOutcome AddReceipt(const ReceiptInput& input, const QDateTime& now) {
    Receipt collected;
    if (QString refusal = prepare(input, now, collected); !refusal.isEmpty())
        return {false, QString(), refusal};
    return runSave([&](ADOHelper::Transaction& transaction, SaveOutcome& outcome) {
        // The server may run this body again after another desk's save; each run starts from the input.
        Receipt receipt = collected;
        // A number already in use does not stop a new receipt: the next free one from the counter
        // takes its place. Only when that search gives up is the save refused.
        if (taken(transaction, receipt.receiptNO)) {
            receipt.receiptNO = freeNumberFromCounter(transaction);
            if (receipt.receiptNO.isEmpty()) {
                outcome.refusal =
                    QStringLiteral("收据编号“%1”已被使用，其后 %2 个编号也都已被使用，收据未保存。")
                        .arg(collected.receiptNO)
                        .arg(kMaxNumberTries);
                return false;
            }
        }
        // The rows have to be in before the snapshot is taken, since the trail's "after" state is
        // read back from the tables.
        insertRows(transaction, receipt);
        recordChange(transaction, AuditTrail::kAddReceipt, receipt.receiptNO, QString(),
                     withCardNote(receiptSnapshot(transaction, receipt.receiptNO), input));
        // The counter moves on whether the number was typed or came from the counter, and it does
        // so inside the transaction, together with the receipt.
        ReceiptNumbering::AdvanceReceiptNO(&transaction);
        outcome.receiptNO = receipt.receiptNO;
        return true;
    });
}

// Replaces the receipt loadedNO by deleting its rows and inserting the new ones, possibly under
// another number. Unlike AddReceipt, it refuses a taken number and does not look for a free one.
SaveOutcome ChangeReceipt(const QString& loadedNO, const ReceiptInput& input, const QDateTime& now) {
    Receipt receipt;
    if (QString refusal = prepare(input, now, receipt); !refusal.isEmpty())
        return {false, QString(), refusal};
    return runSave([&](ADOHelper::Transaction& transaction, SaveOutcome& outcome) {
        // This has to come before the delete: the inserted header carries no void reason, so
        // replacing a voided receipt would bring it back to life.
        if (voided(transaction, loadedNO)) {
            outcome.refusal = QStringLiteral("收据“%1”已作废，不能修改。").arg(loadedNO);
            return false;
        }
        // A change of letter case alone is no new number. Without this comparison the receipt's
        // own row would count as taken, and saving under the same number would be refused.
        const bool renumbered = ADOHelper::JetLower(receipt.receiptNO) != ADOHelper::JetLower(loadedNO);
        if (renumbered && taken(transaction, receipt.receiptNO)) {
            outcome.refusal =
                QStringLiteral("收据编号“%1”已属于另一张收据，不能修改为此编号。").arg(receipt.receiptNO);
            return false;
        }
        // The old header and guests are read before the delete, since the trail's "before" state
        // and the guest comparison cannot be had afterwards.
        const QString before = receiptSnapshot(transaction, loadedNO);
        const QVector<Guest> guestsBefore = ReceiptAudit::StoredGuests(transaction, loadedNO);
        // The old rows go first because the unique index would reject a second header with the
        // same number.
        for (const QString& statement : DeleteReceiptStatements(loadedNO))
            transaction.Exec(statement);
        insertRows(transaction, receipt);
        recordChange(transaction, AuditTrail::kChangeReceipt, receipt.receiptNO, before,
                     ReceiptAudit::WithGuestChanges(
                         withCardNote(receiptSnapshot(transaction, receipt.receiptNO), input),
                         ReceiptAudit::GuestChanges(guestsBefore, receipt.guests)));
        outcome.receiptNO = receipt.receiptNO;
        return true;
    });
}

// Running it again does nothing once the index exists. The index cannot be created while two
// receipts share a number, letter case ignored, so a false result can mean that such duplicates
// are stored.
bool EnsureUniqueReceiptNO() {
    return ADOHelper::ExecQuietly(kUniqueNumberIndex);
}

// Only notes the number; the database stays untouched until Commit.
void ReceiptWriter::DeleteReceipt(const QString& receiptNO) {
    m_deletes << receiptNO;
}

void ReceiptWriter::DeleteAllReceipts() {
    // An entry without a number stands for all receipts, which runDelete tells apart by the empty
    // optional.
    m_deletes << std::nullopt;
}

namespace {
QString rowCount(ADOHelper::Transaction& transaction, const QString& table) {
    ResultSet rows;
    transaction.Query(rows, QStringLiteral(" select count(*) from ") + table);
    return rows.recordCount() > 0 ? rows.valueAt(0, 0) : QStringLiteral("0");
}

// Deletes one receipt, or all of them, with the row of the trail that keeps what was deleted.
void runDelete(ADOHelper::Transaction& transaction, const std::optional<QString>& receiptNO) {
    // The snapshot is taken before the rows go, as it is what the trail keeps of the receipt.
    // Voided receipts are deleted like others.
    if (receiptNO) {
        const QString before = receiptSnapshot(transaction, *receiptNO);
        for (const QString& statement : DeleteReceiptStatements(*receiptNO))
            transaction.Exec(statement);
        recordChange(transaction, AuditTrail::kDeleteReceipt, *receiptNO, before, QString());
        return;
    }
    // For a deletion of all receipts the trail keeps only the number of receipts and guests,
    // counted before the tables are emptied, and not their contents.
    const QString before = AuditTrail::Compact(
        {{QStringLiteral("Receipts"), rowCount(transaction, QStringLiteral("tb_ReceiptMain"))},
         {QStringLiteral("Guests"), rowCount(transaction, QStringLiteral("tb_ReceiptDetail"))}});
    for (const QString& statement : DeleteAllReceiptsStatements())
        transaction.Exec(statement);
    recordChange(transaction, AuditTrail::kDeleteAllReceipts, QStringLiteral("全部收据"), before, QString());
}
} // namespace

bool ReceiptWriter::Commit() {
    // With nothing gathered, this counts as success, and no transaction is opened.
    if (m_deletes.isEmpty())
        return true;
    // The list is emptied before the deletes run, so a failed commit does not leave them waiting
    // for a later, unrelated Commit; the caller has to gather them again to retry.
    const QList<std::optional<QString>> deletes = std::exchange(m_deletes, {});
    return ADOHelper::RunInTransaction(QStringLiteral("ExecTransaction"), ADOHelper::kAccess,
                                       [&](ADOHelper::Transaction& transaction) {
                                           // Runs in the order gathered and in one transaction,
                                           // with a trail row for each entry.
                                           for (const auto& receiptNO : deletes)
                                               runDelete(transaction, receiptNO);
                                           return true;
                                       });
}

// Marks a receipt as void by storing the reason; its rows and number stay, so the number remains
// taken, while OverlappingStayStatement no longer counts its room as held.
SaveOutcome VoidReceipt(const QString& receiptNO, const QString& reason) {
    const QString why = TextConversion::OneLine(reason).trimmed();
    // The reason is tested after cleaning, so one made only of blanks or line breaks is refused
    // before a transaction starts.
    if (!why.isValidUtf16() || why.isEmpty())
        return {false, QString(), QStringLiteral("没有填写作废原因，收据未作废。")};
    return runSave([&](ADOHelper::Transaction& transaction, SaveOutcome& outcome) {
        const QString before = receiptSnapshot(transaction, receiptNO);
        if (before.isEmpty()) {
            outcome.refusal = QStringLiteral("找不到收据“%1”，收据未作废。").arg(receiptNO);
            return false;
        }
        // A second voiding would overwrite the first reason, so it is refused.
        if (voided(transaction, receiptNO)) {
            outcome.refusal = QStringLiteral("收据“%1”已经作废。").arg(receiptNO);
            return false;
        }
        transaction.Exec(JoinLines({QStringLiteral(" update tb_ReceiptMain set VoidReason = ") + Quoted(why),
                                    QStringLiteral(" where ReceiptNO = ") + Quoted(receiptNO)}));
        // The second snapshot is read after the update, so the trail's "after" state includes the
        // new VoidReason.
        recordChange(transaction, AuditTrail::kVoidReceipt, receiptNO, before,
                     receiptSnapshot(transaction, receiptNO));
        outcome.receiptNO = receiptNO;
        return true;
    });
}

} // namespace ReceiptStore
