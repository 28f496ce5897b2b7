// The rooms and remarks windows: adding, changing, deleting and resetting rows, the list caption, the
// amount filter and the refusal of amounts that are no numbers, apostrophes, a database that refuses
// a statement, and what the receipt editor's lists show after their refresh.
#include "tests/masterdata/MasterWindowKit.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include "masterdata/TfrmRemark.h"
#include "masterdata/TfrmRoom.h"
#include "receipts/ReceiptPanel.h"
#include "receipts/RoomLookup.h"
#include "widgets/ClickableImage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// Opens the rooms and the remarks window, works them through clicks and keys, and compares the
// line in lblMsg, the list and the table itself. Tests that hold for both windows take the word
// room or remark as kind and reach the right window, table and column through open(), table() and
// nameColumn(). In both lists row 0 is the header, column 1 the ID and column 2 the name, with the
// newest row first until a sort.
class TestRoomRemark : public DataTestCase {
    Q_OBJECT

    // Opens the window of the given kind ("room" or "remark") as the menu does.
    static std::unique_ptr<TfrmBaseForm> open(const QString& kind) {
        std::unique_ptr<TfrmBaseForm> window;
        if (kind == "room"_L1)
            window = std::make_unique<TfrmRoom>();
        else
            window = std::make_unique<TfrmRemark>();
        if (!showActive(window.get()))
            qFatal("window not shown");
        return window;
    }
    // These names go straight into SQL text, so kind must be exactly room or remark; any other
    // word would be taken for remark.
    static QString table(const QString& kind) { return kind == "room"_L1 ? u"tb_Room"_s : u"tb_Remark"_s; }
    static QString nameColumn(const QString& kind) { return kind == "room"_L1 ? u"RoomNo"_s : u"Name"_s; }
    static QString msg(const QWidget& window) { return child<QLabel>(window, "lblMsg")->text(); }

private slots:
    // One walk through a room's life; every step works on the rows the step before left behind, so
    // the order counts.
    void roomAddChangeResetDelete() {
        auto window = open(u"room"_s);
        auto* grid = child<StringGrid>(*window, "sgList");
        auto* name = child<QLineEdit>(*window, "edtName");
        auto* charge = child<QLineEdit>(*window, "edtCharge");
        auto* deposit = child<QLineEdit>(*window, "edtDeposit");
        auto* update = child<QPushButton>(*window, "btnUpdate");
        auto* remove = child<QPushButton>(*window, "btnDelete");
        QCOMPARE(window->windowTitle(), u"房间信息"_s);
        QCOMPARE(child<QGroupBox>(*window, "gbList")->title(), u"记录总数: 0"_s);
        QCOMPARE(grid->RowCount(), 1);
        QCOMPARE(grid->rowTexts(0), (QStringList{u"序号"_s, u"ID"_s, u"房号"_s, u"房费"_s, u"押金"_s}));
        // The ID stays in the list as a hidden column, which is why the names are looked up in
        // column 2.
        QVERIFY(grid->isColHidden(1));
        QVERIFY(!update->isEnabled() && !remove->isEnabled());

        for (const auto& [room, amount] :
             {std::pair{u" 101 "_s, u"180"_s}, std::pair{u"102"_s, u"200.5"_s}}) {
            typeInto(name, room);
            typeInto(charge, amount);
            typeInto(deposit, u"100"_s);
            QTest::keyClick(deposit, Qt::Key_Return); // Enter presses "增加"
            QCOMPARE(msg(*window), u"提示: 增加成功！"_s);
        }
        QCOMPARE(
            fixture->queryRaw(u"select RoomNo || '|' || Charge || '|' || Deposit from tb_Room order by ID"_s),
            (QStringList{u"101|180|100"_s, u"102|200.5|100"_s}));
        QCOMPARE(child<QGroupBox>(*window, "gbList")->title(), u"记录总数: 2"_s);
        QCOMPARE(grid->rowTexts(1).mid(2), (QStringList{u"102"_s, u"200.5"_s, u"100"_s})); // newest first
        // The first column counts places in the list, not IDs: 101 was added first and yet carries
        // 2.
        QCOMPARE(grid->Cells(0, 2), u"2"_s);
        // The amounts go back to 0 and not to empty, because an empty amount would be refused at
        // the next adding.
        QVERIFY(name->text().isEmpty() && charge->text() == "0"_L1 && deposit->text() == "0"_L1);
        QVERIFY(!update->isEnabled()); // adding leaves the row buttons as they were

        clickRow(grid, rowOf(grid, 2, u"101"_s));
        QCOMPARE(name->text(), u"101"_s);
        QCOMPARE(charge->text(), u"180"_s);
        QVERIFY(update->isEnabled() && remove->isEnabled());
        child<QPushButton>(*window, "btnClean")->click();
        QVERIFY(name->text().isEmpty() && charge->text() == "0"_L1);
        QVERIFY(!update->isEnabled() && grid->Row() == 0); // the reset lets go of the row too
        clickRow(grid, rowOf(grid, 2, u"101"_s));
        typeInto(name, u"101A"_s);
        typeInto(charge, u"190"_s);
        update->click();
        QCOMPARE(msg(*window), u"提示: 修改成功！"_s);
        QCOMPARE(
            fixture->queryRaw(u"select RoomNo || '|' || Charge || '|' || Deposit from tb_Room order by ID"_s),
            (QStringList{u"101A|190|100"_s, u"102|200.5|100"_s}));
        QVERIFY(!update->isEnabled() && !remove->isEnabled());

        clickRow(grid, rowOf(grid, 2, u"102"_s));
        // No answer was queued, and the script then says yes to the question.
        remove->click();
        QCOMPARE(msg(*window), u"提示: 删除成功！"_s);
        QCOMPARE(fixture->queryRaw(u"select RoomNo from tb_Room"_s), QStringList{u"101A"_s});
        QCOMPARE(child<QGroupBox>(*window, "gbList")->title(), u"记录总数: 1"_s);
        QVERIFY(name->text().isEmpty() && charge->text() == "0"_L1 && deposit->text() == "0"_L1);
        QVERIFY(!update->isEnabled() && !remove->isEnabled());
        // The list holds all messages so far, so this also shows that adding, changing and
        // resetting asked nothing.
        QCOMPARE(script->texts(),
                 QStringList{u"将删除房号“102”，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"_s});

        // The picked room was deleted meanwhile: changing it matches no row.
        remove->setEnabled(true);
        // click() does nothing on a disabled button, and with no row picked the button is
        // disabled; enabling it by hand is the way to reach a delete that finds no row.
        remove->click();
        QCOMPARE(msg(*window), u"提示: 删除失败！"_s);
    }

    void remarkAddChangeResetDelete() {
        auto window = open(u"remark"_s);
        auto* grid = child<StringGrid>(*window, "sgList");
        auto* name = child<QLineEdit>(*window, "edtName");
        auto* update = child<QPushButton>(*window, "btnUpdate");
        QCOMPARE(window->windowTitle(), u"备注"_s);
        QCOMPARE(grid->rowTexts(0), (QStringList{u"序号"_s, u"ID"_s, u"备注"_s}));
        QCOMPARE(grid->ColWidth(2), 700);
        for (const QString& text :
             {u"  含早餐  "_s, u"含早餐"_s, QString()}) { // duplicates and empties are not refused
            typeInto(name, text);
            child<QPushButton>(*window, "btnAdd")->click();
            QCOMPARE(msg(*window), u"提示: 增加成功！"_s);
        }
        QCOMPARE(fixture->queryRaw(u"select Name from tb_Remark order by ID"_s),
                 (QStringList{u"含早餐"_s, u"含早餐"_s, QString()}));
        QCOMPARE(child<QGroupBox>(*window, "gbList")->title(), u"记录总数: 3"_s);

        // Picked by place, since two rows have the same text: the list reads empty, 含早餐, 含早餐 from
        // the top, and row 3 is the one added first.
        clickRow(grid, 3); // the oldest
        QCOMPARE(name->text(), u"含早餐"_s);
        typeInto(name, u"不含早餐"_s);
        update->click();
        QCOMPARE(msg(*window), u"提示: 修改成功！"_s);
        // The lowest ID comes first, so this shows that the row picked was changed and not its
        // twin.
        QCOMPARE(fixture->queryRaw(u"select Name from tb_Remark order by ID"_s).first(), u"不含早餐"_s);
        QVERIFY(!update->isEnabled());

        clickRow(grid, rowOf(grid, 2, u"不含早餐"_s));
        child<QPushButton>(*window, "btnDelete")->click();
        QCOMPARE(msg(*window), u"提示: 删除成功！"_s);
        QCOMPARE(fixture->queryRaw(u"select count(*) from tb_Remark"_s), QStringList{u"2"_s});
        QCOMPARE(script->messages.size(), 1); // the question naming the row
    }

    // Whatever moves the highlight, the editor holds the highlighted row, and "删除" removes that row
    // after a question naming it whose No keeps it; a path that leaves no row highlighted leaves
    // "修改" and "删除" disabled.
    void listPathsActOnTheHighlightedRow_data() {
        QTest::addColumn<QString>("kind");
        // A step is a word, or a word and a value joined by a colon. insert and remove change the
        // table behind the window's back, so the list knows of them only after reload; add and
        // change go through the window.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("highlighted"); // empty: none
        // The list shows the newest row first: 104, 103, A'1, 102, 101.
        const struct {
            const char* name;
            QStringList steps;
            QString highlighted;
        } paths[] = {
            {"arrow down", {u"click:104"_s, u"down"_s}, u"103"_s},
            {"arrow up", {u"click:102"_s, u"up"_s}, u"A'1"_s},
            {"sort by the name", {u"click:102"_s, u"sort"_s}, u"102"_s},
            {"sort both ways, then down", {u"click:102"_s, u"sort"_s, u"sort"_s, u"down"_s}, u"101"_s},
            {"reload after a row came in", {u"click:102"_s, u"insert:105"_s, u"reload"_s}, u"102"_s},
            {"reload after the row went", {u"click:102"_s, u"remove:102"_s, u"reload"_s}, QString()},
            {"add", {u"click:A'1"_s, u"add:106"_s}, QString()},
            {"change", {u"click:103"_s, u"change:103B"_s}, QString()},
            {"clean", {u"click:103"_s, u"clean"_s}, QString()},
        };
        // Nine paths for each of two windows make 18 rows. The second sort leaves the names in
        // falling order, A'1, 104, 103, 102, 101, so the row below 102 is 101; after a single sort
        // in rising order it would be 103.
        for (const char* kind : {"room", "remark"})
            for (const auto& path : paths)
                QTest::addRow("%s, %s", kind, path.name)
                    << QString::fromLatin1(kind) << path.steps << path.highlighted;
    }
    void listPathsActOnTheHighlightedRow() {
        QFETCH(QString, kind);
        QFETCH(QStringList, steps);
        QFETCH(QString, highlighted);
        // Apostrophes are doubled for the SQL text, so A'1 is sent as 'A''1' and stored as A'1.
        // The amounts of a room play no part here.
        auto insert = [&](const QString& name) {
            const QString quoted = u"'"_s + QString(name).replace(u'\'', u"''"_s) + u"'"_s;
            fixture->execRaw(
                kind == "room"_L1
                    ? u"insert into tb_Room(RoomNo, Charge, Deposit) values(%1, '100', '50')"_s.arg(quoted)
                    : u"insert into tb_Remark(Name) values(%1)"_s.arg(quoted));
        };
        // Sorted here and not by the database, so that the comparisons before and after a delete
        // do not hang on the order an engine returns.
        auto names = [&] {
            QStringList all = fixture->queryRaw(u"select %1 from %2"_s.arg(nameColumn(kind), table(kind)));
            all.sort();
            return all;
        };
        // Added oldest first and before the window opens, since showing it is what reads the list.
        for (const QString& name : {u"101"_s, u"102"_s, u"A'1"_s, u"103"_s, u"104"_s})
            insert(name);
        auto window = open(kind);
        auto* grid = child<StringGrid>(*window, "sgList");
        auto* name = child<QLineEdit>(*window, "edtName");
        // walkList takes care of click, down, up, sort, reload and clean; the function given here
        // handles the steps that need SQL or typing. section() splits at the first colon, so
        // add:106 gives add and 106, and a step without a colon gives an empty value.
        walkList(window.get(), steps, [&](const QString& step) {
            const QString what = step.section(u':', 0, 0), value = step.section(u':', 1);
            if (what == "insert"_L1) {
                insert(value);
            } else if (what == "remove"_L1) {
                fixture->execRaw(
                    u"delete from %1 where %2 = '%3'"_s.arg(table(kind), nameColumn(kind), value));
            } else {
                typeInto(name, value);
                child<QPushButton>(*window, what == "add"_L1 ? "btnAdd" : "btnUpdate")->click();
            }
        });
        // Row 0 is the header, so a row number below 1 means that nothing is highlighted and
        // stands as the empty string.
        QCOMPARE(grid->Row() >= 1 ? grid->Cells(2, grid->Row()) : QString(), highlighted);
        QCOMPARE(name->text(), highlighted);
        auto* remove = child<QPushButton>(*window, "btnDelete");
        QCOMPARE(remove->isEnabled(), !highlighted.isEmpty());
        QCOMPARE(child<QPushButton>(*window, "btnUpdate")->isEnabled(), !highlighted.isEmpty());
        if (highlighted.isEmpty())
            return;

        const QStringList before = names();
        script->confirmAnswers << false << true;
        remove->click();
        QCOMPARE(names(), before);
        QCOMPARE(script->messages.size(), 1);
        QCOMPARE(script->messages[0].kind, Dialogs::MessageKind::ConfirmDanger);
        // The name is searched for inside the question's quotation marks, and for A'1 it must
        // appear as stored, without the doubling that SQL needs.
        QVERIFY2(script->messages[0].text.contains(u"“%1”"_s.arg(highlighted)),
                 qPrintable(script->messages[0].text));
        remove->click();
        QStringList after = before;
        // removeOne takes out a single entry, so the check fails if another row, or more than one,
        // was deleted.
        after.removeOne(highlighted);
        QCOMPARE(names(), after);
    }

    void apostrophesRoundTrip_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("room") << u"room"_s;
        QTest::newRow("remark") << u"remark"_s;
    }
    void apostrophesRoundTrip() {
        QFETCH(QString, kind);
        auto window = open(kind);
        auto* grid = child<StringGrid>(*window, "sgList");
        // A single apostrophe would end an SQL string too early, and a pair would shrink to one if
        // it were sent unescaped; this text has both, and one at the end.
        const QString text = u"O'Hara's ''room'"_s;
        typeInto(child<QLineEdit>(*window, "edtName"), text);
        child<QPushButton>(*window, "btnAdd")->click();
        QCOMPARE(fixture->queryRaw(u"select %1 from %2"_s.arg(nameColumn(kind), table(kind))),
                 QStringList{text});
        QCOMPARE(grid->Cells(2, 1), text);
        clickRow(grid, 1);
        typeInto(child<QLineEdit>(*window, "edtName"), text + u"'"_s);
        child<QPushButton>(*window, "btnUpdate")->click();
        QCOMPARE(fixture->queryRaw(u"select %1 from %2"_s.arg(nameColumn(kind), table(kind))),
                 QStringList{text + u"'"_s});
        QVERIFY(script->messages.isEmpty());
    }

    void amountFilter_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        for (const QString& box : {u"edtCharge"_s, u"edtDeposit"_s}) {
            const QByteArray tag = box.toLatin1() + ": ";
            QTest::newRow(tag + "digits and one point") << box << u"120.50"_s << u"120.50"_s;
            QTest::newRow(tag + "second point dropped") << box << u"1.2.3"_s << u"1.23"_s;
            QTest::newRow(tag + "letters, minus, blank, comma dropped") << box << u"a-1 b,2"_s << u"12"_s;
            // 12 is left after the backspace, then 4 follows; a filter that dropped control keys
            // would give 1234.
            QTest::newRow(tag + "backspace passes") << box << u"123\b4"_s << u"124"_s;
            // The filter has to judge by the text now in the box. One that remembered an earlier
            // point would drop the second and give 15.
            QTest::newRow(tag + "point again after deleting it") << box << u"1.\b.5"_s << u"1.5"_s;
            // The full-width １ is a digit to Unicode, but only the plain digits pass.
            QTest::newRow(tag + "full-width digit dropped") << box << u"１2"_s << u"2"_s;
        }
    }
    void amountFilter() {
        QFETCH(QString, box);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        auto window = open(u"room"_s);
        auto* edit = child<QLineEdit>(*window, box.toLatin1().constData());
        typeInto(edit, keys);
        QCOMPARE(edit->text(), text);
    }

    void amountThatIsNoNumberIsRefused_data() {
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("deposit");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("pasted word as charge")
            << u"八十"_s << u"0"_s << u"提示: 房费必须是数字！"_s << u"edtCharge"_s;
        QTest::newRow("empty charge") << u""_s << u"0"_s << u"提示: 房费必须是数字！"_s << u"edtCharge"_s;
        QTest::newRow("pasted thousands separator in deposit")
            << u"80"_s << u"1,000"_s << u"提示: 押金必须是数字！"_s << u"edtDeposit"_s;
        QTest::newRow("lone point deposit")
            << u"80"_s << u"."_s << u"提示: 押金必须是数字！"_s << u"edtDeposit"_s;
    }
    void amountThatIsNoNumberIsRefused() {
        QFETCH(QString, charge);
        QFETCH(QString, deposit);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        fixture->execRaw(u"insert into tb_Room(RoomNo, Charge, Deposit) values('301', '100', '50')"_s);
        auto window = open(u"room"_s);
        window->activateWindow();
        for (const char* button : {"btnAdd", "btnUpdate"}) {
            // A row has to be picked for btnUpdate to be enabled. The click also fills the boxes
            // with 301, 100 and 50, so the values to test are set after it.
            clickRow(child<StringGrid>(*window, "sgList"), 1);
            // A new free number, so the amount is the sole reason for refusal and a room stored by
            // mistake would show.
            child<QLineEdit>(*window, "edtName")->setText(u"302"_s);
            child<QLineEdit>(*window, "edtCharge")->setText(charge); // pasted: no key filter
            child<QLineEdit>(*window, "edtDeposit")->setText(deposit);
            child<QPushButton>(*window, button)->click();
            QCOMPARE(msg(*window), message);
            // 301, 100 and 50 run together as 30110050. One unchanged entry means that nothing was
            // added and nothing changed.
            QCOMPARE(fixture->queryRaw(u"select RoomNo || Charge || Deposit from tb_Room"_s),
                     QStringList{u"30110050"_s});
            QCOMPARE(child<QLineEdit>(*window, "edtCharge")->text(), charge);
            QCOMPARE(window->focusWidget()->objectName(), focus);
        }
        QVERIFY(script->messages.isEmpty());
    }

    void databaseRefusalKeepsTheBoxes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("message");
        for (const QString& kind : {u"room"_s, u"remark"_s}) {
            const QByteArray tag = kind.toLatin1() + ' ';
            QTest::newRow(tag + "add") << kind << u"btnAdd"_s << u"insert"_s << u"提示: 增加失败！"_s;
            QTest::newRow(tag + "change") << kind << u"btnUpdate"_s << u"update"_s << u"提示: 修改失败！"_s;
            QTest::newRow(tag + "delete") << kind << u"btnDelete"_s << u"delete"_s << u"提示: 删除失败！"_s;
        }
    }
    void databaseRefusalKeepsTheBoxes() {
        QFETCH(QString, kind);
        QFETCH(QString, button);
        QFETCH(QString, event);
        QFETCH(QString, message);
        fixture->execRaw(kind == "room"_L1
                             ? u"insert into tb_Room(RoomNo, Charge, Deposit) values('301', '1', '2')"_s
                             : u"insert into tb_Remark(Name) values('301')"_s);
        // Comes after the insert above, because for btnAdd it is inserts that are refused.
        fixture->refuseRows(event, table(kind));
        auto window = open(kind);
        auto* grid = child<StringGrid>(*window, "sgList");
        clickRow(grid, 1);
        // 999 differs from the stored 301, so box, list and table can be told apart in the checks
        // below: the box keeps the new text, the other two keep the old.
        typeInto(child<QLineEdit>(*window, "edtName"), u"999"_s);
        child<QPushButton>(*window, button.toLatin1().constData())->click();
        QCOMPARE(msg(*window), message);
        // The database layer's report, after the question that a delete asks first.
        QCOMPARE(script->messages.size(), button == "btnDelete"_L1 ? 2 : 1);
        QVERIFY(script->messages.last().text.contains(u"refused by test"_s));
        QCOMPARE(child<QLineEdit>(*window, "edtName")->text(), u"999"_s);
        QCOMPARE(grid->Cells(2, 1), u"301"_s);
        QVERIFY(child<QPushButton>(*window, "btnUpdate")->isEnabled());
        QCOMPARE(fixture->queryRaw(u"select %1 from %2"_s.arg(nameColumn(kind), table(kind))),
                 QStringList{u"301"_s});
    }

    // A room number is refused when empty or when another room has it already, compared as receipt
    // numbers are: letter case, blanks at either end and full-width forms do not make another room.
    void roomNumberMustBeNewAndNotEmpty_data() {
        QTest::addColumn<QString>("change"); // the room changed; empty: 增加
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString added = u"提示: 增加成功！"_s, changed = u"提示: 修改成功！"_s;
        const QString empty = u"提示: 房号不能为空！"_s;
        // The message names the room as it is stored, not as it was typed: typing a2 against A2
        // reports A2, and a stored name even keeps its blanks.
        auto taken = [](const QString& room) { return u"提示: 房号“%1”已存在！"_s.arg(room); };
        QTest::newRow("add, empty") << QString() << u"   "_s << empty;
        // A zero-width space is not visible, so a number made of it alone counts as empty.
        QTest::newRow("add, only a zero-width space") << QString() << u"\u200B"_s << empty;
        QTest::newRow("add, the same") << QString() << u"101"_s << taken(u"101"_s);
        QTest::newRow("add, other case") << QString() << u"a2"_s << taken(u"A2"_s);
        QTest::newRow("add, full-width") << QString() << u"１０１"_s << taken(u"101"_s);
        QTest::newRow("add, full-width lower-case") << QString() << u"ａ２"_s << taken(u"A2"_s);
        QTest::newRow("add, stored with blanks") << QString() << u"103"_s << taken(u" 103 "_s);
        // 1011 begins with 101 but is another room: whole numbers are compared, not beginnings.
        QTest::newRow("add, a new room") << QString() << u"1011"_s << added;
        QTest::newRow("change, empty") << u"102"_s << u""_s << empty;
        QTest::newRow("change, to another's") << u"102"_s << u"Ａ2"_s << taken(u"A2"_s);
        // The room being changed is left out of the comparison; otherwise no room could keep its
        // number while being changed.
        QTest::newRow("change, its own in full-width") << u"101"_s << u"１０１"_s << changed;
        QTest::newRow("change, to a new one") << u"102"_s << u"104"_s << changed;
    }
    void roomNumberMustBeNewAndNotEmpty() {
        QFETCH(QString, change);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // Written by SQL because the window would trim 103 before storing it, and the row with
        // blanks could not come about.
        fixture->execRaw(
            u"insert into tb_Room(RoomNo, Charge, Deposit) values"
            u"('101', '100', '50'), ('102', '100', '50'), ('A2', '80', '0'), (' 103 ', '90', '0')"_s);
        const QString rooms = u"select RoomNo from tb_Room order by ID"_s;
        const QStringList before = fixture->queryRaw(rooms);
        auto window = open(u"room"_s);
        auto* grid = child<StringGrid>(*window, "sgList");
        auto* name = child<QLineEdit>(*window, "edtName");
        if (!change.isEmpty())
            clickRow(grid, rowOf(grid, 2, change));
        name->setText(typed);
        child<QPushButton>(*window, change.isEmpty() ? "btnAdd" : "btnUpdate")->click();
        QCOMPARE(msg(*window), message);
        if (message == u"提示: 增加成功！"_s) {
            QCOMPARE(fixture->queryRaw(rooms), before + QStringList{typed});
        } else if (message == u"提示: 修改成功！"_s) {
            QStringList after = before;
            // Folding width and case serves the comparison only: １０１ is stored as typed, at the
            // place the room had before, as its ID has not changed.
            after[before.indexOf(change)] = typed;
            QCOMPARE(fixture->queryRaw(rooms), after);
        } else {
            QCOMPARE(fixture->queryRaw(rooms), before);
            QCOMPARE(name->text(), typed); // the clerk corrects what was typed
        }
    }

    // Rooms an older version stored twice keep working: the editor takes the charge of the first, and
    // the rooms window names them once.
    void roomsStoredTwice() {
        // Three groups come out of six rows: 101, １０１ and 101 are one room, a2 and A2 another, and
        // 102 stands alone and must not be reported. The charges differ within each group, which
        // tells which row the editor took.
        fixture->execRaw(
            u"insert into tb_Room(RoomNo, Charge, Deposit) values ('101', '120', '50'), "
            u"('a2', '80', '0'), ('１０１', '300', '90'), ('102', '100', '0'), ('101', '200', '70'), "
            u"('A2', '85', '0')"_s);
        // Moves the first room behind the others in a server's table, where a scan without an order
        // would meet the later rooms first.
        fixture->execRaw(u"update tb_Room set Deposit = '50' where ID = (select min(ID) from tb_Room)"_s);
        ReceiptPanel panel;
        panel.FormShow();
        auto* roomBox = child<QComboBox>(panel, "cbbRoomNo");
        // Picked as the clerk does: the engines order "１０１" differently in the list.
        roomBox->setCurrentIndex(roomBox->findText(u"101"_s));
        // setCurrentIndex() does not send activated, which Qt keeps for choices by the user, so
        // the signal is sent by hand.
        emit roomBox->activated(roomBox->currentIndex());
        QCOMPARE(roomBox->currentText(), u"101"_s);
        auto* lookup = child<RoomLookup>(panel, "roomLookup");
        // Queued calls reach an object as MetaCall events, and no event loop runs here to deliver
        // them. They are sent by hand, after settle() and before the boxes are read.
        lookup->settle();
        QCoreApplication::sendPostedEvents(lookup, QEvent::MetaCall);
        // 120 and 50 belong to the row with the lowest ID; 300 and 200 would come from the later
        // rows of the same room.
        QCOMPARE(child<QLineEdit>(panel, "edtCharge")->text(), u"120"_s);
        QCOMPARE(child<QLineEdit>(panel, "edtDeposit")->text(), u"50"_s);

        // The count in brackets is of rows, the names before it are of spellings: 101 is stored
        // twice and １０１ once, which gives two names and 3 间.
        const QString listed = u"以下房号重复，录入收据时按最早录入的一间取房费和押金：\r"
                               u"101、１０１（3 间）\ra2、A2（2 间）\r请修改或删除多余的房间。"_s;
        auto window = open(u"room"_s);
        QCOMPARE(script->texts(), QStringList{listed});
        QCOMPARE(child<QGroupBox>(*window, "gbList")->title(), u"记录总数: 6"_s);
        window->hide();
        window->show();
        QCOMPARE(script->texts(), QStringList{listed}); // once, not at every show
        auto* grid = child<StringGrid>(*window, "sgList");
        clickRow(grid, rowOf(grid, 2, u"a2"_s));
        // Deleting a2 leaves A2 without a double, so that line drops out of the next warning.
        child<QPushButton>(*window, "btnDelete")->click();
        QCOMPARE(msg(*window), u"提示: 删除成功！"_s);
        window->hide();
        window->show(); // what is left is named again
        // Three messages by now: the first warning, the question before the delete, and the new
        // warning.
        QCOMPARE(script->texts().size(), 3);
        QCOMPARE(script->texts().last(), u"以下房号重复，录入收据时按最早录入的一间取房费和押金：\r"
                                         u"101、１０１（3 间）\r请修改或删除多余的房间。"_s);
    }

    void editorListsFollowAfterTheirRefresh() {
        // One remark more than the 30 the editor's box takes, so exactly the oldest is missing
        // there.
        for (int i = 1; i <= 31; ++i)
            fixture->execRaw(u"insert into tb_Remark(Name) values('备注%1')"_s.arg(i));
        ReceiptPanel panel;
        panel.FormShow();
        auto* remarks = child<QComboBox>(panel, "cbbRemarkMain");
        auto* rooms = child<QComboBox>(panel, "cbbRoomNo");
        QCOMPARE(remarks->count(), 30);
        QCOMPARE(remarks->findText(u"备注1"_s), -1); // the oldest drops out of the editor's box …
        auto remarkWindow = open(u"remark"_s);
        QCOMPARE(child<QGroupBox>(*remarkWindow, "gbList")->title(),
                 u"记录总数: 31"_s); // … not out of the window
        QCOMPARE(child<StringGrid>(*remarkWindow, "sgList")->Cells(2, 31), u"备注1"_s);

        typeInto(child<QLineEdit>(*remarkWindow, "edtName"), u"新备注"_s);
        child<QPushButton>(*remarkWindow, "btnAdd")->click();
        auto roomWindow = open(u"room"_s);
        typeInto(child<QLineEdit>(*roomWindow, "edtName"), u"808"_s);
        child<QPushButton>(*roomWindow, "btnAdd")->click();
        QCOMPARE(remarks->findText(u"新备注"_s), -1); // nothing changes before the refresh
        QCOMPARE(rooms->findText(u"808"_s), -1);
        // The panel reads its lists again only when asked; the two images send the signal directly
        // in place of a mouse click.
        emit child<ClickableImage>(panel, "imgRefreshRemarkMain")->clicked();
        emit child<ClickableImage>(panel, "imgRefreshRoom")->clicked();
        QCOMPARE(remarks->itemText(0), u"新备注"_s);
        // 32 remarks now compete for 30 places, so 备注2 follows 备注1 out of the box.
        QCOMPARE(remarks->findText(u"备注2"_s), -1);
        QVERIFY(rooms->findText(u"808"_s) >= 0);
    }

    void escapeHidesTheWindow_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("room") << u"room"_s;
        QTest::newRow("remark") << u"remark"_s;
    }
    void escapeHidesTheWindow() {
        QFETCH(QString, kind);
        auto window = open(kind);
        QTest::keyClick(child<QLineEdit>(*window, "edtName"), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        fixture->execRaw(u"insert into %1(%2) values('later')"_s.arg(table(kind), nameColumn(kind)));
        window->show(); // every showing reads the list again
        QCOMPARE(child<StringGrid>(*window, "sgList")->Cells(2, 1), u"later"_s);
    }
};

// The moc include below must follow the class, since the generated code needs its full
// declaration.
QTEST_MAIN(TestRoomRemark)
#include "tst_roomremark.moc"
