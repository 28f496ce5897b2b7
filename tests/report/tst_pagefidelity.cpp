// Printing fidelity of the page builder: long texts that shrink or wrap instead of losing
// characters, the tolerance for a line that overhangs its box a little, barcodes, page numbers
// over several template pages, multi-column bands, font substitution, frames whose sides differ
// in colour, width and style, and the file round trip of each of these template elements.
#include "ReportTestUtil.h"

#include "report/Barcode.h"
#include "report/Fr3Format.h"
#include "report/PageBuilder.h"
#include "report/ReportFonts.h"
#include "report/ReportPainter.h"

#include <QPainter>
#include <QtTest>

using namespace report;
using reporttest::Fr3;

namespace {

// The text and extra attributes are pasted into the XML as they are, so a caller must pass
// character references such as &#34; for quotes and must escape angle brackets. The last two
// arguments go into one arg() call, which fills %4 and %5 in a single pass; chained calls would
// treat a percent sign followed by a digit in the attributes as a further placeholder.
QString memo(const QString& name, const QString& text, double width, double height,
             const QString& extra = {}) {
    return QStringLiteral(
               "<TfrxMemoView Name=\"%1\" Width=\"%2\" Height=\"%3\" Font.Name=\"宋体\" Font.Height=\"-16\" "
               "ParentFont=\"False\" %4 Text=\"%5\"/>")
        .arg(name)
        .arg(width)
        .arg(height)
        .arg(extra, text);
}

// The objects are inserted last, after the height, so a placeholder-like sequence inside them is
// not filled with the height. The default height of 200 leaves room for the boxes the callers
// place in it.
QString title(const QString& objects, double height = 200) {
    return QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"%1\" Width=\"718\">%2</TfrxReportTitle>")
        .arg(height)
        .arg(objects);
}

// Runs the path from template bytes to laid-out pages: ReadFr3 parses, BuildPages fills the
// prepared report through its reference argument. The clock is fixed, so nothing printed can
// depend on the day the test runs. Reader warnings are not collected here; tests that care about
// them call ReadFr3 themselves.
PreparedReport build(const QByteArray& xml, const DataSources& data = {}) {
    PreparedReport prepared;
    BuildOptions options;
    options.now = QDateTime(QDate(2024, 5, 1), QTime(9, 0));
    BuildPages(ReadFr3(xml), data, prepared, options);
    return prepared;
}

// Height of one line of the 16 px CJK serif the fixtures use.
double lineHeight() {
    // The height is taken from the layout routine instead of from a constant, so the boxes
    // computed from it follow the font in use. The font must stay the same as the one in memo().
    // Spacing between lines is not part of the result; the caller adds it.
    return LayoutTextLines(QStringLiteral("字"), FontSpec{QStringLiteral("宋体"), -16, 0, 0}, 100, false, 2)
        .fontHeight;
}

} // namespace

// Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same name
// once per row; QFETCH reads the row by column name, so the names and types in both must agree.
// Slots without a table run once. No state is held in the class, so the order of the tests does
// not matter.
class TestPageFidelity : public QObject {
    Q_OBJECT

private slots:
    void shrinkToFit_data();
    void shrinkToFit();
    void shrinkPastTheFloorLosesTheEnd();
    void wrapsAtSpaces_data();
    void wrapsAtSpaces();
    void overhangTolerance_data();
    void overhangTolerance();
    void barcodes_data();
    void barcodes();
    void retailDigitsInTheStandardLayout_data();
    void retailDigitsInTheStandardLayout();
    void pageNumbersAcrossTemplatePages_data();
    void pageNumbersAcrossTemplatePages();
    void pageNumbersRestartPerGroup();
    void pageTotalsInComputedExpressions_data();
    void pageTotalsInComputedExpressions();
    void columns();
    void fontSubstitution_data();
    void fontSubstitution();
    void newElementsRoundTrip();
    void htmlColourAndBoldReachThePaint();
    void perSideFrames_data();
    void perSideFrames();
};

// "shrinks" tells whether the font must end up below the template's 16 px, "lines" how many lines
// must come out. The heights of 24 and 26 are for single-line results, the height of 40 for two
// lines.
void TestPageFidelity::shrinkToFit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("shrinks");
    QTest::addColumn<int>("lines");
    // The counter-example: two glyphs of 16 px need about 32 px, and the box offers 76 after its
    // gaps, so the font must be left alone.
    QTest::newRow("short name keeps its size") << QStringLiteral("张三") << 80.0 << 24.0 << false << 1;
    QTest::newRow("latin name") << QStringLiteral("Alexander Johnson") << 100.0 << 24.0 << true << 1;
    // Five full-width glyphs need about 80 px at 16 px, but a box of 60 leaves 56 between the
    // gaps. At about 11 px they fit on one line.
    QTest::newRow("long chinese name") << QStringLiteral("欧阳娜娜娜") << 60.0 << 24.0 << true << 1;
    QTest::newRow("room with description")
        << QStringLiteral("8208-豪华江景套房") << 90.0 << 24.0 << true << 1;
    QTest::newRow("phone") << QStringLiteral("+86 138 0571 1000") << 90.0 << 24.0 << true << 1;
    QTest::newRow("address") << QStringLiteral("浙江省杭州市西湖区文三路 100 号华星时代广场 A 座 1208 室")
                             << 220.0 << 26.0 << true << 1;
    // The same text as the row above it with a narrower, taller box: here shrinking and wrapping
    // have to work together, giving a smaller font and still a break at the space.
    QTest::newRow("latin name wraps at its space")
        << QStringLiteral("Alexander Johnson") << 60.0 << 40.0 << true << 2;
}

// Checks the three promises of a shrunk memo: the font stays at or above the floor, no character
// is lost, and no line is wider than the box. The comparison of the text ignores spaces because a
// wrap drops the space it breaks at, so joined lines lack it.
void TestPageFidelity::shrinkToFit() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, shrinks);
    QFETCH(int, lines);
    const PreparedReport r = build(
        Fr3(title(memo(QStringLiteral("m"), text, width, height, QStringLiteral("ShrinkToFit=\"True\"")))));
    const DisplayItem* item = r.findItem(0, QStringLiteral("m"));
    QVERIFY(item);
    // The height is compared by its absolute value because pixel sizes are stored negative, as the
    // template's -16 shows.
    QVERIFY(std::abs(item->font.height) >= kShrinkFloorPx);
    QCOMPARE(std::abs(item->font.height) < 16, shrinks);
    QCOMPARE(item->lines.size(), lines);
    // Every character is printed, and every line fits the box's width.
    QCOMPARE(item->lines.join(QString()).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    const double inner = width - 2 * 2; // GapX on both sides
    // The metrics come from the item's own font, already shrunk, and not from the template's. The
    // 0.01 in the check below absorbs floating-point rounding.
    const QFontMetricsF metrics = MeasureMetrics(MakeQFont(item->font));
    for (const QString& line : item->lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= inner + 0.01, qPrintable(line));
}

// The opposite case to shrinkToFit(): a text far too long for 80 by 24 px even at the smallest
// size. Shrinking must stop exactly at the floor and the rest must be cut with an ellipsis, while
// the item keeps the complete text beside the shortened one.
void TestPageFidelity::shrinkPastTheFloorLosesTheEnd() {
    const QString text = QStringLiteral(
        "含双早及下午茶，押金退房时凭本收据退还；延迟退房至十四点另收半日房费，贵重物品请寄存前台。");
    const PreparedReport r = build(Fr3(title(memo(
        QStringLiteral("m"), text, 80, 24, QStringLiteral("ShrinkToFit=\"True\" HAlign=\"haCenter\"")))));
    const DisplayItem* item = r.findItem(0, QStringLiteral("m"));
    // An exact comparison, with the negative sign of a pixel height: stopping earlier would cut
    // more text than necessary, and going lower would print below the floor.
    QCOMPARE(item->font.height, -kShrinkFloorPx);
    QVERIFY(item->lines.size() >= 1);
    // The cut is visible, the whole text kept for the preview's tooltip.
    QString shown = item->text().remove(QLatin1Char('\n'));
    QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
    // With the ellipsis taken off, what remains has to be a true prefix of the text: shorter than
    // the whole, and with nothing missing or changed before the cut.
    shown.chop(1);
    QVERIFY(shown.size() < text.size());
    QVERIFY(text.startsWith(shown));
    QCOMPARE(item->fullText, text);
    // The gap is read from the item here, on both sides. The measured lines include the ellipsis,
    // so the cut must have left room for it as well.
    const double inner = item->rect.width() - 2 * item->gapX;
    const QFontMetricsF metrics = MeasureMetrics(MakeQFont(item->font));
    for (const QString& line : item->lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= inner + 0.01, qPrintable(line));
}

// The expected lists hold the lines without the spaces at which they were broken.
void TestPageFidelity::wrapsAtSpaces_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two words") << QStringLiteral("Alexander Johnson")
                               << QStringList{QStringLiteral("Alexander"), QStringLiteral("Johnson")};
    // "Room Johnson" is wider than "Alexander" alone, so the first two words may not share a line
    // either, and each of the three words gets its own.
    QTest::newRow("three words") << QStringLiteral("Room Johnson Alexander")
                                 << QStringList{QStringLiteral("Room"), QStringLiteral("Johnson"),
                                                QStringLiteral("Alexander")};
}

void TestPageFidelity::wrapsAtSpaces() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // Wide enough for "Alexander" alone, not for two words.
    const FontSpec font{QStringLiteral("Arial"), -16, 0, 0};
    // Of the 6 px added, 4 go to the gaps of 2 px on both sides and 2 are slack against rounding.
    // Measuring through MakeQFont uses the family that really stands in for Arial, so the width
    // suits the font the builder lays out with.
    const double width = MeasureMetrics(MakeQFont(font)).horizontalAdvance(QStringLiteral("Alexander")) + 6;
    // The element is written out because memo() fixes the font to another family. The height of
    // 100 is generous, so a missing line would come from the wrapping and not from the box being
    // too low.
    const PreparedReport r = build(Fr3(title(
        QStringLiteral(
            "<TfrxMemoView Name=\"m\" Width=\"%1\" Height=\"100\" Font.Name=\"Arial\" Font.Height=\"-16\" "
            "ParentFont=\"False\" Text=\"%2\"/>")
            .arg(width)
            .arg(text))));
    QCOMPARE(r.findItem(0, QStringLiteral("m"))->lines, expected);
}

// The rows close in on the tolerance from both sides: 0.18 of a line height too much still prints
// the second line, 0.25 drops it. A negative overhang means spare room.
void TestPageFidelity::overhangTolerance_data() {
    QTest::addColumn<double>("overhang"); // of the second line past the box, in line heights
    QTest::addColumn<int>("lines");
    QTest::newRow("fits") << -0.1 << 2;
    QTest::newRow("a tenth over") << 0.1 << 2;
    QTest::newRow("just under a fifth over") << 0.18 << 2;
    QTest::newRow("a quarter over") << 0.25 << 1;
    QTest::newRow("half over") << 0.5 << 1;
}

void TestPageFidelity::overhangTolerance() {
    QFETCH(double, overhang);
    QFETCH(int, lines);
    const double h = lineHeight();
    // Take a line height of 20: two lines, the spacing and the gaps need 40 + 2 + 2 = 44 px. With
    // an overhang of 0.25 the box is 44 - 5 = 39 px high, so the second line sticks out by a
    // quarter of its height.
    const double boxHeight = 2 * h + 2 - overhang * h + 2; // two lines, LineSpacing 2, GapY 1 + 1
    // The line break is written as character references because an XML parser turns a literal line
    // break inside an attribute into a space, which would leave a single line.
    const PreparedReport r = build(
        Fr3(title(memo(QStringLiteral("m"), QStringLiteral("第一行&#13;&#10;第二行"), 200, boxHeight))));
    QCOMPARE(r.findItem(0, QStringLiteral("m"))->lines.size(), lines);
}

// "data" is what the page builder must have stored for the encoder, after fields, hex bytes and
// check digits are worked out; it can differ from what the template says. "valid" is the encoder's
// verdict on that data.
void TestPageFidelity::barcodes_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("twoDimensional");
    // After XML decoding the expression reads <Main."ReceiptNO">, the field in angle brackets. The
    // QR row after it names the same field without the brackets, and both forms must give the
    // field's value.
    QTest::newRow("code 128 from a field")
        << QStringLiteral("TfrxBarCodeView")
        << QStringLiteral("BarType=\"bcCode128\" Expression=\"&lt;Main.&#34;ReceiptNO&#34;&gt;\"")
        << QStringLiteral("NO2405010001") << true << false;
    QTest::newRow("qr code from a field")
        << QStringLiteral("TfrxBarcode2DView")
        << QStringLiteral("BarType=\"bcCodeQR\" Expression=\"Main.&#34;ReceiptNO&#34;\"")
        << QStringLiteral("NO2405010001") << true << true;
    QTest::newRow("code 39 from its text")
        << QStringLiteral("TfrxBarCodeView") << QStringLiteral("BarType=\"bcCode39\" Text=\"ABC-123\"")
        << QStringLiteral("ABC-123") << true << false;
    // Twelve digits come in and the thirteenth is computed. Weighted 1 and 3 in turn, the digits
    // sum to 26 + 3 * 34 = 128, and 2 completes that to 130.
    QTest::newRow("ean-13") << QStringLiteral("TfrxBarCodeView")
                            << QStringLiteral("BarType=\"bcCodeEAN13\" Text=\"690123456789\"")
                            << QStringLiteral("6901234567892") << true << false;
    // All thirteen digits are given, but the last is 0 where the sum asks for 2. The digit is
    // replaced; the code is not rejected.
    QTest::newRow("ean-13 with a wrong check digit")
        << QStringLiteral("TfrxBarCodeView")
        << QStringLiteral("BarType=\"bcCodeEAN13\" Text=\"6901234567890\"") << QStringLiteral("6901234567892")
        << true << false;
    // In an EAN-8 the weights start with 3: 3 * (9 + 3 + 5 + 7) + (6 + 8 + 0) = 86, so the check
    // digit is 4 and not the 1 given.
    QTest::newRow("ean-8 with a wrong check digit")
        << QStringLiteral("TfrxBarCodeView") << QStringLiteral("BarType=\"bcCodeEAN8\" Text=\"96385071\"")
        << QStringLiteral("96385074") << true << false;
    // A UPC-A also starts with weight 3: 3 * (0 + 6 + 0 + 2 + 1 + 5) + (3 + 0 + 0 + 9 + 4) = 58,
    // which makes the last digit 2 instead of 9. The leading zero must survive, so the data has to
    // stay text.
    QTest::newRow("upc-a with a wrong check digit")
        << QStringLiteral("TfrxBarCodeView")
        << QStringLiteral("BarType=\"bcCodeUPC_A\" Text=\"036000291459\"") << QStringLiteral("036000291452")
        << true << false;
    QTest::newRow("qr code from HexData")
        << QStringLiteral("TfrxBarcode2DView")
        << QStringLiteral("BarType=\"bcCodeQR\" HexData=\"E6BE9CE6B1804E4F32343035\"")
        << QStringLiteral("澜汀NO2405") << true << true;
    QTest::newRow("qr code from UTF-16LE HexData")
        << QStringLiteral("TfrxBarcode2DView")
        << QStringLiteral("BarType=\"bcCodeQR\" HexData=\"4E004F003200340030003500\"")
        << QStringLiteral("NO2405") << true << true;
    // Only the two ASCII characters at the end have a zero second byte, so recognising this
    // encoding cannot depend on every second byte being zero.
    QTest::newRow("UTF-16LE HexData with Chinese")
        << QStringLiteral("TfrxBarcode2DView")
        << QStringLiteral("BarType=\"bcCodeQR\" HexData=\"9C6F406C41003100\"") << QStringLiteral("澜汀A1")
        << true << true;
    // The mark settles the byte order and must not end up in the data: the expected text is two
    // characters long.
    QTest::newRow("UTF-16LE HexData with a byte order mark")
        << QStringLiteral("TfrxBarcode2DView")
        << QStringLiteral("BarType=\"bcCodeQR\" HexData=\"FFFE41004200\"") << QStringLiteral("AB") << true
        << true;
    // Both sources are present and disagree, which fixes the precedence: the field's value wins
    // and the hex bytes are ignored.
    QTest::newRow("expression before HexData")
        << QStringLiteral("TfrxBarcode2DView")
        << QStringLiteral("BarType=\"bcCodeQR\" HexData=\"414243\" Expression=\"Main.&#34;ReceiptNO&#34;\"")
        << QStringLiteral("NO2405010001") << true << true;
    // The item still carries the text as written; the refusal comes from the encoder, which
    // returns an invalid symbol with an error message.
    QTest::newRow("ean-13 with letters is refused")
        << QStringLiteral("TfrxBarCodeView") << QStringLiteral("BarType=\"bcCodeEAN13\" Text=\"ABC\"")
        << QStringLiteral("ABC") << false << false;
    // An empty value still yields a barcode item. It is the encoding that fails, so the failure
    // can be seen on the symbol.
    QTest::newRow("empty field") << QStringLiteral("TfrxBarCodeView")
                                 << QStringLiteral(
                                        "BarType=\"bcCode128\" Expression=\"&lt;Main.&#34;Empty&#34;&gt;\"")
                                 << QString() << false << false;
}

// Follows a barcode through both stages: the page builder resolves the data into the display item,
// then EncodeBarcode turns the item's type and data into bars. Checking the data first tells a
// wrongly resolved value from a wrong encoding.
void TestPageFidelity::barcodes() {
    QFETCH(QString, element);
    QFETCH(QString, attributes);
    QFETCH(QString, data);
    QFETCH(bool, valid);
    QFETCH(bool, twoDimensional);
    // One row with a filled and an empty column. The barcode stands in the report title, outside a
    // data band, so its field has to be read without a band stepping through the rows.
    auto main = std::make_shared<TableDataSource>(
        QStringLiteral("Main"), QStringList{QStringLiteral("ReceiptNO"), QStringLiteral("Empty")});
    main->addRow({QStringLiteral("NO2405010001"), QString()});
    DataSources sources;
    sources.add(main);
    const PreparedReport r = build(
        Fr3(title(QStringLiteral("<%1 Name=\"bc\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"80\" %2/>")
                      .arg(element, attributes))),
        sources);
    const DisplayItem* item = r.findItem(0, QStringLiteral("bc"));
    QVERIFY(item);
    QCOMPARE(item->type, ItemType::Barcode);
    QCOMPARE(item->barcodeData, data);
    const BarcodeSymbol symbol = EncodeBarcode(item->barType, item->barcodeData);
    QCOMPARE(symbol.isValid(), valid);
    // The error text and the validity must go together: a valid symbol has no message, and a
    // refused one must say why.
    QCOMPARE(symbol.error.isEmpty(), valid);
    if (valid) {
        QCOMPARE(symbol.twoDimensional, twoDimensional);
        // Guards against a symbol that calls itself valid but has next to nothing to draw.
        QVERIFY(symbol.bars.size() > 10);
        // Bars have to lie within the size the symbol reports, since anything scaling by that size
        // would otherwise draw outside the barcode's box.
        for (const QRectF& bar : symbol.bars)
            QVERIFY(QRectF(QPointF(0, 0), symbol.size).contains(bar));
    }
}

// The first template page gives one printed page and the second gives two, so the list holds the
// footers of three printed pages in order.
void TestPageFidelity::pageNumbersAcrossTemplatePages_data() {
    QTest::addColumn<QString>("secondPageAttributes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("counted on") << QString()
                                << QStringList{QStringLiteral("1/3"), QStringLiteral("2/3"),
                                               QStringLiteral("3/3")};
    // The restart splits the totals too: the page before it counts as 1 of 1, and the two pages
    // after it as 1 and 2 of 2, not of 3.
    QTest::newRow("restarted where asked")
        << QStringLiteral("ResetPageNumbers=\"True\"")
        << QStringList{QStringLiteral("1/1"), QStringLiteral("1/2"), QStringLiteral("2/2")};
}

void TestPageFidelity::pageNumbersAcrossTemplatePages() {
    QFETCH(QString, secondPageAttributes);
    QFETCH(QStringList, expected);
    // The paper is only 100 mm high, so 80 mm remain between the margins, about 302 px at the 96
    // dpi implied by bands of 718 px on 190 mm. Less the footer of 20 px, two rows of 100 px fit,
    // and the three rows of the second template page need two pages.
    const QString paper =
        QStringLiteral("PaperWidth=\"210\" PaperHeight=\"100\" LeftMargin=\"10\" RightMargin=\"10\" "
                       "TopMargin=\"10\" BottomMargin=\"10\"");
    // Band and memo names carry the page's name, so they differ between the two template pages.
    // RowCount makes the band repeat without a data source, which leaves the number of rows to the
    // caller.
    auto pageXml = [&](const QString& name, const QString& attrs, int rows) {
        return QStringLiteral(
                   "<TfrxReportPage Name=\"%1\" %2 %3>"
                   "<TfrxPageFooter Name=\"F%1\" Top=\"200\" Height=\"20\" Width=\"718\">"
                   "<TfrxMemoView Name=\"pn%1\" Width=\"100\" Height=\"18\" Text=\"[Page#]/[TotalPages#]\"/>"
                   "</TfrxPageFooter>"
                   "<TfrxMasterData Name=\"D%1\" Top=\"20\" Height=\"100\" Width=\"718\" RowCount=\"%4\"/>"
                   "</TfrxReportPage>")
            .arg(name, paper, attrs)
            .arg(rows);
    };
    const QByteArray xml =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>") +
         pageXml(QStringLiteral("P1"), {}, 1) + pageXml(QStringLiteral("P2"), secondPageAttributes, 3) +
         QStringLiteral("</TfrxReport>"))
            .toUtf8();
    const PreparedReport r = build(xml);
    // The footers' memos are called pnP1 and pnP2, so they are gathered by their common prefix
    // while walking the pages in printing order.
    QStringList numbers;
    for (int p = 0; p < r.pageCount(); ++p)
        for (const DisplayItem& item : r.pages[p].items)
            if (item.objectName.startsWith(QLatin1String("pn")))
                numbers.append(item.text());
    QCOMPARE(numbers, expected);
}

// Two groups, each starting a new page and numbering its pages from 1: the totals count each
// group's pages, in the page header as in the footer.
void TestPageFidelity::pageNumbersRestartPerGroup() {
    auto rooms = std::make_shared<TableDataSource>(
        QStringLiteral("Detail"), QStringList{QStringLiteral("Room"), QStringLiteral("Name")});
    // Rows 0 to 4 belong to room 8201 and rows 5 and 6 to 8202. Rows of one room must follow each
    // other, because the group condition starts a new group whenever its value changes.
    for (int i = 0; i < 7; ++i)
        rooms->addRow(
            {i < 5 ? QStringLiteral("8201") : QStringLiteral("8202"), QStringLiteral("客人%1").arg(i)});
    DataSources sources;
    sources.add(rooms);
    const QString number = QStringLiteral("[Page#]/[TotalPages#]");
    // Both memos are put in by one arg() call, so %1 and %2 are filled in a single pass. The group
    // header carries both StartNewPage and ResetPageNumbers: the first puts a group on a fresh
    // page, the second restarts its count there.
    const PreparedReport r = build(
        Fr3(QStringLiteral(
                "<TfrxPageHeader Name=\"PH\" Height=\"20\" Width=\"718\">%1</TfrxPageHeader>"
                "<TfrxGroupHeader Name=\"GH\" Top=\"30\" Height=\"20\" Width=\"718\" "
                "StartNewPage=\"True\" ResetPageNumbers=\"True\" Condition=\"Detail.&#34;Room&#34;\"/>"
                "<TfrxMasterData Name=\"D\" Top=\"60\" Height=\"60\" Width=\"718\" "
                "DataSetName=\"Detail\"/>"
                "<TfrxPageFooter Name=\"PF\" Top=\"200\" Height=\"20\" Width=\"718\">%2</TfrxPageFooter>")
                .arg(memo(QStringLiteral("ph"), number, 200, 18),
                     memo(QStringLiteral("pf"), number, 200, 18)),
            QStringLiteral("PaperWidth=\"210\" PaperHeight=\"100\" LeftMargin=\"10\" RightMargin=\"10\" "
                           "TopMargin=\"10\" BottomMargin=\"10\"")),
        sources);
    // One entry per page, the header's text and then the footer's, so a total that is right in
    // only one of the two shows up in the comparison.
    QStringList numbers;
    for (int p = 0; p < r.pageCount(); ++p)
        numbers.append(r.findItem(p, QStringLiteral("ph"))->text() + QLatin1Char(' ') +
                       r.findItem(p, QStringLiteral("pf"))->text());
    // A page's body holds the group header and four rows of 60 px: the first group's five rows take
    // two pages, the second group's two rows one.
    QCOMPARE(numbers, (QStringList{"1/2 1/2", "2/2 2/2", "1/1 1/1"}));
}

// Here the total is an operand and not just text to be put in later: it is joined, compared or
// subtracted, so the result can only be worked out once the total is known.
void TestPageFidelity::pageTotalsInComputedExpressions_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("restart"); // each group numbers its pages from 1
    QTest::addColumn<QStringList>("expected");
    // Two groups on new pages: five rows take two pages, two rows one.
    const QString join = QStringLiteral("[<Page> + ' / ' + <TotalPages>]");
    // A comparison gives a result in which the total itself does not appear, so replacing a number
    // in the finished text could not produce it.
    const QString last = QStringLiteral("[IIF(<Page#> = <TotalPages#>, '末页', '续页')]");
    const QString left = QStringLiteral("[<TotalPages#> - <Page#>]");
    // This expression spells the names without the # sign and the other two use it; the expected
    // values treat both spellings alike.
    QTest::newRow("join") << join << false << QStringList{"1 / 3", "2 / 3", "3 / 3"};
    QTest::newRow("last page") << last << false << QStringList{"续页", "续页", "末页"};
    // With three pages, the first leaves 3 - 1 = 2 to come and the last leaves 0, which must be
    // printed as a digit and not as an empty text.
    QTest::newRow("pages left") << left << false << QStringList{"2", "1", "0"};
    QTest::newRow("join, per group") << join << true << QStringList{"1 / 2", "2 / 2", "1 / 1"};
    // Each group has a last page of its own: pages 1/2, 2/2 and 1/1 give the "last" text on the
    // second and the third sheet.
    QTest::newRow("last page, per group") << last << true << QStringList{"续页", "末页", "末页"};
    QTest::newRow("pages left, per group") << left << true << QStringList{"1", "0", "0"};
    // Left is the variable the test adds to the template, the total minus the page number. It must
    // be evaluated anew for each page: 2, 1 and 0 become 20, 10 and 0.
    QTest::newRow("through a variable")
        << QStringLiteral("[<Left> * 10]") << false << QStringList{"20", "10", "0"};
    // The footer's copy sits in a table cell, which is only known as a memo once the pages are built.
    QTest::newRow("in a table cell") << QStringLiteral("{table}") + left << false
                                     << QStringList{"2", "1", "0"};
}

// The page count inside a computation, in the page header, the footer and the rows (a row that moves
// to the next page counts from there), with the totals of the pages numbered together.
void TestPageFidelity::pageTotalsInComputedExpressions() {
    QFETCH(QString, expression);
    QFETCH(bool, restart);
    QFETCH(QStringList, expected);
    // The {table} prefix is a switch for the test and not part of the expression. It must be
    // removed before the expression is escaped and placed in the template.
    const bool footerInTable = expression.startsWith(QLatin1String("{table}"));
    expression.remove(QStringLiteral("{table}"));
    auto rooms =
        std::make_shared<TableDataSource>(QStringLiteral("Detail"), QStringList{QStringLiteral("Room")});
    for (int i = 0; i < 7; ++i)
        rooms->addRow({i < 5 ? QStringLiteral("8201") : QStringLiteral("8202")});
    DataSources sources;
    sources.add(rooms);
    // The expressions contain angle brackets, which may not stand raw in an attribute. Their
    // single quotes can stay because the attributes are enclosed in double quotes.
    const QString text = expression.toHtmlEscaped();
    // The placeholders are filled by number and not by position, so %4, the restart flag, may
    // stand ahead of %3. In the table case the header and row memos print a plain dash, which
    // leaves the cell as the one place where the total is used.
    QByteArray xml = Fr3(
        QStringLiteral(
            "<TfrxPageHeader Name=\"PH\" Height=\"20\" Width=\"718\">%1</TfrxPageHeader>"
            "<TfrxGroupHeader Name=\"GH\" Top=\"30\" Height=\"20\" Width=\"718\" "
            "StartNewPage=\"True\" ResetPageNumbers=\"%4\" Condition=\"Detail.&#34;Room&#34;\"/>"
            "<TfrxMasterData Name=\"D\" Top=\"60\" Height=\"60\" Width=\"718\" "
            "DataSetName=\"Detail\">%3</TfrxMasterData>"
            "<TfrxPageFooter Name=\"PF\" Top=\"200\" Height=\"20\" Width=\"718\">%2</TfrxPageFooter>")
            .arg(memo(QStringLiteral("ph"), footerInTable ? QStringLiteral("-") : text, 200, 18),
                 footerInTable ? QStringLiteral("<TfrxTableObject Name=\"FT\"><TfrxTableColumn Name=\"FC\" "
                                                "Width=\"200\"/><TfrxTableRow Name=\"FR\" Height=\"18\">"
                                                "<TfrxTableCell Name=\"pf\" Text=\"%1\"/></TfrxTableRow>"
                                                "</TfrxTableObject>")
                                     .arg(text)
                               : memo(QStringLiteral("pf"), text, 200, 18),
                 memo(QStringLiteral("row"), footerInTable ? QStringLiteral("-") : text, 200, 18),
                 restart ? QStringLiteral("True") : QStringLiteral("False")),
        QStringLiteral("PaperWidth=\"210\" PaperHeight=\"100\" LeftMargin=\"10\" RightMargin=\"10\" "
                       "TopMargin=\"10\" BottomMargin=\"10\""));
    if (!footerInTable) // a variable computing with the count would make every template count first
        xml.replace("<TfrxReportPage",
                    "<Variables><item Name=\"Left\" Value=\"&#60;TotalPages#&#62; - &#60;Page#&#62;\"/>"
                    "</Variables><TfrxReportPage");
    // The paper and bands are those of pageNumbersRestartPerGroup(), so the seven rows again come
    // out as two pages and one.
    const PreparedReport r = build(xml, sources);
    // This also protects the loop: each expected list has three entries, and a wrong page count
    // ends the test before one is indexed past its end.
    QCOMPARE(r.pageCount(), 3);
    for (int p = 0; p < r.pageCount(); ++p) {
        QCOMPARE(r.findItem(p, QStringLiteral("pf"))->text(), expected[p]);
        if (footerInTable)
            continue; // the cell alone computes with the count
        QCOMPARE(r.findItem(p, QStringLiteral("ph"))->text(), expected[p]);
        // A page can hold several rows, and each of them must show the numbers of the page it was
        // finally placed on.
        for (const DisplayItem* row : r.itemsOf(p, QStringLiteral("row")))
            QCOMPARE(row->text(), expected[p]);
    }
}

// Five records in two columns of 300 px are filled across first and then down, so they take three
// lines of 30 px, the last one half empty.
void TestPageFidelity::columns() {
    auto guests =
        std::make_shared<TableDataSource>(QStringLiteral("Detail"), QStringList{QStringLiteral("Name")});
    for (int i = 1; i <= 5; ++i)
        guests->addRow({QStringLiteral("客人%1").arg(i)});
    DataSources sources;
    sources.add(guests);
    const PreparedReport r =
        build(Fr3(QStringLiteral(
                  "<TfrxMasterData Name=\"D\" Top=\"0\" Height=\"30\" Width=\"600\" DataSetName=\"Detail\" "
                  "Columns=\"2\" ColumnWidth=\"300\">"
                  "<TfrxMemoView Name=\"n\" Width=\"100\" Height=\"20\" Text=\"[Detail.&#34;Name&#34;]\"/>"
                  "</TfrxMasterData>"
                  "<TfrxReportSummary Name=\"S\" Top=\"100\" Height=\"20\" Width=\"600\">"
                  "<TfrxMemoView Name=\"s\" Width=\"100\" Height=\"20\" Text=\"end\"/></TfrxReportSummary>")),
              sources);
    const QList<const DisplayItem*> items = r.itemsOf(0, QStringLiteral("n"));
    QCOMPARE(items.size(), 5);
    // Item positions are measured from the edge of the paper. The 10 mm margins are taken off so
    // that the expected places count from the printable area.
    const double x0 = MmToPx(10), y0 = MmToPx(10);
    QStringList places;
    // Text and position go into one string, so a wrong order and a wrong place both show in the
    // comparison. Rounding hides the fractions that come from converting millimetres.
    for (const DisplayItem* item : items)
        places.append(QStringLiteral("%1 %2 %3")
                          .arg(item->text())
                          .arg(qRound(item->rect.left() - x0))
                          .arg(qRound(item->rect.top() - y0)));
    QCOMPARE(places, (QStringList{QStringLiteral("客人1 0 0"), QStringLiteral("客人2 300 0"),
                                  QStringLiteral("客人3 0 30"), QStringLiteral("客人4 300 30"),
                                  QStringLiteral("客人5 0 60")}));
    // What follows starts below the last line of columns.
    QCOMPARE(qRound(r.findItem(0, QStringLiteral("s"))->rect.top() - y0), 90);
}

// Maps the names found in templates to the families used in their place. The expected families
// must be available where the test runs, because fontSubstitution() also checks the font that Qt
// really picks.
void TestPageFidelity::fontSubstitution_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::newRow("Arial") << QStringLiteral("Arial") << QStringLiteral("Liberation Sans");
    QTest::newRow("Helvetica") << QStringLiteral("Helvetica") << QStringLiteral("Liberation Sans");
    QTest::newRow("Times New Roman") << QStringLiteral("Times New Roman")
                                     << QStringLiteral("Liberation Serif");
    // The name is in lower case on purpose: the lookup must not depend on case.
    QTest::newRow("Courier New") << QStringLiteral("courier new") << QStringLiteral("Liberation Mono");
    // Chinese and Latin names of CJK fonts lead to the same two families, one with serifs and one
    // without, so the constants are compared here instead of literal names.
    QTest::newRow("宋体") << QStringLiteral("宋体") << kSerifFamily;
    QTest::newRow("NSimSun") << QStringLiteral("NSimSun") << kSerifFamily;
    QTest::newRow("黑体") << QStringLiteral("黑体") << kSansFamily;
    QTest::newRow("Microsoft YaHei") << QStringLiteral("Microsoft YaHei") << kSansFamily;
    // A Chinese name that has no replacement of its own must still end at a family with Chinese
    // glyphs, the sans one.
    QTest::newRow("unknown chinese name") << QStringLiteral("方正舒体") << kSansFamily;
    QTest::newRow("Arial Narrow") << QStringLiteral("Arial Narrow")
                                  << QStringLiteral("Liberation Sans Narrow");
    // Carlito and Caladea have the same character widths as Calibri and Cambria, so lines break
    // where they would with the named font.
    QTest::newRow("Calibri") << QStringLiteral("Calibri") << QStringLiteral("Carlito");
    QTest::newRow("Cambria") << QStringLiteral("Cambria") << QStringLiteral("Caladea");
    QTest::newRow("Verdana") << QStringLiteral("Verdana") << QStringLiteral("DejaVu Sans");
    QTest::newRow("Tahoma") << QStringLiteral("Tahoma") << QStringLiteral("DejaVu Sans Condensed");
    QTest::newRow("Segoe UI") << QStringLiteral("Segoe UI") << QStringLiteral("DejaVu Sans Condensed");
    QTest::newRow("楷体") << QStringLiteral("楷体") << QStringLiteral("AR PL UKai CN");
    QTest::newRow("仿宋_GB2312") << QStringLiteral("仿宋_GB2312") << QStringLiteral("AR PL UMing CN");
}

void TestPageFidelity::fontSubstitution() {
    QFETCH(QString, name);
    QFETCH(QString, family);
    // This first check covers the name table alone. It would pass even if the family were missing,
    // which is why the font Qt resolves is examined next.
    QCOMPARE(ResolveFontFamily(name), family);
    // The family is really there, so metrics are the twin's and not a fallback's.
    QCOMPARE(QFontInfo(MakeQFont(FontSpec{name, -16, 0, 0})).family(), family);
}

// Reads a template, checks each new attribute in the model, then writes the model and reads it
// again. The field checks come first because a reader that ignores an attribute would give two
// equal models in the final comparison.
void TestPageFidelity::newElementsRoundTrip() {
    const QByteArray xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
            "<TfrxReportPage Name=\"P1\" PaperWidth=\"210\" PaperHeight=\"297\">"
            "<TfrxMasterData Name=\"D\" Top=\"0\" Height=\"30\" Width=\"600\" Columns=\"3\" "
            "ColumnWidth=\"200\">"
            "<TfrxMemoView Name=\"m\" Width=\"100\" Height=\"20\" ShrinkToFit=\"True\" Frame.Typ=\"15\" "
            "Frame.Style=\"fsDouble\" Text=\"x\"/>"
            "<TfrxBarCodeView Name=\"b\" Width=\"100\" Height=\"30\" BarType=\"bcCode39\" ShowText=\"False\" "
            "Expression=\"&lt;Main.&#34;ReceiptNO&#34;&gt;\"/>"
            "<TfrxBarcode2DView Name=\"q\" Width=\"60\" Height=\"60\" BarType=\"bcCodeQR\" Text=\"abc\"/>"
            "</TfrxMasterData></TfrxReportPage>"
            "<TfrxReportPage Name=\"P2\" ResetPageNumbers=\"True\"/></TfrxReport>")
            .toUtf8();
    // Collects what the reader complains about; a complaint fails the test and its text becomes
    // the failure message.
    QStringList warnings;
    const Report first = ReadFr3(xml, &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // Objects are kept in the order of the document: 0 is the memo, 1 the linear barcode, 2 the QR
    // code.
    const Band& band = first.pages[0].bands[0];
    QCOMPARE(band.columns, 3);
    QCOMPARE(band.columnWidth, 200.0);
    QVERIFY(band.objects[0].shrinkToFit);
    QCOMPARE(band.objects[0].frame.style, LineStyle::Double);
    QCOMPARE(band.objects[1].kind, ObjectKind::Barcode);
    QCOMPARE(band.objects[1].barType, QStringLiteral("bcCode39"));
    QCOMPARE(band.objects[1].expression, QStringLiteral("<Main.\"ReceiptNO\">"));
    QVERIFY(!band.objects[1].showText);
    QCOMPARE(band.objects[2].kind, ObjectKind::Barcode);
    // Both barcode elements share one object kind, so the element name is what still tells them
    // apart.
    QCOMPARE(band.objects[2].elementName, QStringLiteral("TfrxBarcode2DView"));
    QCOMPARE(band.objects[2].text, QStringLiteral("abc"));
    // The first page does not mention the attribute and must read as false; the second sets it.
    // Checking both rules out a reader that returns the same value for either.
    QVERIFY(!first.pages[0].resetPageNumbers);
    QVERIFY(first.pages[1].resetPageNumbers);
    // The models are compared and not the bytes, so the writer is free to choose its own attribute
    // order and formatting.
    const Report second = ReadFr3(WriteFr3(first));
    QCOMPARE(second, first);
}

// The runs reach the painter: the red word is drawn red, and a bold word takes more ink than
// the same word plain.
void TestPageFidelity::htmlColourAndBoldReachThePaint() {
    // The markup is written with character references so that it survives as attribute text and
    // arrives as tags. It gives three lines: a red word, a bold one, and the same word plain for
    // comparison.
    const QString html =
        QStringLiteral("&#60;font color=&#34;#FF0000&#34;&#62;红色&#60;/font&#62;&#60;br&#62;"
                       "&#60;b&#62;粗体字&#60;/b&#62;&#60;br&#62;粗体字");
    const PreparedReport r =
        build(Fr3(title(memo(QStringLiteral("m"), html, 200, 80, QStringLiteral("AllowHTML=\"True\"")))));
    QImage image(int(MmToPx(210)), 200, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the ink count relies on a white ground.
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        PaintPage(painter, r.pages[0], 1);
    }
    const DisplayItem* item = r.findItem(0, QStringLiteral("m"));
    // The tags must be gone from the lines, and the two br tags must have made three of them; the
    // line numbers passed to ink() depend on that.
    QCOMPARE(item->lines, (QStringList{"红色", "粗体字", "粗体字"}));
    // Counts the pixels of one text line, either clearly red ones or dark ones of whatever colour.
    // The strip starts at the item's top plus textTop, goes down one lineAdvance per line and is
    // fontHeight high, so the spacing between lines stays out of the count.
    auto ink = [&](int line, bool red) {
        const QRectF band =
            QRectF(item->rect.left(), item->rect.top() + item->textTop + line * item->lineAdvance,
                   item->rect.width(), item->fontHeight);
        int count = 0;
        for (int y = int(band.top()); y < int(band.bottom()); ++y)
            for (int x = int(band.left()); x < int(band.right()); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (red ? c.red() > 150 && c.green() < 100 && c.blue() < 100 : c.lightness() < 128)
                    ++count;
            }
        return count;
    };
    QVERIFY(ink(0, true) > 20);
    // The colour must end with its tag: no red may spill over into the bold line.
    QCOMPARE(ink(1, true), 0);
    // Both lines hold the same word at the same size, so the extra ink can only come from the
    // weight. A margin of a tenth keeps small rendering differences from passing as bold.
    QVERIFY2(ink(1, false) > ink(2, false) * 1.1,
             qPrintable(QStringLiteral("%1 / %2").arg(ink(1, false)).arg(ink(2, false))));
}

// A frame whose one side has its own line: read from the template, kept by the page builder and a
// save, and painted with that side's colour and style while the other sides keep the frame's own.
void TestPageFidelity::perSideFrames_data() {
    // Side and style are stored as plain integers and turned back by the test where needed. The
    // width is the one expected after reading, which need not be spelled out in the attributes.
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("side");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("width");
    // Colours are decimal BGR: 255 is red, 16711680 blue, 32768 green.
    QTest::newRow("left red solid") << QStringLiteral(
                                           "Frame.LeftLine.Color=\"255\" Frame.LeftLine.Width=\"2\"")
                                    << int(kSideLeft) << QColor(Qt::red) << int(LineStyle::Solid) << 2.0;
    // 16711680 is 255 * 65536, so the value 255 sits in the highest byte, the blue one in this
    // order. Read as RGB it would come out red.
    QTest::newRow("top blue dash") << QStringLiteral(
                                          "Frame.TopLine.Color=\"16711680\" "
                                          "Frame.TopLine.Style=\"fsDash\" Frame.TopLine.Width=\"2\"")
                                   << int(kSideTop) << QColor(Qt::blue) << int(LineStyle::Dash) << 2.0;
    // 32768 is 128 * 256, half intensity in the middle byte. That is why the expected colour is
    // spelled out as 0, 128, 0: Qt::green has 255 there.
    QTest::newRow("right green dot") << QStringLiteral(
                                            "Frame.RightLine.Color=\"32768\" "
                                            "Frame.RightLine.Style=\"fsDot\" Frame.RightLine.Width=\"2\"")
                                     << int(kSideRight) << QColor(0, 128, 0) << int(LineStyle::Dot) << 2.0;
    // No width is given for this side, so it falls back to the frame's own, which is 1.
    QTest::newRow("bottom red double")
        << QStringLiteral("Frame.BottomLine.Color=\"255\" "
                          "Frame.BottomLine.Style=\"fsDouble\"")
        << int(kSideBottom) << QColor(Qt::red) << int(LineStyle::Double) << 1.0;
    // Two other spellings the reader must accept: a colour by name, and a decimal comma, where
    // "2,5" means 2.5 and not 2 or 25.
    QTest::newRow("named colour, comma decimal")
        << QStringLiteral("Frame.LeftLine.Color=\"clRed\" Frame.LeftLine.Width=\"2,5\"") << int(kSideLeft)
        << QColor(Qt::red) << int(LineStyle::Solid) << 2.5;
}

void TestPageFidelity::perSideFrames() {
    QFETCH(QString, attributes);
    QFETCH(int, side);
    QFETCH(QColor, color);
    QFETCH(int, style);
    QFETCH(double, width);
    const QByteArray xml =
        Fr3(QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"40\" Width=\"200\">"
                           "<TfrxMemoView Name=\"m\" Left=\"20\" Top=\"10\" Width=\"80\" Height=\"20\" "
                           "Frame.Typ=\"15\" %1 Text=\"\"/></TfrxReportTitle>")
                .arg(attributes),
            QStringLiteral("PaperWidth=\"40\" PaperHeight=\"15\" LeftMargin=\"0\" RightMargin=\"0\" "
                           "TopMargin=\"0\" BottomMargin=\"0\""));
    QStringList warnings;
    const Report report = ReadFr3(xml, &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    // A reference into the report, which is const and outlives it. lines[] holds what a side sets
    // for itself, while line() gives the effective values, with the frame's own filled in where
    // the side sets nothing.
    const FrameSpec& frame = report.pages[0].bands[0].objects[0].frame;
    QVERIFY(frame.lines[side].color.has_value());
    QCOMPARE(ToQColor(frame.line(FrameSideIndex(side)).color), color);
    QCOMPARE(int(frame.line(FrameSideIndex(side)).style), style);
    QCOMPARE(frame.line(FrameSideIndex(side)).width, width);
    // The remaining sides must hold no values of their own. A reader that copied the frame's
    // settings into them would print the same but fail here.
    for (int other = 0; other < kSideCount; ++other)
        if (other != side) {
            QVERIFY(frame.lines[other].isEmpty());
            QCOMPARE(frame.line(FrameSideIndex(other)).color, kColorBlack);
        }
    // A save writes the side back and reads as the same template.
    const QByteArray saved = WriteFr3(report);
    // Looks for the attribute in the saved bytes as well: the comparison that follows shows that
    // nothing was lost, this one that it was written under the name of the right side.
    QVERIFY(saved.contains("Frame." +
                           QByteArray(side == kSideLeft    ? "Left"
                                      : side == kSideTop   ? "Top"
                                      : side == kSideRight ? "Right"
                                                           : "Bottom") +
                           "Line.Color"));
    QCOMPARE(ReadFr3(saved), report);

    const PreparedReport r = build(xml);
    const DisplayItem* item = r.findItem(0, QStringLiteral("m"));
    QVERIFY(item);
    // The page builder must hand the frame on complete, with the side's own values, because
    // PaintPage gets the prepared page and not the template.
    QCOMPARE(item->frame, frame);

    // Painted four times enlarged: walk along the middle of the side (corners left out) and across it.
    const double scale = 4;
    // The enlargement turns a line of 1 px into 4 device pixels, enough to tell strokes, gaps and
    // colours apart. Rounding the size up keeps the last partial row and column inside the image.
    QImage image(qCeil(r.pages[0].widthPx() * scale), qCeil(r.pages[0].heightPx() * scale),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintPage(painter, r.pages[0], scale);
    }
    const QRectF box(item->rect.left() * scale, item->rect.top() * scale, item->rect.width() * scale,
                     item->rect.height() * scale);
    const bool vertical = side == kSideLeft || side == kSideRight;
    // The fixed coordinate of the side under test: an x for the left and right sides, a y for the
    // top and bottom.
    const double edge = side == kSideLeft    ? box.left()
                        : side == kSideRight ? box.right()
                        : side == kSideTop   ? box.top()
                                             : box.bottom();
    // A tolerance of 60 per channel lets slightly blended pixels count, yet keeps white, black and
    // the colours used in the table apart.
    auto matches = [&](const QColor& c) {
        return std::abs(c.red() - color.red()) < 60 && std::abs(c.green() - color.green()) < 60 &&
               std::abs(c.blue() - color.blue()) < 60;
    };
    // Swaps the axes for vertical sides, so the measurements below are written once for all four:
    // "along" runs with the side, "across" at right angles to it.
    auto pixel = [&](double along, double across) {
        return vertical ? image.pixelColor(int(across), int(along))
                        : image.pixelColor(int(along), int(across));
    };
    // The 12 device pixels left out at each end are 3 px of the page. There the adjoining black
    // sides meet this one and would disturb the count.
    const double from = (vertical ? box.top() : box.left()) + 12;
    const double to = (vertical ? box.bottom() : box.right()) - 12;
    // On a double side the edge itself lies in the white gap, so the walk is moved by one line
    // width, here 1 * 4 = 4 device pixels, to run on one of the two strokes.
    const double across = edge + (style == int(LineStyle::Double) ? -width * scale : 0);
    int hits = 0, samples = 0;
    for (double a = from; a < to; a += 1, ++samples)
        if (matches(pixel(a, across)))
            ++hits;
    const double share = double(hits) / samples;
    // A broken line must show both ink and gaps, so its share has an upper limit as well as a
    // lower one. Solid and double lines must be covered almost without interruption.
    if (style == int(LineStyle::Dash) || style == int(LineStyle::Dot))
        QVERIFY2(share > 0.2 && share < 0.85, qPrintable(QString::number(share)));
    else
        QVERIFY2(share > 0.95, qPrintable(QString::number(share)));
    // Across the edge: a double side is two strokes with white between them, any other one stroke.
    int strokes = 0;
    // Together with the loop this counts the changes from background to the side's colour, so a
    // stroke several pixels wide counts once.
    bool inStroke = false;
    const double mid = (from + to) / 2;
    // Walks from 6 px of the page before the edge to 6 px after it, which is wide enough to take
    // in both strokes of a double line.
    for (double c = edge - 6 * scale; c <= edge + 6 * scale; c += 1) {
        const bool on = matches(pixel(mid, c));
        strokes += on && !inStroke;
        inStroke = on;
    }
    // Dashed and dotted sides are left out because the middle of the side may fall into one of
    // their gaps, where no stroke would be found.
    if (style == int(LineStyle::Solid) || style == int(LineStyle::Double))
        QCOMPARE(strokes, style == int(LineStyle::Double) ? 2 : 1);
    // The opposite side keeps the frame's black.
    const double opposite = side == kSideLeft    ? box.right()
                            : side == kSideRight ? box.left()
                            : side == kSideTop   ? box.bottom()
                                                 : box.top();
    // Lightness is tested instead of exact black, which allows for blending at the edge of the
    // stroke.
    QCOMPARE(pixel(mid, opposite).lightness() < 80, true);
    QVERIFY(!matches(pixel(mid, opposite)) || color == QColor(Qt::black));
}

// Supplies main() with an application object, which fonts and painting need. The .moc include that
// follows is required because a class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestPageFidelity)
#include "tst_pagefidelity.moc"

// A retail code's digits as its standard lays them out: in groups under the bars, the guard bars
// reaching down beside them, the first digit of an EAN-13 or UPC-A left of the bars; the check digit
// put right. An EAN-8 stays an EAN-8 (8 digits, two groups of four).
void TestPageFidelity::retailDigitsInTheStandardLayout_data() {
    // The groups are listed from left to right as they must be printed. Joined together they give
    // the whole code, including the corrected check digit.
    QTest::addColumn<QString>("barType");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("outside"); // groups standing beside the bars rather than under them
    QTest::newRow("EAN-13") << QStringLiteral("bcCodeEAN13") << QStringLiteral("6901234567892")
                            << QStringList{"6", "901234", "567892"} << 1;
    // The data ends in 0, but the last group must end in 2: the digits printed have to agree with
    // the bars, which encode the corrected code.
    QTest::newRow("EAN-13, wrong check digit")
        << QStringLiteral("bcCodeEAN13") << QStringLiteral("6901234567890")
        << QStringList{"6", "901234", "567892"} << 1;
    QTest::newRow("EAN-8") << QStringLiteral("bcCodeEAN8") << QStringLiteral("96385074")
                           << QStringList{"9638", "5074"} << 0;
    // The first and the last digit both stand beside the bars, one at each end, hence two groups
    // outside and two of five digits under the bars.
    QTest::newRow("UPC-A") << QStringLiteral("bcCodeUPC_A") << QStringLiteral("036000291452")
                           << QStringList{"0", "36000", "29145", "2"} << 2;
}

void TestPageFidelity::retailDigitsInTheStandardLayout() {
    QFETCH(QString, barType);
    QFETCH(QString, data);
    QFETCH(QStringList, groups);
    QFETCH(int, outside);
    // The third argument asks for the digits to be laid out along with the bars. With it the
    // symbol has bars of two lengths and a list of placed digit groups.
    const BarcodeSymbol symbol = EncodeBarcode(barType, data, true);
    QVERIFY2(symbol.isValid(), qPrintable(symbol.error));
    QStringList printed;
    for (const BarcodeSymbol::Digits& d : symbol.digits)
        printed << d.text;
    QCOMPARE(printed, groups);
    // The start values lie beyond real coordinates, so the first bar replaces them. As y grows
    // downwards, the greatest bottom belongs to the guard bars and the smallest to the data bars.
    double shortest = 1e9, longest = 0, barsLeft = 1e9, barsRight = 0;
    for (const QRectF& bar : symbol.bars) {
        shortest = std::min(shortest, bar.bottom());
        longest = std::max(longest, bar.bottom());
        barsLeft = std::min(barsLeft, bar.left());
        barsRight = std::max(barsRight, bar.right());
    }
    // The difference must be more than 1 unit, so that rounding between equally long bars cannot
    // pass as guard bars.
    QVERIFY2(longest > shortest + 1, "guard bars reach below the others");
    int beside = 0;
    for (const BarcodeSymbol::Digits& d : symbol.digits) {
        // Half the digit size is taken off its position to get the upper edge, which must lie
        // below the data bars, or digits and bars would overlap. The lower limit is the symbol's
        // own height.
        QVERIFY2(d.at.y() - d.size / 2 > shortest, qPrintable(d.text)); // under the data bars
        QVERIFY(d.at.y() <= symbol.size.height() + 0.01);
        // A group counts as beside the bars when its position lies left of the first bar or right
        // of the last one; the comparison adds 0 or 1.
        beside += d.at.x() < barsLeft || d.at.x() > barsRight;
    }
    QCOMPARE(beside, outside);
    // Without the digits the painter draws its own line of text under even bars.
    QVERIFY(EncodeBarcode(barType, data).digits.isEmpty());
}
