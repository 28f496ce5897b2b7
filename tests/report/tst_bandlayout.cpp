// How bands and their objects are laid out: growth pushing what lies below it, and the bands kept on
// one page when a page breaks. The tests read the prepared pages' display lists.
#include "ReportTestUtil.h"

#include "report/ReportData.h"

#include <QtTest>

using namespace report;
using reporttest::bandXml;
using reporttest::build;
using reporttest::Fr3;
using reporttest::kTop;
using reporttest::memo;

namespace {

// A6 paper with 10 mm margins: 483.8 px for the bands.
const QString kA6 =
    QStringLiteral("PaperWidth=\"105\" PaperHeight=\"148\" LeftMargin=\"10\" RightMargin=\"10\" "
                   "TopMargin=\"10\" BottomMargin=\"10\"");

// Makes a source with the single column "n", counting from 1 to `rows` as text. The templates ask
// for that column by name, as in [Orders."n"], so a printed text shows which row it came from.
// With rows = 0 the source has its column and no rows.
std::shared_ptr<TableDataSource> numbered(const QString& name, int rows) {
    auto source = std::make_shared<TableDataSource>(name, QStringList{QStringLiteral("n")});
    for (int i = 0; i < rows; ++i)
        source->addRow({QString::number(i + 1)});
    return source;
}

// A title of `titleHeight` and then the bands, on A6.
PreparedReport buildA6(double titleHeight, const QString& bands, const DataSources& data) {
    // The title's memo is 20 px high at the band's top whatever titleHeight is; the rest of the
    // height only uses up the page. The bands get 483.8 - titleHeight: a title of 380 leaves 103.8
    // px, one of 100 leaves 383.8 px.
    return build(Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, titleHeight, {},
                             memo(QStringLiteral("mT"), QStringLiteral("title"))) +
                         bands,
                     kA6),
                 data);
}

QStringList bodyTexts(const PreparedReport& r, int page) {
    // The title that buildA6 puts on top is taken out, so the expected lists hold the bands' texts
    // alone. All whole matches go, so no band under test may print exactly "title".
    QStringList texts = r.texts(page);
    texts.removeAll(QStringLiteral("title"));
    return texts;
}

// Ten staff rows as vertical bands after `before`: an 80 px header column, then 100 px columns. With
// reprintHeader the header comes again on each new page.
PreparedReport verticalStaffList(const QString& before, bool reprintHeader) {
    DataSources data;
    data.add(numbered(QStringLiteral("Staff"), 10));
    // Filled in two stages: Left and Width first, then the finished text goes into the band
    // through one arg call that takes all its strings at once. Such a call does not search the
    // inserted text for further markers.
    const QString vertical = QStringLiteral("Vertical=\"True\" Left=\"%1\" Width=\"%2\"");
    const QString header = QStringLiteral("<TfrxHeader Name=\"VH\" Height=\"300\"%1 %2>%3</TfrxHeader>")
                               .arg(reprintHeader ? QStringLiteral(" ReprintOnNewPage=\"True\"") : QString(),
                                    vertical.arg(0).arg(80),
                                    memo(QStringLiteral("mHead"), QStringLiteral("姓名"), 10, 20, {}, 80));
    const QString staff =
        QStringLiteral(
            "<TfrxMasterData Name=\"VD\" Height=\"300\" DataSetName=\"Staff\" %1>%2</TfrxMasterData>")
            .arg(vertical.arg(80).arg(100),
                 memo(QStringLiteral("mName"), QStringLiteral("staff [Staff.\"n\"]"), 10, 20, {}, 100));
    return build(Fr3(before + header + staff), data);
}

} // namespace

// The private slots are the tests, found through the meta-object that Q_OBJECT asks for. QtTest
// runs a slot ending in _data first, then calls its partner once per row added; QFETCH picks the
// columns up by name and type, so both halves must agree on these. The class has no fields: a test
// builds its own template and report, and the order of the tests does not matter.
class TestBandLayout : public QObject {
    Q_OBJECT

private slots:
    void growthPushesWhatLiesBelow_data();
    void growthPushesWhatLiesBelow();
    void keptOnOnePage_data();
    void keptOnOnePage();
    void keptGroupLongerThanAPageStillBreaks();
    void verticalBandsPrintAcross();
    void verticalBandKeepsToItsFilter();
    void tableCellsOnTheirGrid();
    void tableRowsStretchToTheirText();
    void tableOnThePageWithItsFontAndFill();
    void verticalHeaderReprintedOnNewPage();
    void decimalCommasInSizes_data();
    void decimalCommasInSizes();
    void chartPlaceholderOfTheChartsSize();
    void cellsOfARowGrowTogether();
    void pageColumnsAcross_data();
    void pageColumnsAcross();
};

void TestBandLayout::growthPushesWhatLiesBelow_data() {
    QTest::addColumn<QString>("object"); // the element placed against the growing memo
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("expected"); // "growth": moved by it, "reach": to its new bottom

    // Top is left out because growthPushesWhatLiesBelow writes it in from its own column. An empty
    // shift leaves out the ShiftMode attribute, so the default mode applies.
    const auto memoAt = [](double left, double width, const QString& shift = {}) {
        return QStringLiteral(
                   "<TfrxMemoView Name=\"X\" Left=\"%1\" Width=\"%2\" Height=\"10\" %3 Text=\"x\"/>")
            .arg(left)
            .arg(width)
            .arg(shift.isEmpty() ? QString() : QStringLiteral("ShiftMode=\"%1\"").arg(shift));
    };
    // With Width 0 the line shares no width with the memo, so comparing overlapping widths alone
    // would miss it. The two rows using it fix the rule: a line at 40, inside 0..80, is pushed,
    // and one at 80, on the edge, is not.
    const auto lineAt = [](double left) {
        return QStringLiteral(
                   "<TfrxLineView Name=\"X\" Left=\"%1\" Width=\"0\" Height=\"10\" Frame.Typ=\"1\"/>")
            .arg(left);
    };
    // The growing memo spans 0..80 and is 20 high by design.
    QTest::newRow("below") << memoAt(0, 80) << 30.0 << "growth";
    // 60..140 shares only 20 px with 0..80, and that is enough to be pushed. The next row starts
    // at 80, where the memo ends, and stays.
    QTest::newRow("below, partly overlapping") << memoAt(60, 80) << 30.0 << "growth";
    QTest::newRow("touching its right side") << memoAt(80, 80) << 30.0 << "";
    QTest::newRow("far to the side") << memoAt(400, 80) << 30.0 << "";
    // The memo's designed bottom is at 20. A top of 19 is 1 px above it and does not count as
    // below; the 19.6 of the next row is 0.4 px above it and still does.
    QTest::newRow("starting inside its box") << memoAt(0, 80) << 19.0 << "";
    QTest::newRow("within half a pixel of its bottom") << memoAt(0, 80) << 19.6 << "growth";
    QTest::newRow("vertical line under it") << lineAt(40) << 30.0 << "growth";
    QTest::newRow("vertical line on its edge") << lineAt(80) << 30.0 << "";
    QTest::newRow("never shifts") << memoAt(0, 80, QStringLiteral("smDontShift")) << 30.0 << "";
    // This mode moves the object only if the grown memo reaches it, and then just to the memo's
    // new bottom. Growth is checked to be over 20 px, so the bottom passes 40 and is sure to reach
    // 25; to reach the 380 of the next row it would have to grow by more than 360 px.
    QTest::newRow("when overlapped, reached")
        << memoAt(0, 80, QStringLiteral("smWhenOverlapped")) << 25.0 << "reach";
    QTest::newRow("when overlapped, clear")
        << memoAt(0, 80, QStringLiteral("smWhenOverlapped")) << 380.0 << "";
    // Pushed only by the wide bar at 200, which the growth moved without making it taller.
    QTest::newRow("through a moved object") << memoAt(250, 50) << 220.0 << "growth";
}

// Growth depends on the font's metrics, so it is measured on the printed memo and the expected
// places are worked out from it. If the memo prints 70 px high, growth is 50: an object at 30 is
// then expected at 80 for "growth", at 70 for "reach" and at 30 for an empty string.
void TestBandLayout::growthPushesWhatLiesBelow() {
    QFETCH(QString, object);
    QFETCH(double, top);
    QFETCH(QString, expected);
    // Both helpers of the data slot write Name="X", and the missing Top is hooked onto that. With
    // the name written any other way nothing would be replaced, and the object would have no Top.
    object.replace(QStringLiteral("Name=\"X\""), QStringLiteral("Name=\"X\" Top=\"%1\"").arg(top));
    const QString grows =
        QStringLiteral("<TfrxMemoView Name=\"G\" Width=\"80\" Height=\"20\" "
                       "StretchMode=\"smActualHeight\" Text=\"一二三四五六七八九十一二三四五六七八九十\"/>");
    const QString bar =
        QStringLiteral("<TfrxMemoView Name=\"Bar\" Top=\"200\" Width=\"300\" Height=\"10\"/>");
    const PreparedReport r = build(Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 400,
                                               QStringLiteral("Stretched=\"True\""), grows + bar + object)));
    const DisplayItem* g = r.findItem(0, QStringLiteral("G"));
    const double growth = g->rect.height() - 20;
    // Without growth, pushed and unpushed places would be the same and the rows would prove
    // nothing.
    QVERIFY(growth > 20);
    // The bar lies under the memo in all the rows and moves by the full growth. The row "through a
    // moved object" builds on this: its X at 250..300 is under the bar but not under the memo.
    QCOMPARE(r.findItem(0, QStringLiteral("Bar"))->rect.top(), kTop + 200 + growth);
    const double want = expected == QLatin1String("growth")  ? top + growth
                        : expected == QLatin1String("reach") ? 20 + growth
                                                             : top;
    QCOMPARE(r.findItem(0, QStringLiteral("X"))->rect.top(), kTop + want);
}

void TestBandLayout::keptOnOnePage_data() {
    QTest::addColumn<QString>("bands");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("page1");
    QTest::addColumn<QStringList>("page2");

    // After a 380 px title, 100 px are left: four 20 px bands and a bit.
    const auto together = [](bool keep) {
        // An order and its three lines take 80 of the 103.8 px. The 23.8 px left would hold "order
        // 2" by itself: kept together, the whole second order goes to page 2, otherwise only its
        // lines do.
        return bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("M"), 400, 20,
                       QStringLiteral("DataSetName=\"Orders\" %1")
                           .arg(keep ? QStringLiteral("KeepTogether=\"True\"") : QString()),
                       memo(QStringLiteral("mOrder"), QStringLiteral("order [Orders.\"n\"]"))) +
               bandXml(QStringLiteral("TfrxDetailData"), QStringLiteral("D"), 500, 20,
                       QStringLiteral("DataSetName=\"Lines\""),
                       memo(QStringLiteral("mLine"), QStringLiteral("line [Lines.\"n\"]")));
    };
    const QStringList order1{"order 1", "line 1", "line 2", "line 3"};
    const QStringList order2{"order 2", "line 1", "line 2", "line 3"};
    QTest::newRow("keep together") << together(true) << true << order1 << order2;
    QTest::newRow("without keep together")
        << together(false) << false << (order1 + QStringList{"order 2"}) << order2.mid(1);

    const auto footer = [](bool keep) {
        // Five rows take 100 of the 103.8 px, so the 20 px footer cannot follow them. KeepFooter
        // binds the footer to the last row, not to the whole list: row 5 moves with it and the
        // other four stay.
        return bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("M"), 400, 20,
                       QStringLiteral("DataSetName=\"Five\" %1")
                           .arg(keep ? QStringLiteral("KeepFooter=\"True\"") : QString()),
                       memo(QStringLiteral("mRow"), QStringLiteral("row [Five.\"n\"]"))) +
               bandXml(QStringLiteral("TfrxFooter"), QStringLiteral("F"), 500, 20, {},
                       memo(QStringLiteral("mTotal"), QStringLiteral("total")));
    };
    const QStringList rows{"row 1", "row 2", "row 3", "row 4", "row 5"};
    QTest::newRow("keep footer") << footer(true) << true << rows.mid(0, 4) << QStringList{"row 5", "total"};
    QTest::newRow("without keep footer") << footer(false) << false << rows << QStringList{"total"};

    const auto child = [](bool keep) {
        // Child names the band printed after each row. Two pairs of row and note take 80 px; the
        // third row would still fit in the 23.8 px left, but its note would not, so KeepChild
        // moves the pair.
        return bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("M"), 400, 20,
                       QStringLiteral("DataSetName=\"Three\" Child=\"C\" %1")
                           .arg(keep ? QStringLiteral("KeepChild=\"True\"") : QString()),
                       memo(QStringLiteral("mRow"), QStringLiteral("row [Three.\"n\"]"))) +
               bandXml(QStringLiteral("TfrxChild"), QStringLiteral("C"), 500, 20, {},
                       memo(QStringLiteral("mNote"), QStringLiteral("note [Three.\"n\"]")));
    };
    const QStringList firstTwo{"row 1", "note 1", "row 2", "note 2"};
    QTest::newRow("keep child") << child(true) << true << firstTwo << QStringList{"row 3", "note 3"};
    QTest::newRow("without keep child")
        << child(false) << false << (firstTwo + QStringList{"row 3"}) << QStringList{"note 3"};

    // Three rows leave 43.8 px: room for a 30 px header, not for the first row after it.
    const auto header = [](const QString& element, const QString& headerAttrs, const QString& dataAttrs) {
        // One layout serves five test rows: `element` picks a plain or a group header, and
        // KeepHeader can stand on the header or on the data band after it. The list M only fills
        // the page; the header belongs to M2. After the header 13.8 px would be left, too little
        // for a 20 px item.
        return bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("M"), 400, 20,
                       QStringLiteral("DataSetName=\"Three\""),
                       memo(QStringLiteral("mRow"), QStringLiteral("row [Three.\"n\"]"))) +
               bandXml(element, QStringLiteral("H"), 450, 30, headerAttrs,
                       memo(QStringLiteral("mHead"), QStringLiteral("head"))) +
               bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("M2"), 500, 20,
                       QStringLiteral("DataSetName=\"Five\" %1").arg(dataAttrs),
                       memo(QStringLiteral("mItem"), QStringLiteral("item [Five.\"n\"]")));
    };
    const QStringList three{"row 1", "row 2", "row 3"};
    const QStringList items{"item 1", "item 2", "item 3", "item 4", "item 5"};
    const QString keep = QStringLiteral("KeepHeader=\"True\"");
    // The entities stand for characters that an attribute cannot hold as they are. The condition
    // asks whether n is over 9, which is false for all of 1 to 5, so its value does not change
    // between rows, the group does not break, and "head" is expected once.
    const QString group = QStringLiteral("Condition=\"&#60;Five.&#34;n&#34;&#62; &#62; 9\"");
    QTest::newRow("keep header on the header")
        << header(QStringLiteral("TfrxHeader"), keep, {}) << true << three << (QStringList{"head"} + items);
    QTest::newRow("keep header on the data band")
        << header(QStringLiteral("TfrxHeader"), {}, keep) << true << three << (QStringList{"head"} + items);
    QTest::newRow("without keep header")
        << header(QStringLiteral("TfrxHeader"), {}, {}) << false << (three + QStringList{"head"}) << items;
    QTest::newRow("keep group header")
        << header(QStringLiteral("TfrxGroupHeader"), group + QLatin1Char(' ') + keep, {}) << true << three
        << (QStringList{"head"} + items);
    QTest::newRow("without keep group header") << header(QStringLiteral("TfrxGroupHeader"), group, {})
                                               << false << (three + QStringList{"head"}) << items;
}

void TestBandLayout::keptOnOnePage() {
    QFETCH(QString, bands);
    QFETCH(QStringList, page1);
    QFETCH(QStringList, page2);
    DataSources data;
    data.add(numbered(QStringLiteral("Orders"), 2));
    data.add(numbered(QStringLiteral("Lines"), 3));
    data.add(numbered(QStringLiteral("Three"), 3));
    data.add(numbered(QStringLiteral("Five"), 5));
    // The 380 belongs to the arithmetic behind the data rows: changing it, or the bands' heights,
    // moves the page break and with it the expected lists.
    const PreparedReport r = buildA6(380, bands, data);
    QCOMPARE(r.pageCount(), 2);
    QCOMPARE(bodyTexts(r, 0), page1);
    QCOMPARE(bodyTexts(r, 1), page2);
    // What moved starts at the top of the new page.
    const DisplayItem* first = &r.pages[1].items.first();
    // The memos stand at Top 0 of their bands, so the first item's top is also the top of its
    // band.
    QCOMPARE(first->rect.top(), kTop);
}

void TestBandLayout::keptGroupLongerThanAPageStillBreaks() {
    DataSources data;
    data.add(numbered(QStringLiteral("Orders"), 2));
    // An empty A6 page takes 24 bands of 20 px, 480 of the 483.8 px, so an order with 30 lines is
    // too long wherever it starts. A layout that kept looking for a page with room for the whole
    // group would find none.
    data.add(numbered(QStringLiteral("Lines"), 30));
    const PreparedReport r =
        buildA6(100,
                bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("M"), 400, 20,
                        QStringLiteral("DataSetName=\"Orders\" KeepTogether=\"True\""),
                        memo(QStringLiteral("mOrder"), QStringLiteral("order [Orders.\"n\"]"))) +
                    bandXml(QStringLiteral("TfrxDetailData"), QStringLiteral("D"), 500, 20,
                            QStringLiteral("DataSetName=\"Lines\""),
                            memo(QStringLiteral("mLine"), QStringLiteral("line [Lines.\"n\"]"))),
                data);
    // 31 bands of 20 px do not fit any page: the first order stays below the title and breaks where it
    // must; the second starts on a page of its own and breaks the same way.
    QCOMPARE(r.findItem(0, QStringLiteral("mOrder"))->text(), QStringLiteral("order 1"));
    // The page of "order 2" is searched for, as the number of pages the first order takes is not
    // what is tested. The check after the loop ends the test if no page has it, before `page` is
    // used as an index.
    int page = 0;
    while (page < r.pageCount() && !r.texts(page).contains(QStringLiteral("order 2")))
        ++page;
    QVERIFY(page < r.pageCount());
    QCOMPARE(r.texts(page).first(), QStringLiteral("order 2"));
    QCOMPARE(r.findItem(page, QStringLiteral("mOrder"))->rect.top(), kTop);
    int lines = 0;
    for (int p = 0; p < r.pageCount(); ++p)
        lines += int(r.itemsOf(p, QStringLiteral("mLine")).size());
    // Two orders of 30 lines each: none may be lost or printed twice at a page break.
    QCOMPARE(lines, 60);
}

void TestBandLayout::verticalBandsPrintAcross() {
    // A4 leaves 718 px across: the 80 px header and six 100 px columns, then a new page.
    const PreparedReport r =
        verticalStaffList(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40, {},
                                  memo(QStringLiteral("mT"), QStringLiteral("title"))),
                          false);
    // The header and six columns use 680 of the 718 px, and the 38 px left cannot take a seventh.
    // Rows 7 to 10 go to a new page and not to a second strip below the first, although the bands
    // are only 300 px high.
    QCOMPARE(r.pageCount(), 2);
    QCOMPARE(r.texts(0), (QStringList{"title", "姓名", "staff 1", "staff 2", "staff 3", "staff 4", "staff 5",
                                      "staff 6"}));
    QCOMPARE(r.texts(1), (QStringList{"staff 7", "staff 8", "staff 9", "staff 10"}));
    // Side by side below the title, each row one band width to the right of the one before.
    const double left = MmToPx(10);
    QCOMPARE(r.findItem(0, QStringLiteral("mHead"))->rect.topLeft(), QPointF(left, kTop + 40 + 10));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(r.findItem(0, QStringLiteral("mName"), i)->rect.topLeft(),
                 QPointF(left + 80 + 100 * i, kTop + 40 + 10));
    // Neither the title nor the header is printed again here, so the columns start right at the
    // left margin and the memos 10 px, their own Top, below the top one.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(r.findItem(1, QStringLiteral("mName"), i)->rect.topLeft(),
                 QPointF(left + 100 * i, kTop + 10));
}

void TestBandLayout::verticalBandKeepsToItsFilter() {
    DataSources data;
    data.add(numbered(QStringLiteral("Staff"), 6));
    const QByteArray xml = Fr3(
        QStringLiteral("<TfrxMasterData Name=\"VD\" Height=\"100\" DataSetName=\"Staff\" "
                       "Vertical=\"True\" Width=\"100\" Filter=\"&#60;Staff.&#34;n&#34;&#62; &#62; 4\">"
                       "%1</TfrxMasterData>")
            .arg(memo(QStringLiteral("mName"), QStringLiteral("[Line#]: [Staff.\"n\"]"), 10, 20, {}, 100)));
    QCOMPARE(build(xml, data).texts(0), (QStringList{"1: 5", "2: 6"}));
}

void TestBandLayout::tableCellsOnTheirGrid() {
    // Three columns of 100, 60 and 80 px, rows of 20, 30 and 25 px; A1 spans two columns, C1 two rows.
    const auto cell = [](const QString& name, const QString& text, const QString& extra = {}) {
        return QStringLiteral("<TfrxTableCell Name=\"%1\" Text=\"%2\" Frame.Typ=\"15\" %3/>")
            .arg(name, text, extra);
    };
    // A table row lists a cell for each column even where a span covers it, so a cell's place in
    // its row gives its column. B1 lies under A1's ColSpan and C2 under C1x's RowSpan; their
    // texts, "hidden" and "under tall", must not print.
    const QString table =
        QStringLiteral(
            "<TfrxTableObject Name=\"Table1\" Left=\"20\" Top=\"10\">"
            "<TfrxTableColumn Name=\"C1\" Width=\"100\"/><TfrxTableColumn Name=\"C2\" Width=\"60\"/>"
            "<TfrxTableColumn Name=\"C3\" Width=\"80\"/><TfrxTableRow Name=\"R1\" Height=\"20\">") +
        cell(QStringLiteral("A1"), QStringLiteral("merged"),
             QStringLiteral("ColSpan=\"2\" Fill.BackColor=\"255\" HAlign=\"haCenter\"")) +
        cell(QStringLiteral("B1"), QStringLiteral("hidden")) +
        cell(QStringLiteral("C1x"), QStringLiteral("tall"), QStringLiteral("RowSpan=\"2\"")) +
        QStringLiteral("</TfrxTableRow><TfrxTableRow Name=\"R2\" Height=\"30\">") +
        cell(QStringLiteral("A2"), QStringLiteral("[Line#]")) +
        cell(QStringLiteral("B2"), QStringLiteral("b2")) +
        cell(QStringLiteral("C2"), QStringLiteral("under tall")) +
        QStringLiteral("</TfrxTableRow><TfrxTableRow Name=\"R3\" Height=\"25\">") +
        cell(
            QStringLiteral("A3"), QStringLiteral("bold"),
            QStringLiteral("ParentFont=\"False\" Font.Name=\"Arial\" Font.Height=\"-16\" Font.Style=\"1\"")) +
        cell(QStringLiteral("B3"), QStringLiteral("b3")) + cell(QStringLiteral("C3"), QStringLiteral("c3")) +
        QStringLiteral("</TfrxTableRow></TfrxTableObject>");
    const PreparedReport r = build(
        Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 100,
                    QStringLiteral("Font.Name=\"Arial\" Font.Height=\"-12\" ParentFont=\"False\""), table)));
    QCOMPARE(r.texts(0), (QStringList{"merged", "tall", "1", "b2", "bold", "b3", "c3"}));
    const double x = MmToPx(10) + 20, y = kTop + 10;
    // Reads the item without testing the pointer, so it is for names that must have printed. Where
    // a cell is expected to be absent, findItem itself is tested.
    const auto rectOf = [&](const char* name) { return r.findItem(0, QLatin1String(name))->rect; };
    // Column edges lie at 0, 100, 160 and 240 and row edges at 0, 20, 50 and 75 from the table's
    // corner. A merged cell runs between the outer edges of its span: A1 is 100 + 60 = 160 wide,
    // C1x 20 + 30 = 50 high.
    QCOMPARE(rectOf("A1"), QRectF(x, y, 160, 20));
    QCOMPARE(rectOf("C1x"), QRectF(x + 160, y, 80, 50));
    QCOMPARE(rectOf("A2"), QRectF(x, y + 20, 100, 30));
    QCOMPARE(rectOf("B2"), QRectF(x + 100, y + 20, 60, 30));
    QCOMPARE(rectOf("C3"), QRectF(x + 160, y + 50, 80, 25));
    QVERIFY(!r.findItem(0, QStringLiteral("B1")));
    QVERIFY(!r.findItem(0, QStringLiteral("C2")));
    const DisplayItem* merged = r.findItem(0, QStringLiteral("A1"));
    QCOMPARE(merged->frame.sides, int(kFrameAll));
    QCOMPARE(merged->fillColor, qint64(255));
    QCOMPARE(merged->hAlign, HAlign::Center);
    QCOMPARE(merged->font.height, -12); // the band's font
    const DisplayItem* bold = r.findItem(0, QStringLiteral("A3"));
    QCOMPARE(bold->font.height, -16);
    QCOMPARE(bold->font.style, int(kFontBold));
    QCOMPARE(bold->bandName, QStringLiteral("T"));
}

namespace {

// A table of two columns (80 and 100 px) and two rows (20 px each) at 20, 10, with its cells' texts.
QString twoByTwo(const QStringList& texts, const QString& tableAttrs = {}) {
    // `texts` must hold four entries, row by row: with r = 1 and c = 0 the cell is named A2 and
    // takes texts[2]. Unlike memo, this writes them unescaped, so they must already be fit for an
    // XML attribute.
    QString rows;
    for (int r = 0; r < 2; ++r) {
        rows += QStringLiteral("<TfrxTableRow Name=\"R%1\" Height=\"20\">").arg(r + 1);
        for (int c = 0; c < 2; ++c)
            rows += QStringLiteral("<TfrxTableCell Name=\"%1%2\" Text=\"%3\" Frame.Typ=\"15\"/>")
                        .arg(QChar(u'A' + c))
                        .arg(r + 1)
                        .arg(texts[2 * r + c]);
        rows += QStringLiteral("</TfrxTableRow>");
    }
    return QStringLiteral(
               "<TfrxTableObject Name=\"Table1\" Left=\"20\" Top=\"10\" %1>"
               "<TfrxTableColumn Name=\"C1\" Width=\"80\"/><TfrxTableColumn Name=\"C2\" Width=\"100\"/>"
               "%2</TfrxTableObject>")
        .arg(tableAttrs, rows);
}

} // namespace

// A cell that needs more lines makes its row taller: its neighbour takes the row's height, the rows
// below move down, and so do the band's objects under the table and the bands after it.
void TestBandLayout::tableRowsStretchToTheirText() {
    // The band is not marked Stretched and the cell has no StretchMode: a table's rows grow to
    // their text without either.
    const QString longText = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
    const PreparedReport r = build(
        Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60, {},
                    twoByTwo({QStringLiteral("a1"), longText, QStringLiteral("a2"), QStringLiteral("b2")}) +
                        memo(QStringLiteral("mUnder"), QStringLiteral("under"), 50, 10,
                             QStringLiteral("Left=\"20\""))) +
            bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 200, 20, {},
                    memo(QStringLiteral("mNext"), QStringLiteral("next")))));
    const auto rectOf = [&](const char* name) { return r.findItem(0, QLatin1String(name))->rect; };
    const QRectF b1 = rectOf("B1");
    const double growth = b1.height() - 20;
    QVERIFY2(growth > 20, qPrintable(QString::number(growth)));
    // The text has no spaces, so joining the wrapped lines with nothing between them gives it back
    // only if no character was lost or repeated.
    QCOMPARE(r.findItem(0, QStringLiteral("B1"))->lines.join(QString()), longText);
    const double x = MmToPx(10) + 20, y = kTop + 10;
    QCOMPARE(rectOf("A1"), QRectF(x, y, 80, 20 + growth));
    QCOMPARE(b1, QRectF(x + 80, y, 100, 20 + growth));
    QCOMPARE(rectOf("A2"), QRectF(x, y + 20 + growth, 80, 20));
    QCOMPARE(rectOf("B2"), QRectF(x + 80, y + 20 + growth, 100, 20));
    // mUnder is designed at 50, just where the table ends (10 + 20 + 20), and has to stay there as
    // the table grows. The title band grows from 60 by the same amount, and the next band follows
    // right after it, whatever its designed Top of 200.
    QCOMPARE(rectOf("mUnder").top(), kTop + 50 + growth);
    QCOMPARE(rectOf("mNext").top(), kTop + 60 + growth);
    QVERIFY(reporttest::OverlappingTexts(r.pages[0]).isEmpty());
}

// A table placed on the page itself prints on every page; cells without a font or fill of their own
// take the table's.
void TestBandLayout::tableOnThePageWithItsFontAndFill() {
    const QString table =
        twoByTwo({QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a2"), QStringLiteral("b2")},
                 QStringLiteral("ParentFont=\"False\" Font.Name=\"Arial\" Font.Height=\"-16\" "
                                "Font.Style=\"2\" Fill.BackColor=\"65535\""));
    // Only B2 gets a fill and font of its own, so one table shows both cases. The replacement
    // relies on Text="b2" being spelled exactly as twoByTwo writes it.
    QString withOwn = table;
    withOwn.replace(
        QStringLiteral("Text=\"b2\""),
        QStringLiteral("Text=\"b2\" Fill.BackColor=\"255\" ParentFont=\"False\" Font.Height=\"-11\""));
    DataSources data;
    // Forty rows take 800 px, more than the 463.8 px below the 20 px title, so there has to be a
    // second page on which to look for the table.
    data.add(numbered(QStringLiteral("Rows"), 40));
    const PreparedReport r =
        buildA6(20,
                withOwn + bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 100, 20,
                                  QStringLiteral("DataSetName=\"Rows\""),
                                  memo(QStringLiteral("mRow"), QStringLiteral("row [Rows.\"n\"]"))),
                data);
    QVERIFY(r.pageCount() >= 2);
    for (int p = 0; p < r.pageCount(); ++p)
        QCOMPARE(r.itemsOf(p, QStringLiteral("A1")).size(), 1);
    const DisplayItem* a1 = r.findItem(1, QStringLiteral("A1"));
    QCOMPARE(a1->rect.topLeft(), QPointF(MmToPx(10) + 20, kTop + 10));
    QCOMPARE(a1->font.height, -16);
    QCOMPARE(a1->font.style, int(kFontItalic));
    QCOMPARE(a1->fillColor, qint64(65535));
    const DisplayItem* b2 = r.findItem(0, QStringLiteral("B2"));
    QCOMPARE(b2->font.height, -11);
    QCOMPARE(b2->fillColor, qint64(255));
}

void TestBandLayout::verticalHeaderReprintedOnNewPage() {
    const PreparedReport r = verticalStaffList(QString(), true);
    QCOMPARE(r.pageCount(), 2);
    // The repeated header takes the first 80 px of the new page, so staff 7 starts there and not
    // at the margin, as it does without ReprintOnNewPage. The four columns end at 480, well within
    // the page.
    QCOMPARE(r.texts(1), (QStringList{"姓名", "staff 7", "staff 8", "staff 9", "staff 10"}));
    const double left = MmToPx(10);
    QCOMPARE(r.findItem(1, QStringLiteral("mHead"))->rect.topLeft(), QPointF(left, kTop + 10));
    QCOMPARE(r.findItem(1, QStringLiteral("mName"))->rect.topLeft(), QPointF(left + 80, kTop + 10));
}

// The class is declared in this source file and not in a header, so moc's output has to be
// included here, after the class. The tests defined further down still run: the class declares
// them, and the main written by QTEST_MAIN finds them through the meta-object.
QTEST_MAIN(TestBandLayout)
#include "tst_bandlayout.moc"

// A designer under a comma locale writes "80,5": page margins, objects and table columns and rows
// are then where the same template with points puts them.
void TestBandLayout::decimalCommasInSizes_data() {
    QTest::addColumn<QString>("separator");
    // Both rows are held against the same expected numbers, so a reader that cut "80,50" to 80 or
    // took it for 8050 would fail the second one.
    QTest::newRow("point") << QStringLiteral(".");
    QTest::newRow("comma") << QStringLiteral(",");
}

void TestBandLayout::decimalCommasInSizes() {
    QFETCH(QString, separator);
    // Two fixed decimals are enough for the sizes used here, so nothing is rounded away: 20.5
    // becomes "20.50" or "20,50". The result is already text, so arg puts it in unchanged.
    const auto n = [&separator](double v) { return QString::number(v, 'f', 2).replace('.', separator); };
    const QString table =
        QStringLiteral(
            "<TfrxTableObject Name=\"Table1\" Left=\"%1\" Top=\"%2\">"
            "<TfrxTableColumn Name=\"C1\" Width=\"%3\"/><TfrxTableColumn Name=\"C2\" Width=\"%4\"/>"
            "<TfrxTableRow Name=\"R1\" Height=\"%5\">"
            "<TfrxTableCell Name=\"A1\" Text=\"a1\"/><TfrxTableCell Name=\"B1\" Text=\"b1\"/>"
            "</TfrxTableRow></TfrxTableObject>")
            .arg(n(20.5), n(10.25), n(132.28), n(80.5), n(22.75));
    const QString memoXml = QStringLiteral("<TfrxMemoView Name=\"M\" Left=\"%1\" Top=\"%2\" Width=\"%3\" "
                                           "Height=\"%4\" Text=\"m\"/>")
                                .arg(n(300.5), n(5.5), n(100.25), n(18.5));
    const PreparedReport r = build(
        Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 100, {}, table + memoXml),
            QStringLiteral("PaperWidth=\"%1\" PaperHeight=\"297\" LeftMargin=\"%2\" RightMargin=\"10\" "
                           "TopMargin=\"%2\" BottomMargin=\"10\"")
                .arg(n(210.5), n(12.5))));
    const double x = MmToPx(12.5), y = MmToPx(12.5);
    QCOMPARE(r.pages[0].widthMm, 210.5);
    QCOMPARE(r.findItem(0, QStringLiteral("A1"))->rect, QRectF(x + 20.5, y + 10.25, 132.28, 22.75));
    // B1 starts where the first column ends, so a wrongly read width of that column shows here as
    // well as in A1.
    QCOMPARE(r.findItem(0, QStringLiteral("B1"))->rect, QRectF(x + 20.5 + 132.28, y + 10.25, 80.5, 22.75));
    QCOMPARE(r.findItem(0, QStringLiteral("M"))->rect, QRectF(x + 300.5, y + 5.5, 100.25, 18.5));
}

// A chart is not drawn, but its place is kept: a framed box of the chart's size saying so, on the
// band it stands on, and the load warns about it.
void TestBandLayout::chartPlaceholderOfTheChartsSize() {
    const QByteArray xml =
        Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 300, {},
                    QStringLiteral("<TfrxChartView Name=\"Chart1\" Left=\"40\" Top=\"20,5\" Width=\"300\" "
                                   "Height=\"200\"><TeeChart><Chart/></TeeChart></TfrxChartView>") +
                        memo(QStringLiteral("mAfter"), QStringLiteral("after"), 240)));
    // `build` gives ReadFr3 no list for warnings, so the template is read separately here to
    // collect them.
    QStringList warnings;
    report::ReadFr3(xml, &warnings);
    QVERIFY2(warnings.join('|').contains(QStringLiteral("图表未显示")), qPrintable(warnings.join('|')));
    const PreparedReport r = build(xml);
    const DisplayItem* chart = r.findItem(0, QStringLiteral("Chart1"));
    QVERIFY(chart);
    // The template writes this Top as "20,5", so the box also shows that a chart's sizes may have
    // a decimal comma.
    QCOMPARE(chart->rect, QRectF(MmToPx(10) + 40, kTop + 20.5, 300, 200));
    QCOMPARE(chart->text(), QStringLiteral("图表未显示"));
    QCOMPARE(chart->frame.sides, int(kFrameAll));
    QCOMPARE(chart->bandName, QStringLiteral("T"));
    // The chart has nested elements of its own; reading must still go on to the band's next object
    // after them.
    QVERIFY(r.findItem(0, QStringLiteral("mAfter")));
}

// Texts side by side with one top and height are a row: the one that grows takes the others with
// it, and what stands under any of them moves down; a text apart from the row keeps its height.
void TestBandLayout::cellsOfARowGrowTogether() {
    // Only B may stretch. A and C have no StretchMode and still have to take its height, because
    // the three touch: 0..100, 100..200, 200..300. Apart has the same top and height but starts at
    // 400, 100 px beyond C, and so is not in the row.
    const QString grows = QStringLiteral("StretchMode=\"smActualHeight\" Frame.Typ=\"15\"");
    const QString framed = QStringLiteral("Frame.Typ=\"15\"");
    const PreparedReport r = build(Fr3(bandXml(
        QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60, QStringLiteral("Stretched=\"True\""),
        memo(QStringLiteral("A"), QStringLiteral("房号"), 0, 20, framed, 100) +
            memo(QStringLiteral("B"), QStringLiteral("一二三四五六七八九十一二三四五六七八九十"), 0, 20,
                 grows + QStringLiteral(" Left=\"100\""), 100) +
            memo(QStringLiteral("C"), QStringLiteral("押金"), 0, 20, framed + QStringLiteral(" Left=\"200\""),
                 100) +
            memo(QStringLiteral("Apart"), QStringLiteral("apart"), 0, 20,
                 framed + QStringLiteral(" Left=\"400\""), 100) +
            memo(QStringLiteral("UnderA"), QStringLiteral("under"), 30, 20, {}, 100))));
    const auto rectOf = [&](const char* name) { return r.findItem(0, QLatin1String(name))->rect; };
    const double grown = rectOf("B").height();
    // UnderA is designed at 30, so a row higher than that would run into it if it stayed where it
    // was.
    QVERIFY2(grown > 30, qPrintable(QString::number(grown)));
    QCOMPARE(rectOf("A").height(), grown);
    QCOMPARE(rectOf("C").height(), grown);
    QCOMPARE(rectOf("Apart").height(), 20.0);
    // UnderA lies under A and not under B, so it moves only because A grew with the row. The 10 px
    // gap is kept: with B 50 px high, UnderA goes from 30 to 60.
    QCOMPARE(rectOf("UnderA").top(), kTop + 30 + grown - 20);
}

// A page in columns: a list of cards runs down the first column, then on at the top of the next,
// below the title, before it takes a new page; the page header spans the page.
void TestBandLayout::pageColumnsAcross_data() {
    QTest::addColumn<QString>("columnAttrs");
    QTest::addColumn<QList<double>>("lefts"); // mm from the left margin
    QTest::newRow("by width") << QStringLiteral("Columns=\"3\" ColumnWidth=\"63,33\"")
                              << QList<double>{0, 63.33, 126.66};
    // Listed positions win over the width: by width the second column would start at 90 mm, here
    // it starts at 100. The entities between the numbers are a line break, so each line is one
    // position.
    QTest::newRow("by positions") << QStringLiteral("Columns=\"2\" ColumnWidth=\"90\" "
                                                    "ColumnPositions.Text=\"0&#13;&#10;100\"")
                                  << QList<double>{0, 100};
}

void TestBandLayout::pageColumnsAcross() {
    QFETCH(QString, columnAttrs);
    QFETCH(QList<double>, lefts);
    auto staff = std::make_shared<TableDataSource>(QStringLiteral("Staff"), QStringList{QStringLiteral("n")});
    const int columns = int(lefts.size());
    // Four cards fill a column, so 4 * columns cards fill the first page and one more starts the
    // second: 13 rows for three columns, 9 for two.
    for (int i = 1; i <= 4 * columns + 1; ++i)
        staff->addRow({QString::number(i)});
    DataSources data;
    data.add(staff);
    // 100 mm of content: a 20 px title, then four cards of 80 px per column.
    const PreparedReport r =
        build(Fr3(bandXml(QStringLiteral("TfrxPageHeader"), QStringLiteral("PH"), 0, 20, {},
                          memo(QStringLiteral("mHead"), QStringLiteral("head"), 0, 20, {}, 600)) +
                      bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("MD"), 40, 80,
                              QStringLiteral("DataSetName=\"Staff\""),
                              memo(QStringLiteral("mCard"), QStringLiteral("[Staff.\"n\"]"), 0, 80, {}, 200)),
                  QStringLiteral("PaperWidth=\"210\" PaperHeight=\"%1\" LeftMargin=\"10\" RightMargin=\"10\" "
                                 "TopMargin=\"10\" BottomMargin=\"10\" %2")
                      .arg(PxToMm(20 + 4 * 80 + 5) + 20)
                      .arg(columnAttrs)),
              data);
    // The paper is cut to measure: the header, four cards and 5 px over, plus 20 mm of margins.
    // The 5 px absorb the rounding when the height is written in millimetres and are far too
    // little for a fifth card.
    QCOMPARE(r.pageCount(), 2);
    const QList<const DisplayItem*> cards = r.itemsOf(0, QStringLiteral("mCard"));
    QCOMPARE(cards.size(), 4 * columns);
    // i / 4 is the column and i % 4 the place in it. Card i = 5 is the second one in the second
    // column: text "6", left at lefts[1], top 80 px below the column's start.
    for (int i = 0; i < cards.size(); ++i) {
        QCOMPARE(cards[i]->text(), QString::number(i + 1));
        QCOMPARE(cards[i]->rect.left(), MmToPx(10) + MmToPx(lefts[i / 4]));
        // Cards start right below the 20 px header, although the band's designed Top is 40: the
        // gap in the design does not print. The 20 px stay free in the later columns too, because
        // the header spans them.
        QCOMPARE(cards[i]->rect.top(), kTop + 20 + (i % 4) * 80);
    }
    QCOMPARE(r.findItem(0, QStringLiteral("mHead"))->rect.left(), MmToPx(10));
    const DisplayItem* last = r.findItem(1, QStringLiteral("mCard"));
    QVERIFY(last);
    QCOMPARE(last->text(), QString::number(4 * columns + 1));
    QCOMPARE(last->rect.left(), MmToPx(10));
}
