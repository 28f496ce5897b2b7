// The page builder: bands over data sources into display lists. The tests read which text stands
// where and on which page, never pixels.
#include "ReportTestUtil.h"

#include "report/Fr3Format.h"
#include "report/PageBuilder.h"
#include "report/ReportEngine.h"

#include <QBuffer>
#include <QtTest>

using namespace report;
using reporttest::bandXml;
using reporttest::build;
using reporttest::Fr3;
using reporttest::kNow;
using reporttest::kTop;
using reporttest::memo;
using reporttest::tops;
using reporttest::ys;

namespace {

// Calls row(i) for i from 0 to rows - 1 and adds the results in that order. The values have to
// follow the order of fields, since they carry no names of their own. With rows 0 the callback
// never runs and the source keeps its field names but has no row, which is how expressions() gets
// its "Empty" source.
std::shared_ptr<TableDataSource> table(const QString& name, const QStringList& fields, int rows,
                                       const std::function<QStringList(int)>& row) {
    auto source = std::make_shared<TableDataSource>(name, fields);
    for (int i = 0; i < rows; ++i)
        source->addRow(row(i));
    return source;
}

// The source is always called "Detail", so a template reaches it through DataSetName="Detail" and
// [Detail."Name"]. Numbers are 1-based: guests(2) gives 客人1 and 客人2, which lets a test compare a
// name with the printed [Line#].
std::shared_ptr<TableDataSource> guests(int count) {
    return table(QStringLiteral("Detail"), {QStringLiteral("index"), QStringLiteral("Name")}, count,
                 [](int i) {
                     return QStringList{QString::number(i + 1), QStringLiteral("客人%1").arg(i + 1)};
                 });
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test: it fills the
// table for the slot of the same name, which then runs once per row, so the two names must stay in
// step. The class has no fields, so each test builds its own sources and report and depends on no
// other.
class TestPageBuilder : public QObject {
    Q_OBJECT

private slots:
    void bandsFollowTopNotFileOrder();
    void padding_data();
    void padding();
    void rowCountWithoutDataSet();
    void groupsBreakOnCondition();
    void filterKeepsMatchingRows();
    void highlight_data();
    void highlight();
    void stretchedTextPushesWhatFollows();
    void growingShrinkText_data();
    void growingShrinkText();
    void fixedFormKeepsToItsSheet();
    void overflowRepeatsPageHeader();
    void decimalCommaGivesSameLayout();
    void embeddedPicture();
    void expressions_data();
    void expressions();
    void currentRowOutsideDataBands();
    void variables_data();
    void variables();
    void aggregates_data();
    void aggregates();
    void htmlRuns_data();
    void htmlRuns();
    void displayFormats_data();
    void displayFormats();
    void appendModes();
    void runawayTemplatesStop();
};

// The bands are written in the order summary, data, title, header, with Tops 300, 200, 0 and 100.
// Printing in file order would therefore put the summary first.
void TestPageBuilder::bandsFollowTopNotFileOrder() {
    const PreparedReport r = build(Fr3(
        bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 300, 30, {},
                memo(QStringLiteral("mS"), QStringLiteral("summary"))) +
        bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 200, 25,
                QStringLiteral("RowCount=\"2\""), memo(QStringLiteral("mD"), QStringLiteral("row [Line#]"))) +
        bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40, {},
                memo(QStringLiteral("mT"), QStringLiteral("title"))) +
        bandXml(QStringLiteral("TfrxHeader"), QStringLiteral("H"), 100, 20, {},
                memo(QStringLiteral("mH"), QStringLiteral("header")))));
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.texts(0),
             (QStringList{QStringLiteral("title"), QStringLiteral("header"), QStringLiteral("row 1"),
                          QStringLiteral("row 2"), QStringLiteral("summary")}));
    // Stacked in Top order from the top margin, without the designer's gaps.
    QCOMPARE(tops(r, 0, QStringLiteral("mT")), ys({kTop}));
    // The title is 40 px high, so the header starts 40 px down although its designed Top is 100.
    QCOMPARE(tops(r, 0, QStringLiteral("mH")), ys({kTop + 40}));
    // 40 px of title and 20 px of header put the first row at 60; the second follows after one row
    // height of 25, at 85.
    QCOMPARE(tops(r, 0, QStringLiteral("mD")), ys({kTop + 60, kTop + 85}));
    // The last row starts at 85 and is 25 high, hence 110 instead of the designed 300.
    QCOMPARE(tops(r, 0, QStringLiteral("mS")), ys({kTop + 110}));
    // The third argument of findItem() is a 0-based index among the items of that name, so 1 is
    // the second printed row.
    QCOMPARE(r.findItem(0, QStringLiteral("mD"), 1)->text(), QStringLiteral("row 2"));
    QCOMPARE(r.findItem(0, QStringLiteral("mD"))->bandName, QStringLiteral("D"));
    // Item positions count from the edge of the paper, not from the margin, so the 10 mm left
    // margin is part of the x value.
    QCOMPARE(r.findItem(0, QStringLiteral("mT"))->rect.left(), MmToPx(10));
}

// The child band has ToNRows 6 in all cases. The column "padded" is the number of child rows
// expected after the data rows, so under rmCount it is 6 minus the rows and never below zero.
void TestPageBuilder::padding_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("padded");
    QTest::newRow("no guests") << 0 << "rmCount" << true << 6;
    QTest::newRow("two guests") << 2 << "rmCount" << true << 4;
    QTest::newRow("six guests") << 6 << "rmCount" << true << 0;
    QTest::newRow("eight guests grow past six") << 8 << "rmCount" << true << 0;
    // Without a Child attribute on the data band, the child band still pads it because it stands
    // directly below: 6 - 2 = 4 rows, the same as when it is named.
    QTest::newRow("child below, not named") << 2 << "rmCount" << false << 4;
    // An empty mode leaves the attribute out of the template, and the result has to match rmCount:
    // 6 - 3 = 3.
    QTest::newRow("mode left out") << 3 << "" << true << 3;
    // This mode adds the full six rows whatever the data holds, so two guests end up in a table of
    // eight rows.
    QTest::newRow("add to count") << 2 << "rmAddToCount" << true << 6;
}

// Builds header, data, child and summary, each 20 px high, so that positions can be worked out
// from row counts alone. The designed Tops are 50 px apart, which would show up at once if the
// gaps were kept.
void TestPageBuilder::padding() {
    QFETCH(int, rows);
    QFETCH(QString, mode);
    QFETCH(bool, named);
    QFETCH(int, padded);
    DataSources data;
    data.add(guests(rows));
    // An empty mode must drop the attribute altogether; writing ToNRowsMode="" would test an empty
    // value instead of the default.
    const QString modeAttr = mode.isEmpty() ? QString() : QStringLiteral("ToNRowsMode=\"%1\"").arg(mode);
    const PreparedReport r =
        build(Fr3(bandXml(QStringLiteral("TfrxHeader"), QStringLiteral("H"), 0, 20, {},
                          memo(QStringLiteral("mH"), QStringLiteral("姓名"))) +
                  bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 50, 20,
                          QStringLiteral("DataSetName=\"Detail\"") +
                              (named ? QStringLiteral(" Child=\"C\"") : QString()),
                          memo(QStringLiteral("mName"), QStringLiteral("[Line#] [Detail.\"Name\"]"))) +
                  bandXml(QStringLiteral("TfrxChild"), QStringLiteral("C"), 100, 20,
                          QStringLiteral("ToNRows=\"6\" ") + modeAttr,
                          memo(QStringLiteral("mPad"), QStringLiteral("[Line#]"))) +
                  bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 150, 20, {},
                          memo(QStringLiteral("mS"), QStringLiteral("end")))),
              data);
    QCOMPARE(r.itemsOf(0, QStringLiteral("mName")).size(), rows);
    QCOMPARE(r.itemsOf(0, QStringLiteral("mPad")).size(), padded);
    // The table is one block: header, data rows, padding rows, then the summary.
    QList<double> expected;
    // Row i, data or padding, stands below the 20 px header at kTop + 20 + 20 * i. Two guests and
    // four padding rows give offsets 20, 40, 60, 80, 100 and 120, and the summary then comes at
    // 140.
    for (int i = 0; i < rows + padded; ++i)
        expected.append(kTop + 20 + 20 * i);
    // Joining the two lists, names first, checks order as well as position: a padding row between
    // two data rows would break the sequence.
    QCOMPARE(tops(r, 0, QStringLiteral("mName")) + tops(r, 0, QStringLiteral("mPad")), ys(expected));
    QCOMPARE(tops(r, 0, QStringLiteral("mS")), ys({kTop + 20 + 20 * (rows + padded)}));
    // With no rows the index rows - 1 would be -1 and there would be no item to read, so the check
    // is left out for that case.
    if (rows > 0)
        QCOMPARE(r.findItem(0, QStringLiteral("mName"), rows - 1)->text(),
                 QStringLiteral("%1 客人%1").arg(rows));
    // [Line#] in the child band continues the count of the data band. After two guests the first
    // padding row prints 3; with no guests it prints 1.
    if (padded > 0)
        QCOMPARE(r.findItem(0, QStringLiteral("mPad"))->text(),
                 QString::number(rows + 1)); // numbering goes on
}

void TestPageBuilder::rowCountWithoutDataSet() {
    // Builds a one-band report with the given attributes and returns the line numbers it printed.
    // The report ends with the lambda, so texts are handed back and not item pointers.
    auto rowsOf = [](const QString& attrs) {
        const PreparedReport r =
            build(Fr3(bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 0, 20, attrs,
                              memo(QStringLiteral("m"), QStringLiteral("[Line#]")))));
        QStringList texts;
        for (const DisplayItem* item : r.itemsOf(0, QStringLiteral("m")))
            texts.append(item->text());
        return texts;
    };
    QCOMPARE(rowsOf(QStringLiteral("RowCount=\"3\"")), (QStringList{"1", "2", "3"}));
    QCOMPARE(rowsOf(QString()), QStringList{"1"}); // RowCount left out: 1
    // An explicit zero is not the same as a missing RowCount: it prints no row, where the missing
    // attribute prints one.
    QCOMPARE(rowsOf(QStringLiteral("RowCount=\"0\"")), QStringList());
    // The data set name takes precedence over RowCount. As no source called NotBound was added,
    // the 3 is ignored and nothing prints.
    QCOMPARE(rowsOf(QStringLiteral("DataSetName=\"NotBound\" RowCount=\"3\"")),
             QStringList()); // no such data
}

// Checks that a group footer still sees the last row of its own group. The break is noticed when
// the next room comes up, yet 止 must name the room that just ended.
void TestPageBuilder::groupsBreakOnCondition() {
    DataSources data;
    // Equal rooms stand next to each other in runs of two, one and two. A group ends when the
    // value changes from one row to the next, so the single 8202 also tests a group with just one
    // row.
    const QStringList rooms = {"8201", "8201", "8202", "8203", "8203"};
    data.add(table(QStringLiteral("Detail"), {QStringLiteral("Room"), QStringLiteral("Name")}, 5, [&](int i) {
        return QStringList{rooms[i], QStringLiteral("客人%1").arg(i + 1)};
    }));
    // The Condition is raw XML in an attribute, so its inner quotes are written as &#34;; a plain
    // quote would end the attribute value early.
    const PreparedReport r =
        build(Fr3(bandXml(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GH"), 0, 20,
                          QStringLiteral("Condition=\"Detail.&#34;Room&#34;\""),
                          memo(QStringLiteral("mGH"), QStringLiteral("房间 [Detail.\"Room\"]"))) +
                  bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 40, 20,
                          QStringLiteral("DataSetName=\"Detail\""),
                          memo(QStringLiteral("mD"), QStringLiteral("[Detail.\"Name\"]"))) +
                  bandXml(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GF"), 80, 20, {},
                          memo(QStringLiteral("mGF"), QStringLiteral("止 [Detail.\"Room\"]")))),
              data);
    // No order is imposed by the test besides this list: header, rows and footer of one room must
    // be complete before the next header. The last footer, 止 8203, is brought on by the end of the
    // data and not by a change of room.
    QCOMPARE(r.texts(0), (QStringList{"房间 8201", "客人1", "客人2", "止 8201", "房间 8202", "客人3",
                                      "止 8202", "房间 8203", "客人4", "客人5", "止 8203"}));
}

// A list of countries where only Canada's cities print: the line numbers, the group breaks and the
// footer's aggregates count the printed rows only.
void TestPageBuilder::filterKeepsMatchingRows() {
    DataSources data;
    // Canada stands in rows 1, 3, 4 and 7, so matches are separated by other countries and also
    // occur at both ends. Japan holds the largest number, 9, so an aggregate that ignored the
    // filter would show it.
    const QStringList rows[] = {{"Canada", "Toronto", "5"}, {"France", "Paris", "7"},
                                {"Canada", "Ottawa", "1"},  {"Canada", "Quebec", "2"},
                                {"Japan", "Osaka", "9"},    {"Peru", "Lima", "4"},
                                {"Canada", "Halifax", "3"}};
    data.add(table(QStringLiteral("City"),
                   {QStringLiteral("Country"), QStringLiteral("Name"), QStringLiteral("People")}, 7,
                   [&](int i) { return rows[i]; }));
    // Once the XML entities are decoded the filter reads <City."Country"> = 'Canada'. The footer
    // mixes aggregates with and without the band name, and both forms must respect the filter.
    const PreparedReport r = build(
        Fr3(bandXml(
                QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 40, 20,
                QStringLiteral("DataSetName=\"City\" Filter=\"&#60;City.&#34;Country&#34;&#62; = 'Canada'\""),
                memo(QStringLiteral("mD"), QStringLiteral("[Line#]. [City.\"Name\"]"))) +
            bandXml(QStringLiteral("TfrxFooter"), QStringLiteral("F"), 80, 20, {},
                    memo(QStringLiteral("mF"),
                         QStringLiteral(
                             "[COUNT(D)] 城 [SUM(<City.\"People\">, D)] 人 最多 [MAX(<City.\"People\">)]")))),
        data);
    // The four Canadian rows give 5 + 1 + 2 + 3 = 11 and a maximum of 5. Over all seven rows the
    // footer would have read 7, 31 and 9, and the line numbers would have been 1, 3, 4 and 7.
    QCOMPARE(r.texts(0),
             (QStringList{"1. Toronto", "2. Ottawa", "3. Quebec", "4. Halifax", "4 城 11 人 最多 5"}));
}

// Each list holds one entry per row of the bill built in highlight(): Room 80, Dinner 120, Minibar
// 35. A change in the middle entry therefore means that the condition held for Dinner alone.
// Strings that start with ">" are the element form and are placed differently by the test.
void TestPageBuilder::highlight_data() {
    QTest::addColumn<QString>("highlight"); // attributes or elements of the memo
    QTest::addColumn<QStringList>("fonts"); // font colour of each printed amount, decimal BGR
    QTest::addColumn<QStringList>("fills");
    QTest::addColumn<QStringList>("styles"); // font style bits
    // An item without a fill carries kColorNone, which has to be told apart from a fill of 0.
    const QString none = QString::number(kColorNone);
    // Serves as the expected style list wherever no row gets a font style.
    const QStringList plain{"0", "0", "0"};
    // <Value> is the amount the memo itself printed. Of 80, 120 and 35 only 120 is above 100, so
    // the second entry alone changes.
    QTest::newRow("attributes, on the printed value")
        << "Highlight.Font.Color=\"255\" Highlight.Color=\"65535\" Highlight.Condition=\"&#60;Value&#62; "
           "&#62; 100\""
        << QStringList{"0", "255", "0"} << QStringList{none, "65535", none} << plain;
    // Here the condition looks at another field of the row than the one printed, so the third row,
    // Minibar, is picked.
    QTest::newRow("element, on a field")
        << ">\n<TfrxHighlight Font.Color=\"16711680\" Fill.BackColor=\"12632256\" "
           "Condition=\"&#60;Bill.&#34;Item&#34;&#62; = 'Minibar'\"/"
        << QStringList{"0", "0", "16711680"} << QStringList{none, none, "12632256"} << plain;
    // Length is 4 for Room, 6 for Dinner and 7 for Minibar, so "< 5" picks the first row.
    // ApplyFont="False" keeps the font colour at 0 despite Font.Color="255", while the colour name
    // clRed arrives as the number 255.
    QTest::newRow("element applying only its fill")
        << ">\n<TfrxHighlight ApplyFont=\"False\" Font.Color=\"255\" Fill.BackColor=\"clRed\" "
           "Condition=\"Length(&#60;Bill.&#34;Item&#34;&#62;) &#60; 5\"/"
        << QStringList{"0", "0", "0"} << QStringList{"255", none, none} << plain;
    // Style 5 is the sum of the bits 1 and 4, for bold and underline. The element names no fill,
    // so the fill stays absent in the highlighted row too.
    QTest::newRow("bold and underlined")
        << ">\n<TfrxHighlight Font.Style=\"5\" Font.Color=\"255\" Condition=\"&#60;Value&#62; &#62; 100\"/"
        << QStringList{"0", "255", "0"} << QStringList{none, none, none} << QStringList{"0", "5", "0"};
    // ApplyFont="False" holds back the style along with the colour: the bold bit given here must
    // not reach the item, while the fill still does.
    QTest::newRow("style not applied without its font")
        << ">\n<TfrxHighlight ApplyFont=\"False\" Font.Style=\"1\" Fill.BackColor=\"255\" "
           "Condition=\"&#60;Value&#62; &#62; 100\"/"
        << QStringList{"0", "0", "0"} << QStringList{none, "255", none} << plain;
    // Only 35 is below 50. The highlight gives a style but no colour, so the font colour remains
    // as designed.
    QTest::newRow("attributes, italic")
        << "Highlight.Font.Style=\"2\" Highlight.Condition=\"&#60;Value&#62; &#60; 50\""
        << QStringList{"0", "0", "0"} << QStringList{none, none, none} << QStringList{"0", "0", "2"};
    // Foo is no known function. A condition that cannot be worked out counts as not met, and the
    // report still prints in its plain look without an error.
    QTest::newRow("condition not evaluable")
        << "Highlight.Font.Color=\"255\" Highlight.Condition=\"Foo(1)\"" << QStringList{"0", "0", "0"}
        << QStringList{none, none, none} << plain;
}

// The highlight text goes into the memo's XML unchanged, in one of two places depending on its
// form, and the three properties of the printed items are then compared row by row.
void TestPageBuilder::highlight() {
    QFETCH(QString, highlight);
    QFETCH(QStringList, fonts);
    QFETCH(QStringList, fills);
    QFETCH(QStringList, styles);
    DataSources data;
    const QStringList rows[] = {{"Room", "80"}, {"Dinner", "120"}, {"Minibar", "35"}};
    data.add(table(QStringLiteral("Bill"), {QStringLiteral("Item"), QStringLiteral("Amount")}, 3,
                   [&](int i) { return rows[i]; }));
    // The element form closes the memo's start tag itself and leaves the end tag to the fixture.
    const QString amount =
        highlight.startsWith(QLatin1Char('>'))
            ? QStringLiteral(
                  "<TfrxMemoView Name=\"mA\" Width=\"100\" Height=\"20\" Text=\"[Bill.&#34;Amount&#34;]\"%1>"
                  "</TfrxMemoView>")
                  .arg(highlight)
            : QStringLiteral("<TfrxMemoView Name=\"mA\" Width=\"100\" Height=\"20\" "
                             "Text=\"[Bill.&#34;Amount&#34;]\" %1/>")
                  .arg(highlight);
    // One data band bound to Bill prints the memo three times, once for each row.
    const PreparedReport r = build(Fr3(bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 0, 20,
                                               QStringLiteral("DataSetName=\"Bill\""), amount)),
                                   data);
    QStringList fontColors, fillColors, fontStyles;
    // Items come in print order, which is row order here, so position i in each list belongs to
    // row i of the bill.
    for (const DisplayItem* item : r.itemsOf(0, QStringLiteral("mA"))) {
        fontColors.append(QString::number(item->font.color));
        fillColors.append(QString::number(item->fillColor));
        fontStyles.append(QString::number(item->font.style));
    }
    QCOMPARE(fontColors, fonts);
    QCOMPARE(fillColors, fills);
    QCOMPARE(fontStyles, styles);
}

// Two builds differ in the band's Stretched attribute alone. The memos keep their StretchMode in
// both, so the second build shows that a memo cannot grow unless its band may.
void TestPageBuilder::stretchedTextPushesWhatFollows() {
    // The address has no blanks, so at a width of 80 px it has to be broken between characters.
    const QString longText =
        QStringLiteral("浙江省杭州市西湖区文三路二百五十九号某某小区三幢二单元一千零一室");
    // The band holds one text that grows, one memo below it, and a framed memo and a vertical line
    // beside it, both set to smMaxHeight. The summary after the band shows how far the band itself
    // has grown.
    auto make = [&](bool stretched) {
        return build(Fr3(
            bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("A"), 0, 40,
                    stretched ? QStringLiteral("Stretched=\"True\"") : QString(),
                    QStringLiteral(
                        "<TfrxMemoView Name=\"mLong\" Width=\"80\" Height=\"20\" "
                        "StretchMode=\"smActualHeight\" Text=\"%1\"/>"
                        "<TfrxMemoView Name=\"mBelow\" Top=\"25\" Width=\"80\" Height=\"15\" Text=\"below\"/>"
                        "<TfrxMemoView Name=\"mAside\" Left=\"300\" Width=\"80\" Height=\"20\" "
                        "StretchMode=\"smMaxHeight\" Frame.Typ=\"15\" Text=\"aside\"/>"
                        "<TfrxLineView Name=\"lnRule\" Left=\"290\" Width=\"0\" Height=\"20\" "
                        "StretchMode=\"smMaxHeight\" Frame.Typ=\"1\"/>")
                        .arg(longText)) +
            bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("B"), 100, 20, {},
                    memo(QStringLiteral("mNext"), QStringLiteral("next")))));
    };
    const PreparedReport grown = make(true);
    const DisplayItem* text = grown.findItem(0, QStringLiteral("mLong"));
    // The remaining checks mean something only if the text really wrapped, so this is tested
    // first.
    QVERIFY(text->lines.size() > 3);
    // Joining the lines with nothing between them must give back the input: no character may be
    // lost or added at a break.
    QCOMPARE(text->lines.join(QString()), longText);
    QVERIFY(text->rect.height() > 20);
    // The memo was designed 20 px high, so whatever exceeds that is the amount by which the band
    // and the objects under the text must change.
    const double growth = text->rect.height() - 20;
    const double bandHeight = 40 + growth; // everything below moved down by the growth
    // This memo was designed at 25, below the text's bottom edge at 20, and so keeps its distance
    // of 5 px.
    QCOMPARE(grown.findItem(0, QStringLiteral("mBelow"))->rect.top(), kTop + 25 + growth);
    // smMaxHeight fills the stretched band from top to bottom. The memo goes from 20 px to the
    // full 40 + growth, not to 20 + growth.
    QCOMPARE(grown.findItem(0, QStringLiteral("mAside"))->rect.height(), bandHeight);
    const DisplayItem* rule = grown.findItem(0, QStringLiteral("lnRule"));
    // A line has end points instead of a box height, so its stretch shows in the distance between
    // p1 and p2.
    QCOMPARE(rule->p2.y() - rule->p1.y(), bandHeight);
    QCOMPARE(grown.findItem(0, QStringLiteral("mNext"))->rect.top(), kTop + bandHeight);
    // The lines fit the box they are drawn in.
    QVERIFY(text->textTop + text->fontHeight + (text->lines.size() - 1) * text->lineAdvance <=
            text->rect.height() + 0.01);

    // With stretching off the designed numbers must hold exactly: text 20 px high, the memo below
    // at 25, the summary at 40.
    const PreparedReport fixed = make(false);
    const DisplayItem* clipped = fixed.findItem(0, QStringLiteral("mLong"));
    QCOMPARE(clipped->rect.height(), 20.0);
    QCOMPARE(clipped->lines.size(), 1); // only what fits
    QCOMPARE(fixed.findItem(0, QStringLiteral("mBelow"))->rect.top(), kTop + 25);
    QCOMPARE(fixed.findItem(0, QStringLiteral("mNext"))->rect.top(), kTop + 40);
}

// The widths are chosen for the font set in growingShrinkText(). The same long name stands in two
// rows: at 150 px it fits on two lines, at 95 px it needs more, so the width alone decides which
// stage is reached.
void TestPageBuilder::growingShrinkText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");    // 0: more than two
    QTest::addColumn<bool>("smaller"); // below the design size
    // A short text must keep its size, which guards against shrinking when there is no need.
    QTest::newRow("fits as designed") << QStringLiteral("Li Lei") << 110.0 << 1 << false;
    QTest::newRow("fits smaller") << QStringLiteral("Alexandrina Featherstone") << 110.0 << 1 << true;
    QTest::newRow("two lines at a hyphen")
        << QStringLiteral("Alexandrina Featherstonehaugh-Montgomery") << 150.0 << 2 << true;
    QTest::newRow("more lines at the floor")
        << QStringLiteral("Alexandrina Featherstonehaugh-Montgomery") << 95.0 << 0 << true;
    // Han text offers a break between any two characters, so the rule about whole words does not
    // apply to it.
    QTest::newRow("Han text") << QStringLiteral(
                                     "浙江省杭州市西湖区文三路二百五十九号昌地火炬大厦一号楼十八层一八零八室")
                              << 110.0 << 0 << true;
}

// A shrink-to-fit text in a stretched band: smaller down to the readable size while it fits its box,
// then two lines and a taller row, then as many lines as it needs; broken only between words.
void TestPageBuilder::growingShrinkText() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, lines);
    QFETCH(bool, smaller);
    // The memo is as high as its band, 20 px, and both may grow. The font height is negative,
    // which is why the checks below take its absolute value.
    const PreparedReport r = build(Fr3(bandXml(
        QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, QStringLiteral("Stretched=\"True\""),
        memo(QStringLiteral("mName"), text, 0, 20,
             QStringLiteral("Font.Name=\"Noto Sans CJK SC\" Font.Height=\"-14\" ShrinkToFit=\"True\" "
                            "StretchMode=\"smMaxHeight\""),
             width))));
    const DisplayItem* item = r.findItem(0, QStringLiteral("mName"));
    QVERIFY(item);
    // Wrapping replaces blanks by line ends, so both are removed before comparing. What remains
    // shows that neither shrinking nor wrapping dropped a character.
    QCOMPARE(QString(item->text()).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
             QString(text).remove(QLatin1Char(' ')));
    if (lines > 0)
        QCOMPARE(item->lines.size(), lines);
    else
        QVERIFY(item->lines.size() > 2);
    // The design size is 14. The flag is compared in both directions: a text that fits must stay
    // at 14, the others must go below it.
    QCOMPARE(std::abs(item->font.height) < 14, smaller);
    // Shrinking has a lower limit; past it the text must take more lines instead of getting
    // smaller.
    QVERIFY(std::abs(item->font.height) >= kReadableFloorPx);
    // The box grows exactly when there is more than one line. A single line, shrunk or not, leaves
    // the 20 px as they are.
    QCOMPARE(item->rect.height() > 20, item->lines.size() > 1);
    // The lines fit their box (a fifth of a line's overhang allowed, as in any fixed box).
    QVERIFY(item->textTop + item->fontHeight + (item->lines.size() - 1) * item->lineAdvance <=
            item->rect.height() + item->fontHeight / 5);
    // Latin breaks at blanks and after hyphens: every line but the last ends a word.
    qsizetype at = 0;
    // The last line is left out because it ends with the text itself and not at a break.
    for (int i = 0; i + 1 < item->lines.size(); ++i) {
        const QString& line = item->lines[i];
        // Searching from the end of the previous line keeps a repeated piece of text from matching
        // too early. Afterwards "at" is the index of the first character behind this line.
        at = text.indexOf(line, at) + line.size();
        // A break is accepted after a hyphen, at the end of the text, before a blank or before a
        // Han character. The length test must come before text[at], which would otherwise be read
        // past the end.
        QVERIFY2(line.endsWith(QLatin1Char('-')) || at >= text.size() || text[at] == QLatin1Char(' ') ||
                     text[at].script() == QChar::Script_Han,
                 qPrintable(line));
    }
}

// Rows padded to a number make a fixed form: when its names grow the rows past the sheet, blanks and
// then the text size give way so that the form stays on one sheet with every character; a list
// without padding goes on to the next page at the readable size instead.
void TestPageBuilder::fixedFormKeepsToItsSheet() {
    const QString name = QStringLiteral("Alexandrina Featherstonehaugh-Montgomery");
    // Builds the same four rows with or without the padding child. ToNRows is 4 and there are
    // already four rows, so no padding row is needed: naming the child is enough to make this a
    // fixed form.
    auto make = [&](bool padded) {
        DataSources data;
        data.add(table(QStringLiteral("Detail"), {QStringLiteral("Name")}, 4,
                       [&](int) { return QStringList{name}; }));
        const QString font = QStringLiteral("Font.Name=\"Noto Sans CJK SC\" Font.Height=\"-12\" ");
        // The sheet is 65 mm high with 10 mm margins, which leaves 45 mm, about 170 px. As
        // designed the bands take 40 + 4 * 20 + 30 = 150 px and fit; with the long names wrapped
        // in a width of 110 px the rows grow beyond that.
        return build(
            Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 40, {},
                        memo(QStringLiteral("mTitle"), QStringLiteral("收据"), 10, 20)) +
                    bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 60, 20,
                            QStringLiteral("Stretched=\"True\" DataSetName=\"Detail\"") +
                                (padded ? QStringLiteral(" Child=\"Pad\"") : QString()),
                            memo(QStringLiteral("mName"), QStringLiteral("[Detail.\"Name\"]"), 0, 20,
                                 font + QStringLiteral("ShrinkToFit=\"True\" StretchMode=\"smMaxHeight\""),
                                 110)) +
                    (padded
                         ? bandXml(QStringLiteral("TfrxChild"), QStringLiteral("Pad"), 100, 20,
                                   QStringLiteral("ToNRows=\"4\""), memo(QStringLiteral("mPad"), QString()))
                         : QString()) +
                    bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 140, 30, {},
                            memo(QStringLiteral("mTotal"), QStringLiteral("合计"), 5, 20)),
                QStringLiteral("PaperWidth=\"210\" PaperHeight=\"65\" LeftMargin=\"10\" RightMargin=\"10\" "
                               "TopMargin=\"10\" BottomMargin=\"10\"")),
            data);
    };
    for (const bool padded : {true, false}) {
        const PreparedReport r = make(padded);
        // The form must be squeezed onto one sheet, while the plain list is expected to run over
        // onto a second.
        QCOMPARE(r.pageCount(), padded ? 1 : 2);
        QStringList names;
        // Starts above the 12 px design size so that the first item replaces it.
        int smallest = 100;
        for (int page = 0; page < r.pageCount(); ++page)
            for (const DisplayItem* item : r.itemsOf(page, QStringLiteral("mName"))) {
                // Cut with a visible "…" when it cannot fit whole; the whole name is kept.
                QVERIFY(item->fullText.isEmpty() || item->lines.last().endsWith(QStringLiteral("…")));
                // A filled fullText means that the printed lines were cut and holds the uncut
                // name. An empty one means that the lines are complete and can be joined.
                names << QString(item->fullText.isEmpty() ? item->lines.join(QString()) : item->fullText)
                             .remove(QLatin1Char(' '));
                smallest = std::min(smallest, std::abs(item->font.height));
                // Checked against the height of the sheet itself, so no name may run off the paper
                // even in the squeezed form.
                QVERIFY(item->rect.bottom() <= r.pages[page].heightPx());
            }
        // Four equal names over all pages show that no row was dropped or repeated. Blanks are
        // removed on both sides because wrapping may take them out.
        QCOMPARE(names, QStringList(4, QString(name).remove(QLatin1Char(' '))));
        QVERIFY2(smallest >= kReadableFloorPx, qPrintable(QString::number(smallest)));
        // The form's title band gave up part of its blank strips; the list's keeps them.
        const DisplayItem* total = r.findItem(r.pageCount() - 1, QStringLiteral("mTotal"));
        // The total must end above the 10 mm bottom margin, with half a pixel allowed for
        // rounding. The pointer is tested first because a missing summary would give no item to
        // measure.
        QVERIFY(total && total->rect.bottom() <= r.pages.last().heightPx() - MmToPx(10) + 0.5);
        // The title memo is designed 10 px below the top of its band, so kTop + 10 is its place
        // when nothing was squeezed.
        QCOMPARE(r.findItem(0, QStringLiteral("mTitle"))->rect.top() < kTop + 10, padded);
    }
}

// Follows five kinds of band over several pages: the report title appears once, page header,
// column titles and page footer come back on each page, and the rows run on without a gap.
void TestPageBuilder::overflowRepeatsPageHeader() {
    DataSources data;
    // 40 rows take 800 px, while 128 mm between the margins are only about 484 px.
    data.add(guests(40));
    // A6 paper: 148 mm high, 10 mm margins; 40 rows of 20 px need more than one page.
    const PreparedReport r = build(
        Fr3(bandXml(QStringLiteral("TfrxPageHeader"), QStringLiteral("PH"), 0, 20, {},
                    memo(QStringLiteral("mPH"), QStringLiteral("第 [Page#] 页 / 共 [TotalPages#] 页"))) +
                bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 30, 30, {},
                        memo(QStringLiteral("mT"), QStringLiteral("title"))) +
                bandXml(QStringLiteral("TfrxHeader"), QStringLiteral("H"), 70, 20,
                        QStringLiteral("ReprintOnNewPage=\"True\""),
                        memo(QStringLiteral("mH"), QStringLiteral("姓名"))) +
                bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 100, 20,
                        QStringLiteral("DataSetName=\"Detail\""),
                        memo(QStringLiteral("mName"), QStringLiteral("[Detail.\"Name\"]"))) +
                bandXml(QStringLiteral("TfrxPageFooter"), QStringLiteral("PF"), 200, 25, {},
                        memo(QStringLiteral("mPF"), QStringLiteral("[Page#]"))),
            QStringLiteral("PaperWidth=\"105\" PaperHeight=\"148\" LeftMargin=\"10\" RightMargin=\"10\" "
                           "TopMargin=\"10\" BottomMargin=\"10\"")),
        data);
    const int pages = r.pageCount();
    QVERIFY(pages >= 2);
    // The page footer sits on the bottom margin, not below the last row: 138 mm less its own
    // height of 25 px. The same line is the lower limit for the rows.
    const double footerTop = MmToPx(148 - 10) - 25;
    QStringList names;
    for (int p = 0; p < pages; ++p) {
        // The first page already prints the final number of pages, which is known only after the
        // last page has been laid out.
        QCOMPARE(r.findItem(p, QStringLiteral("mPH"))->text(),
                 QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(pages));
        // The report title comes first on the first page, then the page header.
        QCOMPARE(tops(r, p, QStringLiteral("mPH")), ys({p == 0 ? kTop + 30 : kTop}));
        QCOMPARE(r.itemsOf(p, QStringLiteral("mH")).size(), 1); // column titles again on every page
        QCOMPARE(r.itemsOf(p, QStringLiteral("mT")).size(), p == 0 ? 1 : 0);
        // The last page is included, so a page with few rows must also keep its footer at the
        // bottom.
        QCOMPARE(tops(r, p, QStringLiteral("mPF")), ys({footerTop}));
        QCOMPARE(r.findItem(p, QStringLiteral("mPF"))->text(), QString::number(p + 1));
        for (const DisplayItem* row : r.itemsOf(p, QStringLiteral("mName"))) {
            // The small tolerance covers floating-point error when millimetres and row heights are
            // added up; a row reaching into the footer would miss by far more.
            QVERIFY(row->rect.bottom() <= footerTop + 0.01);
            names.append(row->text());
        }
        QVERIFY(reporttest::OverlappingTexts(r.pages[p]).isEmpty());
    }
    // Comes before the loop on purpose: a failed QCOMPARE leaves the test, so names[i] below
    // cannot run past the end of a short list.
    QCOMPARE(names.size(), 40);
    for (int i = 0; i < 40; ++i)
        QCOMPARE(names[i], QStringLiteral("客人%1").arg(i + 1));
    // The second page starts with the page header, then the column titles, then rows.
    QCOMPARE(tops(r, 1, QStringLiteral("mH")), ys({kTop + 20}));
    // The page header and the column titles take 20 px each, so the first row starts at 40. ys()
    // brings the expected number into the form that tops() returns.
    QCOMPARE(tops(r, 1, QStringLiteral("mName")).first(), ys({kTop + 40}).first());
}

// Templates may have been saved with a decimal comma or a decimal point. One text serves both: #
// marks each decimal sign and is replaced before building, so the two templates cannot differ in
// anything else.
void TestPageBuilder::decimalCommaGivesSameLayout() {
    const QString body = QStringLiteral(
        "<TfrxReportTitle Name=\"T\" Height=\"37#8\" Width=\"718#1\">"
        "<TfrxMemoView Name=\"M\" Left=\"3#77953\" Top=\"1#5\" Width=\"100#25\" Height=\"18#9\" Text=\"x\"/>"
        "</TfrxReportTitle>"
        "<TfrxMasterData Name=\"D\" Top=\"60#5\" Height=\"20#25\" Width=\"718#1\" RowCount=\"2\">"
        "<TfrxMemoView Name=\"N\" Left=\"10#5\" Width=\"50\" Height=\"20#25\" Text=\"y\"/></TfrxMasterData>");
    const QString page =
        QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"12#5\" RightMargin=\"10\" "
                       "TopMargin=\"7#25\" BottomMargin=\"10\"");
    // replace() changes the string it is called on, so each call works on a copy and leaves body
    // and page as they are for the next line.
    const PreparedReport comma = build(Fr3(QString(body).replace('#', ','), QString(page).replace('#', ',')));
    const PreparedReport dot = build(Fr3(QString(body).replace('#', '.'), QString(page).replace('#', '.')));
    // The title prints M once and the data band prints N twice because of RowCount="2", which
    // makes three items.
    QCOMPARE(comma.pages[0].items.size(), 3);
    // Equal rectangles alone would not be enough, as both templates could be misread in the same
    // way. The two checks after the loop therefore compare with numbers worked out by hand.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(comma.pages[0].items[i].rect, dot.pages[0].items[i].rect);
    // 12,5 mm of margin plus 3,77953 px; cutting either number at its comma would move the memo.
    QCOMPARE(comma.findItem(0, QStringLiteral("M"))->rect.left(), MmToPx(12.5) + 3.77953);
    // The second row starts after the top margin of 7.25 mm, the title's 37.8 px and the first
    // row's 20.25 px. The band's designed Top of 60,5 plays no part.
    QCOMPARE(comma.findItem(0, QStringLiteral("N"), 1)->rect.top(), MmToPx(7.25) + 37.8 + 20.25);
}

// Makes a small picture in memory, stores it in the template the way the report format does and
// reads it back from the display list.
void TestPageBuilder::embeddedPicture() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    // The buffer writes straight into png, so the encoded bytes are there once save() has
    // returned.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The picture data starts with a class name preceded by its length: 9 bytes for TPngImage. The
    // escape \x09 ends before the T because T is no hex digit. The PNG is added as a QByteArray,
    // which keeps the zero bytes inside it.
    const QByteArray stored = QByteArray("\x09TPngImage") + png;
    const PreparedReport r =
        build(Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60, {},
                          QStringLiteral("<TfrxPictureView Name=\"PicLogo1\" Left=\"5\" Top=\"6\" "
                                         "Width=\"40\" Height=\"30\" Picture.PropData=\"%1\"/>")
                              .arg(QString::fromLatin1(stored.toHex())))));
    const DisplayItem* pic = r.findItem(0, QStringLiteral("PicLogo1"));
    QVERIFY(pic);
    QCOMPARE(pic->type, ItemType::Picture);
    // The decoded image keeps its own 8 x 6 pixels; fitting it into the 40 x 30 box is left to
    // whoever draws it.
    QCOMPARE(pic->image.size(), QSize(8, 6));
    QCOMPARE(pic->rect, QRectF(MmToPx(10) + 5, kTop + 6, 40, 30));
    // The template sets neither property, so both must be on by default.
    QVERIFY(pic->keepAspectRatio && pic->stretched);
}

// Each text is printed by a report title over the row in expressions(): room 8208, deposit 500,
// payee O'Neil "Jr", arrival 2024-02-29 12:00:00. Where nothing should print, the brackets < and >
// surround the expression so that an empty result can be told from a missing text.
void TestPageBuilder::expressions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field") << "[Main.\"RoomNo\"]"
                           << "8208";
    QTest::newRow("field in angle brackets") << "[<Main.\"RoomNo\">]"
                                             << "8208";
    QTest::newRow("inside a text") << "房号：[Main.\"RoomNo\"]，押金 [Main.\"Deposit\"]"
                                   << "房号：8208，押金 500";
    QTest::newRow("names ignore case") << "[main.\"roomno\"]"
                                       << "8208";
    QTest::newRow("missing field") << "<[Main.\"NoSuchField\"]>"
                                   << "<>";
    // A source that was never added prints as empty, just like an unknown field, so a template can
    // be built with part of its data.
    QTest::newRow("data source not bound") << "[Other.\"X\"]"
                                           << "";
    QTest::newRow("no row") << "[Empty.\"X\"]"
                            << "";
    QTest::newRow("quote in a value") << "[Main.\"Payee\"]"
                                      << "O'Neil \"Jr\"";
    QTest::newRow("page numbers") << "[Page#]/[TotalPages#]"
                                  << "1/1";
    // The clock is fixed by the fixture, so date and time are the same in each run.
    QTest::newRow("date and time") << "[Date] [Time]"
                                   << "2024-05-01 14:32:10";
    // A report title has no rows to add up. Only the bracketed part vanishes; the words around it
    // stay.
    QTest::newRow("aggregate outside a footer prints nothing") << "合计 [SUM(<Detail.\"Total\">,MasterData1)]"
                                                               << "合计 ";
    QTest::newRow("script call prints nothing") << "<[ShowMessage('x')]>"
                                                << "<>";
    // Without a closing bracket there is no expression, so the text is printed as it stands.
    QTest::newRow("unclosed bracket") << "[Main.\"RoomNo\""
                                      << "[Main.\"RoomNo\"";
    // The ] inside the quotes belongs to the field name. If it ended the expression, the rest,
    // b"], would be left over in the printed text.
    QTest::newRow("bracket in a field name") << "[Main.\"a]b\"]"
                                             << "";
    QTest::newRow("no expressions") << "plain text"
                                    << "plain text";
    QTest::newRow("arithmetic on a field") << "[<Main.\"Deposit\"> * 2 + 10]"
                                           << "1010";
    QTest::newRow("brackets first") << "[(1 + 2) * 3 - 8 / 4]"
                                    << "7";
    QTest::newRow("fractions") << "[10 / 4]"
                               << "2.5";
    QTest::newRow("minus before brackets") << "[-(2 - 5)]"
                                           << "3";
    // The room number looks like a number, but joined with a quoted text it is appended as text.
    QTest::newRow("join with a quoted text") << "['房' + Main.\"RoomNo\" + '号']"
                                             << "房8208号";
    // Quotes make '1' a text, so + joins and gives 12, not 3.
    QTest::newRow("quoted number stays text") << "['1' + 2]"
                                              << "12";
    QTest::newRow("quote inside quotes") << "['O''Neil']"
                                         << "O'Neil";
    QTest::newRow("comparison of numbers") << "[IIF(<Main.\"Deposit\"> >= 500, '已付', '未付')]"
                                           << "已付";
    // Compared as texts, "500" would come before "60" and the answer would be b. Field values that
    // look like numbers have to be compared as numbers.
    QTest::newRow("numbers compare as numbers") << "[IIF(<Main.\"Deposit\"> > 60, 'a', 'b')]"
                                                << "a";
    QTest::newRow("comparison of texts") << "[IIF(<Main.\"Payee\"> <> 'x' and not (1 = 2), 'y', 'n')]"
                                         << "y";
    // The branch that is not chosen contains a division by zero, and this must not spoil the
    // result.
    QTest::newRow("IIF picks one branch") << "[IIF(1 < 2, 'a', 1 / 0)]"
                                          << "a";
    QTest::newRow("FormatFloat") << "[FormatFloat('#,##0.00', <Main.\"Deposit\"> * 3)]"
                                 << "1,500.00";
    QTest::newRow("FormatDateTime") << "[FormatDateTime('yyyy年mm月dd日', Now)]"
                                    << "2024年05月01日";
    QTest::newRow("page number in a sum") << "[<Page#> + 1]"
                                          << "2";
    QTest::newRow("division by zero prints nothing") << "<[1 / 0]>"
                                                     << "<>";
    QTest::newRow("unknown function prints nothing") << "<[CopyText('abc', 1, 1)]>"
                                                     << "<>";
    QTest::newRow("wrong argument count prints nothing") << "<[Copy('abc', 1)]>"
                                                         << "<>";
    QTest::newRow("unknown name prints nothing") << "<[Amount * 2]>"
                                                 << "<>";
    QTest::newRow("incomplete prints nothing") << "<[1 +]>"
                                               << "<>";
    QTest::newRow("text times number prints nothing") << "<['a' * 2]>"
                                                      << "<>";
    // Texts, 1-based as in Delphi.
    QTest::newRow("Copy") << "[Copy('澜汀酒店', 3, 2)]"
                          << "酒店";
    // A count that is too large is cut at the end of the text: from the third character of 8208
    // just 08 is left.
    QTest::newRow("Copy past the end") << "[Copy(<Main.\"RoomNo\">, 3, 10)]"
                                       << "08";
    // A start of 0 is treated as 1 and the count stays 2, so the result is ab and not a.
    QTest::newRow("Copy from before the start") << "[Copy('abc', 0, 2)]"
                                                << "ab";
    QTest::newRow("Copy beyond the text") << "<[Copy('abc', 4, 1)]>"
                                          << "<>";
    QTest::newRow("Pos") << "[Pos('Neil', <Main.\"Payee\">)]"
                         << "3";
    QTest::newRow("Pos absent") << "[Pos('x', 'abc')]"
                                << "0";
    // O'Neil has 6 characters, the blank makes 7, and "Jr" with its quotes adds 4.
    QTest::newRow("Length") << "[Length(<Main.\"Payee\">)]"
                            << "11";
    QTest::newRow("Trim") << "<[Trim('  a b  ')]>"
                          << "<a b>";
    QTest::newRow("UpperCase only ASCII") << "[UpperCase('abc ä 房')]"
                                          << "ABC ä 房";
    QTest::newRow("LowerCase") << "[LowerCase('ABC')]"
                               << "abc";
    QTest::newRow("IntToStr with div and mod") << "[IntToStr(<Main.\"Deposit\"> div 3)] [17 mod 5]"
                                               << "166 2";
    QTest::newRow("IntToStr of a sum") << "[IntToStr(<Main.\"Deposit\"> + 8)] 元"
                                       << "508 元";
    // In binary floating point the sum is slightly more than 0.3, so numbers must be printed with
    // fewer digits than they hold.
    QTest::newRow("FloatToStr") << "[FloatToStr(0.1 + 0.2)]"
                                << "0.3";
    QTest::newRow("StrToInt") << "[StrToInt('42') + 1]"
                              << "43";
    QTest::newRow("StrToInt of no number") << "<[StrToInt('4x')]>"
                                           << "<>";
    QTest::newRow("StrToFloat") << "[StrToFloat('2.5') * 2]"
                                << "5";
    // Format rounds 2.25 up to 2.3, whereas Round takes halves to the even neighbour. %n adds
    // thousands separators and two decimals.
    QTest::newRow("Format") << "[Format('%s号房 %d晚 %.1f元 %n', ['8208', 3, 2.25, 12345.5])]"
                            << "8208号房 3晚 2.3元 12,345.50";
    // Brackets stand inside the quoted pattern and around the arguments, and neither may end the
    // expression early. %-4s pads on the right, %4d on the left, %.3d fills up with zeros, and %%
    // prints one percent sign.
    QTest::newRow("Format widths") << "[Format('[%-4s|%4d|%.3d|%%]', ['ab', 7, 7])]"
                                   << "[ab  |   7|007|%]";
    // %d accepts whole numbers only; 2.5 makes the whole expression empty and is not cut to 2.
    QTest::newRow("Format %d of a fraction") << "<[Format('%d', [2.5])]>"
                                             << "<>";
    QTest::newRow("Format short of arguments") << "<[Format('%s %s', ['a'])]>"
                                               << "<>";
    // Numbers: Round takes halves to the even neighbour, as Delphi's Round does.
    QTest::newRow("Round half down to even") << "[Round(2.5)]"
                                             << "2";
    // 2.5 and 3.5 both end up on an even number, 2 and 4. Plain rounding up would print 3 in the
    // case before.
    QTest::newRow("Round half up to even") << "[Round(3.5)]"
                                           << "4";
    QTest::newRow("Round negative") << "[Round(-2.5)] [Round(-2.6)]"
                                    << "-2 -3";
    // Trunc cuts towards zero, so -7.9 becomes -7 and not -8.
    QTest::newRow("Trunc") << "[Trunc(-7.9)] [Trunc(7.9)]"
                           << "-7 7";
    QTest::newRow("Int") << "[Int(12.75)]"
                         << "12";
    QTest::newRow("Frac") << "[Frac(12.75)]"
                          << "0.75";
    QTest::newRow("Abs") << "[Abs(-3)]"
                         << "3";
    QTest::newRow("Max and Min") << "[Max(<Main.\"Deposit\">, 600)] [Min(<Main.\"Deposit\">, 600)]"
                                 << "600 500";
    QTest::newRow("Sqrt") << "[Sqrt(2.25)]"
                          << "1.5";
    QTest::newRow("Sqrt of a negative") << "<[Sqrt(-1)]>"
                                        << "<>";
    // Dates.
    QTest::newRow("Date, Time and Now") << "[Date] [Time()] [Now()]"
                                        << "2024-05-01 14:32:10 2024-05-01 14:32:10";
    QTest::newRow("EncodeDate") << "[EncodeDate(2019, 06, 12)]"
                                << "2019-06-12";
    // 30 February is refused and does not roll over into March.
    QTest::newRow("EncodeDate of no day") << "<[EncodeDate(2019, 2, 30)]>"
                                          << "<>";
    QTest::newRow("date parts") << "[YearOf(<Main.\"Arrive\">)]/[MonthOf(<Main.\"Arrive\">)]/"
                                   "[DayOf(<Main.\"Arrive\">)]"
                                << "2024/2/29";
    QTest::newRow("parts of today") << "[DayOf(Date)].[MonthOf(Now)].[YearOf(Date)]"
                                    << "1.5.2024";
    // Two days after 29 February 2024 is 2 March, and the time of day is carried along.
    QTest::newRow("IncDay") << "[IncDay(<Main.\"Arrive\">, 2)]"
                            << "2024-03-02 12:00:00";
    QTest::newRow("IncDay by one") << "[IncDay(EncodeDate(2024, 12, 31))]"
                                   << "2025-01-01";
    // February has no 31st, so the day falls back to the last one of the month, the 29th in the
    // leap year 2024.
    QTest::newRow("IncMonth to a shorter month") << "[IncMonth(EncodeDate(2024, 1, 31))]"
                                                 << "2024-02-29";
    // Subtracting two dates gives days: two to the end of April and three in May.
    QTest::newRow("days between dates") << "[EncodeDate(2024, 5, 3) - EncodeDate(2024, 4, 28)]"
                                        << "5";
    QTest::newRow("date plus days") << "[EncodeDate(2024, 4, 28) + 3]"
                                    << "2024-05-01";
    QTest::newRow("FormatDateTime of a date") << "[FormatDateTime('yyyy年m月d日', EncodeDate(2019, 6, 12))]"
                                              << "2019年6月12日";
    // Minutes are written nn, because mm stands for the month in these patterns.
    QTest::newRow("FormatDateTime of a time") << "[FormatDateTime('hh:nn', Time)]"
                                              << "14:32";
    QTest::newRow("date part of no date") << "<[DayOf('abc')]>"
                                          << "<>";
    // Logic.
    QTest::newRow("nested IIF")
        << "[IIF(<Main.\"Deposit\"> > 1000, '高', IIF(<Main.\"Deposit\"> > 100, '中', '低'))]"
        << "中";
    QTest::newRow("IIF with functions") << "[IIF(Length(<Main.\"Payee\">) > 0, IntToStr(Round(2.5)), '无')]"
                                        << "2";
    // The first pair is true and false, which is false, and 1 <> 1 is false as well, so the "or"
    // of the two gives n.
    QTest::newRow("comparisons") << "[IIF((2 <= 2) and (3 >= 4) or (1 <> 1), 'y', 'n')]"
                                 << "n";
    QTest::newRow("Line, Page and TotalPages in angle brackets") << "[<Line#>] [<Page>]/[<TotalPages>]"
                                                                 << "1 1/1";
}

void TestPageBuilder::expressions() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    DataSources data;
    data.add(table(QStringLiteral("Main"),
                   {QStringLiteral("RoomNo"), QStringLiteral("Deposit"), QStringLiteral("Payee"),
                    QStringLiteral("Arrive")},
                   1, [](int) {
                       return QStringList{"8208", "500", "O'Neil \"Jr\"", "2024-02-29 12:00:00"};
                   }));
    // With zero rows the callback is never called, so its empty list is not a row without values.
    data.add(table(QStringLiteral("Empty"), {QStringLiteral("X")}, 0, [](int) { return QStringList(); }));
    // Wrapping is off and the memo is 600 px wide, because text() separates lines with line breaks
    // and a wrapped result would not equal the expected string.
    const PreparedReport r =
        build(Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, {},
                          memo(QStringLiteral("m"), text, 0, 20, QStringLiteral("WordWrap=\"False\""), 600))),
              data);
    // Cases that expect an empty string rely on the memo leaving an item in the display list even
    // when it has no text.
    QCOMPARE(r.findItem(0, QStringLiteral("m"))->text(), expected);
}

void TestPageBuilder::currentRowOutsideDataBands() {
    auto main = table(QStringLiteral("Main"), {QStringLiteral("RoomNo")}, 2,
                      [](int i) { return QStringList{QString::number(8201 + i)}; });
    // Rows are counted from 0, so 1 selects the second row, room 8202. Reading the first row by
    // default would make the title print 8201.
    main->setCurrentRow(1);
    DataSources data;
    data.add(main);
    const PreparedReport r =
        build(Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, {},
                          memo(QStringLiteral("m"), QStringLiteral("[Main.\"RoomNo\"]"))) +
                  bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 30, 20,
                          QStringLiteral("DataSetName=\"Main\""),
                          memo(QStringLiteral("d"), QStringLiteral("[Main.\"RoomNo\"]"))) +
                  bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 60, 20, {},
                          memo(QStringLiteral("s"), QStringLiteral("[Main.\"RoomNo\"]")))),
              data);
    // The title and summary print the current row; the data band walks all rows.
    QCOMPARE(r.texts(0), (QStringList{"8202", "8201", "8202", "8202"}));
}

// The names refer to the Variables section written in variables(). The value of a variable is an
// expression itself, which is why Hotel has quotes inside its value and Tax does not.
void TestPageBuilder::variables_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("number") << "[Tax]"
                            << "0.06";
    QTest::newRow("in angle brackets") << "[<Hotel>]"
                                       << "澜汀酒店";
    QTest::newRow("names ignore case") << "[hotel]"
                                       << "澜汀酒店";
    // Total is <Main."Deposit"> * (1 + Tax), so 500 * 1.06 = 530: one variable uses a field and
    // another variable.
    QTest::newRow("variable using a field and a variable") << "[Total]"
                                                           << "530";
    QTest::newRow("variable in arithmetic") << "[Total - 30]"
                                            << "500";
    QTest::newRow("empty variable") << "<[Blank]>"
                                    << "<>";
    // The item's name begins with a blank, which marks it as a heading of the variable list. It
    // has no value to print.
    QTest::newRow("category heading is no variable") << "<[类别]>"
                                                     << "<>";
    // Loop is defined as Loop + 1. Working it out must stop and print nothing instead of calling
    // itself without end.
    QTest::newRow("variable naming itself prints nothing") << "<[Loop]>"
                                                           << "<>";
    QTest::newRow("variable defined by a function") << "[Arrival]"
                                                    << "2019-06-12";
    // Arrival is 12 June, which gives 12, and Tax * 100 rounds to 6.
    QTest::newRow("function of a variable") << "[DayOf(Arrival) + Round(Tax * 100)]"
                                            << "18";
}

void TestPageBuilder::variables() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The template is written out in full here because it needs a Variables section in front of
    // the page.
    const QByteArray xml =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><Variables>"
                        "<item Name=\" 类别\"/><item Name=\"Tax\" Value=\"0.06\"/>"
                        "<item Name=\"Hotel\" Value=\"'澜汀酒店'\"/>"
                        "<item Name=\"Total\" Value=\"&#60;Main.&#34;Deposit&#34;&#62; * (1 + Tax)\"/>"
                        "<item Name=\"Arrival\" Value=\"EncodeDate(2019,06,12)\"/><item Name=\"Blank\" "
                        "Value=\"\"/><item Name=\"Loop\" Value=\"Loop + 1\"/>"
                        "</Variables><TfrxReportPage Name=\"Page1\">") +
         bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, {},
                 memo(QStringLiteral("m"), text, 0, 20, QStringLiteral("WordWrap=\"False\""), 600)) +
         QStringLiteral("</TfrxReportPage></TfrxReport>"))
            .toUtf8();
    DataSources data;
    data.add(table(QStringLiteral("Main"), {QStringLiteral("Deposit")}, 1,
                   [](int) { return QStringList{"500"}; }));
    QCOMPARE(build(xml, data).findItem(0, QStringLiteral("m"))->text(), expected);
}

// The rows are 8201 with 100 and 50.5, 8202 with 200, and 8203 with an empty amount and 30. Each
// expected list has five entries: three groups, then the footer and the summary, which both cover
// all rows.
void TestPageBuilder::aggregates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format"); // the memo's DisplayFormat.FormatStr, numeric
    // Printed by the footers of the groups 8201, 8202 and 8203, the data band's footer and the
    // report summary.
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("SUM") << "[SUM(<Detail.\"Amount\">, D)]" << QString()
                         << QStringList{"150.5", "200", "30", "380.5", "380.5"};
    QTest::newRow("band left out") << "[SUM(<Detail.\"Amount\">)]" << QString()
                                   << QStringList{"150.5", "200", "30", "380.5", "380.5"};
    // Counts rows and not filled amounts, so the empty amount in 8203 still makes 2.
    QTest::newRow("COUNT counts rows") << "[COUNT(D)]" << QString() << QStringList{"2", "1", "2", "5", "5"};
    // The empty amount is left out of the divisor: 8203 gives 30 / 1, and the total is 380.5 / 4 =
    // 95.125.
    QTest::newRow("AVG skips empty amounts") << "[AVG(<Detail.\"Amount\">, D)]" << QString()
                                             << QStringList{"75.25", "200", "30", "95.125", "95.125"};
    // Taken as zero, the empty amount would be the minimum of 8203 and of the whole report; both
    // must show 30.
    QTest::newRow("MIN") << "[MIN(<Detail.\"Amount\">, D)]" << QString()
                         << QStringList{"50.5", "200", "30", "30", "30"};
    QTest::newRow("MAX") << "[MAX(<Detail.\"Amount\">, D)]" << QString()
                         << QStringList{"100", "200", "30", "200", "200"};
    QTest::newRow("expression inside")
        << "[SUM(<Detail.\"Amount\"> * 2, D)]" << QString() << QStringList{"301", "400", "60", "761", "761"};
    // Differs from AVG because COUNT includes the empty row: 30 / 2 = 15 for 8203 and 380.5 / 5 =
    // 76.1 overall.
    QTest::newRow("arithmetic of aggregates") << "[SUM(<Detail.\"Amount\">) / COUNT(D)]" << QString()
                                              << QStringList{"75.25", "200", "15", "76.1", "76.1"};
    QTest::newRow("comparison of an aggregate")
        << "[IIF(SUM(<Detail.\"Amount\">) > 100, '大额', '小额')]" << QString()
        << QStringList{"大额", "大额", "小额", "大额", "大额"};
    // The format applies to the value of the bracket, not to the word in front of it.
    QTest::newRow("display format") << "合计 [SUM(<Detail.\"Amount\">)]"
                                    << "%2.2f"
                                    << QStringList{"合计 150.50", "合计 200.00", "合计 30.00", "合计 380.50",
                                                   "合计 380.50"};
    QTest::newRow("unknown band prints nothing")
        << "<[SUM(<Detail.\"Amount\">, NoBand)]>" << QString() << QStringList(5, "<>");
}

void TestPageBuilder::aggregates() {
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    DataSources data;
    const QStringList rooms = {"8201", "8201", "8202", "8203", "8203"};
    const QStringList amounts = {"100", "50.5", "200", "", "30"};
    data.add(
        table(QStringLiteral("Detail"), {QStringLiteral("Room"), QStringLiteral("Amount")}, 5, [&](int i) {
            return QStringList{rooms[i], amounts[i]};
        }));
    const QString attrs =
        format.isEmpty()
            ? QStringLiteral("WordWrap=\"False\"")
            : QStringLiteral(
                  "WordWrap=\"False\" DisplayFormat.Kind=\"fkNumeric\" DisplayFormat.FormatStr=\"%1\"")
                  .arg(format);
    // The same memo goes into three bands under names that begin with "sum", which is how the loop
    // below finds it. It is wide and does not wrap, so each result stays on one line.
    auto sum = [&](const char* name) { return memo(QLatin1String(name), text, 0, 20, attrs, 600); };
    const PreparedReport r = build(
        Fr3(bandXml(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GH"), 0, 20,
                    QStringLiteral("Condition=\"Detail.&#34;Room&#34;\""), {}) +
            bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 40, 20,
                    QStringLiteral("DataSetName=\"Detail\""),
                    memo(QStringLiteral("row"), QStringLiteral("[Detail.\"Amount\"]"))) +
            bandXml(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GF"), 80, 20, {}, sum("sumG")) +
            bandXml(QStringLiteral("TfrxFooter"), QStringLiteral("F"), 120, 20, {}, sum("sumF")) +
            bandXml(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 160, 20, {}, sum("sumS"))),
        data);
    QStringList printed;
    // Walks the items in print order and skips the memo called "row". This gives sumG three times,
    // then sumF and sumS, matching the order of the expected lists.
    for (const DisplayItem& item : r.pages[0].items)
        if (item.objectName.startsWith(QLatin1String("sum")))
            printed.append(item.text());
    QCOMPARE(printed, expected);
}

// Starts are 0-based and counted within their own line. A stretch that has neither style nor
// colour gets no entry, so an empty string means plain text throughout.
void TestPageBuilder::htmlRuns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowHtml");
    QTest::addColumn<QString>("lines");
    // The styled stretches as "line:start+length style colour", b/i/u for the styles.
    QTest::addColumn<QString>("runs");
    QTest::newRow("bold") << "<b>粗</b>体" << true << "粗体"
                          << "0:0+1 b";
    // The b has both styles and forms a run of its own, while the c behind the closing tags has
    // none. Tag names may be in either case.
    QTest::newRow("nested") << "<B>a<i>b</i></B>c" << true << "abc"
                            << "0:0+1 b|0:1+1 bi";
    QTest::newRow("underline and colour") << "<u>x</u><font color=\"#FF0000\">红</font>" << true << "x红"
                                          << "0:0+1 u|0:1+1 #ff0000";
    // After the inner font ends, the outer blue applies again to c, and d is outside both. The
    // attribute value may come without quotes or in single ones.
    QTest::newRow("colour by name, nested fonts")
        << "<font color=blue>a<font color='red'>b</font>c</font>d" << true << "abcd"
        << "0:0+1 #0000ff|0:1+1 #ff0000|0:2+1 #0000ff";
    QTest::newRow("line breaks") << "一<br>二<BR/>三" << true << "一\n二\n三"
                                 << "";
    // A style that spans a line break is split into one run per line, and the start begins at 0
    // again.
    QTest::newRow("style across a break") << "<b>一<br >二</b>" << true << "一\n二"
                                          << "0:0+1 b|1:0+1 b";
    // The width of 60 px breaks the text after each word. The blank at the break is dropped, so
    // beta starts at 0 and its run has length 4.
    QTest::newRow("wrapped lines keep their runs")
        << "<b>alpha beta</b> gamma" << true << "alpha\nbeta\ngamma"
        << "0:0+5 b|1:0+4 b";
    // Entities become characters only after the tags have been recognised; otherwise &lt;b&gt;
    // would turn into a bold tag.
    QTest::newRow("entities") << "a &lt;b&gt; &amp;" << true << "a <b> &"
                              << "";
    // The run covers the computed result, one character long, and not the length of the expression
    // in the template.
    QTest::newRow("expression inside") << "<i>[1 + 1]</i>" << true << "2"
                                       << "0:0+1 i";
    QTest::newRow("other tags stay visible") << "<s>x</s>" << true << "<s>x</s>"
                                             << "";
    QTest::newRow("HTML not allowed") << "<b>x</b>" << false << "<b>x</b>"
                                      << "";
}

void TestPageBuilder::htmlRuns() {
    QFETCH(QString, text);
    QFETCH(bool, allowHtml);
    QFETCH(QString, lines);
    QFETCH(QString, runs);
    // Templates name the switch either way.
    for (const QString& attribute : {QStringLiteral("AllowHTML"), QStringLiteral("AllowHTMLTags")}) {
        // Where HTML is not allowed the attribute is left out, so the default must be to print
        // tags as plain text.
        const QString attrs = allowHtml ? attribute + QStringLiteral("=\"True\"") : QString();
        // The memo is 60 px wide to force the wrapping case and 80 px high to leave room for
        // several lines.
        const PreparedReport r =
            build(Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 80, {},
                              memo(QStringLiteral("m"), text, 0, 80, attrs, 60))));
        const DisplayItem* item = r.findItem(0, QStringLiteral("m"));
        QCOMPARE(item->text(), lines);
        QStringList printed;
        for (int line = 0; line < item->lineRuns.size(); ++line) {
            for (const TextRun& run : item->lineRuns[line]) {
                QString style;
                if (run.style & kFontBold)
                    style += QLatin1Char('b');
                if (run.style & kFontItalic)
                    style += QLatin1Char('i');
                if (run.style & kFontUnderline)
                    style += QLatin1Char('u');
                // A run without a colour of its own has an invalid colour. Printing its name
                // anyway would add a colour to each entry that is only bold or italic.
                if (run.color.isValid())
                    style += run.color.name();
                printed.append(
                    QStringLiteral("%1:%2+%3 %4").arg(line).arg(run.start).arg(run.length).arg(style));
            }
        }
        // Joining no entries gives an empty string, which is what the plain cases expect.
        QCOMPARE(printed.join(QLatin1Char('|')), runs);
    }
}

void TestPageBuilder::displayFormats_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const int num = int(DisplayKind::Numeric), date = int(DisplayKind::DateTime),
              yes = int(DisplayKind::Boolean);
    // The 2 before the point is a minimum width; 360.00 is longer already, so no padding appears.
    QTest::newRow("two decimals") << "360" << num << "%2.2f"
                                  << "360.00";
    // 0.125 lies exactly in the middle and has to go up to 0.13, unlike Round, which prefers the
    // even neighbour.
    QTest::newRow("rounding") << "0.125" << num << "%.2f"
                              << "0.13";
    QTest::newRow("negative") << "-12.5" << num << "%2.2f"
                              << "-12.50";
    QTest::newRow("thousands") << "1234567.5" << num << "%n"
                               << "1,234,567.50";
    QTest::newRow("picture") << "1234.5" << num << "#,##0.00"
                             << "1,234.50";
    QTest::newRow("literal around") << "88" << num << "￥%.2f元"
                                    << "￥88.00元";
    // A value that is no number passes through unchanged, so words in an amount field are still
    // printed.
    QTest::newRow("not a number") << "免费" << num << "%2.2f"
                                  << "免费";
    QTest::newRow("date") << "2024-05-01 14:32:10" << date << "yyyy年mm月dd日"
                          << "2024年05月01日";
    QTest::newRow("minutes") << "2024-05-01 14:32:10" << date << "yyyy-mm-dd hh:nn"
                             << "2024-05-01 14:32";
    QTest::newRow("not a date") << "明天" << date << "yyyy-mm-dd"
                                << "明天";
    // The format holds the word for false first and the one for true second, so 1 picks 是.
    QTest::newRow("boolean") << "1" << yes << "否,是"
                             << "是";
    QTest::newRow("boolean false") << "False" << yes << "否,是"
                                   << "否";
}

void TestPageBuilder::displayFormats() {
    QFETCH(QString, value);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // Calls the formatter directly, without building a report. The kind is held as an int in the
    // test table and is cast back here.
    QCOMPARE(FormatValue(value, DisplayFormat{DisplayKind(kind), format}), expected);
}

void TestPageBuilder::appendModes() {
    const QByteArray small =
        Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 100, {},
                    memo(QStringLiteral("m"), QStringLiteral("run [Page#]/[TotalPages#]"))),
            QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
                           "TopMargin=\"10\" BottomMargin=\"10\""));
    PreparedReport r = build(small);
    // The report so far goes in as the last argument and the result replaces it, so each call adds
    // one run to r.
    r = build(small, {}, AppendMode::NewPage, r);
    r = build(small, {}, AppendMode::NewPage, r);
    QCOMPARE(r.pageCount(), 3);
    QCOMPARE(r.runs, 3);
    // Page i belongs to run i and is the first page of that run. The numbers restart with each
    // run, so all three pages print 1/1 and not 1/3.
    for (int p = 0; p < 3; ++p) {
        QCOMPARE(r.pages[p].run, p);
        QCOMPARE(r.pages[p].pageInRun, 0);
        QCOMPARE(r.findItem(p, QStringLiteral("m"))->text(), QStringLiteral("run 1/1")); // counted per run
    }
    // Replace drops the three pages passed in and starts counting runs from one again.
    r = build(small, {}, AppendMode::Replace, r);
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.runs, 1);

    // Continuing on the same paper: the second run goes below the first while there is room.
    r = build(small, {}, AppendMode::SamePage, r);
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(tops(r, 0, QStringLiteral("m")), ys({kTop, kTop + 100}));
    // One run came from Replace and one from the first SamePage call; these nine make eleven. Ten
    // take 1000 px, and the 47 px left are too few for another.
    for (int i = 0; i < 9; ++i)
        r = build(small, {}, AppendMode::SamePage, r);
    QCOMPARE(r.pageCount(), 2); // eleven runs of 100 px: ten fit in the A4 page's 1047 px
    QCOMPARE(r.itemsOf(0, QStringLiteral("m")).size(), 10);
    // The run that no longer fits starts at the top margin of a new page.
    QCOMPARE(tops(r, 1, QStringLiteral("m")), ys({kTop}));
}

// Each template here could make a careless builder run without end, so the point of the test is
// that build() comes back, with a result or with EReportError.
void TestPageBuilder::runawayTemplatesStop() {
    // 100000 rows of 50 px would be 5000 pages: refused at a limit.
    const QByteArray huge = Fr3(bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 0, 50,
                                        QStringLiteral("RowCount=\"100000\""),
                                        memo(QStringLiteral("m"), QStringLiteral("[Line#]"))));
    QVERIFY_THROWS_EXCEPTION(EReportError, build(huge));
    // A child chain that loops ends.
    const PreparedReport loop = build(
        Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 1,
                    QStringLiteral("Child=\"C1\""), {}) +
            bandXml(QStringLiteral("TfrxChild"), QStringLiteral("C1"), 10, 1, QStringLiteral("Child=\"C2\""),
                    memo(QStringLiteral("m1"), QStringLiteral("a"), 0, 1)) +
            bandXml(QStringLiteral("TfrxChild"), QStringLiteral("C2"), 20, 1, QStringLiteral("Child=\"C1\""),
                    memo(QStringLiteral("m2"), QStringLiteral("b"), 0, 1))));
    // The two child bands name each other. They are just 1 px high, so the page would not fill up
    // soon and cannot be relied on to end the chain; the limit has to come from a count.
    QVERIFY(loop.itemsOf(0, QStringLiteral("m1")).size() <= 32);
    // A band taller than the page goes on a page of its own instead of waiting for room forever.
    const PreparedReport tall = build(
        Fr3(bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 0, 5000,
                    QStringLiteral("RowCount=\"3\""), memo(QStringLiteral("m"), QStringLiteral("[Line#]")))));
    // Three rows of 5000 px on three pages: no row is dropped and no blank page is left in front
    // of the first.
    QCOMPARE(tall.pageCount(), 3);
    // Padding "till the page ends" stops at the page's end.
    const PreparedReport till =
        build(Fr3(bandXml(QStringLiteral("TfrxMasterData"), QStringLiteral("D"), 0, 20,
                          QStringLiteral("RowCount=\"1\""), {}) +
                  bandXml(QStringLiteral("TfrxChild"), QStringLiteral("C"), 30, 20,
                          QStringLiteral("ToNRows=\"1\" ToNRowsMode=\"rmTillPageEnds\""),
                          memo(QStringLiteral("m"), QStringLiteral("[Line#]")))));
    QCOMPARE(till.pageCount(), 1);
    // 277 mm are about 1047 px. Less the one data row of 20 px, 1027 px remain, enough for 51
    // rows; int() cuts off the fraction because a partial row does not print. ToNRows="1" sets no
    // limit in this mode.
    QCOMPARE(till.itemsOf(0, QStringLiteral("m")).size(), int((MmToPx(277) - 20) / 20));
}

// Supplies main() for the test class. The class is declared in a .cpp file, so the moc output has
// to be included below, where the class is already complete.
QTEST_MAIN(TestPageBuilder)
#include "tst_pagebuilder.moc"
