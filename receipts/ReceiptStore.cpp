/*
 * Builds and runs the SQL that saves, replaces and deletes receipts and looks up a guest's latest
 * stay. A save first goes through prepare, which checks and normalises the editor's texts, then
 * through runSave, whose body tests the number, inserts header and guest rows and writes the audit
 * row in one transaction. Header and guests are tied together by the text in ReceiptNO, so both
 * flows collect the guests once the final number is settled. Values stay raw until a statement
 * builder quotes them. Deletes wait in ReceiptWriter until Commit runs them together.
 */
#include "receipts/ReceiptStore.h"

#include "app/GlobalHelper.h"
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "receipts/IdentityCard.h"
#include "receipts/ReceiptNumbering.h"
#include "values/MoneyText.h"
#include "values/SystemFormats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <functional>
#include <utility>

namespace ReceiptStore {

namespace {
// taken() searches this table and column, the same pair the unique index below covers; the three
// have to change together.
const QString kMainTable = QStringLiteral("tb_ReceiptMain");
const QString kNumberColumn = QStringLiteral("ReceiptNO");
// The same statement as in schema.sql; the column's NOCASE collation makes it case-insensitive.
const QString kUniqueNumberIndex = QStringLiteral(
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO)");
} // namespace

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

// Copies the texts across without checking them. The number is still as typed and the total still
// unparsed; prepare overwrites both afterwards, so a record straight from here is not ready to be
// inserted.
TReceipt CollectReceipt(const ReceiptInput& input, const QDateTime& now) {
    auto capital = [&](int k) { return MyHelper::CapitalAt(input.totalBig, k); };
    TReceipt r;
    r.ReceiptNO = input.receiptNO;
    // Adding and changing both come through here, so a changed receipt carries the moment of its
    // change. LatestStayStatement sorts by this column.
    r.ReceiptDate = now.toString(SystemFormats::kDateTime);
    r.RoomNo = input.roomNo;
    r.Deposit = input.deposit;
    // The editor holds hours and minutes only, so seconds are added: "2024-05-01" and "14:00"
    // become "2024-05-01 14:00:00".
    r.CheckIn = input.checkInDate + QLatin1Char(' ') + input.checkInTime + QStringLiteral(":00");
    r.CheckOut = input.checkOutDate + QLatin1Char(' ') + input.checkOutTime + QStringLiteral(":00");
    r.Payee = input.payee;
    r.Total = input.total;
    r.TotalBig = input.totalBig;
    // The position asked for is twice the place number: TotalBig9 takes 18, TotalBig5 takes 10 and
    // TotalBig1, the lowest place, takes 2.
    r.TotalBig9 = capital(18);
    r.TotalBig8 = capital(16);
    r.TotalBig7 = capital(14);
    r.TotalBig6 = capital(12);
    r.TotalBig5 = capital(10);
    r.TotalBig4 = capital(8);
    r.TotalBig3 = capital(6);
    r.TotalBig2 = capital(4);
    r.TotalBig1 = capital(2);
    r.Remark = input.remark;
    return r;
}

// Takes at most kGuestLines lines and ignores the rest. With names on the first and third line
// only, the result has two guests with index 1 and 3, so each keeps its place in the grid.
QVector<TGuest> CollectGuests(const QVector<QStringList>& lines, const QString& receiptNO) {
    QVector<TGuest> guests;
    for (int r = 0; r < lines.size() && r < kGuestLines; ++r) {
        const QStringList& cells = lines[r];
        // value() gives an empty string for a cell that does not exist, so a short or empty line
        // is skipped here instead of failing on its index.
        if (cells.value(0).trimmed().isEmpty())
            continue;
        auto cell = [&](int i) { return cells.value(i).trimmed(); };
        // The identity number is stored in the form IdentityCard::Normalized gives.
        // LatestStayStatement puts its search value through the same function; if only one side
        // did so, returning guests would not be found.
        guests.append({r + 1, receiptNO, cell(0), cell(1), IdentityCard::Normalized(cell(2)), cell(3),
                       cell(4), cell(5)});
    }
    return guests;
}

// The order of the steps matters: invisible characters go first, so that a blank hidden behind a
// zero-width space at the end is still trimmed. Full-width "ＮＯ１２" followed by a blank and U+200B
// ends up as "NO12". The result can be empty, which prepare refuses.
QString NormalizedReceiptNO(const QString& typed) {
    QString visible;
    visible.reserve(typed.size());
    for (const QChar c : typed) {
        // Looking at single UTF-16 units is enough, because every character removed here fits in
        // one unit; surrogate pairs pass through untouched.
        const char16_t u = c.unicode();
        if ((u >= 0x200B && u <= 0x200F) || u == 0x2060 || u == 0xFEFF)
            continue;
        visible.append(c);
    }
    return visible.normalized(QString::NormalizationForm_KC).trimmed();
}

// Expects raw values and quotes a copy, so the caller's record stays usable for other statements.
// A value that was already quoted would be stored with its quotes.
QString MainInsertStatement(const TReceipt& receipt) {
    TReceipt r = receipt;
    for (QString* value : {&r.ReceiptNO, &r.ReceiptDate, &r.RoomNo, &r.Deposit, &r.CheckIn, &r.CheckOut,
                           &r.Payee, &r.TotalBig, &r.TotalBig9, &r.TotalBig8, &r.TotalBig7, &r.TotalBig6,
                           &r.TotalBig5, &r.TotalBig4, &r.TotalBig3, &r.TotalBig2, &r.TotalBig1, &r.Remark})
        *value = Quoted(*value);
    // A total is a number, but it arrives as text: quoted, a text that is no number cannot become SQL.
    r.Total = Quoted(r.Total);
    const QString sep = QStringLiteral(",  ");
    // Column names and values are matched by position alone. A new column needs its entry at the
    // same place in both halves and its field in the quoting above.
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
        r.ReceiptNO + sep,
        r.ReceiptDate + QStringLiteral(","),
        r.RoomNo + QStringLiteral(", "),
        r.Deposit + QStringLiteral(","),
        r.CheckIn + QStringLiteral(",    "),
        r.CheckOut + QStringLiteral(",   "),
        r.Payee + QStringLiteral(",      "),
        r.Total + QStringLiteral(",      "),
        r.TotalBig + QStringLiteral(",   "),
        r.TotalBig9 + sep,
        r.TotalBig8 + sep,
        r.TotalBig7 + sep,
        r.TotalBig6 + sep,
        r.TotalBig5 + sep,
        r.TotalBig4 + sep,
        r.TotalBig3 + sep,
        r.TotalBig2 + sep,
        r.TotalBig1 + sep,
        r.Remark + QStringLiteral(")     "),
    });
}

// Quotes every text field of a copy; the line number is an int and goes in bare.
QString GuestInsertStatement(const TGuest& guest) {
    TGuest g = guest;
    for (QString* value : {&g.ReceiptNO, &g.Name, &g.Phone, &g.IDCard, &g.PlateNo, &g.Address, &g.VIP})
        *value = Quoted(*value);
    // The brackets around index are needed because it is a reserved word in SQL. As in the header
    // insert, names and values pair up by position.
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
        QString::number(g.index) + QStringLiteral(",            "),
        g.ReceiptNO + QStringLiteral(",    "),
        g.Name + QStringLiteral(",   "),
        g.Phone + QStringLiteral(",  "),
        g.IDCard + QStringLiteral(", "),
        g.PlateNo + QStringLiteral(","),
        g.Address + QStringLiteral(","),
        g.VIP + QStringLiteral(")    "),
    });
}

// Joins each guest line to its receipt to reach the receipt date. Where dates are equal, the
// higher detail ID wins, so the line added later is offered.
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

// A blank number returns before any query, as it identifies nobody. A query that failed leaves the
// set closed, which is tested before its rows are counted.
std::optional<GuestStay> LatestStay(const QString& idCard) {
    if (idCard.trimmed().isEmpty())
        return std::nullopt;
    ResultSet rows;
    ADOHelper::GetQuery(rows, LatestStayStatement(idCard), ADOHelper::kAccess);
    if (!rows.isOpen() || rows.recordCount() < 1)
        return std::nullopt;
    // The values are taken by position, so this order has to follow the select list in
    // LatestStayStatement: name, phone, plate, address.
    return GuestStay{rows.valueAt(0, 0), rows.valueAt(0, 1), rows.valueAt(0, 2), rows.valueAt(0, 3)};
}

// Returns two separate statements for the caller to run in one transaction; stopping between them
// would leave guest lines without their header. ChangeReceipt uses the same pair to clear the old
// version before inserting the new one.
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
void insertRows(ADOHelper::Transaction& transaction, const TReceipt& receipt, const QVector<TGuest>& guests) {
    // The header is statement 1 and the guests follow, so the number in the error message tells
    // which row failed: 3 means the second guest.
    QStringList statements{MainInsertStatement(receipt)};
    for (const TGuest& guest : guests)
        statements << GuestInsertStatement(guest);
    // An insert that reports zero rows is treated like an error. The exception leaves the
    // transaction body, so rows already inserted are rolled back with it.
    for (int i = 0; i < statements.size(); ++i)
        if (transaction.Exec(statements[i]) == 0)
            throw EDatabaseError(QStringLiteral("第 %1 条语句没有写入任何行，全部撤销。").arg(i + 1));
}

// Asked through the open transaction, so that the answer and the insert that relies on it belong
// to the same unit of work.
bool taken(ADOHelper::Transaction& transaction, const QString& receiptNO) {
    return transaction.ExistsIgnoringCase(kMainTable, kNumberColumn, receiptNO);
}

// The first free number from the counter on, the counter moved past every taken one; empty after
// kMaxNumberTries taken numbers.
QString freeNumberFromCounter(ADOHelper::Transaction& transaction) {
    // The counter's number is normalised like a typed one, since the comparison and the stored
    // value both use that form.
    QString number = NormalizedReceiptNO(ReceiptNumbering::GetReceiptNO(&transaction));
    // Here tries equals the advances made so far. The counter's own number is tested first, then
    // one more after each advance, and the search ends when the number reached after
    // kMaxNumberTries advances is taken too. On success the counter still stands on the number
    // returned; AddReceipt moves it on.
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
                       QStringLiteral("Remark")},
                      QStringLiteral("ReceiptNO=") + number});
    // No header means no such receipt, and the empty text passes that on to the trail instead of
    // an object holding only guests.
    if (header.isEmpty())
        return QString();
    ResultSet names;
    // Sorting by line number lists the names as they stood in the grid.
    transaction.Query(names, QStringLiteral(" select Name from tb_ReceiptDetail where ReceiptNO=") + number +
                                 QStringLiteral(" order by [index]"));
    QJsonArray guests;
    for (int r = 0; r < names.recordCount(); ++r)
        guests.append(names.valueAt(r, 0));
    // The header arrives as JSON text, so it is parsed again to add the names as a real array
    // under Guests, not as a string inside the object.
    QJsonObject object = QJsonDocument::fromJson(header.toUtf8()).object();
    object.insert(QStringLiteral("Guests"), guests);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Runs in the caller's transaction, so the trail row stays or goes with the change it describes.
// An added receipt has an empty before, a deleted one an empty after.
void recordChange(ADOHelper::Transaction& transaction, const QString& action, const QString& receiptNO,
                  const QString& before, const QString& after) {
    transaction.Exec(AuditTrail::InsertStatement(
        {QString(), GlobalHelper::CurrentUserName, action, receiptNO, before, after}));
}

// Looks at every guest cell, including lines CollectGuests would drop for lack of a name: half a
// surrogate pair in such a line still refuses the save.
bool allTextsValid(const ReceiptInput& input) {
    for (const QString* text : {&input.receiptNO, &input.roomNo, &input.deposit, &input.checkInDate,
                                &input.checkInTime, &input.checkOutDate, &input.checkOutTime, &input.payee,
                                &input.total, &input.totalBig, &input.remark})
        if (!text->isValidUtf16())
            return false;
    for (const QStringList& line : input.guests)
        for (const QString& cell : line)
            if (!cell.isValidUtf16())
                return false;
    return true;
}

// The record to store, or why the input cannot be stored at all (before any statement runs).
QString prepare(const ReceiptInput& input, const QDateTime& now, TReceipt& receipt) {
    // Each refusal names its reason and ends with this sentence. An empty return value means the
    // record in receipt is ready to store.
    const QString unsaved = QStringLiteral("收据未保存。");
    if (!allTextsValid(input))
        return QStringLiteral("收据中有无法保存的字符（不成对的 UTF-16 代理项），") + unsaved;
    receipt = CollectReceipt(input, now);
    receipt.ReceiptNO = NormalizedReceiptNO(input.receiptNO);
    if (receipt.ReceiptNO.isEmpty())
        return QStringLiteral("收据编号为空，") + unsaved;
    bool number = false;
    const double total = receipt.Total.trimmed().toDouble(&number);
    if (!number || !std::isfinite(total))
        return QStringLiteral("金额“%1”不是有效的数字，").arg(input.total) + unsaved;
    // Seventeen significant digits are enough to give back exactly the same double when read
    // again. "360.00" is stored as 360, while 0.1 becomes 0.10000000000000001.
    receipt.Total = QString::number(total, 'g', 17);
    return QString();
}

// Runs a save in one write transaction; a counter that cannot be read or written refuses it.
SaveOutcome runSave(const std::function<bool(ADOHelper::Transaction&, SaveOutcome&)>& body) {
    // The body fills this outcome by reference with the number or the refusal, while stored comes
    // only from the transaction's own result. A body that succeeds but cannot be committed
    // therefore still counts as not stored.
    SaveOutcome outcome;
    outcome.stored = ADOHelper::RunInTransaction(
        QStringLiteral("ExecTransaction"), ADOHelper::kAccess, [&](ADOHelper::Transaction& transaction) {
            // The two types caught become a refusal text for the clerk, and both fall through to
            // the false below. Other exceptions, such as the EDatabaseError from insertRows, are
            // left to RunInTransaction.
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

// A taken number does not refuse the save but is swapped for a free one, so the caller has to read
// the number back from the outcome.
SaveOutcome AddReceipt(const ReceiptInput& input, const QDateTime& now) {
    TReceipt collected;
    if (QString refusal = prepare(input, now, collected); !refusal.isEmpty())
        return {false, QString(), refusal};
    return runSave([&](ADOHelper::Transaction& transaction, SaveOutcome& outcome) {
        // The server may run this body again after another desk's save; each run starts from the input.
        TReceipt receipt = collected;
        if (taken(transaction, receipt.ReceiptNO)) {
            receipt.ReceiptNO = freeNumberFromCounter(transaction);
            if (receipt.ReceiptNO.isEmpty()) {
                outcome.refusal =
                    QStringLiteral("收据编号“%1”已被使用，其后 %2 个编号也都已被使用，收据未保存。")
                        .arg(collected.ReceiptNO)
                        .arg(kMaxNumberTries);
                return false;
            }
        }
        // The guests are collected only now because the number may just have been replaced;
        // collected earlier, their rows would point to the receipt that already owns the typed
        // number.
        insertRows(transaction, receipt, CollectGuests(input.guests, receipt.ReceiptNO));
        // The snapshot is read back from the tables, so it has to come after the inserts.
        recordChange(transaction, AuditTrail::kAddReceipt, receipt.ReceiptNO, QString(),
                     receiptSnapshot(transaction, receipt.ReceiptNO));
        // The counter moves on after every add, also when the typed number was free. If the number
        // came from the search, this step takes the counter past it.
        ReceiptNumbering::AdvanceReceiptNO(&transaction);
        outcome.receiptNO = receipt.ReceiptNO;
        return true;
    });
}

SaveOutcome ChangeReceipt(const QString& loadedNO, const ReceiptInput& input, const QDateTime& now) {
    TReceipt receipt;
    if (QString refusal = prepare(input, now, receipt); !refusal.isEmpty())
        return {false, QString(), refusal};
    return runSave([&](ADOHelper::Transaction& transaction, SaveOutcome& outcome) {
        // A change in letter case alone, such as "no12" to "NO12", is not a new number. Without
        // this test taken() would find the receipt itself and refuse the change.
        const bool renumbered = ADOHelper::JetLower(receipt.ReceiptNO) != ADOHelper::JetLower(loadedNO);
        if (renumbered && taken(transaction, receipt.ReceiptNO)) {
            outcome.refusal =
                QStringLiteral("收据编号“%1”已属于另一张收据，不能修改为此编号。").arg(receipt.ReceiptNO);
            return false;
        }
        // Has to be read before the deletes below, which remove the very rows it describes.
        const QString before = receiptSnapshot(transaction, loadedNO);
        // The old version is removed whole and inserted anew, so guests that were added, dropped
        // or moved to another line need no matching. The deletes must come first, or the header
        // insert would meet the old row under the same unique number.
        for (const QString& statement : DeleteReceiptStatements(loadedNO))
            transaction.Exec(statement);
        insertRows(transaction, receipt, CollectGuests(input.guests, receipt.ReceiptNO));
        recordChange(transaction, AuditTrail::kChangeReceipt, receipt.ReceiptNO, before,
                     receiptSnapshot(transaction, receipt.ReceiptNO));
        outcome.receiptNO = receipt.ReceiptNO;
        return true;
    });
}

// IF NOT EXISTS in the statement makes repeated calls harmless once the index is there.
bool EnsureUniqueReceiptNO() {
    return ADOHelper::ExecQuietly(kUniqueNumberIndex);
}

// Only notes the number; the database is untouched until Commit.
void ReceiptWriter::DeleteReceipt(const QString& receiptNO) {
    m_deletes << receiptNO;
}

// An entry without a value stands for all receipts, which keeps it distinct from any number, even
// an empty one.
void ReceiptWriter::DeleteAllReceipts() {
    m_deletes << std::nullopt;
}

namespace {
// The table name is put into the statement as it is, so pass fixed names only. The count stays
// text, as it goes straight into the trail.
QString rowCount(ADOHelper::Transaction& transaction, const QString& table) {
    ResultSet rows;
    transaction.Query(rows, QStringLiteral(" select count(*) from ") + table);
    return rows.recordCount() > 0 ? rows.valueAt(0, 0) : QStringLiteral("0");
}

// Deletes one receipt, or all of them, with the row of the trail that keeps what was deleted.
void runDelete(ADOHelper::Transaction& transaction, const std::optional<QString>& receiptNO) {
    if (receiptNO) {
        const QString before = receiptSnapshot(transaction, *receiptNO);
        for (const QString& statement : DeleteReceiptStatements(*receiptNO))
            transaction.Exec(statement);
        recordChange(transaction, AuditTrail::kDeleteReceipt, *receiptNO, before, QString());
        return;
    }
    // Clearing everything records just the two row counts, not each receipt, and they must be
    // taken while the rows still exist.
    const QString before = AuditTrail::Compact(
        {{QStringLiteral("Receipts"), rowCount(transaction, QStringLiteral("tb_ReceiptMain"))},
         {QStringLiteral("Guests"), rowCount(transaction, QStringLiteral("tb_ReceiptDetail"))}});
    for (const QString& statement : DeleteAllReceiptsStatements())
        transaction.Exec(statement);
    recordChange(transaction, AuditTrail::kDeleteAllReceipts, QStringLiteral("全部收据"), before, QString());
}
} // namespace

// With nothing gathered it reports success without opening a transaction.
bool ReceiptWriter::Commit() {
    if (m_deletes.isEmpty())
        return true;
    // The list is emptied before the run, so a failed Commit does not leave deletes behind for the
    // next one; the caller has to gather them again. The local copy stays unchanged should the
    // body run more than once.
    const QList<std::optional<QString>> deletes = std::exchange(m_deletes, {});
    return ADOHelper::RunInTransaction(QStringLiteral("ExecTransaction"), ADOHelper::kAccess,
                                       [&](ADOHelper::Transaction& transaction) {
                                           // Entries run in the order they were gathered, and all
                                           // share one transaction, so a failure in the last also
                                           // undoes the first.
                                           for (const auto& receiptNO : deletes)
                                               runDelete(transaction, receiptNO);
                                           return true;
                                       });
}

} // namespace ReceiptStore
