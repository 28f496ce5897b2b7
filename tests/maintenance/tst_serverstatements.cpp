// The statements of the login, master-data, receipt-list and statistics code, unchanged, on a PostgreSQL
// server database (scripts/with-postgres starts one; without it every test here skips): each window's
// non-visual functions give the same answers there as on the embedded file.
#include "app/GlobalHelper.h"
#include "app/Login.h"
#include "app/MyHelper.h"
#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "masterdata/PrintSettingStore.h"
#include "masterdata/RoomStore.h"
#include "masterdata/UserStore.h"
#include "receipts/ReceiptLists.h"
#include "stats/StatFigures.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/ServerTestCase.h"
#include "tests/support/TestFixture.h"
#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QGroupBox>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Row 0 holds the titles, so reading starts at row 1; a grid without data rows gives an empty
// list.
QStringList gridColumn(const StringGrid& grid, int col) {
    QStringList values;
    for (int row = 1; row < grid.RowCount(); ++row)
        values << grid.Cells(col, row);
    return values;
}

} // namespace

// Calls the stores, the login and the statistics directly and reads their answers back through
// grids that are never shown or through single columns of a statement. The expected lists are
// exact, so a row left over from elsewhere in the same database makes a comparison fail. IDs are
// never written into a test: they are read back from the grid's column 1 or by a select before an
// update or a delete uses them.
class TestServerStatements : public ServerTestCase {
    Q_OBJECT

private slots:
    // The wrong password is tried first; the right one is empty. The real name is checked last
    // because it is what the successful login leaves in GlobalHelper for the rest of the program.
    void loginReadsTheShippedAdministrator() {
        QComboBox names;
        Login::LoadLoginUserList(&names);
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.itemText(0), u"admin"_s);
        QVERIFY(!Login::TryLogin(u"admin"_s, u"wrong"_s));
        QVERIFY(Login::TryLogin(u"ADMIN"_s, QString())); // user names ignore case, as on the file
        QCOMPARE(GlobalHelper::CurrentRealName, u"管理员"_s);
    }

    void rooms() {
        QVERIFY(RoomStore::InsertRoom({QString(), u"101"_s, u"120.5"_s, u"100"_s}));
        QVERIFY(RoomStore::InsertRoom({QString(), u"A203"_s, u"80"_s, u"50"_s}));
        StringGrid grid;
        QGroupBox box;
        RoomStore::LoadRoomList(&grid, &box);
        // The grid shows A203 above 101, although 101 was inserted first; the room number
        // statement further down gives the opposite order, 101 before a203.
        QCOMPARE(gridColumn(grid, 2), (QStringList{u"A203"_s, u"101"_s}));
        // Row 1 is A203 only because of the order just checked; with another order the update and
        // both deletes would use the ID of room 101.
        const QString id = grid.Cells(1, 1);
        // Changes two things at once: the number's letter case and the charge, from 80 to 90. Both
        // are read back below.
        QVERIFY(RoomStore::UpdateRoom({id, u"a203"_s, u"90"_s, u"50"_s}));
        // The blanks around A2 and its capital must not matter: the part finds the room now named
        // a203. Room 101 does not match, so exactly one charge comes back.
        QCOMPARE(LayerColumn(ReceiptLists::RoomLookupStatement(u" A2 "_s), u"Charge"_s),
                 QStringList{u"90"_s});
        QCOMPARE(LayerColumn(ReceiptLists::RoomNoListStatement(), u"RoomNo"_s),
                 (QStringList{u"101"_s, u"a203"_s}));
        QVERIFY(RoomStore::DeleteRoom({id, u"a203"_s, u"90"_s, u"50"_s}));
        QVERIFY(!RoomStore::DeleteRoom(
            {id, u"a203"_s, u"90"_s, u"50"_s})); // nothing left to delete: false without a message
    }

    void remarks() {
        // The name goes in as a finished SQL literal, so Quoted has to be applied by the caller.
        // The apostrophe of O'Brien in the update would end the literal early if Quoted did not
        // escape it.
        QVERIFY(MyHelper::InsertName(u"tb_Remark"_s, ADOHelper::Quoted(u"安静的房间"_s)));
        // Takes the first ID of the whole table, so the new remark has to be its only row.
        // value(0) gives an empty text instead of failing when there is no row.
        const QString id = LayerColumn(u" select ID from tb_Remark"_s, u"ID"_s).value(0);
        QVERIFY(MyHelper::UpdateName(u"tb_Remark"_s, id, ADOHelper::Quoted(u"O'Brien"_s)));
        // A value quoted by the caller is lowered and compared with the lowered column.
        QVERIFY(ADOHelper::Exists(u"tb_Remark"_s, u"Name"_s, ADOHelper::Quoted(u"O'BRIEN"_s), true));
        QVERIFY(MyHelper::DeleteById(u"tb_Remark"_s, id));
    }

    void users() {
        QVERIFY(UserStore::UserNameExists(u"Admin"_s));
        QVERIFY(UserStore::InsertUser({QString(), u"clerk"_s, u"前台"_s, u"pw"_s, u"操作员"_s, u"有效"_s}));
        QVERIFY(UserStore::RealNameExists(u"前台"_s));
        StringGrid grid;
        UserStore::LoadUserList(&grid);
        QCOMPARE(gridColumn(grid, 2), (QStringList{u"admin"_s, u"clerk"_s}));
        QVERIFY(Login::TryLogin(u"clerk"_s, u"pw"_s));
        // Row 2 is the clerk, as the list compared above shows; row 1 is the administrator.
        const QString id = grid.Cells(1, 2);
        // The update carries an empty password, and the login after it still succeeds with "pw":
        // the stored password is kept, not overwritten with nothing.
        QVERIFY(
            UserStore::UpdateUser({id, u"clerk"_s, u"前台二"_s, QString(), u"操作员"_s, u"有效"_s}, true));
        QVERIFY(Login::TryLogin(u"clerk"_s, u"pw"_s));
        QVERIFY(UserStore::DeleteUser(id));
    }

    void printSettings() {
        QVERIFY(PrintSettingStore::SaveBaseSettings({u"/l.png"_s, u"/q.png"_s, u"标题"_s, u"备注"_s}));
        const auto stored = PrintSettingStore::ReadBaseSettings();
        // Has to stand before the comparisons, which dereference the optional.
        QVERIFY(stored.has_value());
        QCOMPARE(stored->receiptTitle, u"标题"_s);
        QCOMPARE(stored->qrCode, u"/q.png"_s);
    }

    void statistics() {
        // Three receipts around a day's edge: two on 28 August, one of them in its last second,
        // and one at the first moment of the 29th.
        database->execRaw(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, "
                          u"Total, Deposit, Payee) "
                          "values ('A-1', '2016-08-28 09:00:00', '101', '2016-08-28 14:00:00', '2016-08-29 "
                          "12:00:00', 360, '200', "
                          "'管理员'), ('b-2', '2016-08-28 23:59:59', '101', '2016-08-28 00:00:00', "
                          "'2016-08-30 12:00:00', 100.5, "
                          "'100', '张三'), ('A-3', '2016-08-29 00:00:00', '102', '2016-08-29 14:00:00', "
                          "'2016-08-30 12:00:00', "
                          "80, '50', '管理员')"_s);
        StatQueries::StatConditions c;
        c.useReceiptDate = true;
        // The same day at both ends means that whole day: 23:59:59 on the 28th counts, midnight of
        // the 29th does not. The sum is 360 + 100.5 = 460.50, and the later receipt comes first.
        c.beginDate = c.endDate = QDate(2016, 8, 28);
        const auto rows = StatQueries::ReceiptStatistics(c);
        QCOMPARE(rows.count(), 2);
        QCOMPARE(rows.receiptNO(0), u"b-2"_s);
        QCOMPARE(rows.sum().text(), u"460.50"_s);
        // The dates stay filled in but must no longer count. If they did, A-3 of the 29th would
        // drop out and the search for "a-" would find one receipt instead of two.
        c.useReceiptDate = false;
        c.useReceiptNO = true;
        c.receiptNO = u"a-"_s; // contained, letter case ignored
        QCOMPARE(StatQueries::ReceiptStatistics(c).count(), 2);
        c.useReceiptNO = false;
        c.usePayee = true;
        c.payee = u"管理员"_s;
        // The administrator's receipts are A-1 with 360 for room 101 and A-3 with 80 for room 102,
        // so each room has one and 101 leads.
        const auto sales = StatQueries::SaleStatistics(c);
        QCOMPARE(sales.rooms.size(), 2);
        QCOMPARE(sales.rooms[0].roomNo, u"101"_s); // the room with the highest sum first
    }
};

QTEST_MAIN(TestServerStatements)
#include "tst_serverstatements.moc"
