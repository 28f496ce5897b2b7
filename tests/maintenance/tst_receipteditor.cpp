// The receipt editor in the upper half of the main window: what it loads when shown, the room lookup,
// the total and its capitals, the key filters, clearing, the remembered hours and the receipt number.
#include "app/MyHelper.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "receipts/TfrmReceiptNO.h"
#include "tests/maintenance/ReceiptWindowKit.h"
#include "tests/support/FaultProxy.h"
#include "values/MoneyText.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QStyle>

class TestReceiptEditor : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    void init() { kit.begin(); }
    void cleanup() { kit.end(); }

    void showingLoadsTheEditor() {
        kit.addRoom(u"201"_s, u"150"_s, u"300"_s);
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.execRaw(u"insert into tb_Remark (Name) values ('旧的'), ('新的')"_s);
        IniHelper::WriteIniInteger(u"Main"_s, u"CheckInTime"_s, 14);
        IniHelper::WriteIniInteger(u"Main"_s, u"CheckOutTime"_s, 12);
        IniHelper::WriteIniInteger(u"Main"_s, u"ReceiptListFilter"_s, 2);
        const QByteArray configBefore = [&] {
            QFile f(kit.fixture->configFile());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        kit.open();

        kit.lookedUp(); // the room's answer comes through the event loop
        QCOMPARE(kit.text("edtCharge"), u"120"_s);
        QCOMPARE(kit.text("edtPayee"), u"王小二"_s);
        QCOMPARE(kit.text("edtReceiptNO"), u"0001"_s);
        QCOMPARE(kit.box("cbbRoomNo")->count(), 2);
        QCOMPARE(kit.text("cbbRoomNo"), u"101"_s); // the first room by number
        QCOMPARE(kit.text("edtDeposit"), u"200"_s);
        QCOMPARE(kit.text("edtTotal"), u"120.00"_s);
        QCOMPARE(kit.text("edtTotalBig"), u"壹佰贰拾零元零角零分"_s);
        QCOMPARE(kit.text("cbbRemarkMain"), u"新的"_s); // newest first
        QCOMPARE(kit.text("cbbCheckInTime"), u"14:00"_s);
        QCOMPARE(kit.text("cbbCheckOutTime"), u"12:00"_s);
        QCOMPARE(kit.text("cbbListFilter"), u"当月单据"_s);
        QCOMPARE(kit.text("edtCheckInDate"), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
        QCOMPARE(kit.text("edtCheckOutDate"), QDate::currentDate().addDays(1).toString(u"yyyy-MM-dd"_s));
        QCOMPARE(kit.text("cbbDays"), u"1"_s);
        QCOMPARE(kit.text("lblReceiptNO"), u"0"_s);
        QVERIFY(!kit.w("lblReceiptNO")->isVisible());
        QVERIFY(!kit.w("btnEdit")->isEnabled());
        QCOMPARE(kit.w<QGroupBox>("grpHistory")->title(), u"【收据记录：0】"_s);
        QCOMPARE(kit.guests()->RowCount(), 7);
        QCOMPARE(kit.guests()->rowTexts(0),
                 (QStringList{u"序号"_s, u"客人姓名"_s, u"联系电话"_s, u"身份证号"_s, u"车牌号码"_s,
                              u"常住地址"_s, u"是否VIP"_s}));
        for (int r = 1; r <= 6; ++r)
            QCOMPARE(kit.guests()->Cells(0, r), QString::number(r));
        // Selecting the saved choices writes nothing back.
        QFile f(kit.fixture->configFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), configBefore);
        QVERIFY(kit.script->messages.isEmpty());
    }

    void tabOrder() {
        kit.open();
        const QStringList expected{u"cbbRoomNo"_s,       u"edtCharge"_s,       u"cbbDays"_s,
                                   u"edtDeposit"_s,      u"edtCheckInDate"_s,  u"cbbCheckInTime"_s,
                                   u"edtCheckOutDate"_s, u"cbbCheckOutTime"_s, u"cbbRemarkMain"_s,
                                   u"cbbPayment"_s,      u"sgGuest"_s,         u"btnAddPrint"_s,
                                   u"btnOnlyAdd"_s,      u"btnClean"_s,        u"edtReceiptNO"_s};
        // Walk the focus chain from the room box, keeping the editor's enabled, focusable controls.
        QStringList seen;
        QWidget* editor = kit.w("grpEdit");
        QWidget* start = kit.w("cbbRoomNo");
        QWidget* current = start;
        do {
            if (editor->isAncestorOf(current) && current->isEnabled() &&
                (current->focusPolicy() & Qt::TabFocus) && current->focusProxy() == nullptr &&
                !current->objectName().isEmpty() && !current->objectName().startsWith(u"qt_"_s))
                seen << current->objectName();
            current = current->nextInFocusChain();
        } while (current != start && seen.size() < 40);
        QCOMPARE(seen.mid(0, expected.size()), expected);
    }

    // The clerk goes from the room box to "新增并打印" with the keyboard alone: one Tab per field, the
    // date boxes included, and out of the guest grid by Ctrl+Tab anywhere or by Tab on its last cell.
    void tabReachesAddAndPrint_data() {
        QTest::addColumn<QString>("leaveGrid");
        QTest::newRow("Ctrl+Tab") << u"ctrl"_s;
        QTest::newRow("Tab on the last cell") << u"last"_s;
        QTest::newRow("Tab in the last cell's editor") << u"editing"_s;
    }
    void tabReachesAddAndPrint() {
        QFETCH(QString, leaveGrid);
        kit.open();
        QVERIFY(QTest::qWaitForWindowActive(kit.window.get()));
        const QStringList fields{u"cbbRoomNo"_s,       u"edtCharge"_s,       u"cbbDays"_s,
                                 u"edtDeposit"_s,      u"edtCheckInDate"_s,  u"cbbCheckInTime"_s,
                                 u"edtCheckOutDate"_s, u"cbbCheckOutTime"_s, u"cbbRemarkMain"_s,
                                 u"cbbPayment"_s,      u"sgGuest"_s};
        // The named control that holds the focus (an editable box's edit line counts as the box).
        auto focused = [&]() -> QString {
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (fields.contains(w->objectName()) || w->objectName().startsWith(u"btn"_s))
                    return w->objectName();
            return {};
        };
        kit.w("cbbRoomNo")->setFocus();
        QCOMPARE(focused(), fields[0]);
        for (qsizetype i = 1; i < fields.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focused(), fields[i]);
        }
        StringGrid* grid = kit.guests();
        QCOMPARE(grid->Row(), 1);
        if (leaveGrid == "ctrl"_L1) {
            QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
        } else {
            grid->setCurrentIndex(grid->model()->index(5, 6));
            if (leaveGrid == "editing"_L1) {
                QTest::keyClicks(grid, u"x"_s); // typing opens the cell's editor
                QVERIFY(grid->indexWidget(grid->currentIndex()) != nullptr);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTRY_COMPARE(focused(), u"btnAddPrint"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(focused(), u"sgGuest"_s); // back into the grid
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier); // out of the first cell backwards
        QCOMPARE(focused(), u"cbbPayment"_s);
    }

    // Enter in any field of the editor presses "新增并打印": the receipt is stored and previewed.
    void enterFromEveryFieldAddsAndPrints_data() {
        QTest::addColumn<QString>("field");
        for (const char* name :
             {"cbbRoomNo", "edtCharge", "cbbDays", "edtDeposit", "edtCheckInDate", "cbbCheckInTime",
              "edtCheckOutDate", "cbbCheckOutTime", "cbbRemarkMain", "cbbPayment", "edtReceiptNO"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void enterFromEveryFieldAddsAndPrints() {
        QFETCH(QString, field);
        kit.open();
        QVERIFY(QTest::qWaitForWindowActive(kit.window.get()));
        kit.type("cbbRoomNo", u"808"_s);
        QWidget* target = kit.w(field.toLatin1().constData());
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(kit.query(u"select RoomNo from tb_ReceiptMain"_s), QStringList{u"808"_s});
        QCOMPARE(kit.script->dialogsRun, QStringList{u"frmPreview"_s});
    }

    // The template list is in name order (digits by value, letters without case, Chinese by reading), in
    // the main window as in the templates window, and the chosen template is found again by its name
    // after a file that sorts before it was added.
    void templateListSortedAndChoiceKeptByName() {
        for (const char* name : {"模板10", "b", "模板2", "a2", "A1"}) {
            QFile file(AppPaths::TemplateFolder() + u'/' + QString::fromUtf8(name) + u".fr3"_s);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        kit.open();
        QComboBox* box = kit.box("cbbTemplate");
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        auto before = [&](const QString& a, const QString& b) {
            return shown.indexOf(a) >= 0 && shown.indexOf(a) < shown.indexOf(b);
        };
        QVERIFY2(before(u"A1"_s, u"a2"_s) && before(u"a2"_s, u"b"_s), qPrintable(shown.join(u',')));
        QVERIFY2(before(u"模板2"_s, u"模板10"_s), qPrintable(shown.join(u',')));
        QVERIFY2(before(u"二等分（固定行数）"_s, u"三等分（固定行数）"_s), qPrintable(shown.join(u',')));
        StringGrid listing;
        listing.setColCount(2);
        MyHelper::LoadTemplateGrid(&listing);
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(listing.Cells(1, i + 1), shown[i]);

        kit.pick("cbbTemplate", u"三等分（自适应行数）"_s);
        kit.window.reset();
        QFile added(AppPaths::TemplateFolder() + u"/0新.fr3"_s);
        QVERIFY(added.open(QIODevice::WriteOnly));
        kit.open();
        QCOMPARE(kit.text("cbbTemplate"), u"三等分（自适应行数）"_s);
    }

    // A settings file that holds only the old position still selects by it.
    void templatePositionReadWithoutAName() {
        Settings::Write(Settings::ReceiptTemplateIndex, 2);
        kit.open();
        QCOMPARE(kit.box("cbbTemplate")->currentIndex(), 2);
    }

    void totalFollowsChargeAndDays_data() {
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("capitals");
        QTest::addColumn<QString>("twoDays");
        QTest::newRow("120 x 3") << u"120"_s << u"3"_s << u"360.00"_s << u"叁佰陆拾零元零角零分"_s
                                 << u"240.00"_s;
        QTest::newRow("a day and a half")
            << u"100"_s << u"1.5"_s << u"150.00"_s << u"壹佰伍拾零元零角零分"_s << u"200.00"_s;
        QTest::newRow("cents") << u"99.99"_s << u"10"_s << u"999.90"_s << u"玖佰玖拾玖元玖角零分"_s
                               << u"199.98"_s;
        QTest::newRow("nothing to pay") << u"0"_s << u"7"_s << u"0.00"_s << u"零元零角零分"_s << u"0.00"_s;
    }
    void totalFollowsChargeAndDays() {
        QFETCH(QString, charge);
        QFETCH(QString, days);
        QFETCH(QString, total);
        QFETCH(QString, capitals);
        QFETCH(QString, twoDays);
        kit.open();
        kit.type("edtCharge", charge);
        kit.type("cbbDays", days);
        QCOMPARE(kit.text("edtTotal"), total);
        QCOMPARE(kit.text("edtTotalBig"), capitals);
        kit.type("edtDeposit", u"5000"_s); // the deposit is no part of the total
        QCOMPARE(kit.text("edtTotal"), total);
        kit.pick("cbbDays", u"2"_s);
        QCOMPARE(kit.text("edtTotal"), twoDays);
        QVERIFY(kit.script->messages.isEmpty());
    }

    // An emptied box counts as 0 without a message box, which would swallow the digits typed next.
    void notANumberKeepsTheTotal() {
        kit.open();
        kit.type("edtCharge", u"12"_s);
        QCOMPARE(kit.text("edtTotal"), u"12.00"_s);
        QTest::keyClick(kit.edit("edtCharge"), Qt::Key_Backspace);
        QTest::keyClick(kit.edit("edtCharge"), Qt::Key_Backspace); // empty: 0
        QCOMPARE(kit.text("edtTotal"), u"0.00"_s);
        QCOMPARE(kit.text("edtTotalBig"), u"零元零角零分"_s);
        QVERIFY(kit.script->messages.isEmpty());
        QTest::keyClicks(kit.edit("edtCharge"), u"80"_s);
        QCOMPARE(kit.text("edtCharge"), u"80"_s);
        QCOMPARE(kit.text("edtTotal"), u"80.00"_s);
        kit.type("edtCharge", u"."_s); // "." alone is no number
        QCOMPARE(kit.script->messages.size(), 1);
        QCOMPARE(kit.script->messages[0].kind, Dialogs::MessageKind::Error);
        QCOMPARE(kit.text("edtTotal"), u"80.00"_s);
    }

    // The filter drops typed characters only: Delete and the moving keys edit as usual.
    void deleteAndArrowKeysWork_data() {
        QTest::addColumn<QString>("field");
        for (const char* field : {"edtCharge", "edtDeposit", "cbbDays"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }
    void deleteAndArrowKeysWork() {
        QFETCH(QString, field);
        kit.open();
        const QByteArray name = field.toLatin1();
        kit.type(name.constData(), u"1234"_s);
        QWidget* target = kit.w(name.constData());
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_Left, Qt::Key_Delete, Qt::Key_Home, Qt::Key_Right,
                            Qt::Key_Delete, Qt::Key_End})
            QTest::keyClick(target, key);
        QTest::keyClick(target, '9');
        QCOMPARE(kit.text(name.constData()), u"149"_s);
    }

    void amountKeyFilter_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        for (const char* field : {"edtCharge", "edtDeposit", "cbbDays"}) {
            QTest::addRow("%s: minus and letters", field) << field << u"-1a2b"_s << u"12"_s;
            QTest::addRow("%s: one point only", field) << field << u"1.2.5"_s << u"1.25"_s;
            QTest::addRow("%s: blank and comma", field) << field << u"3 ,4"_s << u"34"_s;
        }
    }
    void amountKeyFilter() {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        kit.open();
        kit.type(field.toLatin1().constData(), keys);
        QCOMPARE(kit.text(field.toLatin1().constData()), shown);
    }

    // A paste, by Ctrl+V or through the context menu, passes the check the typed characters pass: a text
    // that would leave anything but digits and one "." in the box is refused whole.
    void pasteIsChecked_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        for (const char* field : {"edtCharge", "edtDeposit", "cbbDays"}) {
            for (bool shortcut : {true, false}) {
                const char* how = shortcut ? "Ctrl+V" : "menu";
                QTest::addRow("%s %s: digits", field, how) << field << shortcut << u"777"_s << u"5777"_s;
                QTest::addRow("%s %s: point", field, how) << field << shortcut << u".25"_s << u"5.25"_s;
                QTest::addRow("%s %s: minus", field, how) << field << shortcut << u"-5"_s << u"5"_s;
                QTest::addRow("%s %s: exponent", field, how) << field << shortcut << u"1e5"_s << u"5"_s;
                QTest::addRow("%s %s: letters", field, how) << field << shortcut << u"abc"_s << u"5"_s;
                QTest::addRow("%s %s: second point", field, how) << field << shortcut << u"1.2.3"_s << u"5"_s;
            }
        }
    }
    void pasteIsChecked() {
        QFETCH(QString, field);
        QFETCH(bool, shortcut);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        kit.open();
        const QByteArray name = field.toLatin1();
        kit.type(name.constData(), u"5"_s);
        QGuiApplication::clipboard()->setText(pasted);
        QWidget* target = kit.w(name.constData());
        QLineEdit* line = qobject_cast<QLineEdit*>(target);
        if (!line)
            line = kit.box(name.constData())->lineEdit();
        if (shortcut)
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        else
            line->paste();
        QCOMPARE(kit.text(name.constData()), shown);
        if (field == u"edtCharge"_s)
            QCOMPARE(kit.text("edtTotal"), MyHelper::MoneyText(shown.toDouble()));
        QVERIFY(kit.script->messages.isEmpty());
    }

    // Select all, cut and copy reach the box through the key filter.
    void editingShortcutsWork_data() {
        QTest::addColumn<QString>("field");
        for (const char* field : {"edtCharge", "edtDeposit", "cbbDays"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }
    void editingShortcutsWork() {
        QFETCH(QString, field);
        kit.open();
        const QByteArray name = field.toLatin1();
        QWidget* target = kit.w(name.constData());
        kit.type(name.constData(), u"12"_s);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"12"_s);
        QTest::keyClick(target, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(kit.text(name.constData()), QString());
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(kit.text(name.constData()), u"1212"_s);
        QTest::keyClick(target, Qt::Key_Backspace);
        QCOMPARE(kit.text(name.constData()), u"121"_s);
    }

    void roomLookup() {
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.addRoom(u"A-5"_s, u"80"_s, u"50"_s);
        kit.addRoom(u"305"_s, u"300"_s, u"500"_s);
        kit.open();
        kit.type("cbbRoomNo", u"0"_s); // the first room holding "0"
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"120"_s);
        QLineEdit* room = kit.box("cbbRoomNo")->lineEdit();
        room->selectAll();
        QTest::keyClick(room, Qt::Key_Backspace); // emptied, then typed key by key
        QTest::keyClicks(room, u"30"_s);
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"300"_s);
        kit.type("cbbRoomNo", u"5"_s);
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"80"_s);
        QCOMPARE(kit.text("edtDeposit"), u"50"_s);
        kit.type("cbbRoomNo", u"xyz"_s); // no match: charge and deposit stay
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"80"_s);
        QCOMPARE(kit.text("edtDeposit"), u"50"_s);
        kit.pick("cbbRoomNo", u"305"_s);
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"300"_s);
        QCOMPARE(kit.text("edtTotal"), u"300.00"_s);
        kit.type("cbbRoomNo", u" "_s); // blanks only: every room matches
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"120"_s);
        QVERIFY(kit.script->messages.isEmpty());
    }
    QStringList storedAmounts() const {
        return kit.query(u"select RoomNo || '|' || Deposit || '|' || "_s +
                         TestFixture::TypedNumber(u"Total"_s) + u" from tb_ReceiptMain"_s);
    }

    // A save right after the room was typed, before the window has let the lookup's answer in, stores
    // that room's charge and deposit: the save waits for the answer.
    void saveAtOnceStoresTheTypedRoom_data() {
        QTest::addColumn<QString>("save");
        QTest::newRow("btnOnlyAdd") << u"btnOnlyAdd"_s;
        QTest::newRow("Enter in the room box") << u"Enter"_s;
        QTest::newRow("btnEdit") << u"btnEdit"_s;
    }
    void saveAtOnceStoresTheTypedRoom() {
        QFETCH(QString, save);
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.addRoom(u"305"_s, u"300"_s, u"500"_s);
        if (save == u"btnEdit"_s)
            kit.addReceipt(u"0007"_s, u"2016-08-28 10:00:00"_s);
        kit.open();
        QVERIFY(QTest::qWaitForWindowActive(kit.window.get()));
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"120"_s);
        if (save == u"btnEdit"_s) {
            kit.doubleClickHistory(1);
            QVERIFY(kit.w("btnEdit")->isEnabled());
        }
        kit.type("cbbRoomNo", u"305"_s);
        // Neither the key nor the click turns the event loop: the answer is not in yet.
        if (save == u"Enter"_s) {
            kit.box("cbbRoomNo")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            kit.w<QPushButton>(save.toLatin1().constData())->click();
        }
        QCOMPARE(storedAmounts(), QStringList{u"305|500|real 300.0"_s});
    }

    // An older request's answer, still on its way when a save has put the newer one in and cleared the
    // editor, changes nothing; nor does the newer one arriving a second time.
    void staleAnswerChangesNothing() {
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.addRoom(u"A-5"_s, u"80"_s, u"50"_s);
        kit.open();
        kit.lookedUp();
        kit.type("cbbRoomNo", u"0"_s);
        kit.w<RoomLookup>("roomLookup")->settle(); // answered, not yet let in
        kit.type("cbbRoomNo", u"5"_s);
        kit.w<QPushButton>("btnOnlyAdd")->click();
        QCOMPARE(storedAmounts(), QStringList{u"5|50|real 80.0"_s});
        kit.lookedUp(); // both answers come in now
        QCOMPARE(kit.text("edtCharge"), u"0"_s);
        QCOMPARE(kit.text("edtDeposit"), u"0"_s);
    }

    // The clerk typed on before the answer to the text before came in: that answer never shows.
    void answerToAnOlderTextNeverShows() {
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.addRoom(u"305"_s, u"300"_s, u"500"_s);
        kit.addRoom(u"A-5"_s, u"80"_s, u"50"_s);
        kit.open();
        kit.lookedUp();
        kit.type("cbbRoomNo", u"3"_s);
        kit.w<RoomLookup>("roomLookup")->settle(); // answered, not yet let in
        kit.type("cbbRoomNo", u"A"_s);
        QSignalSpy shown(kit.edit("edtCharge"), &QLineEdit::textChanged);
        kit.lookedUp();
        QCOMPARE(shown, QList<QVariantList>{{u"80"_s}});
    }

    // An amount the clerk types after the room, before its answer is in, stays: as if the lookup had run
    // before the typing. The other amount is the room's.
    void amountTypedBeforeTheAnswerStays() {
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.addRoom(u"305"_s, u"300"_s, u"500"_s);
        kit.open();
        kit.lookedUp();
        kit.type("cbbRoomNo", u"305"_s);
        kit.type("edtCharge", u"99"_s);
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"99"_s);
        QCOMPARE(kit.text("edtDeposit"), u"500"_s);
    }

    // The lookup keeps its connection: the keystrokes open none.
    void lookupOpensNoConnectionPerKeystroke() {
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.open();
        kit.lookedUp();
        const quint64 before = ADOHelper::ConnectionsOpened();
        QLineEdit* room = kit.box("cbbRoomNo")->lineEdit();
        room->clear();
        for (const char key : {'1', '0', '1', 'x'}) {
            QTest::keyClick(room, key);
            kit.lookedUp();
        }
        QCOMPARE(room->text(), u"101x"_s);
        QCOMPARE(ADOHelper::ConnectionsOpened(), before);
    }

    // A server that stands still leaves the room box free: the keys go in at once, nothing is shown, and
    // the room's amounts come once the server answers again. Of the three keys typed meanwhile, one that
    // was still waiting when the next came is never looked up.
    void frozenServerLeavesTheRoomBoxFree() {
        if (!TestFixture::OnServer())
            QSKIP("the server engine only: a server that stops answering");
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.addRoom(u"201"_s, u"150"_s, u"300"_s);
        const auto proxy = ProxyTo(*kit.fixture->serverDatabase());
        kit.open();
        kit.lookedUp();
        RoomLookup* lookup = kit.w<RoomLookup>("roomLookup");
        const quint64 before = lookup->newest();
        QList<quint64> answered;
        QObject receiver;
        connect(lookup, &RoomLookup::answered, &receiver,
                [&](const RoomLookup::Answer& answer) { answered << answer.sequence; });
        proxy->arm(FaultProxy::Fault::Freeze, "tb_room", 3000);
        QElapsedTimer typing;
        typing.start();
        kit.type("cbbRoomNo", u"201"_s);
        QVERIFY2(typing.elapsed() < 1000, qPrintable(QString::number(typing.elapsed())));
        QTRY_VERIFY(proxy->fired());
        QCOMPARE(kit.text("cbbRoomNo"), u"201"_s);
        QCOMPARE(kit.text("edtCharge"), u"120"_s);
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"150"_s);
        QCOMPARE(lookup->newest() - before, quint64(3));
        QVERIFY2(!answered.isEmpty() && answered.size() <= 2 && answered.last() == lookup->newest(),
                 qPrintable(QDebug::toString(answered)));
        QVERIFY(kit.script->messages.isEmpty());
    }

    // A server gone: the lookup finds nothing and shows nothing; the save reports the server, as ever.
    void goneServerLookupShowsNothing() {
        if (!TestFixture::OnServer())
            QSKIP("the server engine only: a server that goes away");
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.addRoom(u"201"_s, u"150"_s, u"300"_s);
        auto proxy = ProxyTo(*kit.fixture->serverDatabase());
        kit.open();
        kit.lookedUp();
        proxy.reset(); // the links through it close and nothing listens on its port any more
        kit.type("cbbRoomNo", u"201"_s);
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"120"_s);
        QVERIFY(kit.script->messages.isEmpty());
        kit.w<QPushButton>("btnOnlyAdd")->click();
        QCOMPARE(kit.script->messages.size(), 1);
        QVERIFY2(kit.script->messages[0].text.contains(u"无法连接数据库服务器"_s),
                 qPrintable(kit.script->messages[0].text));
    }

    void roomListHoldsTheFirstThirtyByText() {
        for (int n = 1; n <= 31; ++n)
            kit.addRoom(QString::number(100 + n), QString::number(n), u"0"_s);
        kit.addRoom(u"1010"_s, u"999"_s, u"0"_s);
        kit.open();
        QComboBox* rooms = kit.box("cbbRoomNo");
        QCOMPARE(rooms->count(), 30);
        QCOMPARE(rooms->itemText(0), u"101"_s);
        QCOMPARE(rooms->itemText(1), u"1010"_s); // text order
        QCOMPARE(rooms->itemText(29), u"129"_s);
        QCOMPARE(rooms->findText(u"131"_s), -1);
        kit.type("cbbRoomNo", u"131"_s); // beyond the list, still found when typed
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"31"_s);
    }

    void refreshIcons() {
        kit.open();
        kit.addRoom(u"808"_s, u"88"_s, u"8"_s);
        kit.execRaw(u"insert into tb_Remark (Name) values ('刚加的')"_s);
        QTest::mouseClick(kit.w("imgRefreshRoom"), Qt::LeftButton);
        QCOMPARE(kit.text("cbbRoomNo"), u"808"_s);
        kit.lookedUp();
        QCOMPARE(kit.text("edtCharge"), u"88"_s);
        QTest::mouseClick(kit.w("imgRefreshRemarkMain"), Qt::LeftButton);
        QCOMPARE(kit.text("cbbRemarkMain"), u"刚加的"_s);
    }

    void cleanKeepsDaysDatesTimesRemarkAndNumber() {
        kit.addRoom(u"101"_s, u"120"_s, u"200"_s);
        kit.open();
        kit.type("cbbDays", u"3"_s);
        kit.w<QDateEdit>("edtCheckInDate")->setDate(QDate(2020, 1, 2));
        kit.pick("cbbCheckOutTime", u"11:00"_s);
        kit.type("cbbRemarkMain", u"安静房"_s);
        kit.type("edtReceiptNO", u"X9"_s);
        kit.setGuests({{u"张三"_s, u"138"_s}, {u"李四"_s, u""_s, u""_s, u""_s, u""_s, u"是"_s}});
        kit.click("btnClean");
        QCOMPARE(kit.text("cbbRoomNo"), u""_s);
        QCOMPARE(kit.text("edtCharge"), u"0"_s);
        QCOMPARE(kit.text("edtDeposit"), u"0"_s);
        QCOMPARE(kit.text("edtTotal"), u"0.00"_s);
        QCOMPARE(kit.text("edtTotalBig"), u"零元零角零分"_s);
        QCOMPARE(kit.text("edtPayee"), u"王小二"_s);
        QCOMPARE(kit.text("lblReceiptNO"), u"0"_s);
        QCOMPARE(kit.guestLines(), QVector<QStringList>(6, QStringList(6)));
        QCOMPARE(kit.guests()->Row(), 1);
        QCOMPARE(kit.guests()->Col(), 1);
        QCOMPARE(kit.text("cbbDays"), u"3"_s);
        QCOMPARE(kit.text("edtCheckInDate"), u"2020-01-02"_s);
        QCOMPARE(kit.text("cbbCheckOutTime"), u"11:00"_s);
        QCOMPARE(kit.text("cbbRemarkMain"), u"安静房"_s);
        QCOMPARE(kit.text("edtReceiptNO"), u"X9"_s);
    }

    void guestGrid() {
        kit.open();
        StringGrid* grid = kit.guests();
        QCOMPARE(grid->pickList(6), (QStringList{u"是"_s, u"否"_s}));
        QVERIFY(grid->pickList(1).isEmpty());
        QVERIFY(grid->isEditable());
        QCOMPARE(grid->fixedCols(), 1);
        QCOMPARE(grid->cellAlignment(3, 2), Qt::Alignment(Qt::AlignCenter));
        kit.setGuests({{u"张三"_s}, {}, {u""_s, u"139"_s}});
        kit.trigger("mniCleanSGAllInput");
        QCOMPARE(kit.guestLines(), QVector<QStringList>(6, QStringList(6)));
        QCOMPARE(kit.w<QMenu>("pmCleanDetail")->actions(),
                 QList<QAction*>{kit.w<QAction>("mniCleanSGAllInput")});
        QCOMPARE(kit.w<QAction>("mniCleanSGAllInput")->text(), u"清空全部明细"_s);
    }

    // Typing right after a click on the current cell keeps every character, from the keyboard or an input
    // method; Tab passes over the line numbers.
    void guestCellTypedRightAfterAClick_data() {
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("keys") << false;
        QTest::newRow("input method") << true;
    }
    void guestCellTypedRightAfterAClick() {
        QFETCH(bool, inputMethod);
        kit.open();
        StringGrid* grid = kit.guests();
        const QModelIndex cell = grid->model()->index(1, 1); // line 2, name
        grid->setFocus();
        grid->setCurrentIndex(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        // Each key goes where the keyboard sends it: to the grid, or to the cell's editor once it is open.
        auto focused = [&] { return grid->indexWidget(cell) ? grid->indexWidget(cell) : grid; };
        for (const QString& character : {u"钱"_s, u"七"_s}) {
            if (inputMethod) {
                QInputMethodEvent commit;
                commit.setCommitString(character);
                QApplication::sendEvent(focused(), &commit);
            } else {
                QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, character, Qt::NoModifier);
            }
        }
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(grid->Cells(1, 2), u"钱七"_s);
        QCOMPARE(grid->Col(), 2);
        QCOMPARE(grid->Row(), 2);
    }

    // Six-figure amounts in the history fit their columns, so they are drawn without "…", also in the
    // larger fonts of a real desktop.
    void historyAmountsShowWhole() {
        const QFont before = QApplication::font();
        QFont large = before;
        large.setPixelSize(16);
        QApplication::setFont(large);
        kit.open();
        StringGrid* history = kit.history();
        const int margin =
            2 * (history->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, history) + 1);
        const int needed = history->fontMetrics().horizontalAdvance(u"100000.00"_s) + margin;
        const int total = history->columnWidth(6), deposit = history->columnWidth(7);
        QApplication::setFont(before);
        QVERIFY2(total >= needed, qPrintable(u"%1 < %2"_s.arg(total).arg(needed)));
        QVERIFY(deposit >= needed);
    }

    void tabPassesOverTheLineNumbers() {
        kit.open();
        StringGrid* grid = kit.guests();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 6));
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->Row(), 2);
        QCOMPARE(grid->Col(), 1);
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid->Row(), 1);
        QCOMPARE(grid->Col(), 6);
    }

    void pickedHoursAreRemembered_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("14") << u"14"_s << u"14:00"_s;
        QTest::newRow("23") << u"23"_s << u"23:00"_s;
        QTest::newRow("24 is outside") << u"24"_s << u"00:00"_s;
        QTest::newRow("-1 is outside") << u"-1"_s << u"00:00"_s;
        QTest::newRow("no number") << u"abc"_s << u"00:00"_s;
    }
    void pickedHoursAreRemembered() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        IniHelper::WriteIniString(u"Main"_s, u"CheckInTime"_s, stored);
        IniHelper::WriteIniString(u"Main"_s, u"CheckOutTime"_s, stored);
        kit.open();
        QCOMPARE(kit.text("cbbCheckInTime"), shown);
        QCOMPARE(kit.text("cbbCheckOutTime"), shown);
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"CheckInTime"_s, {}), stored); // showing writes nothing

        kit.pick("cbbCheckInTime", u"15:00"_s);
        kit.pick("cbbCheckOutTime", u"09:00"_s);
        QCOMPARE(IniHelper::ReadIniInteger(u"Main"_s, u"CheckInTime"_s, -5), 15);
        QCOMPARE(IniHelper::ReadIniInteger(u"Main"_s, u"CheckOutTime"_s, -5), 9);
        kit.window.reset(); // the next start
        kit.open();
        QCOMPARE(kit.text("cbbCheckInTime"), u"15:00"_s);
        QCOMPARE(kit.text("cbbCheckOutTime"), u"09:00"_s);
    }

    void receiptNumberField() {
        kit.open();
        QLineEdit* number = kit.edit("edtReceiptNO");
        QVERIFY(number->toolTip().contains(u"单击: 获取最新收据编号"_s));
        QVERIFY(number->toolTip().contains(u"双击: 重新设置收据编号"_s));
        kit.type("edtReceiptNO", u"MY-OWN"_s);
        QCOMPARE(number->text(), u"MY-OWN"_s);
        ReceiptWindowKit::setNumbering(u"B"_s, u"0"_s, u"0042"_s);
        QTest::mouseClick(number, Qt::LeftButton); // a click fetches the configured next number
        QCOMPARE(number->text(), u"B0042"_s);
        QVERIFY(!kit.window->secondaryWindows().ReceiptNO);

        QTest::mouseDClick(number, Qt::LeftButton);
        auto* receiptNO = qobject_cast<TfrmReceiptNO*>(kit.window->secondaryWindows().ReceiptNO);
        QVERIFY(receiptNO);
        QVERIFY(receiptNO->isVisible());
        QCOMPARE(receiptNO->findChild<QLineEdit*>(u"edtBeginNum"_s)->text(), u"0042"_s);

        // Saving there puts the new next number into the editor.
        auto* begin = receiptNO->findChild<QLineEdit*>(u"edtBeginNum"_s);
        begin->setText(u" 0777 "_s);
        QTest::mouseClick(receiptNO->findChild<QPushButton*>(u"btnSave"_s), Qt::LeftButton);
        QCOMPARE(number->text(), u"B0777"_s);
        receiptNO->close();
        QVERIFY(!receiptNO->isVisible());

        kit.trigger("mniReceiptNO"); // the menu shows the same window again
        QCOMPARE(kit.window->secondaryWindows().ReceiptNO, receiptNO);
        QVERIFY(receiptNO->isVisible());
        QVERIFY(kit.script->messages.isEmpty());
    }

    void receiptNumberWindowMadeAtStartUp() {
        kit.open();
        auto* made = new TfrmReceiptNO(kit.window.get());
        SecondaryWindows windows;
        windows.ReceiptNO = made;
        kit.window->setSecondaryWindows(windows);
        QTest::mouseDClick(kit.edit("edtReceiptNO"), Qt::LeftButton);
        QVERIFY(made->isVisible());
        made->findChild<QLineEdit*>(u"edtBeginNum"_s)->setText(u"5"_s);
        QTest::mouseClick(made->findChild<QPushButton*>(u"btnSave"_s), Qt::LeftButton);
        QCOMPARE(kit.text("edtReceiptNO"), u"5"_s);
    }
};

QTEST_MAIN(TestReceiptEditor)
#include "tst_receipteditor.moc"
