// What the clerk typed is what a receipt stores, and nothing typed is lost without a word: a change keeps
// the amounts the clerk did not touch, a nameless guest line with data, a receipt without room and guests
// and dates that disagree are caught before saving, and pasted amounts and texts are cleaned as meant.
#include "receipts/ReceiptPrintStore.h"
#include "receipts/ReceiptTemplateContract.h"
#include "tests/maintenance/ReceiptWindowKit.h"

#include <QApplication>
#include <QClipboard>

namespace {

const QString kNearlyEmpty = u"这张收据没有房间号也没有客人，仍然保存吗？"_s;

QString daysQuestion(const QString& days, int nights) {
    return u"天数是 %1 天，入住日期到退房日期是 %2 晚，两者不同。\r仍然保存吗？"_s.arg(days).arg(nights);
}

} // namespace

class TestReceiptTruth : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;

    // Room 101 at 188 a day for one night, one guest.
    void fillOneNight() {
        kit.type("cbbRoomNo", u"101"_s);
        kit.type("edtCharge", u"188"_s);
        kit.type("cbbDays", u"1"_s);
        kit.w<QDateEdit>("edtCheckInDate")->setDate(QDate(2024, 5, 1));
        kit.pick("cbbCheckInTime", u"14:00"_s);
        kit.w<QDateEdit>("edtCheckOutDate")->setDate(QDate(2024, 5, 2));
        kit.pick("cbbCheckOutTime", u"12:00"_s);
        kit.setGuests({{u"张三"_s}});
    }
    QStringList storedAmounts() const {
        return kit.query(u"select ReceiptNO || '|' || "_s + TestFixture::TypedNumber(u"Total"_s) +
                         u" || '|' || TotalBig || '|' || coalesce(Charge, '∅') || '|' || coalesce(Days, '∅') "
                         "from tb_ReceiptMain order by ID"_s);
    }
    QStringList storedGuests() const {
        return kit.query(
            u"select \"index\" || '|' || Name || '|' || Phone || '|' || IDCard || '|' || PlateNo "
            "|| '|' || Address from tb_ReceiptDetail order by ID"_s);
    }
    void focusOn(const char* name) const {
        QVERIFY(QTest::qWaitForWindowActive(kit.window.get()));
        kit.w(name)->setFocus();
        QVERIFY(kit.w(name)->hasFocus());
    }

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    void init() { kit.begin(); }
    void cleanup() { kit.end(); }

    // 188 × 1 loaded and changed to 2 days stores 376.00; the charge and days come back with the receipt
    // and print as Main."Charge" and Main."Days".
    void changingOnlyTheDaysKeepsTheCharge() {
        kit.open();
        fillOneNight();
        kit.click("btnOnlyAdd");
        QCOMPARE(storedAmounts(), QStringList{u"0001|real 188.0|壹佰捌拾捌元零角零分|188|1"_s});
        kit.doubleClickHistory(1);
        QCOMPARE(kit.text("edtCharge"), u"188"_s);
        QCOMPARE(kit.text("cbbDays"), u"1"_s);
        QCOMPARE(kit.text("edtTotal"), u"188.00"_s);
        kit.type("cbbDays", u"2"_s);
        QCOMPARE(kit.text("edtTotal"), u"376.00"_s);
        kit.click("btnEdit");
        QCOMPARE(kit.script->texts(), QStringList{daysQuestion(u"2"_s, 1)});
        QCOMPARE(storedAmounts(), QStringList{u"0001|real 376.0|叁佰柒拾陆元零角零分|188|2"_s});
        // The row printing hands to the templates, and the fields the designer offers.
        ResultSet row;
        ReceiptPrintStore::ReadReceiptRow(row, u"0001"_s);
        QStringList printed;
        for (const QString& field : {u"Charge"_s, u"Days"_s}) {
            QVERIFY(ReceiptTemplate::Fields(ReceiptTemplate::kMain).contains(field));
            const QStringList names = row.fieldNames();
            for (int c = 0; c < names.size(); ++c)
                if (names[c].compare(field, Qt::CaseInsensitive) == 0)
                    printed << row.valueAt(0, c);
        }
        QCOMPARE(printed, (QStringList{u"188"_s, u"2"_s}));
    }

    // A receipt stored before charges were kept (or whose charge × days is not its total) keeps its total
    // through a change of anything else, days included, until the clerk types a charge.
    void oldReceiptKeepsItsTotal_data() {
        QTest::addColumn<QString>("charge"); // stored behind the program's back; empty: NULL
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("shownCharge");
        QTest::newRow("stored without charge and days") << QString() << QString() << QString();
        QTest::newRow("charge and days that do not give the total") << u"100"_s << u"2"_s << u"100"_s;
    }
    void oldReceiptKeepsItsTotal() {
        QFETCH(QString, charge);
        QFETCH(QString, days);
        QFETCH(QString, shownCharge);
        kit.addReceipt(u"R1"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
        if (!charge.isEmpty())
            kit.fixture->execRaw(u"update tb_ReceiptMain set Charge = '%1', Days = '%2'"_s.arg(charge, days));
        kit.open();
        kit.doubleClickHistory(1);
        QCOMPARE(kit.text("edtCharge"), shownCharge);
        QCOMPARE(kit.text("edtTotal"), u"360.00"_s);
        kit.type("cbbDays", u"3"_s);
        kit.type("cbbRemarkMain", u"改过"_s);
        QCOMPARE(kit.text("edtTotal"), u"360.00"_s);
        QCOMPARE(kit.text("edtTotalBig"), u"叁佰陆拾零元零角零分"_s);
        kit.click("btnEdit");
        QCOMPARE(kit.script->texts(), QStringList{}); // the days do not make this total: no question
        QCOMPARE(storedAmounts(), QStringList{u"R1|real 360.0|叁佰陆拾零元零角零分|∅|∅"_s});
        QCOMPARE(kit.query(u"select Remark from tb_ReceiptMain"_s), QStringList{u"改过"_s});

        // Typed, the charge is the total's ground again.
        kit.doubleClickHistory(1);
        kit.type("cbbDays", u"1"_s);
        kit.type("edtCharge", u"150"_s);
        QCOMPARE(kit.text("edtTotal"), u"150.00"_s);
        kit.click("btnEdit");
        QCOMPARE(storedAmounts(), QStringList{u"R1|real 150.0|壹佰伍拾零元零角零分|150|1"_s});
    }

    // A line with a phone, identity number, plate or address but no name is refused by every save, naming
    // the line; nothing is stored and the editor keeps what the clerk typed.
    void namelessLineRefused_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("column"); // the one filled cell of line 2
        for (const char* button : {"btnOnlyAdd", "btnAddPrint", "btnEdit"})
            for (int column : {2, 3, 4, 5})
                QTest::addRow("%s, column %d", button, column) << QString::fromLatin1(button) << column;
    }
    void namelessLineRefused() {
        QFETCH(QString, button);
        QFETCH(int, column);
        const bool change = button == u"btnEdit"_s;
        if (change)
            kit.addReceipt(u"R1"_s, u"2016-08-01 10:00:00"_s, u"2016-08-28 14:00:00"_s, {u"甲"_s});
        kit.open();
        const QStringList before = storedGuests();
        if (change)
            kit.doubleClickHistory(1);
        else
            fillOneNight();
        kit.guests()->setCells(column, 2, u" 13800000000 "_s);
        const QVector<QStringList> lines = kit.guestLines();
        kit.click(button.toLatin1().constData());
        QCOMPARE(kit.script->texts(), QStringList{u"第 2 行客人没有姓名"_s});
        QCOMPARE(kit.script->messages[0].kind, Dialogs::MessageKind::Error);
        QCOMPARE(storedGuests(), before);
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{change ? u"1"_s : u"0"_s});
        QVERIFY(kit.script->dialogsRun.isEmpty()); // nothing printed
        QCOMPARE(kit.guestLines(), lines);
        QCOMPARE(kit.w("btnEdit")->isEnabled(), change);
    }

    // No room and no named guest: asked first, default No. Enter in 房费 (the default button 新增并打印)
    // asks as the buttons do.
    void nearlyEmptyReceiptAsks_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        for (const char* how : {"btnOnlyAdd", "btnAddPrint", "Enter in edtCharge"}) {
            QTest::addRow("%s, No", how) << QString::fromLatin1(how) << false;
            QTest::addRow("%s, Yes", how) << QString::fromLatin1(how) << true;
        }
    }
    void nearlyEmptyReceiptAsks() {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        kit.open();
        kit.type("cbbRoomNo", u"  "_s);
        kit.type("edtCharge", u"100"_s);
        kit.setGuests({{u" "_s, u""_s, u""_s, u""_s, u""_s, u"是"_s}});
        kit.script->confirmAnswers.enqueue(answer);
        if (how.startsWith(u"Enter"_s)) {
            focusOn("edtCharge");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            kit.click(how.toLatin1().constData());
        }
        QCOMPARE(kit.script->texts(), QStringList{kNearlyEmpty});
        QCOMPARE(kit.script->messages[0].kind, Dialogs::MessageKind::ConfirmDanger);
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{answer ? u"1"_s : u"0"_s});
        QCOMPARE(kit.text("edtTotal"), answer ? u"0.00"_s : u"100.00"_s);
    }

    // A room or one named guest is enough: no question.
    void roomOrGuestSavesWithoutAQuestion_data() {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("guest");
        QTest::newRow("room only") << u"808"_s << QString();
        QTest::newRow("guest only") << QString() << u"张三"_s;
    }
    void roomOrGuestSavesWithoutAQuestion() {
        QFETCH(QString, room);
        QFETCH(QString, guest);
        kit.open();
        kit.type("cbbRoomNo", room);
        kit.setGuests({{guest}});
        kit.click("btnOnlyAdd");
        QCOMPARE(kit.script->texts(), QStringList{});
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"1"_s});
    }

    // A check-out before the check-in is refused; days that differ from the nights are asked about once,
    // both numbers shown, default Yes.
    void datesAgreeWithThemselves_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("checkOut");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("stored"); // after a Yes to a question
        const QString refused = u"退房时间（%1）早于入住时间（2024-05-01 14:00），收据未保存。"_s;
        for (const char* button : {"btnOnlyAdd", "btnEdit"}) {
            QTest::addRow("%s: a day before", button)
                << QString::fromLatin1(button) << QDate(2024, 4, 30) << u"12:00"_s << u"1"_s
                << QStringList{refused.arg(u"2024-04-30 12:00"_s)} << false;
            QTest::addRow("%s: same day, earlier hour", button)
                << QString::fromLatin1(button) << QDate(2024, 5, 1) << u"12:00"_s << u"1"_s
                << QStringList{refused.arg(u"2024-05-01 12:00"_s)} << false;
            QTest::addRow("%s: hourly room", button)
                << QString::fromLatin1(button) << QDate(2024, 5, 1) << u"18:00"_s << u"1"_s
                << QStringList{daysQuestion(u"1"_s, 0)} << true;
            QTest::addRow("%s: two nights, three days", button)
                << QString::fromLatin1(button) << QDate(2024, 5, 3) << u"12:00"_s << u"3"_s
                << QStringList{daysQuestion(u"3"_s, 2)} << true;
            QTest::addRow("%s: half a day more", button)
                << QString::fromLatin1(button) << QDate(2024, 5, 2) << u"18:00"_s << u"1.5"_s
                << QStringList{daysQuestion(u"1.5"_s, 1)} << true;
            QTest::addRow("%s: agreeing", button) << QString::fromLatin1(button) << QDate(2024, 5, 3)
                                                  << u"12:00"_s << u"2"_s << QStringList{} << true;
        }
    }
    void datesAgreeWithThemselves() {
        QFETCH(QString, button);
        QFETCH(QDate, checkOut);
        QFETCH(QString, hour);
        QFETCH(QString, days);
        QFETCH(QStringList, messages);
        QFETCH(bool, stored);
        const bool change = button == u"btnEdit"_s;
        kit.open();
        fillOneNight();
        if (change) {
            kit.click("btnOnlyAdd");
            kit.doubleClickHistory(1);
        }
        const QStringList before = storedAmounts();
        kit.w<QDateEdit>("edtCheckOutDate")->setDate(checkOut);
        kit.pick("cbbCheckOutTime", hour);
        kit.type("cbbDays", days);
        kit.click(button.toLatin1().constData());
        QCOMPARE(kit.script->texts(), messages);
        if (!messages.isEmpty())
            QCOMPARE(kit.script->messages[0].kind,
                     stored ? Dialogs::MessageKind::Confirm : Dialogs::MessageKind::Error);
        const QString checkOutStored =
            kit.query(u"select CheckOut from tb_ReceiptMain order by ID"_s).value(0).left(16);
        QCOMPARE(checkOutStored, stored ? checkOut.toString(u"yyyy-MM-dd "_s) + hour
                                        : (change ? u"2024-05-02 12:00"_s : QString()));
        if (!stored)
            QCOMPARE(storedAmounts(), before);
    }

    // No to the days question stores nothing and keeps the editor.
    void daysQuestionAnsweredNo() {
        kit.open();
        fillOneNight();
        kit.type("cbbDays", u"2"_s);
        kit.script->confirmAnswers.enqueue(false);
        kit.click("btnOnlyAdd");
        QCOMPARE(kit.script->texts(), QStringList{daysQuestion(u"2"_s, 1)});
        QCOMPARE(kit.query(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        QCOMPARE(kit.text("edtTotal"), u"376.00"_s);
    }

    // A pasted amount is read as the clerk means it; anything else is refused with the box's message.
    void pastedAmountsCleaned_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown"); // empty: refused, the box keeps "5"
        for (const char* field : {"edtCharge", "edtDeposit", "cbbDays"}) {
            QTest::addRow("%s: blanks around", field) << field << u"  258.50 "_s << u"258.50"_s;
            QTest::addRow("%s: full-width digits", field) << field << u"２５８.５０"_s << u"258.50"_s;
            QTest::addRow("%s: full-width point and blank", field)
                << field << u"２５８．５０　"_s << u"258.50"_s;
            QTest::addRow("%s: trailing yuan", field) << field << u"258.50元"_s << u"258.50"_s;
            QTest::addRow("%s: trailing yuan sign", field) << field << u"258.50 ￥"_s << u"258.50"_s;
            QTest::addRow("%s: minus", field) << field << u"-5"_s << QString();
            QTest::addRow("%s: letters", field) << field << u"258.50 RMB"_s << QString();
            QTest::addRow("%s: blank inside", field) << field << u"258 50"_s << QString();
            QTest::addRow("%s: two yuan", field) << field << u"258元元"_s << QString();
            QTest::addRow("%s: second point", field) << field << u"1.2.3"_s << QString();
        }
    }
    void pastedAmountsCleaned() {
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        kit.open();
        const QByteArray name = field.toLatin1();
        kit.type(name.constData(), u"5"_s);
        focusOn(name.constData());
        QLineEdit* line = qobject_cast<QLineEdit*>(kit.w(name.constData()));
        if (!line)
            line = kit.box(name.constData())->lineEdit();
        line->selectAll();
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(kit.w(name.constData()), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(kit.text(name.constData()), shown.isEmpty() ? u"5"_s : shown);
        const QHash<QString, QString> messages{{u"edtCharge"_s, u"房费必须是数字！"_s},
                                               {u"edtDeposit"_s, u"押金必须是数字！"_s},
                                               {u"cbbDays"_s, u"天数必须是数字！"_s}};
        QCOMPARE(kit.script->texts(), shown.isEmpty() ? QStringList{messages[field]} : QStringList{});
        if (field == u"edtCharge"_s)
            QCOMPARE(kit.text("edtTotal"), shown.isEmpty() ? u"5.00"_s : u"258.50"_s);
    }

    // Single-line fields never store a tab, a line break or another control character.
    void controlCharactersBecomeBlanks() {
        kit.open();
        kit.type("cbbRoomNo", u"808"_s);
        kit.box("cbbRoomNo")->setEditText(u"80\t8"_s);
        kit.box("cbbRemarkMain")->setEditText(u"含早\r\n押金\x01退还"_s);
        kit.setGuests({{u"黄磊\t13800000000\n第二行"_s, u"138\t0000\u2028"_s, u"\n11010519491231002X"_s,
                        u"浙A\x1b"
                        u"12345"_s,
                        u"杭州\r西湖"_s, u"是\n"_s}});
        kit.click("btnOnlyAdd");
        QCOMPARE(kit.script->texts(), QStringList{});
        QCOMPARE(kit.query(u"select RoomNo || '|' || Remark from tb_ReceiptMain"_s),
                 QStringList{u"80 8|含早  押金 退还"_s});
        QCOMPARE(storedGuests(),
                 QStringList{u"1|黄磊 13800000000 第二行|138 0000|11010519491231002X|浙A 12345|杭州 西湖"_s});
        QCOMPARE(kit.query(u"select VIP from tb_ReceiptDetail"_s), QStringList{u"是"_s});
    }

    // Ctrl+V on a selected guest cell pastes over it, as one line.
    void ctrlVPastesIntoASelectedGuestCell() {
        kit.open();
        focusOn("sgGuest");
        StringGrid* grid = kit.guests();
        grid->setCells(1, 1, u"旧名"_s);
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QGuiApplication::clipboard()->setText(u"黄磊\t138\n第二行"_s);
        QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // on to the phone cell
        QCOMPARE(grid->Cells(1, 1), u"黄磊 138 第二行"_s);
        kit.type("cbbRoomNo", u"808"_s);
        kit.click("btnOnlyAdd");
        QCOMPARE(kit.query(u"select Name from tb_ReceiptDetail"_s), QStringList{u"黄磊 138 第二行"_s});
    }
};

QTEST_MAIN(TestReceiptTruth)
#include "tst_receipttruth.moc"
