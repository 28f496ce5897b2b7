// The audit trail on either engine: one row for every kind of change, written with the change or not at
// all, the administrator's log window with its filter and export, and the purge of old guests' data.
#include "app/GlobalHelper.h"
#include "app/TfrmLogin.h"
#include "data/AuditTrail.h"
#include "data/Settings.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/GuestPurge.h"
#include "maintenance/TfrmAuditLog.h"
#include "maintenance/TfrmPurgeGuests.h"
#include "masterdata/PrintSettingStore.h"
#include "masterdata/RoomStore.h"
#include "masterdata/TfrmRemark.h"
#include "masterdata/TfrmRoom.h"
#include "masterdata/UserStore.h"
#include "receipts/GuestRetention.h"
#include "receipts/ReceiptStore.h"
#include "tests/masterdata/MasterWindowKit.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SampleReceipt.h"
#include "widgets/ClickableImage.h"
#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Names the change a data row is about. prepare(Change) sets up what it needs and make() carries
// it out, so a new entry needs a case in make() and, where it works on existing rows, one in
// prepare() too.
enum class Change {
    AddReceipt,
    ChangeReceipt,
    DeleteReceipt,
    DeleteAllReceipts,
    AddUser,
    ChangeUser,
    ChangePassword,
    DeleteUser,
    AddRoom,
    ChangeRoom,
    DeleteRoom,
    PrintTexts,
    PrintCopies,
    MaskIDCard,
    Backup,
};

// The sample receipt with one guest, whose fields run name, phone, identity number, plate,
// address, VIP. oneRowPerChange searches the trail for this identity number, and
// receiptChangeListsGuestFields repeats the whole line as its starting point, so the values have
// to change together.
ReceiptStore::ReceiptInput receiptWithGuest(const QString& number, const QString& room) {
    ReceiptStore::ReceiptInput in = SampleReceiptInput(number);
    in.roomNo = room;
    in.guests = {{u"张三"_s, u"13800000000"_s, u"110101199003071234"_s, u"浙A12345"_s, u"杭州"_s, u"否"_s}};
    return in;
}

} // namespace

// Lets the enum travel through QtTest's data columns. It has to stand at global scope, after the
// enum and ahead of the first addColumn<Change>.
Q_DECLARE_METATYPE(Change)

class TestAuditTrail : public DataTestCase {
    Q_OBJECT

    const QDateTime now{QDate(2026, 3, 7), QTime(9, 5, 2)};

    // One row of the trail as text; before and after are empty where the table holds NULL.
    struct Row {
        QString user, operation, target, before, after;
    };
    // Every row of the trail in the order written.
    QList<Row> trail() const {
        // Reads one column per query and joins the lists by position. This holds because the
        // queries share the order by ID and nothing writes to the trail between them.
        const QStringList users = fixture->queryRaw(u"select UserName from tb_AuditLog order by ID"_s);
        const QStringList operations = fixture->queryRaw(u"select Operation from tb_AuditLog order by ID"_s);
        const QStringList targets = fixture->queryRaw(u"select Target from tb_AuditLog order by ID"_s);
        // coalesce turns a missing value into an empty text, so a row without old values compares
        // as empty whether NULL or an empty text was stored.
        const QStringList befores =
            fixture->queryRaw(u"select coalesce(OldValue, '') from tb_AuditLog order by ID"_s);
        const QStringList afters =
            fixture->queryRaw(u"select coalesce(NewValue, '') from tb_AuditLog order by ID"_s);
        QList<Row> rows;
        for (qsizetype i = 0; i < operations.size(); ++i)
            rows.append({users[i], operations[i], targets[i], befores[i], afters[i]});
        return rows;
    }
    // Gives an empty string when no row matches, and the first match when several do. The value
    // goes into the statement unescaped, so it must not contain a quote.
    QString idOf(const QString& table, const QString& column, const QString& value) const {
        return fixture->queryRaw(u"select ID from %1 where %2 = '%3'"_s.arg(table, column, value)).value(0);
    }
    QString backupFolder() const { return fixture->homeFolder() + u"/backups"_s; }

    // Sets up what the change needs, outside the count of rows the test compares.
    void prepare(Change change) {
        // The rows inserted here leave entries in the trail themselves, so a test has to count the
        // trail after this call and not before. A failed QVERIFY leaves this helper alone; the
        // calling test goes on.
        switch (change) {
        case Change::ChangeReceipt:
        case Change::DeleteReceipt:
            QVERIFY(ReceiptStore::AddReceipt(receiptWithGuest(u"A1"_s, u"101"_s), now).stored);
            break;
        // Two receipts, because the trail row for deleting them all is expected to give their
        // number as 2.
        case Change::DeleteAllReceipts:
            QVERIFY(ReceiptStore::AddReceipt(receiptWithGuest(u"A1"_s, u"101"_s), now).stored);
            QVERIFY(ReceiptStore::AddReceipt(receiptWithGuest(u"A2"_s, u"102"_s), now).stored);
            break;
        // The user starts as 小王 with the password "pw"; make() then saves 小李 and "new", so the
        // values before and after can be told apart.
        case Change::ChangeUser:
        case Change::ChangePassword:
        case Change::DeleteUser:
            QVERIFY(UserStore::InsertUser({QString(), u"clerk"_s, u"小王"_s, u"pw"_s,
                                           GlobalHelper::kPowerOrdinary, GlobalHelper::kStatusActive}));
            break;
        case Change::ChangeRoom:
        case Change::DeleteRoom:
            QVERIFY(RoomStore::InsertRoom({QString(), u"301"_s, u"100"_s, u"50"_s}));
            break;
        case Change::AddRoom: // an addition has no values before, however many rows are there
            QVERIFY(RoomStore::InsertRoom({QString(), u"201"_s, u"80"_s, u"40"_s}));
            break;
        // Additions of receipts and users, the print settings and the backup need nothing to exist
        // beforehand.
        default:
            break;
        }
    }

    // Makes the change; true when the store reports it stored.
    bool make(Change change) {
        // Used by the two delete cases. They name what to delete and then report the result of
        // Commit, which tells whether the deletion was stored.
        ReceiptStore::ReceiptWriter writer;
        switch (change) {
        case Change::AddReceipt:
            return ReceiptStore::AddReceipt(receiptWithGuest(u"A1"_s, u"101"_s), now).stored;
        // The room is the one field that differs from the stored receipt, 101 against 202, so the
        // test can look for it on either side of the trail row.
        case Change::ChangeReceipt:
            return ReceiptStore::ChangeReceipt(u"A1"_s, receiptWithGuest(u"A1"_s, u"202"_s), now).stored;
        case Change::DeleteReceipt:
            writer.DeleteReceipt(u"A1"_s);
            return writer.Commit();
        case Change::DeleteAllReceipts:
            writer.DeleteAllReceipts();
            return writer.Commit();
        case Change::AddUser:
            return UserStore::InsertUser({QString(), u"clerk"_s, u"小王"_s, u"pw"_s,
                                          GlobalHelper::kPowerOrdinary, GlobalHelper::kStatusActive});
        // Both cases send the same values; just the last argument differs, true for ChangeUser and
        // false for ChangePassword. The tests expect a different operation name in the trail for
        // each.
        case Change::ChangeUser:
        case Change::ChangePassword:
            return UserStore::UpdateUser({idOf(u"tb_User"_s, u"UserName"_s, u"clerk"_s), u"clerk"_s,
                                          u"小李"_s, u"new"_s, GlobalHelper::kPowerOrdinary,
                                          GlobalHelper::kStatusActive},
                                         change == Change::ChangeUser);
        case Change::DeleteUser:
            return UserStore::DeleteUser(idOf(u"tb_User"_s, u"UserName"_s, u"clerk"_s));
        case Change::AddRoom:
            return RoomStore::InsertRoom({QString(), u"301"_s, u"100"_s, u"50"_s});
        case Change::ChangeRoom:
            return RoomStore::UpdateRoom(
                {idOf(u"tb_Room"_s, u"RoomNo"_s, u"301"_s), u"301"_s, u"120"_s, u"50"_s});
        case Change::DeleteRoom:
            return RoomStore::DeleteRoom(
                {idOf(u"tb_Room"_s, u"RoomNo"_s, u"301"_s), u"301"_s, u"100"_s, u"50"_s});
        case Change::PrintTexts:
            return PrintSettingStore::SaveBaseSettings({QString(), QString(), u"新标题"_s, u"谢谢"_s});
        // Reads the current settings first and alters one field, so the others are saved back as
        // they were. The result of saving is not reported here, so the case returns true and the
        // trail row is the actual proof.
        case Change::PrintCopies: {
            PrintSettings settings = PrintSettings::Read();
            settings.copiesText = u"2"_s;
            PrintSettingStore::SaveLianSettings(settings);
            return true;
        }
        case Change::MaskIDCard: {
            PrintSettings settings = PrintSettings::Read();
            settings.maskIDCard = true;
            PrintSettingStore::SaveLianSettings(settings);
            return true;
        }
        // The fixed time goes into the backup's file name, which is how the data row can tell in
        // advance what the target ends with.
        case Change::Backup:
            return DatabaseBackup::RunBackup(backupFolder(), now);
        }
        // Each entry of the enum returns inside the switch; this line is there for a value outside
        // it.
        return false;
    }

    // Overrides the base class's hook, unlike prepare(Change), which the tests call themselves.
    // The user name set here is the one expected in the trail rows. The power must be set again
    // because some tests lower this global and leave it so, and the backup folder is needed by
    // both the backup and the purge.
    void prepare() override {
        GlobalHelper::CurrentUserName = u"admin"_s;
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        DatabaseBackup::ChooseBackupFolder(backupFolder());
    }
    // Takes the scripted dialog handler out again, so that it does not stay installed after the
    // test.
    void finish() override { Dialogs::SetHandler(nullptr); }

private slots:
    void oneRowPerChange_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("before"); // a part of the values before; empty: there are none
        QTest::addColumn<QString>("after");
        // The expected values are fragments of compact JSON, with no space after the colon and
        // with numbers as quoted text, so a change in how the trail writes its values shows up
        // here.
        QTest::newRow("add receipt") << Change::AddReceipt << AuditTrail::kAddReceipt << u"A1"_s << u""_s
                                     << u"\"RoomNo\":\"101\""_s;
        QTest::newRow("change receipt") << Change::ChangeReceipt << AuditTrail::kChangeReceipt << u"A1"_s
                                        << u"\"RoomNo\":\"101\""_s << u"\"RoomNo\":\"202\""_s;
        QTest::newRow("delete receipt") << Change::DeleteReceipt << AuditTrail::kDeleteReceipt << u"A1"_s
                                        << u"\"Guests\":[\"张三\"]"_s << u""_s;
        // A single row stands for the whole deletion, with a fixed text as its target and the
        // number of receipts among the old values.
        QTest::newRow("delete all receipts") << Change::DeleteAllReceipts << AuditTrail::kDeleteAllReceipts
                                             << u"全部收据"_s << u"\"Receipts\":\"2\""_s << u""_s;
        QTest::newRow("add user") << Change::AddUser << AuditTrail::kAddUser << u"clerk"_s << u""_s
                                  << u"\"RealName\":\"小王\""_s;
        QTest::newRow("change user") << Change::ChangeUser << AuditTrail::kChangeUser << u"clerk"_s
                                     << u"\"RealName\":\"小王\""_s << u"\"RealName\":\"小李\""_s;
        // The row names the user on both sides, and the operation tells that the password was
        // changed; neither the old nor the new password is expected in it.
        QTest::newRow("change password")
            << Change::ChangePassword << AuditTrail::kChangeUserPassword << u"clerk"_s
            << u"\"UserName\":\"clerk\""_s << u"\"UserName\":\"clerk\""_s;
        // The target is a null string, not an empty one, which tells the test to leave the target
        // unchecked. Writing u""_s here would instead demand an empty target.
        QTest::newRow("delete user") << Change::DeleteUser << AuditTrail::kDeleteUser << QString()
                                     << u"\"UserName\":\"clerk\""_s << u""_s;
        QTest::newRow("add room") << Change::AddRoom << AuditTrail::kAddRoom << u"301"_s << u""_s
                                  << u"\"Charge\":\"100\""_s;
        QTest::newRow("change room") << Change::ChangeRoom << AuditTrail::kChangeRoom << u"301"_s
                                     << u"\"Charge\":\"100\""_s << u"\"Charge\":\"120\""_s;
        QTest::newRow("delete room") << Change::DeleteRoom << AuditTrail::kDeleteRoom << u"301"_s
                                     << u"\"RoomNo\":\"301\""_s << u""_s;
        // The title before is the one a fresh database starts with, so this row also depends on
        // that default.
        QTest::newRow("print texts") << Change::PrintTexts << AuditTrail::kChangePrintSettings
                                     << u"tb_PrintSetting"_s << u"\"ReceiptTitle\":\"住宿收据\""_s
                                     << u"\"ReceiptTitle\":\"新标题\""_s;
        // Copies and masking are kept in Config.ini and not in the database, and the trail names
        // that file as the target.
        QTest::newRow("print copies")
            << Change::PrintCopies << AuditTrail::kChangePrintSettings << u"Config.ini"_s
            << u"\"PrintCopies\":\"1\""_s << u"\"PrintCopies\":\"2\""_s;
        QTest::newRow("masking on print")
            << Change::MaskIDCard << AuditTrail::kChangePrintSettings << u"Config.ini"_s
            << u"\"isMaskIDCardOnPrint\":\"0\""_s << u"\"isMaskIDCardOnPrint\":\"1\""_s;
        // The file name is built with "@" in front and mid(1) cuts it off again, so what remains
        // is the part after the prefix. The test compares the end of the target with it, because
        // the target may hold a path or another prefix.
        QTest::newRow("backup") << Change::Backup << AuditTrail::kBackup
                                << DatabaseBackup::BackupFileName(u"@"_s, now).mid(1) << u""_s << u""_s;
    }
    void oneRowPerChange() {
        QFETCH(Change, change);
        QFETCH(QString, operation);
        QFETCH(QString, target);
        QFETCH(QString, before);
        QFETCH(QString, after);
        prepare(change);
        // Taken after prepare(change), whose own inserts are in the trail already: deleting all
        // receipts, for example, starts with two rows for the two added.
        const qsizetype earlier = trail().size();
        QVERIFY(make(change));
        const QList<Row> rows = trail();
        QCOMPARE(rows.size(), earlier + 1);
        const Row& row = rows.last();
        QCOMPARE(row.user, u"admin"_s);
        QCOMPARE(row.operation, operation);
        // The backup's target is compared by its end, a null target is skipped, and the others
        // must match exactly.
        if (change == Change::Backup)
            QVERIFY2(row.target.endsWith(target), qPrintable(row.target));
        else if (!target.isNull())
            QCOMPARE(row.target, target);
        // An empty expectation is a demand too: the row must then hold no old values at all.
        // Otherwise the expected fragment has to appear somewhere in them.
        QVERIFY2(before.isEmpty() ? row.before.isEmpty() : row.before.contains(before),
                 qPrintable(row.before));
        QVERIFY2(after.isEmpty() ? row.after.isEmpty() : row.after.contains(after), qPrintable(row.after));
        // The trail never keeps a password hash or a guest's identity number.
        QVERIFY(!row.before.contains(u"argon2"_s) && !row.after.contains(u"argon2"_s));
        QVERIFY(!row.before.contains(u"110101199003071234"_s) &&
                !row.after.contains(u"110101199003071234"_s));
        // A change that succeeds shows the user no message.
        QCOMPARE(script->messages.size(), 0);
    }

    // A change the database refuses writes no row, and a row the trail refuses undoes the change.
    void noRowWhenTheChangeFails_data() {
        // event and table name the statement that the database is made to refuse. count is written
        // so that it gives 0 when the change left no trace, also for deletions.
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("count"); // the rows the change would have changed
        // The guest lines are refused and not the receipt itself, so a main row that was already
        // inserted has to be taken back.
        QTest::newRow("add receipt, guest refused")
            << Change::AddReceipt << u"insert"_s << u"tb_ReceiptDetail"_s
            << u"select count(*) from tb_ReceiptMain"_s;
        // The refusal is set on an insert although a receipt is being changed, so the row relies
        // on the change writing its main row anew and not updating it.
        QTest::newRow("change receipt, main row refused")
            << Change::ChangeReceipt << u"insert"_s << u"tb_ReceiptMain"_s
            << u"select count(*) from tb_ReceiptMain where RoomNo = '202'"_s;
        // Two receipts were stored, so 2 - count(*) is 0 while both are still there, and 1 or 2 if
        // the deletion went through in part or in full.
        QTest::newRow("delete all, guests refused")
            << Change::DeleteAllReceipts << u"delete"_s << u"tb_ReceiptDetail"_s
            << u"select 2 - count(*) from tb_ReceiptMain"_s;
        QTest::newRow("add user refused") << Change::AddUser << u"insert"_s << u"tb_User"_s
                                          << u"select count(*) from tb_User where UserName = 'clerk'"_s;
        QTest::newRow("change room refused") << Change::ChangeRoom << u"update"_s << u"tb_Room"_s
                                             << u"select count(*) from tb_Room where Charge = '120'"_s;
        // Here the room could be stored but its trail row could not. The room must then be gone
        // again, since a change without its row would leave the trail incomplete.
        QTest::newRow("add room, trail refused") << Change::AddRoom << u"insert"_s << u"tb_AuditLog"_s
                                                 << u"select count(*) from tb_Room where RoomNo = '301'"_s;
        QTest::newRow("delete user, trail refused")
            << Change::DeleteUser << u"insert"_s << u"tb_AuditLog"_s
            << u"select 1 - count(*) from tb_User where UserName = 'clerk'"_s;
        QTest::newRow("print texts, trail refused")
            << Change::PrintTexts << u"insert"_s << u"tb_AuditLog"_s
            << u"select count(*) from tb_PrintSetting where ReceiptTitle = '新标题'"_s;
    }
    void noRowWhenTheChangeFails() {
        QFETCH(Change, change);
        QFETCH(QString, event);
        QFETCH(QString, table);
        QFETCH(QString, count);
        prepare(change);
        const qsizetype earlier = trail().size();
        // Set up after prepare(change), which has to insert into some of the same tables: the
        // refusal of tb_ReceiptMain would otherwise already stop the receipt that is to be
        // changed.
        fixture->refuseRows(event, table);
        QVERIFY(!make(change));
        QCOMPARE(trail().size(), earlier);
        // The trail's length alone does not show that the data was rolled back, so the tables are
        // asked as well.
        QCOMPARE(fixture->queryRaw(count), QStringList{u"0"_s});
        QVERIFY(!script->messages.isEmpty()); // the database layer said why
    }

    // The window lists what the filter lets through, newest first, only for an administrator.
    void logWindowFilters_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("targets");
        // The user box and the action box share this entry for "no restriction".
        const QString every = TfrmAuditLog::kEveryone;
        QTest::newRow("everything") << QDate(2020, 1, 1) << QDate(2030, 1, 1) << every << every
                                    << QStringList{u"R4"_s, u"R3"_s, u"R2"_s, u"R1"_s};
        // R2 lies on the first second of the day and R3 on the last, while R1 and R4 are one
        // second outside on either side. An end date taken as midnight would lose R3.
        QTest::newRow("one day, its last second included")
            << QDate(2026, 3, 2) << QDate(2026, 3, 2) << every << every << QStringList{u"R3"_s, u"R2"_s};
        QTest::newRow("one user") << QDate(2020, 1, 1) << QDate(2030, 1, 1) << u"clerk"_s << every
                                  << QStringList{u"R3"_s};
        QTest::newRow("one action") << QDate(2020, 1, 1) << QDate(2030, 1, 1) << every
                                    << AuditTrail::kDeleteReceipt << QStringList{u"R4"_s, u"R2"_s};
        // The three conditions apply together: R1 has the other action, R3 belongs to clerk, and
        // R4 falls on the following day, which leaves R2.
        QTest::newRow("all three") << QDate(2026, 3, 1) << QDate(2026, 3, 2) << u"admin"_s
                                   << AuditTrail::kDeleteReceipt << QStringList{u"R2"_s};
        QTest::newRow("nothing") << QDate(2026, 3, 4) << QDate(2026, 3, 5) << every << every << QStringList{};
    }
    void logWindowFilters() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, user);
        QFETCH(QString, action);
        QFETCH(QStringList, targets);
        // Holds a reference to the operation name instead of a copy, which works because the
        // referenced constants outlive the array.
        const struct {
            const char *time, *user, *target;
            const QString& action;
        } rows[] = {{"2026-03-01 23:59:59", "admin", "R1", AuditTrail::kAddReceipt},
                    {"2026-03-02 00:00:00", "admin", "R2", AuditTrail::kDeleteReceipt},
                    {"2026-03-02 23:59:59", "clerk", "R3", AuditTrail::kAddReceipt},
                    {"2026-03-03 00:00:00", "admin", "R4", AuditTrail::kDeleteReceipt}};
        for (const auto& row : rows)
            QVERIFY(AuditTrail::Append({QString::fromLatin1(row.time), QString::fromLatin1(row.user),
                                        row.action, QString::fromLatin1(row.target), QString(), QString()}));

        // Built after the rows are appended, because the checks below expect clerk and the delete
        // action to be in its boxes already.
        TfrmAuditLog window;
        window.show();
        window.findChild<QDateEdit*>(u"dtpFrom"_s)->setDate(from);
        window.findChild<QDateEdit*>(u"dtpTo"_s)->setDate(to);
        auto* users = window.findChild<QComboBox*>(u"cbbUser"_s);
        auto* actions = window.findChild<QComboBox*>(u"cbbAction"_s);
        QCOMPARE(users->itemText(0), TfrmAuditLog::kEveryone);
        // Index 0 is the entry for everyone, so a position above 0 proves that the name is a
        // choice of its own. It also guards the selection below, where a missing text would give
        // -1.
        QVERIFY(users->findText(u"clerk"_s) > 0);
        QVERIFY(actions->findText(AuditTrail::kDeleteReceipt) > 0);
        users->setCurrentIndex(users->findText(user));
        actions->setCurrentIndex(actions->findText(action));
        QTest::mouseClick(window.findChild<QPushButton*>(u"btnQuery"_s), Qt::LeftButton);

        auto* grid = window.findChild<StringGrid*>(u"grdLog"_s);
        QStringList shown;
        // Row 0 of the grid is the heading, so the data starts at 1; column 4 holds the target.
        for (int r = 1; r < grid->RowCount(); ++r)
            shown << grid->Cells(4, r);
        QCOMPARE(shown, targets);
        QCOMPARE(window.findChild<QLabel*>(u"lblCount"_s)->text(), u"共 %1 条"_s.arg(targets.size()));

        // An ordinary user who reaches the window sees no row.
        GlobalHelper::CurrentPower = GlobalHelper::kPowerOrdinary;
        // The same open window is asked again after the power was lowered, so the right has to be
        // checked at each query and not just when the window opens. A row count of 1 is the
        // heading by itself.
        QTest::mouseClick(window.findChild<QPushButton*>(u"btnQuery"_s), Qt::LeftButton);
        QCOMPARE(grid->RowCount(), 1);
    }

    void logWindowExportsTheGrid() {
        QVERIFY(AuditTrail::Append({u"2026-03-01 10:00:00"_s, u"admin"_s, AuditTrail::kAddRoom, u"R9"_s,
                                    QString(), u"{\"RoomNo\":\"R9\"}"_s}));
        TfrmAuditLog window;
        // Just the start date is moved back to reach the row; the other filters stay as the window
        // sets them.
        window.findChild<QDateEdit*>(u"dtpFrom"_s)->setDate(QDate(2026, 3, 1));
        window.show();
        const QString file = fixture->programFolder() + u"/log.html"_s;
        // The file name must be waiting before the click, because the window asks for it while the
        // click is being handled.
        script->fileAnswers.enqueue(file);
        // The query button is not pressed first, so the test also relies on the grid being filled
        // by the time of the export.
        QTest::mouseClick(window.findChild<QPushButton*>(u"btnExport"_s), Qt::LeftButton);
        QFile exported(file);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(exported.readAll());
        QVERIFY(html.contains(u"R9"_s));
        QVERIFY(html.contains(AuditTrail::kAddRoom));
    }

    // The remarks and rooms windows leave a row for every change, naming the remark or the room by
    // its text, never by its ID.
    void masterWindowsLeaveRows() {
        TfrmRemark remarks;
        QVERIFY(showActive(&remarks));
        auto* grid = child<StringGrid>(remarks, "sgList");
        auto* name = child<QLineEdit>(remarks, "edtName");
        typeInto(name, u"安静"_s);
        child<QPushButton>(remarks, "btnAdd")->click();
        // The row is looked up by its text in column 2 before each step, since adding or renaming
        // may change where the remark stands in the list.
        clickRow(grid, rowOf(grid, 2, u"安静"_s));
        typeInto(name, u"安静的房间"_s);
        child<QPushButton>(remarks, "btnUpdate")->click();
        clickRow(grid, rowOf(grid, 2, u"安静的房间"_s));
        child<QPushButton>(remarks, "btnDelete")->click();

        // Written directly into the table, so the room leaves no trail row of its own, and it is
        // there before the window opens. This keeps the total at 4: three for the remark and one
        // for the deleted room.
        fixture->execRaw(u"insert into tb_Room(RoomNo, Charge, Deposit) values ('301', '100', '50')"_s);
        TfrmRoom rooms;
        QVERIFY(showActive(&rooms));
        auto* roomGrid = child<StringGrid>(rooms, "sgList");
        clickRow(roomGrid, rowOf(roomGrid, 2, u"301"_s));
        child<QPushButton>(rooms, "btnDelete")->click();

        const QList<Row> rows = trail();
        QCOMPARE(rows.size(), 4);
        // The order is that of the clicks above. For the renamed remark the target is the new
        // name, while the old one is found among the values before.
        const struct {
            QString operation, target, before, after;
        } expected[] = {
            {AuditTrail::kAddRemark, u"安静"_s, QString(), u"\"Name\":\"安静\""_s},
            {AuditTrail::kChangeRemark, u"安静的房间"_s, u"\"Name\":\"安静\""_s,
             u"\"Name\":\"安静的房间\""_s},
            {AuditTrail::kDeleteRemark, u"安静的房间"_s, u"\"Name\":\"安静的房间\""_s, QString()},
            {AuditTrail::kDeleteRoom, u"301"_s, u"\"RoomNo\":\"301\""_s, QString()},
        };
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].user, u"admin"_s);
            QCOMPARE(rows[i].operation, expected[i].operation);
            QCOMPARE(rows[i].target, expected[i].target);
            QVERIFY2(expected[i].before.isEmpty() ? rows[i].before.isEmpty()
                                                  : rows[i].before.contains(expected[i].before),
                     qPrintable(rows[i].before));
            QVERIFY2(expected[i].after.isEmpty() ? rows[i].after.isEmpty()
                                                 : rows[i].after.contains(expected[i].after),
                     qPrintable(rows[i].after));
        }
    }

    // Every login through the window, good or not, leaves the name typed, the time and the result; the
    // password typed is nowhere in the trail.
    void loginsLeaveRows_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("logged"); // the user name of the row
        QTest::newRow("right password") << u"clerk"_s << u"Secret-77"_s << AuditTrail::kLogin << u"clerk"_s;
        // The name is typed in capitals, but the row carries the user name as it is stored, so one
        // person's logins stay under one name.
        QTest::newRow("name in other case")
            << u"CLERK"_s << u"Secret-77"_s << AuditTrail::kLogin << u"clerk"_s;
        QTest::newRow("wrong password")
            << u"clerk"_s << u"Secret-78"_s << AuditTrail::kLoginFailed << u"clerk"_s;
        // A name that matches no user is not copied into the trail; a fixed text takes its place.
        QTest::newRow("unknown user")
            << u"nobody"_s << u"Secret-77"_s << AuditTrail::kLoginFailed << u"（未知用户名）"_s;
        // This is why unknown names are left out: someone who types the password into the name box
        // would otherwise have it written to the trail.
        QTest::newRow("password typed as the name")
            << u"Secret-77"_s << u""_s << AuditTrail::kLoginFailed << u"（未知用户名）"_s;
    }
    void loginsLeaveRows() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, operation);
        QFETCH(QString, logged);
        QVERIFY(UserStore::InsertUser({QString(), u"clerk"_s, u"小王"_s, u"Secret-77"_s,
                                       GlobalHelper::kPowerOrdinary, GlobalHelper::kStatusActive}));
        // Counted after the insert, as adding the user writes a row as well.
        const qsizetype earlier = trail().size();
        TfrmLogin login;
        login.show();
        child<QComboBox>(login, "cbUserName")->setEditText(user);
        child<QLineEdit>(login, "edtPWD")->setText(password);
        // The signal is emitted directly instead of sending mouse events to the picture, and the
        // login has been handled when the line returns.
        emit child<ClickableImage>(login, "imgLogin")->clicked();
        const QList<Row> rows = trail();
        QCOMPARE(rows.size(), earlier + 1);
        QCOMPARE(rows.last().operation, operation);
        // The current user is still "admin" when the login starts, so this shows that the row
        // takes its user from the login attempt and not from that global.
        QCOMPARE(rows.last().user, logged);
        QCOMPARE(rows.last().target, logged);
        QVERIFY2(rows.last().after.contains(operation == AuditTrail::kLogin ? u"成功"_s : u"错误"_s),
                 qPrintable(rows.last().after));
        const QStringList times = fixture->queryRaw(u"select LogTime from tb_AuditLog order by ID"_s);
        // An exact format matters because the log window's filter works on these times; a text in
        // any other form would give an invalid date here.
        QVERIFY(QDateTime::fromString(times.last(), u"yyyy-MM-dd HH:mm:ss"_s).isValid());
        // Goes through the row for adding the user too. Both the right and the wrong password
        // begin with "Secret", so one search covers them.
        for (const Row& row : rows)
            QVERIFY(!row.before.contains(u"Secret"_s) && !row.after.contains(u"Secret"_s) &&
                    !row.target.contains(u"Secret"_s));
    }

    // A receipt change names each guest field that changed; phone, identity number, plate and address
    // only as changed, never with their values.
    void receiptChangeListsGuestFields_data() {
        QTest::addColumn<QVector<QStringList>>("guests"); // after the change; before: 张三's line
        QTest::addColumn<QStringList>("changes");
        // Must equal the guest line in receiptWithGuest, which is what the receipt holds before
        // the change. With any difference the row "nothing" would list changes.
        const QStringList zhang{u"张三"_s,     u"13800000000"_s, u"110101199003071234"_s,
                                u"浙A12345"_s, u"杭州"_s,        u"否"_s};
        // Returns a copy of the line with one field replaced, counted from 0: name, phone,
        // identity number, plate, address, VIP.
        auto with = [&](int field, const QString& value) {
            QStringList line = zhang;
            line[field] = value;
            return line;
        };
        // Saving without a difference still writes a trail row, but its list of guest changes is
        // empty.
        QTest::newRow("nothing") << QVector<QStringList>{zhang} << QStringList{};
        QTest::newRow("phone") << QVector<QStringList>{with(1, u"13900000000"_s)}
                               << QStringList{u"客人（张三）：电话已修改"_s};
        // Emptying a field counts as a change like any other.
        QTest::newRow("phone blanked")
            << QVector<QStringList>{with(1, QString())} << QStringList{u"客人（张三）：电话已修改"_s};
        QTest::newRow("identity number") << QVector<QStringList>{with(2, u"110101199003071250"_s)}
                                         << QStringList{u"客人（张三）：身份证号已修改"_s};
        // The first new line is compared with the stored one and differs in its plate. The second
        // has no stored line left to be compared with, so it counts as an added guest although the
        // name is the same.
        QTest::newRow("plate, and a second line")
            << QVector<QStringList>{with(3, u"浙B1"_s), with(4, u"宁波"_s)}
            << QStringList{u"客人（张三）：车牌号码已修改"_s, u"新增客人：张三"_s};
        QTest::newRow("name") << QVector<QStringList>{with(0, u"张珊"_s)}
                              << QStringList{u"客人姓名：张三 → 张珊"_s};
        QTest::newRow("vip") << QVector<QStringList>{with(5, u"是"_s)}
                             << QStringList{u"客人（张三）：是否VIP：否 → 是"_s};
        // The line is treated as the same guest under another name, and the further entries
        // already use the new name. It gives just two fields, so the other four count as emptied,
        // and the VIP entry ends after the arrow.
        QTest::newRow("another guest in the line")
            << QVector<QStringList>{{u"李四"_s, u"13700000000"_s}}
            << QStringList{u"客人姓名：张三 → 李四"_s,        u"客人（李四）：电话已修改"_s,
                           u"客人（李四）：身份证号已修改"_s, u"客人（李四）：车牌号码已修改"_s,
                           u"客人（李四）：常住地址已修改"_s, u"客人（李四）：是否VIP：否 → "_s};
        // An unchanged guest is recognised on another line. Comparing line by line would report 张三
        // as renamed to 王五 and a second 张三 as added.
        QTest::newRow("guest moved down a line, one added above")
            << QVector<QStringList>{{u"王五"_s}, zhang} << QStringList{u"新增客人：王五"_s};
        // QStringList(6) is a line of six empty texts, as a cleared line in the guest grid would
        // be; it counts as no guest.
        QTest::newRow("guest removed")
            << QVector<QStringList>{QStringList(6)} << QStringList{u"删除客人：张三"_s};
    }
    void receiptChangeListsGuestFields() {
        QFETCH(QVector<QStringList>, guests);
        QFETCH(QStringList, changes);
        QVERIFY(ReceiptStore::AddReceipt(receiptWithGuest(u"A1"_s, u"101"_s), now).stored);
        ReceiptStore::ReceiptInput changed = receiptWithGuest(u"A1"_s, u"101"_s);
        changed.guests = guests;
        QVERIFY(ReceiptStore::ChangeReceipt(u"A1"_s, changed, now).stored);
        const Row row = trail().last();
        QCOMPARE(row.operation, AuditTrail::kChangeReceipt);
        const QJsonObject after = QJsonDocument::fromJson(row.after.toUtf8()).object();
        QStringList listed;
        // When the key is absent, the value turns into an empty array, so "nothing" passes whether
        // the list is left out or written empty.
        for (const QJsonValue& change : after.value(u"GuestChanges"_s).toArray())
            listed << change.toString();
        QCOMPARE(listed, changes);
        // Beginnings of the numbers and plates are searched instead of whole values, so a
        // shortened or partly masked value would be found too. They cover the values both before
        // and after the change.
        for (const QString& secret : {u"1380000"_s, u"1390000"_s, u"1370000"_s, u"11010119"_s, u"浙A"_s,
                                      u"浙B"_s, u"杭州"_s, u"宁波"_s})
            QVERIFY2(!row.before.contains(secret) && !row.after.contains(secret), qPrintable(secret));
    }

    // The window shows the current row whole, field by field under its caption, a change as
    // "old → new", where the grid's columns cut the values short.
    void logWindowShowsTheRowWhole() {
        // The room and the guests differ between the two texts, while the number, deposit and
        // remark agree, so the detail has to show both kinds of field.
        const QString before = u"{\"ReceiptNO\":\"A1\",\"RoomNo\":\"101\",\"Deposit\":\"200\","
                               u"\"Guests\":[\"张三\",\"李四\"],\"Remark\":\"靠窗\"}"_s;
        const QString after = u"{\"ReceiptNO\":\"A1\",\"RoomNo\":\"202\",\"Deposit\":\"200\","
                              u"\"Guests\":[\"张三\"],\"Remark\":\"靠窗\",\"GuestChanges\":"
                              u"[\"客人（张三）：电话已修改\",\"删除客人：李四\"]}"_s;
        QVERIFY(AuditTrail::Append(
            {u"2026-03-01 10:00:00"_s, u"admin"_s, AuditTrail::kChangeReceipt, u"A1"_s, before, after}));
        // Appended second but dated an hour earlier, so it stands in row 2 of the list, which puts
        // the newest first.
        QVERIFY(AuditTrail::Append({u"2026-03-01 09:00:00"_s, u"admin"_s, AuditTrail::kDeleteRoom, u"301"_s,
                                    u"{\"ID\":\"7\",\"RoomNo\":\"301\",\"Charge\":\"100\"}"_s, QString()}));
        TfrmAuditLog window;
        window.findChild<QDateEdit*>(u"dtpFrom"_s)->setDate(QDate(2026, 3, 1));
        window.show();
        auto* grid = child<StringGrid>(window, "grdLog");
        auto* detail = child<QPlainTextEdit>(window, "memDetail");
        QCOMPARE(child<QGroupBox>(window, "gbDetail")->title(), u"所选记录"_s);
        clickRow(grid, 1);
        // An unchanged field appears once and a changed one with an arrow. Names in a list are
        // joined by 、, and the guest changes come last, one to a line.
        QCOMPARE(detail->toPlainText(),
                 u"时间：2026-03-01 10:00:00\n用户：admin\n操作：修改收据\n对象：A1\n\n"
                 u"修改前 → 修改后：\n"
                 u"  收据编号：A1\n  房号：101 → 202\n  押金：200\n  备注：靠窗\n"
                 u"  客人：张三、李四 → 张三\n  客人的修改：\n"
                 u"    客人（张三）：电话已修改\n    删除客人：李四"_s);
        // A row with old values alone gets the heading 修改前 and no arrows.
        clickRow(grid, 2);
        QCOMPARE(detail->toPlainText(),
                 u"时间：2026-03-01 09:00:00\n用户：admin\n操作：删除房间\n对象：301\n\n"
                 u"修改前：\n  编号：7\n  房号：301\n  房费：100"_s);
    }

    // Ten years of receipts, one a year on today's date with one guest; the purge of those older than
    // the chosen years blanks the four values and nothing else. A receipt of the cut-off day itself stays.
    void purgeOverTenYears_data() {
        QTest::addColumn<int>("years");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<int>("blanked");
        // 0 stands for leaving the dialog's default of 3. The receipts are 0 to 9 years old and
        // the one exactly 3 years old stays, so ages 4 to 9 are blanked, which makes 6; with five
        // years it is ages 6 to 9, which makes 4.
        QTest::newRow("default three years") << 0 << true << 6;
        QTest::newRow("five years") << 5 << true << 4;
        QTest::newRow("answered 否") << 3 << false << 0;
        QTest::newRow("nothing that old") << 20 << true << 0;
    }
    void purgeOverTenYears() {
        QFETCH(int, years);
        QFETCH(bool, confirmed);
        QFETCH(int, blanked);
        const QDate today(2026, 3, 7);
        for (int age = 0; age < 10; ++age) {
            const QString number = u"Y%1"_s.arg(age);
            // The first arg call fills %1 and %2 together, the next two fill %3 and %4 in turn.
            // For age 3 this gives receipt Y3 dated 2023-03-07 with a total of 103 and the guest
            // 客人3.
            fixture->execRaw(
                u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, Total, RoomNo) values "
                "('%1', '%2 08:00:00', %3, '101'); "
                "insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name, Phone, IDCard, PlateNo, "
                "Address) values (1, '%1', '客人%4', '1380000000%4', '11010119900307123%4', '浙A%4', "
                "'杭州%4')"_s.arg(number, today.addYears(-age).toString(u"yyyy-MM-dd"_s))
                    .arg(100 + age)
                    .arg(age));
        }
        const int chosen = years == 0 ? 3 : years;
        // Counted before the purge: a limit of 3 gives 9 - 3 = 6, and a limit of 20 would be
        // negative and is held at 0.
        QCOMPARE(GuestRetention::CountExpired(GuestRetention::Cutoff(today, chosen)),
                 std::max(0, 9 - chosen));

        TfrmPurgeGuests choice;
        // Plays the administrator in the dialog. If the box does not start at 3 it cancels, so a
        // wrong default ends the purge before anything is chosen.
        script->onDialog = [&](QDialog& dialog) {
            auto* spin = dialog.findChild<QSpinBox*>(u"spnYears"_s);
            if (!spin || spin->value() != 3) // the default, from Config.ini
                return int(QDialog::Rejected);
            if (years != 0)
                spin->setValue(years);
            return int(QDialog::Accepted);
        };
        // Queued ahead of the command, which asks for confirmation while it is running.
        script->confirmAnswers.enqueue(confirmed);
        QCOMPARE(GuestPurge::PurgeCommand(choice, today), blanked);
        QCOMPARE(script->dialogsRun, QStringList{u"TfrmPurgeGuests"_s});
        // The chosen number is remembered even if no receipt was old enough: after the row with 20
        // years, 20 is read back although nothing was blanked.
        QCOMPARE(Settings::Read(Settings::GuestDataRetentionYears), chosen);

        // Puts the four personal values into one field between the bars, with the name before it
        // and the total after it. Without coalesce a single NULL would make the whole text NULL.
        // The numbers Y0 to Y9 have one digit, so sorting them as text also sorts by age.
        const QStringList kept = fixture->queryRaw(
            u"select d.ReceiptNO || '|' || d.Name || '|' || coalesce(d.Phone, '') || coalesce(d.IDCard, '') "
            u"|| "
            "coalesce(d.PlateNo, '') || coalesce(d.Address, '') || '|' || m.Total from tb_ReceiptDetail d "
            "join tb_ReceiptMain m on m.ReceiptNO = d.ReceiptNO order by d.ReceiptNO"_s);
        QCOMPARE(kept.size(), 10);
        for (int age = 0; age < 10; ++age) {
            // The oldest receipts are the purged ones: with 6 blanked, these are ages 4 to 9.
            const bool purged = age >= 10 - blanked;
            QVERIFY2(kept[age].startsWith(u"Y%1|客人%1|"_s.arg(age)), qPrintable(kept[age]));
            QCOMPARE(kept[age].section(u'|', 2, 2).isEmpty(), purged);
            // Compared as a number because the engines may write the same total differently as
            // text, for instance with or without decimals.
            QCOMPARE(kept[age].section(u'|', 3).toDouble(), 100.0 + age);
        }
        const QList<Row> rows = trail();
        // The trail may be empty when nothing was purged, so that is checked before the last row
        // is touched. No purge row may appear if no line was blanked.
        const bool purgedRow = !rows.isEmpty() && rows.last().operation == AuditTrail::kPurgeGuests;
        QCOMPARE(purgedRow, blanked > 0);
        if (blanked > 0) {
            QVERIFY2(rows.last().before.contains(u"\"GuestLines\":\"%1\""_s.arg(blanked)),
                     qPrintable(rows.last().before));
            // The backup came first.
            QCOMPARE(rows.at(rows.size() - 2).operation, AuditTrail::kBackup);
            // The folder holds one file, so the purge made a single backup in the folder chosen in
            // prepare().
            QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 1);
        }
    }

    void purgeIsForAdministrators() {
        GlobalHelper::CurrentPower = GlobalHelper::kPowerOrdinary;
        TfrmPurgeGuests choice;
        // The receipts' age plays no part here: the refusal has to come before the dialog opens,
        // which is why no dialog may be recorded and the message is the only one.
        QCOMPARE(GuestPurge::PurgeCommand(choice, QDate(2026, 3, 7)), 0);
        QVERIFY(script->dialogsRun.isEmpty());
        QCOMPARE(script->texts(), QStringList{u"只有管理员可以清理过期客人信息。"_s});
    }
};

// The tests open real windows, so this needs the full application object with widgets.
QTEST_MAIN(TestAuditTrail)
#include "tst_audittrail.moc"
