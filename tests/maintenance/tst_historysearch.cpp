// The history's search box on the real main window: what a clerk types finds the receipts by number,
// room, guest name, phone or ID number, the list keeps its order, and Esc brings the whole list back.
#include "tests/maintenance/ReceiptWindowKit.h"

class TestHistorySearch : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;

    void addGuest(const QString& no, const QString& name, const QString& phone, const QString& id) const {
        kit.fixture->execRaw(u"insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name, Phone, IDCard) "
                             "values (1, '%1', '%2', '%3', '%4')"_s.arg(no, name, phone, id));
    }
    // Four receipts in two rooms; 0003 has two guests.
    void fill() const {
        kit.addReceipt(u"0001"_s, u"2024-05-01 10:00:00"_s);
        kit.addReceipt(u"0002"_s, u"2024-05-02 10:00:00"_s);
        kit.addReceipt(u"0003"_s, u"2024-05-03 10:00:00"_s);
        kit.addReceipt(u"0004"_s, u"2024-05-04 10:00:00"_s);
        kit.fixture->execRaw(
            u"update tb_ReceiptMain set RoomNo = '102' where ReceiptNO in ('0002', '0004')"_s);
        addGuest(u"0001"_s, u"张三丰"_s, u"13800001234"_s, u"330102199001011234"_s);
        addGuest(u"0002"_s, u"李四"_s, u"13911112222"_s, u"330102198502023456"_s);
        addGuest(u"0003"_s, u"王五"_s, u"13700005678"_s, u"11010119900307123X"_s);
        addGuest(u"0003"_s, u"张小明"_s, u"13600009999"_s, u"110101200001019876"_s);
        addGuest(u"0004"_s, u"赵六"_s, u"15000001234"_s, u"440101197001015555"_s);
    }
    QStringList shownNumbers() const {
        QStringList numbers;
        for (int r = 1; r < kit.history()->RowCount(); ++r)
            numbers << kit.history()->Cells(1, r);
        return numbers;
    }
    void search(const QString& text) const {
        kit.type("edtHistorySearch", text);
        QTest::keyClick(kit.w("edtHistorySearch"), Qt::Key_Return);
    }

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    void init() { kit.begin(); }
    void cleanup() { kit.end(); }

    void findsByWhatTheClerkKnows_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("number") << u"0003"_s << QStringList{u"0003"_s};
        QTest::newRow("room") << u"102"_s << QStringList{u"0004"_s, u"0002"_s};
        QTest::newRow("name part") << u"张"_s << QStringList{u"0003"_s, u"0001"_s};
        QTest::newRow("whole name, spaces around") << u" 李四 "_s << QStringList{u"0002"_s};
        QTest::newRow("phone tail") << u"1234"_s << QStringList{u"0004"_s, u"0001"_s};
        QTest::newRow("whole phone") << u"13700005678"_s << QStringList{u"0003"_s};
        QTest::newRow("ID tail") << u"023456"_s << QStringList{u"0002"_s};
        QTest::newRow("ID tail with X") << u"07123x"_s << QStringList{u"0003"_s};
        QTest::newRow("whole ID") << u"110101200001019876"_s << QStringList{u"0003"_s};
        // Only a tail counts: digits from the middle of a phone or an ID find nothing.
        QTest::newRow("phone middle") << u"0000"_s << QStringList{};
        QTest::newRow("ID middle") << u"199001"_s << QStringList{};
        QTest::newRow("no match") << u"钱七"_s << QStringList{};
        QTest::newRow("wildcard is no pattern") << u"%"_s << QStringList{};
        QTest::newRow("quote") << u"O'Neil"_s << QStringList{};
    }
    void findsByWhatTheClerkKnows() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        fill();
        kit.open();
        QCOMPARE(shownNumbers(), (QStringList{u"0004"_s, u"0003"_s, u"0002"_s, u"0001"_s}));
        search(typed);
        QCOMPARE(shownNumbers(), found);
        QCOMPARE(kit.w<QGroupBox>("grpHistory")->title(), u"【收据记录：%1】"_s.arg(found.size()));
    }

    // A search keeps the order the clerk chose and the highlighted receipt when it is found; Esc empties
    // the box and shows every receipt again, still in that order.
    void keepsTheOrderAndEscClears() {
        fill();
        kit.open();
        StringGrid* grid = kit.history();
        grid->sortRows(1, Qt::AscendingOrder);
        QCOMPARE(shownNumbers(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s}));
        grid->setRow(4); // 0004
        search(u"1234"_s);
        QCOMPARE(shownNumbers(), (QStringList{u"0001"_s, u"0004"_s}));
        QCOMPARE(grid->Cells(1, grid->Row()), u"0004"_s);
        QTest::keyClick(kit.w("edtHistorySearch"), Qt::Key_Escape);
        QCOMPARE(kit.text("edtHistorySearch"), QString());
        QCOMPARE(shownNumbers(), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s}));
        QCOMPARE(grid->Cells(1, grid->Row()), u"0004"_s);
        QCOMPARE(kit.w<QGroupBox>("grpHistory")->title(), u"【收据记录：4】"_s);
    }

    // A search that finds more receipts than the list names by number pages through them as any list does.
    void manyFoundArePagedToo() {
        kit.fixture->execRaw(
            u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 1001) "
            "insert into tb_ReceiptMain (ReceiptNO, RoomNo, Total) "
            "select cast(10000 + i as text), '999', i from n"_s);
        kit.addReceipt(u"0001"_s, u"2024-05-01 10:00:00"_s);
        kit.open();
        search(u"999"_s);
        StringGrid* grid = kit.history();
        QCOMPARE(kit.w<QGroupBox>("grpHistory")->title(), u"【收据记录：1001】"_s);
        QCOMPARE(grid->Cells(1, 1), u"11001"_s);
        QCOMPARE(grid->Cells(1, 1001), u"10001"_s);
        grid->sortRows(6, Qt::AscendingOrder);
        QCOMPARE(grid->Cells(1, 1), u"10001"_s);
        QCOMPARE(grid->Cells(1, 700), u"10700"_s);
    }

    // The search looks within the range shown: today's receipts only when the box says so.
    void searchesWithinTheRange() {
        fill();
        const QString today = QDateTime::currentDateTime().toString(u"yyyy-MM-dd 09:00:00"_s);
        kit.fixture->execRaw(
            u"update tb_ReceiptMain set ReceiptDate = '%1' where ReceiptNO = '0004'"_s.arg(today));
        kit.open();
        kit.pick("cbbListFilter", u"当天单据"_s);
        search(u"102"_s);
        QCOMPARE(shownNumbers(), QStringList{u"0004"_s});
    }
};

QTEST_MAIN(TestHistorySearch)
#include "tst_historysearch.moc"
