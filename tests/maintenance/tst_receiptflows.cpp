// Saving, changing, deleting and reopening receipts on the real main window, and the history list.
#include "tests/maintenance/ReceiptWindowKit.h"

#include "data/AppPaths.h"
#include "report/TfrmPreview.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers like DialogScript and, at the first message, runs an action: a click that arrives while the
// message of a running save is on screen.
class ReentrantScript : public DialogScript {
public:
    // Runs at most once. message() moves the function out of this field before calling it, so a
    // test sets it again if it wants a second run.
    std::function<void()> atFirstMessage;
    // The base class gives its answer first, so whatever the action clicks cannot change what this
    // message returns to the save that is waiting for it.
    bool message(Dialogs::MessageKind kind, const QString& title, const QString& text) override {
        const bool answer = DialogScript::message(kind, title, text);
        // std::exchange leaves the field empty before the action starts. If the action's clicks
        // raise another message, this override is entered again, finds nothing to run and just
        // answers; calling the field directly would start the action again from inside itself.
        if (auto action = std::exchange(atFirstMessage, {}))
            action();
        return answer;
    }
};

// Builds the text form in which the receipts' dates are stored, such as "2016-08-28 23:59:59". The
// time is taken as it is given, so it must already read HH:mm:ss.
QString day(const QDate& d, const char* time) {
    return d.toString(u"yyyy-MM-dd"_s) + QLatin1Char(' ') + QLatin1String(time);
}

} // namespace

// Each test arranges its rows and settings first, then calls kit.open(), works the window through
// object names and compares both the database and the widgets. Rows added after kit.open() would
// not be in the list the window has loaded, which is why the order matters.
class TestReceiptFlows : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;

    // The clerk's usual receipt: room 101, 120 a day for 3 days, three guest lines, the second without a
    // name or anything but its VIP pick.
    void fillEditor() {
        // Needs an open window. Charge and days give the total that the tests expect: 120 x 3 =
        // 360.00. The receipt number box is left alone, so a test that wants its own number types
        // it after this call.
        kit.type("cbbRoomNo", u"101"_s);
        kit.type("edtCharge", u"120"_s);
        kit.type("cbbDays", u"3"_s);
        kit.type("edtDeposit", u"200"_s);
        kit.w<QDateEdit>("edtCheckInDate")->setDate(QDate(2016, 8, 28));
        kit.pick("cbbCheckInTime", u"14:00"_s);
        kit.w<QDateEdit>("edtCheckOutDate")->setDate(QDate(2016, 8, 31));
        kit.pick("cbbCheckOutTime", u"12:00"_s);
        kit.type("cbbRemarkMain", u"安静"_s);
        // The blanks around the first name are deliberate: the stored name must come out trimmed,
        // while a refused save must leave them in the cell. The second line's name is blanks only,
        // so it yields no stored guest, yet the third guest keeps line number 3.
        kit.setGuests({{u" 张三 "_s, u"138"_s, u"330"_s, u"浙A1"_s, u"杭州"_s, u"是"_s},
                       {u"  "_s, u""_s, u""_s, u""_s, u""_s, u"否"_s},
                       {u"李四"_s, u""_s, u""_s, u""_s, u""_s, u"否"_s}});
    }
    // Gives one string per guest, such as "0001|3|李四", in the order of insertion. The column name
    // index is quoted because it is an SQL keyword.
    QStringList storedGuests() const {
        return kit.query(
            u"select ReceiptNO || '|' || \"index\" || '|' || Name from tb_ReceiptDetail order by ID"_s);
    }
    // The fixture's receipts share room 301 and their hours; in another room a change is asked nothing.
    void movedToRoom302(const QString& no) const {
        // Writes straight to the database, so it belongs before kit.open(). Without it the two
        // receipts would overlap in room 301, and the question about that would appear among the
        // messages a test compares.
        kit.fixture->execRaw(u"update tb_ReceiptMain set RoomNo = '302' where ReceiptNO = '%1'"_s.arg(no));
    }
    void loadFirstReceipt() {
        kit.doubleClickHistory(1);
        QVERIFY(kit.w("btnEdit")->isEnabled());
    }

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    // Qt Test calls init and cleanup around every data row as well, not just around every test
    // function, so begin and end are paired once per row.
    void init() { kit.begin(); }
    void cleanup() { kit.end(); }

    void addStoresTheReceipt() {
        kit.open();
        QCOMPARE(kit.text("edtReceiptNO"), u"0001"_s);
        fillEditor();
        // The stored stamp has whole seconds while currentDateTime has milliseconds. A save at
        // 10:00:05.400 is stored as 10:00:05, which would lie before an exact lower bound; the
        // second taken off here and the one added after the click absorb that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        kit.click("btnOnlyAdd");
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        // The row is joined into one string so that a single comparison covers all its columns.
        // TypedNumber puts the storage type before the value, hence "real 360.0". TotalBig4 holds
        // the tens and TotalBig5 the hundreds, so 360 gives 陆 and then 叁.
        QCOMPARE(
            kit.query(
                u"select ReceiptNO || '|' || RoomNo || '|' || Deposit || '|' || CheckIn || '|' || CheckOut "
                "|| '|' || Payee || '|' || "_s +
                TestFixture::TypedNumber(u"Total"_s) +
                u" || '|' || TotalBig || '|' || "
                "TotalBig4 || TotalBig5 || '|' || Remark from tb_ReceiptMain"_s),
            QStringList{u"0001|101|200|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|real 360.0|"
                        "叁佰陆拾零元零角零分|陆叁|安静"_s});
        const QDateTime stamp = QDateTime::fromString(
            kit.query(u"select ReceiptDate from tb_ReceiptMain"_s).value(0), u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY(stamp >= before && stamp <= after);
        QCOMPARE(storedGuests(), (QStringList{u"0001|1|张三"_s, u"0001|3|李四"_s}));

        // The counter holds the next number to give out, not the last one used, and the number box
        // shows the same value as soon as the save is done.
        QCOMPARE(ReceiptWindowKit::running(), u"0002"_s);
        QCOMPARE(kit.text("edtReceiptNO"), u"0002"_s);
        QCOMPARE(kit.w<QGroupBox>("grpHistory")->title(), u"【收据记录：1】"_s);
        // The comparison stops after seven columns, at the amount. The list writes it with two
        // decimals, 360.00, although the database holds the plain number 360.0.
        QCOMPARE(kit.history()->rowTexts(1).mid(0, 7),
                 (QStringList{u"1"_s, u"0001"_s, stamp.toString(u"yyyy-MM-dd HH:mm:ss"_s), u"101"_s,
                              u"2016-08-28 14:00:00"_s, u"2016-08-31 12:00:00"_s, u"360.00"_s}));
        // Cleared for the next receipt; days, dates, hours and remark stay.
        QCOMPARE(kit.text("cbbRoomNo"), u""_s);
        QCOMPARE(kit.text("edtTotal"), u"0.00"_s);
        // Six lines of six null strings. QString treats a null and an empty string as equal, so
        // this matches a grid whose cells are all empty.
        QCOMPARE(kit.guestLines(), QVector<QStringList>(6, QStringList(6)));
        QCOMPARE(kit.text("cbbDays"), u"3"_s);
        QCOMPARE(kit.text("cbbCheckInTime"), u"14:00"_s);
        QCOMPARE(kit.text("cbbRemarkMain"), u"安静"_s);
        QVERIFY(kit.script->messages.isEmpty());
    }

    void takenNumberIsReplaced_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("savedAs");
        QTest::addColumn<QString>("tip");
        // The tip quotes the number exactly as it was typed, with its blanks and full-width
        // characters, and then the number under which the receipt was stored.
        const QString takenTip = u"收据编号“%1”已被使用，本收据已保存为“%2”。"_s;
        QTest::newRow("other letter case")
            << u"a0001"_s << u"A0001"_s << u"0007"_s << takenTip.arg(u"A0001"_s, u"0007"_s);
        // A null tip stands for no message at all. A number that differs from a0001 by more than
        // letter case is free, and because it is stored just as typed there is nothing to tell the
        // clerk.
        QTest::newRow("free number") << u"a0001"_s << u"A0002"_s << u"A0002"_s << QString();
        // The clerk is shown the stored form of a number typed with blanks or full-width characters.
        QTest::newRow("full-width, taken")
            << u"a0001"_s << u" Ａ０００１"_s << u"0007"_s << takenTip.arg(u" Ａ０００１"_s, u"0007"_s);
        QTest::newRow("full-width, free")
            << u"a0001"_s << u"Ａ０００２ "_s << u"A0002"_s << u"本收据已保存为“A0002”。"_s;
    }
    void takenNumberIsReplaced() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, savedAs);
        QFETCH(QString, tip);
        kit.addReceipt(stored, u"2016-08-01 10:00:00"_s);
        // The counter is set to 0007, away from both a0001 and the typed numbers, so the saved
        // number shows where it came from: 0007 can only be the replacement taken from the
        // counter.
        ReceiptWindowKit::setNumbering(u""_s, u"0"_s, u"0007"_s);
        kit.open();
        fillEditor();
        // Typed after fillEditor and right before the click, over the number that the window
        // proposed when it opened.
        kit.type("edtReceiptNO", typed);
        kit.click("btnOnlyAdd");
        // Sorting by ID puts the row that was there before first and the new one second. The older
        // receipt must keep its own number, lower-case letter included.
        QCOMPARE(kit.query(u"select ReceiptNO from tb_ReceiptMain order by ID"_s),
                 (QStringList{stored, savedAs}));
        // The guests must carry the same number as the main row. If they were stored under the
        // typed number, a replaced number would leave them attached to the receipt that already
        // owns it.
        QCOMPARE(storedGuests(), (QStringList{savedAs + u"|1|张三"_s, savedAs + u"|3|李四"_s}));
        QCOMPARE(ReceiptWindowKit::running(), u"0008"_s); // advanced once, whatever number was used
        QCOMPARE(kit.text("edtReceiptNO"), u"0008"_s);
        // The clerk is told when the receipt went under another number than the one typed.
        QCOMPARE(kit.script->texts(), tip.isNull() ? QStringList{} : QStringList{tip});
    }

    // 新增 and 新增并打印 with the number box emptied (or blank) store nothing and print nothing.
    void emptyNumberIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("emptied, add") << u""_s << QByteArray("btnOnlyAdd");
        QTest::newRow("emptied, add and print") << u""_s << QByteArray("btnAddPrint");
        QTest::newRow("blanks, add and print") << u"   "_s << QByteArray("btnAddPrint");
    }
    // The editor is complete apart from its number, so the number alone can be the reason for the
    // refusal. The button comes from the data row because adding and adding with printing must
    // both stop before anything is stored.
    void emptyNumberIsRefused() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, button);
        kit.open();
        fillEditor();
        kit.type("edtReceiptNO", typed);
        kit.click(button.constData());
        QCOMPARE(kit.script->texts(), QStringList{u"收据编号为空，收据未保存。"_s});
        QCOMPARE(kit.script->messages[0].kind, Dialogs::MessageKind::Error);
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        // A refused save must not use up a number: the counter is still where it was when the
        // window opened.
        QCOMPARE(ReceiptWindowKit::running(), u"0001"_s);
        QCOMPARE(kit.script->dialogsRun, QStringList{}); // no preview: nothing printed
        QCOMPARE(kit.text("cbbRoomNo"), u"101"_s);       // the editor keeps its content
    }

    // An invalid date-part switch is reported when the editor is set up; everything else is set up, a
    // typed number saves without a message after it, and the box then stays empty.
    void invalidDatePartSetting() {
        // The second value is the switch for the date part, and "yes" is not accepted as a
        // boolean. It is set before kit.open() because the message is expected while the window
        // sets up its editor.
        ReceiptWindowKit::setNumbering(u"N"_s, u"yes"_s, u"0001"_s);
        // Gives the setup something to do besides the number: if the error ended the setup early,
        // the check-in hour would not stand on index 2 further down.
        Settings::Write(Settings::CheckInTime, 2);
        kit.open();
        QCOMPARE(kit.script->messages.size(), 1);
        QCOMPARE(kit.script->messages[0].kind, Dialogs::MessageKind::Error);
        QVERIFY2(kit.script->messages[0].text.contains(u"'yes' 不是有效的布尔值 (ReceiptNOPreDate)"_s),
                 qPrintable(kit.script->messages[0].text));
        // With an invalid switch no number can be formed, so the box is empty rather than showing
        // a number built without the date part.
        QCOMPARE(kit.text("edtReceiptNO"), QString());
        QVERIFY(kit.box("cbbTemplate")->count() > 0);
        QCOMPARE(kit.box("cbbCheckInTime")->currentIndex(), 2);
        QCOMPARE(kit.text("edtPayee"), u"王小二"_s);

        // Drops the message from the setup, so that the empty list checked after the save speaks
        // about the save alone.
        kit.script->clear();
        fillEditor();
        kit.type("edtReceiptNO", u"X1"_s);
        kit.click("btnOnlyAdd");
        QCOMPARE(kit.query(u"select ReceiptNO from tb_ReceiptMain"_s), QStringList{u"X1"_s});
        QCOMPARE(kit.script->texts(), QStringList{});
        QCOMPARE(kit.text("edtReceiptNO"), QString());
    }

    // The counter may point at numbers that are stored already (typed by hand earlier): the add passes
    // over them to the first free one.
    void counterAtATakenNumber() {
        // The counter stands at 0001. The add finds 0001 and 0002 taken, stores under 0003 and
        // leaves the counter at 0004, all in a single save.
        kit.addReceipt(u"0001"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
        kit.addReceipt(u"0002"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"乙"_s});
        kit.open();
        fillEditor();
        kit.click("btnOnlyAdd");
        QCOMPARE(kit.query(u"select ReceiptNO from tb_ReceiptMain order by ID"_s),
                 (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
        // Receipt 0001 was stored with one guest. A count of three would mean that the new
        // receipt's two guests had been written under the first number tried.
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptDetail where ReceiptNO = '0001'"_s),
                 QStringList{u"1"_s});
        QCOMPARE(ReceiptWindowKit::running(), u"0004"_s);
        QCOMPARE(kit.text("edtReceiptNO"), u"0004"_s);
        // One message covers the whole search: it names the number shown in the box and the final
        // one, and does not mention 0002, which was passed over.
        QCOMPARE(kit.script->texts(), QStringList{u"收据编号“0001”已被使用，本收据已保存为“0003”。"_s});
    }

    // "修改" with the number edited to another receipt's is refused; both receipts stay whole.
    void changeOntoAnotherReceiptsNumberIsRefused() {
        // 0005 is added first but also sorts first in the list, so loadFirstReceipt picks it, and
        // the number typed afterwards belongs to the other receipt.
        kit.addReceipt(u"0005"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
        kit.addReceipt(u"0004"_s, u"2016-08-01 09:00:00"_s, u"2016-08-28 14:00:00"_s, {u"丁"_s});
        movedToRoom302(u"0004"_s);
        kit.open();
        loadFirstReceipt();
        kit.type("edtReceiptNO", u"0004"_s);
        kit.click("btnEdit");
        QCOMPARE(kit.script->texts(), QStringList{u"收据编号“0004”已属于另一张收据，不能修改为此编号。"_s});
        // A change that goes through writes its main row anew, which moves it behind the others in
        // ID order. Here 0005 still comes before 0004, so the refused change has not touched the
        // row.
        QCOMPARE(kit.query(u"select ReceiptNO from tb_ReceiptMain order by ID"_s),
                 (QStringList{u"0005"_s, u"0004"_s}));
        QCOMPARE(storedGuests(), (QStringList{u"0005|2|甲"_s, u"0004|2|丁"_s}));
        QVERIFY(kit.w("btnEdit")->isEnabled());
    }

    void refusedAddKeepsTheEditor_data() {
        QTest::addColumn<bool>("mainRow"); // else the database refuses a guest row
        QTest::newRow("main row refused") << true;
        QTest::newRow("guest refused") << false;
    }
    void refusedAddKeepsTheEditor() {
        QFETCH(bool, mainRow);
        // Both refusals are set up for both data rows. They do not disturb each other, because
        // each needs its own marker, the guest name 拒绝 or the room 999, and the test enters just
        // one of them.
        kit.fixture->refuseRows(u"insert"_s, u"tb_ReceiptDetail"_s, u"NEW.Name = '拒绝'"_s);
        kit.fixture->refuseRows(u"insert"_s, u"tb_ReceiptMain"_s, u"NEW.RoomNo = '999'"_s);
        kit.open();
        fillEditor();
        if (mainRow)
            kit.type("cbbRoomNo", u"999"_s);
        else
            kit.setGuests({{}, {u"拒绝"_s}});
        // Taken after the last entry and before the click, so the comparison at the end covers all
        // guest cells, including those the refusal has nothing to do with.
        const QVector<QStringList> guestsBefore = kit.guestLines();
        kit.click("btnOnlyAdd");

        QCOMPARE(kit.script->messages.size(), 1);
        QVERIFY(kit.script->messages[0].text.startsWith(u"函数名：ExecTransaction"_s));
        // Both tables must be empty in both cases. A main row without its guests, or guests
        // without a main row, would mean that the save was not undone as a whole.
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"0"_s});
        QCOMPARE(ReceiptWindowKit::running(), u"0001"_s);
        QCOMPARE(kit.text("edtReceiptNO"), u"0001"_s);
        QCOMPARE(kit.text("cbbRoomNo"), mainRow ? u"999"_s : u"101"_s);
        QCOMPARE(kit.text("edtTotal"), u"360.00"_s);
        QCOMPARE(kit.guestLines(), guestsBefore);
    }

    // The capital boxes of the printed receipt end at 佰万: a total from 10 000 000.00 up is refused by
    // every save, and the largest total that fits is stored as it is.
    void totalBeyondTheCapitalBoxesIsRefused_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("stored");
        // Adding and changing run through the same four amounts, so a limit checked in just one of
        // the two saves would show up here.
        for (const char* button : {"btnOnlyAdd", "btnEdit"}) {
            QTest::addRow("%s: 9999999.99", button) << button << u"9999999.99"_s << u"1"_s << true;
            // The limit applies to the product, not to the charge: 5000000 x 2 = 10000000.00, the
            // first total that no longer fits, though the charge itself is well below it.
            QTest::addRow("%s: 10000000.00", button) << button << u"5000000"_s << u"2"_s << false;
            QTest::addRow("%s: 99999999.99", button) << button << u"99999999.99"_s << u"1"_s << false;
            // 9999999.996 is below the limit as typed but becomes 10000000.00 at two decimals, so
            // the check has to look at the rounded total.
            QTest::addRow("%s: rounds up to the limit", button)
                << button << u"9999999.996"_s << u"1"_s << false;
        }
    }
    void totalBeyondTheCapitalBoxesIsRefused() {
        QFETCH(QString, button);
        QFETCH(QString, charge);
        QFETCH(QString, days);
        QFETCH(bool, stored);
        const bool change = button == u"btnEdit"_s;
        if (change)
            kit.addReceipt(u"0005"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
        kit.open();
        if (change)
            loadFirstReceipt();
        else
            kit.type("cbbRoomNo", u"101"_s);
        kit.type("edtCharge", charge);
        kit.type("cbbDays", days);
        // Total and capitals are read before the click because a successful save alters the
        // editor. The capitals shown here are also the expected value for the database, so the
        // test needs no second conversion of its own.
        const QString total = kit.text("edtTotal");
        const QString capitals = kit.text("edtTotalBig");
        kit.click(button.toLatin1().constData());
        // Holds one entry per stored receipt. After a refused add it is empty; after a refused
        // change it still has the capitals of the old receipt.
        const QStringList kept = kit.query(u"select TotalBig from tb_ReceiptMain"_s);
        if (stored) {
            QCOMPARE(kept, QStringList{capitals});
            QVERIFY(kit.script->messages.isEmpty());
            return;
        }
        QCOMPARE(kit.script->messages.size(), 1);
        QCOMPARE(kit.script->messages[0].kind, Dialogs::MessageKind::Error);
        QVERIFY(kit.script->messages[0].text.contains(u"9999999.99"_s));
        QCOMPARE(kept.size(), change ? 1 : 0);
        // For a change, one row is left in any case, so the count alone proves little; the row
        // must also not carry the capitals of the refused total.
        QVERIFY(!kept.contains(capitals));
        QCOMPARE(kit.text("edtTotal"), total); // the editor keeps the receipt for the clerk to correct
        QCOMPARE(ReceiptWindowKit::running(), u"0001"_s);
    }

    // A counter that cannot move stores nothing: the next add would find its number taken again.
    void counterThatCannotMoveStoresNothing_data() {
        QTest::addColumn<bool>("readOnlyConfig"); // else the counter is no number
        QTest::newRow("counter no number") << false;
        QTest::newRow("Config.ini read-only") << true;
    }
    void counterThatCannotMoveStoresNothing() {
        QFETCH(bool, readOnlyConfig);
        // The two causes are prepared at different moments: a counter such as 12x has to be there
        // before the window opens, while the write permission is taken away after it has opened.
        if (readOnlyConfig)
            LANTING_EMBEDDED_ONLY("the server keeps the running number in the database, not in Config.ini");
        else
            ReceiptWindowKit::setNumbering(u""_s, u"0"_s, u"12x"_s);
        kit.open();
        fillEditor();
        // Done after opening and filling, so that the counter cannot be written at the moment of
        // the save while everything before it still worked normally.
        if (readOnlyConfig)
            QVERIFY(QFile::setPermissions(kit.fixture->configFile(), QFile::ReadOwner | QFile::ReadGroup));
        kit.click("btnOnlyAdd");
        // Gives the write permission back before the first comparison. A failing QCOMPARE leaves
        // the test function at once, and the file would otherwise stay read-only for whatever
        // comes after.
        QFile::setPermissions(kit.fixture->configFile(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        // The header counts as a row, so 1 means an empty list.
        QCOMPARE(kit.history()->RowCount(), 1);
        QCOMPARE(kit.script->messages.size(), 1);
        QCOMPARE(kit.script->messages[0].kind, Dialogs::MessageKind::Error);
        QVERIFY(kit.script->messages[0].text.endsWith(u"收据未保存。"_s));
        // The expected counter is the value from before the click, and the number box must show
        // the same. For 12x that means the unusable text itself stays visible.
        const QString running = readOnlyConfig ? u"0001"_s : u"12x"_s;
        QCOMPARE(ReceiptWindowKit::running(), running);
        QCOMPARE(kit.text("edtReceiptNO"), running);
        QCOMPARE(kit.text("cbbRoomNo"), u"101"_s); // the editor keeps its content
        // The name still has its blanks: trimming belongs to what is stored and must not alter the
        // cells when the save fails.
        QCOMPARE(kit.guests()->Cells(1, 1), u" 张三 "_s);
    }

    void secondClickDuringASaveStartsNothing() {
        auto script = std::make_unique<ReentrantScript>();
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        // SetHandler receives the ownership; the test and the kit only look at the object through
        // this pointer.
        ReentrantScript* reentrant = script.get();
        Dialogs::SetHandler(std::move(script));
        // The kit must be pointed at the new script, or its later checks would look at the one
        // that has just been replaced.
        kit.script = reentrant;
        kit.fixture->refuseRows(u"insert"_s, u"tb_ReceiptDetail"_s, u"NEW.Name = '拒绝'"_s);
        kit.open();
        fillEditor();
        kit.setGuests({{u"拒绝"_s}});
        // While the refusal's message is up, the clerk clicks every save button again.
        reentrant->atFirstMessage = [&] {
            // The action runs inside message(), so the first save has not returned yet and the
            // panel still reports that it is saving. This confirms that the two clicks below
            // really arrive in the middle of it.
            QVERIFY(kit.window->receiptPanel()->isSaving());
            kit.click("btnOnlyAdd");
            kit.click("btnAddPrint");
        };
        kit.click("btnOnlyAdd");
        // One message means that the nested clicks neither started a save, which would have been
        // refused with a message of its own, nor reported anything themselves.
        QCOMPARE(reentrant->messages.size(), 1);
        // The saving state has to end after a refusal too; if it stayed set, the buttons would do
        // nothing from then on.
        QVERIFY(!kit.window->receiptPanel()->isSaving());
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        QCOMPARE(ReceiptWindowKit::running(), u"0001"_s);
    }

    void guestCellBeingTypedIsSaved() {
        kit.open();
        fillEditor();
        StringGrid* grid = kit.guests();
        const QModelIndex cell = grid->model()->index(3, 1); // line 4, name
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        // While the cell is being edited its text lives in this line editor and not yet in the
        // grid's model. A save that reads just the model would miss the name.
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
        QVERIFY(editor);
        QTest::keyClicks(editor, u"Wang Wu"_s);
        kit.click("btnOnlyAdd"); // without leaving the cell
        QCOMPARE(storedGuests().last(), u"0001|4|Wang Wu"_s);
        QCOMPARE(kit.guestLines(), QVector<QStringList>(6, QStringList(6)));
    }

    // "新增并打印" prints the receipt it has stored, wherever its number sorts in the list.
    void addAndPrintPrintsTheNewReceipt_data() {
        QTest::addColumn<QString>("older");
        QTest::addColumn<int>("row"); // of the new receipt in the list
        QTest::newRow("new number sorts first") << u"0000"_s << 1;
        QTest::newRow("new number sorts last") << u"0009"_s << 2;
    }
    void addAndPrintPrintsTheNewReceipt() {
        QFETCH(QString, older);
        QFETCH(int, row);
        kit.addReceipt(older, u"2016-08-01 10:00:00"_s);
        kit.open();
        kit.pick("cbbTemplate", u"三等分（固定行数）"_s);
        fillEditor();
        // Highlights the older receipt, the only one in the list so far. If printing simply used
        // the highlighted line as it was before the save, it would print this one.
        kit.history()->setRow(1);
        QString printed;
        // Called for the dialog that the window wants to run. It collects the text of every page
        // of the prepared report and returns Rejected, so the test goes on without anyone closing
        // the preview.
        kit.script->onDialog = [&](QDialog& dialog) {
            if (auto* preview = qobject_cast<report::TfrmPreview*>(&dialog)) {
                const report::PreparedReport& report = preview->preparedReport();
                for (int page = 0; page < report.pageCount(); ++page)
                    printed += report.texts(page).join(u'\n');
            }
            return int(QDialog::Rejected);
        };
        kit.click("btnAddPrint");
        QCOMPARE(kit.script->dialogsRun, QStringList{u"frmPreview"_s});
        QVERIFY2(printed.contains(u"0001"_s), qPrintable(printed));
        QVERIFY(printed.contains(u"王小二"_s)); // this clerk's receipt, not the older one's payee
        QVERIFY(!printed.contains(older));
        // The highlight has moved to the new receipt, so a further print or delete acts on it.
        QCOMPARE(kit.history()->Row(), row);
        QCOMPARE(kit.history()->Cells(1, row), u"0001"_s);
        QCOMPARE(ReceiptWindowKit::running(), u"0002"_s);
    }

    // The accounting form of the capitals, once chosen, is what the editor shows, the text column stores
    // and printing writes, for a receipt stored before the choice too; the boxed characters keep every
    // digit, so boxed templates print as before.
    void accountingCapitalsShownStoredAndPrinted() {
        // 1 selects the accounting form and 0 the receipt's own form, as the end of this test
        // shows. It is written before kit.open() because the empty editor already shows its zero
        // in the chosen form.
        Settings::Write(Settings::TotalBigForm, 1);
        kit.addReceipt(u"0000"_s, u"2016-08-01 10:00:00"_s); // 360 in the receipt's own form
        kit.open();
        QCOMPARE(kit.text("edtTotalBig"), u"零元整"_s);
        kit.pick("cbbTemplate", u"三等分（固定行数）"_s);
        kit.type("cbbRoomNo", u"101"_s);
        // 504 has a zero between two digits, where the forms differ most: the accounting form
        // gives 伍佰零肆元整, the receipt's own form 伍佰零拾肆元零角零分.
        kit.type("edtCharge", u"504"_s);
        kit.type("cbbDays", u"1"_s);
        QCOMPARE(kit.text("edtTotalBig"), u"伍佰零肆元整"_s);
        kit.setGuests({{u"张三"_s}});
        QStringList printed;
        kit.script->onDialog = [&](QDialog& dialog) {
            if (auto* preview = qobject_cast<report::TfrmPreview*>(&dialog))
                printed << preview->preparedReport().texts(0).join(u'\n');
            return int(QDialog::Rejected);
        };
        kit.click("btnAddPrint");
        // Read from TotalBig5 down to TotalBig1 the digits are hundreds, tens, ones, 角 and 分:
        // 504.00 gives 伍零肆零零. TotalBig6, the thousands, is empty because the amount does not reach
        // them.
        QCOMPARE(kit.query(u"select TotalBig || '|' || TotalBig5 || TotalBig4 || TotalBig3 || TotalBig2 || "
                           "TotalBig1 || '|' || TotalBig6 from tb_ReceiptMain where ReceiptNO = '0001'"_s),
                 QStringList{u"伍佰零肆元整|伍零肆零零|"_s});
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed[0].contains(u"伍佰零肆元整"_s), qPrintable(printed[0]));
        QVERIFY(!printed[0].contains(u"伍佰零拾肆元零角零分"_s));

        // The line of the older receipt is looked up rather than assumed, so the test does not
        // depend on how the list sorts.
        const int older = kit.history()->Cells(1, 1) == u"0000"_s ? 1 : 2;
        kit.history()->setRow(older);
        kit.click("btnPrintReceipt");
        QCOMPARE(printed.size(), 2);
        // This receipt was stored with 叁佰陆拾零元零角零分 in its text column. Finding 叁佰陆拾元整 on paper
        // means that printing forms the capitals by the current setting and does not copy the
        // stored text.
        QVERIFY2(printed[1].contains(u"叁佰陆拾元整"_s), qPrintable(printed[1]));

        // Back to every digit: the next amount typed shows the receipt's own form again.
        Settings::Write(Settings::TotalBigForm, 0);
        // The days box still says 1 from the receipt before, because a save keeps it, so the total
        // is 12. The setting takes effect with the next recalculation, without reopening the
        // window.
        kit.type("edtCharge", u"12"_s);
        QCOMPARE(kit.text("edtTotalBig"), u"壹拾贰元零角零分"_s);
        QVERIFY(kit.script->messages.isEmpty());
    }

    // The preview's PDF export proposes the previewed receipt's number as the file name.
    void pdfExportProposesTheReceiptNumber_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << u"A1612140007"_s << u"A1612140007.pdf"_s;
        // Slash and colon both turn into underscores, so the number cannot be taken for a folder
        // path when it is proposed as a file name.
        QTest::newRow("slash in a typed prefix") << u"B/12:3"_s << u"B_12_3.pdf"_s;
    }
    void pdfExportProposesTheReceiptNumber() {
        QFETCH(QString, number);
        QFETCH(QString, proposed);
        kit.addReceipt(number, u"2016-08-01 10:00:00"_s);
        kit.open();
        kit.history()->setRow(1);
        // Clicks the export button while the preview exists and then closes it. The script notes
        // the name proposed by the file dialog, which is all this test needs; no PDF has to be
        // written.
        kit.script->onDialog = [](QDialog& dialog) {
            if (auto* export_ = dialog.findChild<QPushButton*>(u"btnExportPdf"_s))
                export_->click(); // no file chosen: the export is cancelled
            return int(QDialog::Rejected);
        };
        kit.click("btnPreviewReceipt");
        QCOMPARE(kit.script->dialogsRun, QStringList{u"frmPreview"_s});
        QCOMPARE(kit.script->proposedNames, QStringList{proposed});
    }

    // The chosen template replaced by something that is no readable file: the preview says why instead
    // of showing a blank window (a pipe would block it).
    void unreadableTemplateIsNamedInThePreview_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << u"pipe"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("no read right") << u"unreadable"_s;
    }
    void unreadableTemplateIsNamedInThePreview() {
        QFETCH(QString, kind);
        // Permission bits do not stop the superuser from reading, so for that user the file would
        // be readable and the case could not arise.
        if (kind == "unreadable"_L1 && ::geteuid() == 0)
            QSKIP("the superuser reads every file");
        kit.addReceipt(u"0001"_s, u"2016-08-01 10:00:00"_s);
        kit.open();
        kit.history()->setRow(1);
        // The path is taken from the template selected in the window, so the file replaced below
        // is the very one that the preview will try to read.
        const QString file = AppPaths::TemplateFile(kit.text("cbbTemplate"));
        // The original has to go first: mkfifo fails on a path that exists, and mkpath cannot make
        // a folder where a file stands.
        QVERIFY(QFile::remove(file));
        if (kind == "pipe"_L1)
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == "folder"_L1)
            QVERIFY(QDir().mkpath(file));
        else {
            QFile made(file);
            QVERIFY(made.open(QIODevice::WriteOnly));
            made.close();
            // Leaves just the owner's write permission, so the file exists and has a size and a
            // date, but opening it for reading fails.
            QVERIFY(made.setPermissions(QFileDevice::WriteOwner));
        }
        kit.click("btnPreviewReceipt");
        // The preview must not appear at all; the message with the full path of the file takes its
        // place.
        QCOMPARE(kit.script->dialogsRun, QStringList{});
        QCOMPARE(kit.script->messages.size(), 1);
        QVERIFY2(kit.script->messages[0].text.contains(u"模板文件无法读取：%1"_s.arg(file)),
                 qPrintable(kit.script->messages[0].text));
        kit.script->clear();
    }

    void changeReplacesTheLoadedReceipt() {
        kit.addReceipt(u"0005"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s, u"乙"_s});
        kit.addReceipt(u"0004"_s, u"2016-08-01 09:00:00"_s, u"2016-08-28 14:00:00"_s, {u"丁"_s});
        movedToRoom302(u"0004"_s);
        kit.open();
        loadFirstReceipt();
        QCOMPARE(kit.text("lblReceiptNO"), u"0005"_s);
        kit.setGuests({{u"丙"_s, u""_s, u""_s, u""_s, u""_s, u""_s}, QStringList(6)});
        kit.type("edtDeposit", u"300"_s);
        kit.click("btnEdit");

        // 0004 now comes first in ID order although it was added second, because the change writes
        // the row of 0005 anew. The room, which was not edited, must survive this.
        QCOMPARE(
            kit.query(
                u"select ReceiptNO || '|' || Deposit || '|' || RoomNo from tb_ReceiptMain order by ID"_s),
            (QStringList{u"0004|100|302"_s, u"0005|300|301"_s}));
        const QString stamp =
            kit.query(u"select ReceiptDate from tb_ReceiptMain where ReceiptNO = '0005'"_s).value(0);
        QVERIFY(stamp.startsWith(QDate::currentDate().toString(u"yyyy-MM-dd"_s))); // the time of the change
        QCOMPARE(storedGuests(), (QStringList{u"0004|2|丁"_s, u"0005|1|丙"_s}));
        QCOMPARE(ReceiptWindowKit::running(), u"0001"_s); // a change takes no new number
        QCOMPARE(kit.text("edtReceiptNO"), u"0001"_s);
        QVERIFY(!kit.w("btnEdit")->isEnabled());
        // "0" in this label means that no receipt is loaded; together with the disabled btnEdit it
        // shows that the editor is back to adding.
        QCOMPARE(kit.text("lblReceiptNO"), u"0"_s);
        QCOMPARE(kit.history()->Cells(1, 1), u"0005"_s);
        QVERIFY(kit.script->messages.isEmpty());
    }

    void refusedChangeKeepsTheOldReceipt() {
        // Only guest rows named 拒绝 are refused, so the main row of the change could be written.
        // What follows tests that it is taken back together with the guests.
        kit.fixture->refuseRows(u"insert"_s, u"tb_ReceiptDetail"_s, u"NEW.Name = '拒绝'"_s);
        kit.addReceipt(u"0005"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s, u"乙"_s});
        kit.open();
        loadFirstReceipt();
        kit.setGuests({{u"拒绝"_s}});
        kit.click("btnEdit");
        QCOMPARE(kit.script->messages.size(), 1);
        // The old date tells the old row from a rewritten one, since a successful change would
        // have stamped it with the current time.
        QCOMPARE(kit.query(u"select ReceiptNO || '|' || ReceiptDate from tb_ReceiptMain"_s),
                 QStringList{u"0005|2016-08-01 10:00:00"_s});
        QCOMPARE(storedGuests(), (QStringList{u"0005|2|甲"_s, u"0005|4|乙"_s}));
        QVERIFY(kit.w("btnEdit")->isEnabled()); // still loaded: the clerk may put it right and retry
        QCOMPARE(kit.text("lblReceiptNO"), u"0005"_s);
        kit.setGuests({{u"甲"_s}});
        kit.click("btnEdit");
        QCOMPARE(storedGuests(), (QStringList{u"0005|1|甲"_s, u"0005|2|乙"_s}));
    }

    // A stay stored beside the editor's receipt (room 101, 2016-08-28 14:00 to 2016-08-31 12:00), its
    // first guest on line 2.
    void addStay(const QString& no, const QString& room, const QString& checkIn, const QString& checkOut) {
        kit.fixture->execRaw(u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, "
                             "CheckOut, Payee, Total, TotalBig, Remark) values ('%1', '2016-08-01 10:00:00', "
                             "'%2', '100', '%3', '%4', '张三', 360, '叁佰陆拾零元零角零分', '')"_s.arg(
                                 no, room, checkIn, checkOut));
        kit.fixture->execRaw(u"insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name) values "
                             "(4, '%1', '李四'), (2, '%1', '张三')"_s.arg(no));
    }
    QStringList storedNumbers() const {
        return kit.query(u"select ReceiptNO from tb_ReceiptMain order by ID"_s);
    }

    // Saving a receipt whose room holds another stay in the same hours asks once, No by default; stays that
    // only meet at the hour of check-out, or of another room, are no question.
    void overlappingStayIsAsked_data() {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("checkIn");
        QTest::addColumn<QString>("checkOut");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("voided"); // the other stay's receipt
        // The rows are measured against the editor's stay, 2016-08-28 14:00 to 2016-08-31 12:00. A
        // stay beginning on 2016-08-30 at 14:00 overlaps it by almost a day; one that lies within
        // it or reaches around it counts just the same.
        const QString add = u"btnOnlyAdd"_s, print = u"btnAddPrint"_s;
        QTest::newRow("overlapping, no") << u"101"_s << u"2016-08-30 14:00:00"_s << u"2016-09-02 12:00:00"_s
                                         << add << false << true << false;
        QTest::newRow("overlapping, yes") << u"101"_s << u"2016-08-30 14:00:00"_s << u"2016-09-02 12:00:00"_s
                                          << add << true << true << false;
        QTest::newRow("within, add and print, no")
            << u"101"_s << u"2016-08-29 10:00:00"_s << u"2016-08-29 18:00:00"_s << print << false << true
            << false;
        QTest::newRow("around, add and print, yes")
            << u"101"_s << u"2016-08-20 12:00:00"_s << u"2016-09-20 12:00:00"_s << print << true << true
            << false;
        // The other stay ends at 14:00 on 2016-08-28, exactly when the editor's begins. Bounds
        // compared with "less than or equal" would ask here, although the room is free at that
        // hour.
        QTest::newRow("ends at check-in") << u"101"_s << u"2016-08-25 12:00:00"_s << u"2016-08-28 14:00:00"_s
                                          << add << false << false << false;
        QTest::newRow("begins at check-out") << u"101"_s << u"2016-08-31 12:00:00"_s
                                             << u"2016-09-01 12:00:00"_s << add << false << false << false;
        QTest::newRow("another room") << u"102"_s << u"2016-08-29 10:00:00"_s << u"2016-08-30 12:00:00"_s
                                      << add << false << false << false;
        QTest::newRow("overlapping a voided receipt")
            << u"101"_s << u"2016-08-30 14:00:00"_s << u"2016-09-02 12:00:00"_s << add << false << false
            << true;
    }
    void overlappingStayIsAsked() {
        QFETCH(QString, room);
        QFETCH(QString, checkIn);
        QFETCH(QString, checkOut);
        QFETCH(QString, button);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(bool, voided);
        addStay(u"2701050007"_s, room, checkIn, checkOut);
        // A receipt with a reason in VoidReason counts as voided. Its hours do overlap, so the
        // missing question is due to the voiding alone.
        if (voided)
            kit.fixture->execRaw(
                u"update tb_ReceiptMain set VoidReason = '写错房间' where ReceiptNO = '2701050007'"_s);
        kit.open();
        fillEditor();
        // The answer is queued even where no question is expected. It is then simply not used, and
        // a question that should not have come would still show in the recorded texts.
        kit.script->confirmAnswers.enqueue(yes);
        kit.script->onDialog = [](QDialog&) { return int(QDialog::Rejected); };
        kit.click(button.toLatin1().constData());

        QList<Dialogs::MessageKind> kinds;
        for (const RecordedMessage& m : std::as_const(kit.script->messages))
            kinds << m.kind;
        QCOMPARE(kit.script->texts(),
                 asked ? QStringList{u"房间 101 在这段时间已有收据 2701050007（张三），仍然保存吗？"_s}
                       : QStringList{});
        QCOMPARE(kinds, asked ? QList{Dialogs::MessageKind::ConfirmDanger} : QList<Dialogs::MessageKind>{});
        // The receipt is stored when nothing was asked or when the answer was yes. The remaining
        // checks, on the rows, the preview and the room box, all follow from this one value.
        const bool stored = yes || !asked;
        const QStringList expected =
            stored ? QStringList{u"2701050007"_s, u"0001"_s} : QStringList{u"2701050007"_s};
        QCOMPARE(storedNumbers(), expected);
        const bool printed = stored && button == u"btnAddPrint"_s;
        QCOMPARE(kit.script->dialogsRun, printed ? QStringList{u"frmPreview"_s} : QStringList{});
        QCOMPARE(kit.text("cbbRoomNo"), stored ? QString() : u"101"_s); // a No keeps the editor
    }

    // 修改 asks about another receipt's stay in the room, never about the receipt it replaces.
    void changeAsksAboutAnotherStay_data() {
        QTest::addColumn<bool>("other");
        QTest::addColumn<bool>("yes");
        QTest::newRow("only itself") << false << false;
        QTest::newRow("another stay, no") << true << false;
        QTest::newRow("another stay, yes") << true << true;
    }
    void changeAsksAboutAnotherStay() {
        QFETCH(bool, other);
        QFETCH(bool, yes);
        // The kit's receipt occupies room 301 from 2016-08-28 14:00 to 2016-08-29 12:00. The stay
        // added below begins on 2016-08-29 at 08:00, so the two share four hours.
        kit.addReceipt(u"0005"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
        if (other)
            addStay(u"0004"_s, u"301"_s, u"2016-08-29 08:00:00"_s, u"2016-08-30 12:00:00"_s);
        kit.open();
        // The line is searched by number because it depends on the data row: once 0004 is there
        // too, the position of 0005 should not matter to the test.
        kit.doubleClickHistory(kit.history()->findRow(1, u"0005"_s));
        QCOMPARE(kit.text("lblReceiptNO"), u"0005"_s);
        kit.type("edtDeposit", u"300"_s);
        kit.script->confirmAnswers.enqueue(yes);
        kit.click("btnEdit");
        QCOMPARE(kit.script->texts(),
                 other ? QStringList{u"房间 301 在这段时间已有收据 0004（张三），仍然保存吗？"_s}
                       : QStringList{});
        const bool changed = yes || !other;
        QCOMPARE(kit.query(u"select Deposit from tb_ReceiptMain where ReceiptNO = '0005'"_s),
                 QStringList{changed ? u"300"_s : u"100"_s});
        // After a completed change the editor is no longer in loaded mode and the button is off;
        // after a No the receipt stays loaded and can be corrected.
        QCOMPARE(kit.w("btnEdit")->isEnabled(), !changed);
    }

    // 修改 in the editor leaves a trail row naming each guest field changed: the loaded guests keep
    // their partners though loading closed the gaps between their lines; a phone shows only as changed.
    void changeNamesTheGuestFieldsChanged() {
        kit.addReceipt(u"0005"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s, u"乙"_s});
        kit.open();
        loadFirstReceipt();
        kit.setGuests({{u"甲"_s, u"13812345678"_s, u""_s, u""_s, u""_s, u"是"_s},
                       {u"乙"_s, u"tel-乙"_s, u""_s, u""_s, u""_s, u"否"_s}});
        kit.click("btnEdit");
        QVERIFY(kit.script->messages.isEmpty());
        const QString after = kit.query(u"select NewValue from tb_AuditLog order by ID"_s).last();
        QVERIFY2(after.contains(
                     u"\"GuestChanges\":[\"客人（甲）：电话已修改\",\"客人（乙）：是否VIP：是 → 否\"]"_s),
                 qPrintable(after));
        const QString before = kit.query(u"select OldValue from tb_AuditLog order by ID"_s).last();
        // Checks the old phones by their common beginning and the new one in full, in the value
        // before as well as after, so that neither side of the trail row gives a number away.
        for (const QString& phone : {u"tel-"_s, u"13812345678"_s})
            QVERIFY(!before.contains(phone) && !after.contains(phone));
    }

    // After a load, every clearing of the editor ends the loaded mode, so that "修改" never stores under a
    // stale number; deleting the selected receipt leaves the loaded one alone.
    void loadedModeEnds_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("stillLoaded");
        QTest::newRow("清空") << u"btnClean"_s << false;
        QTest::newRow("新增") << u"btnOnlyAdd"_s << false;
        QTest::newRow("删除全部收据") << u"mniDeleteAllReceipt"_s << false;
        QTest::newRow("删除所选收据") << u"mniDeleteSelectReceipt"_s << true;
        QTest::newRow("删除所选收据, the loaded one") << u"mniDeleteSelectReceipt:1"_s << false;
    }
    void loadedModeEnds() {
        QFETCH(QString, action);
        QFETCH(bool, stillLoaded);
        kit.addReceipt(u"0009"_s, u"2016-08-01 10:00:00"_s);
        kit.addReceipt(u"0008"_s, u"2016-08-01 10:00:00"_s);
        kit.open();
        loadFirstReceipt();
        kit.history()->setRow(action.endsWith(u":1"_s) ? 1 : 2);
        action = action.section(u':', 0, 0);
        // Only the deletion of all receipts asks for typed text; for the other actions this answer
        // just stays in the queue.
        kit.script->typedAnswers.enqueue(u"删除"_s);
        if (action.startsWith(u"mni"_s))
            kit.trigger(action.toLatin1().constData());
        else
            kit.click(action.toLatin1().constData());
        QCOMPARE(kit.w("btnEdit")->isEnabled(), stillLoaded);
        QCOMPARE(kit.text("lblReceiptNO"), stillLoaded ? u"0009"_s : u"0"_s);
    }

    void deleting_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer"); // typed, or "yes"/"no"; a null string cancels
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("messages");
        // Highest number first, the order in which the queries at the end of the test return the
        // rows.
        const QStringList all{u"0003"_s, u"0002"_s, u"0001"_s};
        const QString refused = u"只有管理员才能删除收据！"_s;
        const QString question =
            u"将删除全部收据（共 3 张），删除后不能恢复！\r\r确认删除请输入收据张数 3 或“删除”，按【取消】取消操作"_s;
        const QString mistyped = u"输入的不是收据张数 3 或“删除”，未删除任何收据。"_s;
        const QString admin = GlobalHelper::kPowerAdministrator, ordinary = GlobalHelper::kPowerOrdinary;
        QTest::newRow("selected, ordinary user")
            << ordinary << u"mniDeleteSelectReceipt"_s << u"yes"_s << all << QStringList{refused};
        QTest::newRow("all, ordinary user")
            << ordinary << u"mniDeleteAllReceipt"_s << u"3"_s << all << QStringList{refused};
        const QString selected =
            u"将删除收据“0002”，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"_s;
        QTest::newRow("selected, administrator says no")
            << admin << u"mniDeleteSelectReceipt"_s << u"no"_s << all << QStringList{selected};
        QTest::newRow("selected, administrator says yes")
            << admin << u"mniDeleteSelectReceipt"_s << u"yes"_s << QStringList{u"0003"_s, u"0001"_s}
            << QStringList{selected};
        QTest::newRow("all, cancelled")
            << admin << u"mniDeleteAllReceipt"_s << QString() << all << QStringList{question};
        // An empty answer is not a cancel: the clerk confirmed the box without typing, so a second
        // message says that nothing was deleted. The null string of the row before cancels and
        // brings no further message.
        QTest::newRow("all, nothing typed (Enter)")
            << admin << u"mniDeleteAllReceipt"_s << u""_s << all << QStringList{question, mistyped};
        QTest::newRow("all, wrong count")
            << admin << u"mniDeleteAllReceipt"_s << u"2"_s << all << QStringList{question, mistyped};
        QTest::newRow("all, yes is not enough")
            << admin << u"mniDeleteAllReceipt"_s << u"是"_s << all << QStringList{question, mistyped};
        // Blanks around the count are accepted, and so are full-width digits in the next row. The
        // count is that of the stored receipts, three here.
        QTest::newRow("all, the count")
            << admin << u"mniDeleteAllReceipt"_s << u" 3 "_s << QStringList{} << QStringList{question};
        QTest::newRow("all, the count in full-width digits")
            << admin << u"mniDeleteAllReceipt"_s << u"３"_s << QStringList{} << QStringList{question};
        QTest::newRow("all, 删除") << admin << u"mniDeleteAllReceipt"_s << u"删除"_s << QStringList{}
                                   << QStringList{question};
    }
    void deleting() {
        QFETCH(QString, power);
        QFETCH(QString, action);
        QFETCH(QString, answer);
        QFETCH(QStringList, left);
        QFETCH(QStringList, messages);
        GlobalHelper::CurrentPower = power;
        // The guests are named 客0001 and so on, so that a guest's name tells which receipt it
        // belongs to; the check on the detail table relies on this.
        for (const QString& no : {u"0001"_s, u"0002"_s, u"0003"_s})
            kit.addReceipt(no, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"客"_s + no});
        kit.open();
        fillEditor();
        kit.history()->setRow(2);
        // An administrator deleting one receipt is offered to void it first; 否 leads to the delete.
        const int first = power == GlobalHelper::kPowerAdministrator && action == u"mniDeleteSelectReceipt"_s;
        if (first)
            kit.script->confirmAnswers.enqueue(false);
        kit.script->confirmAnswers.enqueue(answer != u"no"_s);
        // An empty string is queued as an answer, a null one is not. With nothing in the queue the
        // typed question counts as cancelled.
        if (!answer.isNull())
            kit.script->typedAnswers.enqueue(answer);
        kit.trigger(action.toLatin1().constData());

        if (first)
            QCOMPARE(kit.script->texts().value(0),
                     u"作废收据“0002”，而不删除吗？\r作废的收据留在记录中，不计入统计；选“否”删除。"_s);
        // first is 1 when the offer to void came up and 0 otherwise, so mid() skips exactly that
        // extra question and the data rows need not list it.
        QCOMPARE(kit.script->texts().mid(first), messages);
        if (!messages.isEmpty())
            QCOMPARE(kit.script->messages[first].title,
                     power == GlobalHelper::kPowerOrdinary ? u"提示"_s : u"确认"_s);
        if (power == GlobalHelper::kPowerAdministrator) // Enter must not delete
            QCOMPARE(kit.script->messages[first].kind, action == u"mniDeleteAllReceipt"_s
                                                           ? Dialogs::MessageKind::TypedConfirm
                                                           : Dialogs::MessageKind::ConfirmDanger);
        QCOMPARE(kit.query(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO desc"_s), left);
        // substr counts from 1, so this drops the leading 客 and leaves the receipt number.
        // Comparing with the same list as the main table shows that guests go with their receipt
        // and that no others are lost.
        QCOMPARE(kit.query(u"select substr(Name, 2) from tb_ReceiptDetail order by ReceiptNO desc"_s), left);
        QCOMPARE(kit.history()->RowCount(), int(left.size()) + 1);
        QCOMPARE(kit.w<QGroupBox>("grpHistory")->title(), u"【收据记录：%1】"_s.arg(left.size()));
        // Only deleting everything clears the editor.
        QCOMPARE(kit.text("cbbRoomNo"), left.isEmpty() ? u""_s : u"101"_s);
    }

    // Whatever the clerk does to the list, printing and "删除所选收据" use the highlighted receipt, found by
    // its number: sorting by a column title, the arrow keys, a reload, a save. A sort the clerk chose
    // survives the reloads.
    void historyActsOnTheHighlightedReceipt_data() {
        // A step is a word with an optional value after a colon: "click:0012" clicks that receipt
        // and "sort:3" clicks the title of column 3, the room.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<QString>("first"); // the receipt on the first line at the end
        // By number: 0015 … 0011. By room: 0014 (301), 0012, 0015, 0013, 0011 (305).
        QTest::newRow("sort by room") << QStringList{u"click:0012"_s, u"sort:3"_s} << u"0012"_s << u"0014"_s;
        QTest::newRow("sort by room both ways")
            << QStringList{u"click:0012"_s, u"sort:3"_s, u"sort:3"_s} << u"0012"_s << u"0011"_s;
        // By room, 0012 in 302 is followed by 0015 in 303. In the order by number the line below
        // would be 0011, so the result shows that the arrow key follows the sorted list.
        QTest::newRow("sort, then down")
            << QStringList{u"click:0012"_s, u"sort:3"_s, u"down"_s} << u"0015"_s << u"0014"_s;
        QTest::newRow("reload") << QStringList{u"click:0013"_s, u"reload"_s} << u"0013"_s << u"0015"_s;
        QTest::newRow("sort, then reload")
            << QStringList{u"click:0013"_s, u"sort:3"_s, u"reload"_s} << u"0013"_s << u"0014"_s;
        // The new receipt gets number 0001 and goes to the bottom, so 0015 stays on the first
        // line. The highlight must remain on 0013 and not jump to the receipt just added.
        QTest::newRow("add") << QStringList{u"click:0013"_s, u"add"_s} << u"0013"_s << u"0015"_s;
        QTest::newRow("sort, then add") // the new receipt's room 101 sorts first
            << QStringList{u"click:0013"_s, u"sort:3"_s, u"add"_s} << u"0013"_s << u"0001"_s;
        QTest::newRow("sort, then change")
            << QStringList{u"click:0013"_s, u"sort:3"_s, u"change"_s} << u"0013"_s << u"0014"_s;
    }
    void historyActsOnTheHighlightedReceipt() {
        QFETCH(QStringList, steps);
        QFETCH(QString, highlighted);
        QFETCH(QString, first);
        // The rooms are given in the order of the numbers 0011 to 0015 and mixed on purpose, so
        // that sorting by room and sorting by number give different lists. Five separate rooms
        // also mean that no stay overlaps another.
        const QStringList rooms{u"305"_s, u"302"_s, u"304"_s, u"301"_s, u"303"_s};
        for (int i = 0; i < rooms.size(); ++i) {
            const QString no = u"001%1"_s.arg(i + 1);
            kit.addReceipt(no, u"2016-08-01 10:00:00"_s);
            kit.execRaw(
                u"update tb_ReceiptMain set RoomNo = '%1' where ReceiptNO = '%2'"_s.arg(rooms[i], no));
        }
        kit.open();
        kit.pick("cbbTemplate", u"三等分（固定行数）"_s);
        StringGrid* grid = kit.history();
        auto rowOf = [&](const QString& no) { return grid->findRow(1, no); };
        for (const QString& step : steps) {
            const QString what = step.section(u':', 0, 0), value = step.section(u':', 1);
            if (what == "click"_L1) {
                // findRow counts the header as row 0 and the model does not, hence the minus 1.
                // The click is a real mouse click in the cell, so it sets the highlight the way a
                // clerk would.
                const QRect cell = grid->visualRect(grid->model()->index(rowOf(value) - 1, 1));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            } else if (what == "sort"_L1) {
                QHeaderView* header = grid->horizontalHeader();
                const int col = value.toInt();
                // Aims at the middle of the title, since a click close to its edge could be taken
                // as the start of resizing the column.
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                                         header->height() / 2));
            } else if (what == "down"_L1) {
                grid->setFocus();
                QTest::keyClick(grid, Qt::Key_Down);
            } else if (what == "reload"_L1) {
                kit.pick("cbbListFilter", u"全部单据"_s);
            } else if (what == "add"_L1) {
                // The new receipt is for room 101, which none of the five uses, so the save goes
                // through without a question.
                fillEditor();
                kit.click("btnOnlyAdd");
            } else if (what == "change"_L1) {
                kit.doubleClickHistory(grid->Row());
                kit.type("cbbRemarkMain", u"改过"_s);
                kit.click("btnEdit");
            }
        }
        // Checked by number and not by line: sorting and reloading may move the receipt to another
        // line, but the highlight has to move with it.
        QCOMPARE(grid->Cells(1, grid->Row()), highlighted);
        QCOMPARE(grid->Cells(1, 1), first);

        QString printed;
        kit.script->onDialog = [&](QDialog& dialog) {
            if (auto* preview = qobject_cast<report::TfrmPreview*>(&dialog))
                for (int page = 0; page < preview->preparedReport().pageCount(); ++page)
                    printed += preview->preparedReport().texts(page).join(u'\n');
            return int(QDialog::Rejected);
        };
        kit.click("btnPreviewReceipt");
        QVERIFY2(printed.contains(highlighted), qPrintable(printed));
        // The header is skipped. None of the other numbers may occur in the report, which rules
        // out a print of several receipts or of the line where the highlighted one used to be.
        for (int row = 1; row < grid->RowCount(); ++row)
            if (grid->Cells(1, row) != highlighted)
                QVERIFY2(!printed.contains(grid->Cells(1, row)), qPrintable(grid->Cells(1, row)));

        const QString numbers = u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s;
        const QStringList before = kit.query(numbers);
        kit.script->clear();
        // 否 to voiding it each time: the delete question follows.
        kit.script->confirmAnswers << false << false << false << true;
        kit.trigger("mniDeleteSelectReceipt");
        QCOMPARE(kit.query(numbers), before); // No, the default, keeps it
        QCOMPARE(kit.script->texts().mid(1),
                 QStringList{u"将删除收据“%1”，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"_s.arg(
                     highlighted)});
        QCOMPARE(kit.script->messages[1].kind, Dialogs::MessageKind::ConfirmDanger);
        kit.trigger("mniDeleteSelectReceipt");
        QStringList after = before;
        after.removeOne(highlighted);
        QCOMPARE(kit.query(numbers), after);
        // Row 0 is the header and stands for no selection, so a second delete cannot hit the
        // receipt that moved up into the free line.
        QCOMPARE(grid->Row(), 0); // the deleted receipt left no highlight behind
    }

    void emptyListOffersNothingToDeleteOrLoad() {
        kit.open();
        kit.trigger("mniDeleteSelectReceipt");
        kit.doubleClickHistory(1);
        GlobalHelper::CurrentPower = GlobalHelper::kPowerOrdinary;
        kit.doubleClickHistory(1);
        QVERIFY(kit.script->messages.isEmpty());
        QVERIFY(!kit.w("btnEdit")->isEnabled());
    }

    void loadingIntoTheEditor_data() {
        QTest::addColumn<QString>("checkIn");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("hour");
        QTest::newRow("afternoon") << u"2016-08-28 14:00:00"_s << u"2016-08-28"_s << u"14:00"_s;
        QTest::newRow("midnight") << u"2016-09-01 00:00:00"_s << u"2016-09-01"_s << u"00:00"_s;
        // The box for the check-in time has no entry for 09:30, so loading falls back to 00:00
        // instead of keeping the hour of an earlier receipt.
        QTest::newRow("half past, no such entry")
            << u"2016-09-02 09:30:00"_s << u"2016-09-02"_s << u"00:00"_s;
    }
    void loadingIntoTheEditor() {
        QFETCH(QString, checkIn);
        QFETCH(QString, date);
        QFETCH(QString, hour);
        kit.addReceipt(u"R1"_s, u"2016-08-01 10:00:00"_s, checkIn,
                       {u"甲"_s, u"乙"_s}); // stored at index 2 and 4
        kit.open();
        // Loading leaves the days box as it is, and this 2 is needed again at the end, where it is
        // multiplied by the charge.
        kit.type("cbbDays", u"2"_s);
        kit.setGuests({{}, {}, {}, {}, {u"残留"_s}});
        kit.doubleClickHistory(1);

        QCOMPARE(kit.text("edtReceiptNO"), u"R1"_s);
        QCOMPARE(kit.text("lblReceiptNO"), u"R1"_s);
        QCOMPARE(kit.text("edtTotal"), u"360.00"_s);
        QCOMPARE(kit.text("edtTotalBig"), u"叁佰陆拾零元零角零分"_s);
        QCOMPARE(kit.text("edtCharge"), u""_s); // stored before charges were kept: none to show
        QCOMPARE(kit.text("cbbDays"), u"2"_s);
        QCOMPARE(kit.text("cbbRoomNo"), u"301"_s);
        QCOMPARE(kit.text("edtCheckInDate"), date);
        QCOMPARE(kit.text("cbbCheckInTime"), hour);
        QCOMPARE(kit.text("edtCheckOutDate"), u"2016-08-29"_s);
        QCOMPARE(kit.text("cbbCheckOutTime"), u"12:00"_s);
        QCOMPARE(kit.text("edtDeposit"), u"100"_s);
        QCOMPARE(kit.text("edtPayee"), u"张三"_s);
        QCOMPARE(kit.text("cbbRemarkMain"), u"旧备注"_s);
        QCOMPARE(kit.guestLines().mid(0, 3),
                 (QVector<QStringList>{{u"甲"_s, u"tel-甲"_s, u""_s, u""_s, u""_s, u"是"_s},
                                       {u"乙"_s, u"tel-乙"_s, u""_s, u""_s, u""_s, u"是"_s},
                                       QStringList(6)}));
        QCOMPARE(kit.guests()->Cells(1, 5), u""_s); // the old lines are cleared first
        // Loading sets the box for the check-in time, which must not be taken for a new preference
        // of the clerk. The -5 is returned if the entry is missing, so that case cannot pass for
        // 14.
        QCOMPARE(IniHelper::ReadIniInteger(u"Main"_s, u"CheckInTime"_s, -5),
                 14); // the shipped value, untouched
        QVERIFY(kit.script->messages.isEmpty());

        // Until now the total was the stored 360.00, although the charge was empty. Typing a
        // charge replaces it with 50 x 2 = 100.00.
        kit.type("edtCharge", u"50"_s); // changing the charge recomputes the total
        QCOMPARE(kit.text("edtTotal"), u"100.00"_s);
    }

    void onlyAdministratorsLoad() {
        GlobalHelper::CurrentPower = GlobalHelper::kPowerOrdinary;
        kit.addReceipt(u"R1"_s, u"2016-08-01 10:00:00"_s);
        kit.open();
        // An entry made before the double click: if the refused load had filled or cleared even
        // part of the editor, the 55 would be gone.
        kit.type("edtDeposit", u"55"_s);
        kit.doubleClickHistory(1);
        QCOMPARE(kit.script->texts(), QStringList{u"只有管理员才能修改收据！"_s});
        QCOMPARE(kit.script->messages[0].title, u"提示"_s);
        QCOMPARE(kit.text("edtDeposit"), u"55"_s);
        QCOMPARE(kit.text("edtReceiptNO"), u"0001"_s);
        QVERIFY(!kit.w("btnEdit")->isEnabled());
    }

    void moreThanSixGuestsLoadTheFirstSix() {
        // The grid has six lines. The seventh guest is left out of the editor and the message must
        // say so by number, since the clerk cannot see it there.
        kit.addReceipt(u"R1"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s,
                       {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s});
        kit.open();
        kit.doubleClickHistory(1);
        QCOMPARE(kit.guests()->Cells(1, 6), u"6"_s);
        QCOMPARE(kit.script->messages.size(), 1);
        QVERIFY(kit.script->messages[0].text.contains(u"7"_s));
    }

    // Ranges on the real calendar: the boundaries of today and of this month.
    void historyRanges() {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        // Going to the first day of the next month and one day back gives the right end for months
        // of any length, and for December too.
        const QDate last = first.addMonths(1).addDays(-1);
        const QStringList stamps{day(today, "00:00:00"),
                                 day(today, "23:59:59"),
                                 day(today.addDays(-1), "23:59:59"),
                                 day(today.addDays(1), "00:00:00"),
                                 day(first, "00:00:00"),
                                 day(last, "23:59:59"),
                                 day(first.addDays(-1), "23:59:59"),
                                 day(last.addDays(1), "00:00:00")};
        for (int i = 0; i < stamps.size(); ++i)
            kit.addReceipt(u"H%1"_s.arg(i), stamps[i]);
        // The listed numbers are sorted so that the order of the list plays no part; this helper
        // is for comparing which receipts are in range.
        auto listed = [&] {
            QStringList numbers;
            for (int r = 1; r < kit.history()->RowCount(); ++r)
                numbers << kit.history()->Cells(1, r);
            numbers.sort();
            numbers.removeDuplicates();
            return numbers;
        };
        // Works out the expected numbers from the stamps themselves. Which of them fall in this
        // month depends on the day the test runs: yesterday, for example, belongs to last month on
        // the first.
        auto expected = [&](auto inRange) {
            QStringList numbers;
            for (int i = 0; i < stamps.size(); ++i)
                if (inRange(QDate::fromString(stamps[i].left(10), u"yyyy-MM-dd"_s)))
                    numbers << u"H%1"_s.arg(i);
            numbers.sort();
            numbers.removeDuplicates();
            return numbers;
        };

        kit.open();
        QCOMPARE(listed().size(), stamps.size());
        kit.pick("cbbListFilter", u"当天单据"_s);
        QCOMPARE(listed(), (QStringList{u"H0"_s, u"H1"_s}));
        QCOMPARE(kit.w<QGroupBox>("grpHistory")->title(), u"【收据记录：2】"_s);
        // The chosen range is written at once as an index: 1 for the current day and, as checked
        // at the end, 0 for all receipts.
        QCOMPARE(IniHelper::ReadIniInteger(u"Main"_s, u"ReceiptListFilter"_s, -5), 1);
        kit.pick("cbbListFilter", u"当月单据"_s);
        QCOMPARE(listed(), expected([&](const QDate& d) { return d >= first && d <= last; }));
        QVERIFY(listed().contains(u"H4"_s) && listed().contains(u"H5"_s));
        // H6 lies one second before the month and H7 exactly at the start of the next one, so both
        // ends are tested as tightly as stamps in whole seconds allow.
        QVERIFY(!listed().contains(u"H6"_s) && !listed().contains(u"H7"_s));

        // Destroys the window completely, so the second kit.open() builds a new one that can know
        // the range from the stored setting alone.
        kit.window.reset(); // the next start keeps the range
        kit.open();
        QCOMPARE(kit.text("cbbListFilter"), u"当月单据"_s);
        QCOMPARE(listed(), expected([&](const QDate& d) { return d >= first && d <= last; }));
        kit.pick("cbbListFilter", u"全部单据"_s);
        QCOMPARE(kit.history()->RowCount(), int(stamps.size()) + 1);
        QCOMPARE(IniHelper::ReadIniInteger(u"Main"_s, u"ReceiptListFilter"_s, -5), 0);
    }

    void historyGrid() {
        kit.addReceipt(u"0010"_s, u"2016-08-02 10:00:00"_s, u"2016-08-28 00:00:00"_s);
        kit.addReceipt(u"0009"_s, u"2016-08-01 10:00:00"_s);
        kit.addReceipt(u"0011"_s, u"2016-08-03 10:00:00"_s);
        kit.open();
        StringGrid* grid = kit.history();
        QCOMPARE(grid->rowTexts(0), (QStringList{u"序号"_s, u"收据编号"_s, u"开单日期"_s, u"入住房号"_s,
                                                 u"入住日期"_s, u"退房日期"_s, u"金额"_s, u"押金"_s,
                                                 u"收款人"_s, u"收据备注"_s, u"付款方式"_s, u"作废"_s}));
        QCOMPARE(grid->rowTexts(1).mid(0, 2), (QStringList{u"1"_s, u"0011"_s})); // newest number first
        QCOMPARE(grid->Cells(1, 3), u"0009"_s);
        // Cells takes the column first and the row second, as in all the checks here.
        QCOMPARE(grid->Cells(4, 2), u"2016-08-28"_s); // a midnight check-in shows the date alone
        QCOMPARE(grid->Cells(6, 1), u"360.00"_s);
        QCOMPARE(grid->cellAlignment(6, 1), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(grid->cellAlignment(7, 2), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(grid->cellAlignment(1, 1), Qt::Alignment(Qt::AlignCenter));
        QVERIFY(grid->rowSelect());
        QVERIFY(!grid->isEditable());
        QCOMPARE(grid->toolTip(), u"双击修改收据"_s);
        QCOMPARE(grid->ColWidth(9), 200);
        QMenu* menu = kit.w<QMenu>("pmList");
        // The separator counts as an action, so the menu has three entries for two commands.
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->actions()[0]->text(), u"删除所选收据"_s);
        QVERIFY(menu->actions()[1]->isSeparator());
        QCOMPARE(menu->actions()[2]->text(), u"删除全部收据"_s);

        // The position is taken from the start of column 1 and moved a little to the right, into
        // the title. The list began in descending order, so the first click turning it to
        // ascending swaps the first and last lines.
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid->columnViewportPosition(1) + 10, 5)); // sorted by number, ascending
        QCOMPARE(grid->Cells(1, 1), u"0009"_s);
        QCOMPARE(grid->Cells(1, 3), u"0011"_s);
    }
};

QTEST_MAIN(TestReceiptFlows)
#include "tst_receiptflows.moc"
