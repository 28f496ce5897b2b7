// What the editor stores, column by column, for ordinary and odd input: the rows a save writes must not
// change when the code between the editor and the statements does.
#include "tests/maintenance/ReceiptWindowKit.h"

namespace {

// One clerk's input, kept as texts and not as numbers, so that odd forms such as ".50", "007" or
// an empty charge reach the boxes as they are. A guest is a list of name, phone, ID card, plate,
// address and VIP; it may be shorter or empty, which leaves a gap in the guest list.
struct EditorInput {
    QString room;
    QString charge; // set as the box's text, as a paste puts it there
    QString days;
    QString deposit;
    QString remark;
    QVector<QStringList> guests;
};

} // namespace

// Needed for addColumn and QFETCH to carry the struct, and placed outside the unnamed namespace
// because the macro specialises a Qt template.
Q_DECLARE_METATYPE(EditorInput)

class TestStoredReceipts : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;

    // The dates are the same for all inputs and lie three nights apart, whatever the days say; the
    // expected totals follow the days. setText goes past a line edit's validator, so a charge such
    // as -12.345 gets in.
    void fill(const EditorInput& input) {
        kit.type("cbbRoomNo", input.room);
        kit.edit("edtCharge")->setText(input.charge);
        kit.box("cbbDays")->setEditText(input.days);
        kit.edit("edtDeposit")->setText(input.deposit);
        kit.w<QDateEdit>("edtCheckInDate")->setDate(QDate(2016, 8, 28));
        kit.pick("cbbCheckInTime", u"14:00"_s);
        kit.w<QDateEdit>("edtCheckOutDate")->setDate(QDate(2016, 8, 31));
        kit.pick("cbbCheckOutTime", u"12:00"_s);
        kit.box("cbbRemarkMain")->setEditText(input.remark);
        kit.setGuests(input.guests);
    }

    // Every stored column but the ID and the moment of saving, the total to its last bit.
    QStringList storedMain() const {
        // The database joins the columns, so a null in one of them would make the whole row null
        // and fail the comparison. The nine digit columns run from the highest place to the lowest
        // and hold cents: 360 yields 叁陆零零零.
        QStringList rows = kit.query(
            u"select ReceiptNO || '|' || RoomNo || '|' || Deposit || '|' || CheckIn || '|' || CheckOut || "
            u"'|' "
            "|| Payee || '|' || TotalBig || '|' || TotalBig9 || TotalBig8 || TotalBig7 || TotalBig6 || "
            "TotalBig5 || TotalBig4 || TotalBig3 || TotalBig2 || TotalBig1 || '|' || Remark || '|' || "_s +
            TestFixture::ForEngine(u"typeof(Total) || ' ' || printf('%!.17g', Total)"_s,
                                   u"pg_typeof(Total)::text || ' ' || Total::text"_s) +
            u" from tb_ReceiptMain order by ID"_s);
        // Both engines' texts of the double, in one form.
        for (QString& row : rows) {
            // The type's name may contain a blank itself ("double precision"), so the number
            // starts after the last blank and the type after the last bar.
            const qsizetype blank = row.lastIndexOf(QLatin1Char(' '));
            QString type = row.mid(row.lastIndexOf(QLatin1Char('|')) + 1, blank - row.lastIndexOf('|') - 1);
            type = type == u"double precision"_s ? u"real"_s : type;
            // Seventeen significant digits tell any two doubles apart, so 2.67 appears as
            // 2.6699999999999999 whichever engine wrote it.
            row = row.left(row.lastIndexOf(QLatin1Char('|')) + 1) + type + QLatin1Char(' ') +
                  QString::number(row.mid(blank + 1).toDouble(), 'g', 17);
        }
        return rows;
    }
    QStringList storedGuests() const {
        // index is a keyword in SQLite, hence the quotes around the column name.
        return kit.query(
            u"select \"index\" || '|' || ReceiptNO || '|' || Name || '|' || Phone || '|' || IDCard "
            "|| '|' || PlateNo || '|' || Address || '|' || VIP from tb_ReceiptDetail order by ID"_s);
    }

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    // Runs before each data row too. All expected rows carry receipt number 0001, so every one of
    // them has to start without earlier receipts.
    void init() { kit.begin(); }
    void cleanup() { kit.end(); }

    void addStoresTheseRows_data();
    void addStoresTheseRows();
    void changeStoresTheseRows();
};

// The expected main text reads: number, room, deposit, check-in, check-out, payee, total in
// capitals, its digits, remark, then the total's type and value.
void TestStoredReceipts::addStoresTheseRows_data() {
    QTest::addColumn<EditorInput>("input");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QStringList>("guests");

    const QVector<QStringList> noGuests;
    QTest::newRow("120 x 3")
        << EditorInput{u"101"_s, u"120"_s, u"3"_s, u"200"_s, u"安静"_s, noGuests}
        << u"0001|101|200|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|叁佰陆拾零元零角零分|叁陆零零零|安静|real 360"_s
        << QStringList{};
    // Rounding comes after the multiplication: 10.005 x 3 = 30.015 gives 30.02, while a charge
    // first rounded to 10.01 would give 30.03.
    QTest::newRow("charge with a third decimal")
        << EditorInput{u"102"_s, u"10.005"_s, u"3"_s, u"0"_s, QString(), noGuests}
        << u"0001|102|0|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|叁拾零元零角贰分|叁零零贰||real 30.02"_s
        << QStringList{};
    // The double nearest to 2.675 lies just below it, so the total is 2.67. The next row's 0.125
    // is exact in binary, and that half goes up to 0.13.
    QTest::newRow("2.675 a day")
        << EditorInput{u"103"_s, u"2.675"_s, u"1"_s, u"1.5"_s, QString(), noGuests}
        << u"0001|103|1.5|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|贰元陆角柒分|贰陆柒||real 2.6699999999999999"_s
        << QStringList{};
    QTest::newRow("exact half cent")
        << EditorInput{u"104"_s, u"0.125"_s, u"1"_s, u".50"_s, QString(), noGuests}
        << u"0001|104|.50|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|零元壹角叁分|零壹叁||real 0.13"_s
        << QStringList{};
    // In doubles 1.1 x 3 is 3.3000000000000003; the stored value is the double nearest to 3.3, so
    // the product is rounded before it is saved. The deposit keeps its leading zeros.
    QTest::newRow("1.1 x 3")
        << EditorInput{u"105"_s, u"1.1"_s, u"3"_s, u"007"_s, QString(), noGuests}
        << u"0001|105|007|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|叁元叁角零分|叁叁零||real 3.2999999999999998"_s
        << QStringList{};
    QTest::newRow("a third of a day")
        << EditorInput{u"106"_s, u"90"_s, u"0.333"_s, u"0"_s, QString(), noGuests}
        << u"0001|106|0|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|贰拾玖元玖角柒分|贰玖玖柒||real 29.969999999999999"_s
        << QStringList{};
    // 99.995 x 1.5 = 149.9925 becomes 149.99; a charge rounded to 100.00 beforehand would give
    // 150.00.
    QTest::newRow("half a day, third decimals")
        << EditorInput{u"107"_s, u"99.995"_s, u"1.5"_s, u"0"_s, QString(), noGuests}
        << u"0001|107|0|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|壹佰肆拾玖元玖角玖分|壹肆玖玖玖||real 149.99000000000001"_s
        << QStringList{};
    // 9999999.99 is 999999999 cents and fills all nine digit columns.
    QTest::newRow("largest receipt")
        << EditorInput{u"108"_s, u"9999999.99"_s, u"1"_s, u"0"_s, QString(), noGuests}
        << u"0001|108|0|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分|玖玖玖玖玖玖玖玖玖||real 9999999.9900000002"_s
        << QStringList{};
    // -12.345 x 2 = -24.69. The capitals begin with 负, while the digit columns show no minus, only
    // ￥ before the first digit.
    QTest::newRow("pasted negative charge")
        << EditorInput{u"109"_s, u"-12.345"_s, u"2"_s, u"0"_s, QString(), noGuests}
        << u"0001|109|0|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|负贰拾肆元陆角玖分|￥贰肆陆玖||real -24.690000000000001"_s
        << QStringList{};
    QTest::newRow("zero days")
        << EditorInput{u"110"_s, u"288"_s, u"0"_s, u""_s, QString(), noGuests}
        << u"0001|110||2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|零元零角零分|零零零||real 0"_s
        << QStringList{};
    // An empty charge counts as zero. The deposit loses its outer blanks; the remark keeps them.
    QTest::newRow("empty charge")
        << EditorInput{u"111"_s, u""_s, u"2"_s, u" 9 "_s, u" 备注 "_s, noGuests}
        << u"0001|111|9|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|零元零角零分|零零零| 备注 |real 0"_s
        << QStringList{};
    // Guests 2 and 4 have no name and are left out, but the others keep their places: 1, 3 and 5.
    // Outer blanks go from the guests' fields but not from the room, a final x of the ID card
    // becomes X while "abc" stays as it is, and an unknown VIP text is stored unchanged. The total
    // is 168 x 2 = 336.
    QTest::newRow("guests with gaps and blanks")
        << EditorInput{u" 201 "_s,
                       u"168"_s,
                       u"2"_s,
                       u"300"_s,
                       u"O'Neil"_s,
                       {{u" 张三 "_s, u"138"_s, u" 11010519491231002x "_s, u"浙A1"_s, u"杭州"_s, u"是"_s},
                        {u"  "_s, u""_s, u""_s, u""_s, u""_s, u"否"_s},
                        {u"李'四"_s, u""_s, u""_s, u""_s, u""_s, u"否"_s},
                        {},
                        {u"王五"_s, u"+86 1"_s, u"abc"_s, u" "_s, u"上海 "_s, u"maybe"_s}}}
        << u"0001| 201 |300|2016-08-28 14:00:00|2016-08-31 12:00:00|王小二|叁佰叁拾陆元零角零分|叁叁陆零零|O'Neil|real 336"_s
        << QStringList{u"1|0001|张三|138|11010519491231002X|浙A1|杭州|是"_s, u"3|0001|李'四|||||否"_s,
                       u"5|0001|王五|+86 1|abc||上海|maybe"_s};
}

void TestStoredReceipts::addStoresTheseRows() {
    QFETCH(EditorInput, input);
    QFETCH(QString, main);
    QFETCH(QStringList, guests);
    kit.open();
    fill(input);
    kit.click("btnOnlyAdd");
    // The dates are three nights apart: other days are asked about once, and taken.
    const QString days = kit.text("cbbDays");
    // Compares all messages shown: none for 3 days, exactly one question for any other text, such
    // as 1.5 against 3 nights.
    QCOMPARE(
        kit.script->texts(),
        days == u"3"_s
            ? QStringList{}
            : QStringList{u"天数是 %1 天，入住日期到退房日期是 3 晚，两者不同。\r仍然保存吗？"_s.arg(days)});
    QCOMPARE(storedMain(), QStringList{main});
    QCOMPARE(storedGuests(), guests);
}

// A receipt loaded and saved again stores what it held, its total read back from the list.
void TestStoredReceipts::changeStoresTheseRows() {
    kit.open();
    // 10.005 x 3 is stored as 30.02, which no daily charge in whole cents gives back: 10.01 x 3 is
    // 30.03. A total worked out again from a rounded charge would therefore show.
    fill({u"301"_s, u"10.005"_s, u"3"_s, u"200"_s, u"旧"_s, {{u"甲"_s, u"1"_s}, {}, {u"乙"_s}}});
    kit.click("btnOnlyAdd");
    const QStringList added = storedMain();
    kit.doubleClickHistory(1);
    kit.click("btnEdit");
    QCOMPARE(storedMain(), added);
}

QTEST_MAIN(TestStoredReceipts)
#include "tst_storedreceipts.moc"
