// The .fr3 reader and writer: round trips, the layout facts templates rely on, pictures, and
// malformed or hostile files that must fail cleanly.
#include "ReportTestUtil.h"

#include "report/Fr3Format.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace report;
using reporttest::Fr3;

namespace {

// Encodes a plain red image in memory, so the picture tests need no image file on disk. RGB32
// carries no alpha, which suits JPEG and BMP as well as PNG. The tests rely on the default size of
// 4 by 3 and on the red value of 200.
QByteArray imageBytes(const char* format, QSize size = QSize(4, 3)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 10, 10));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Gives only the body of a page; the caller wraps it with Fr3(). The picture travels as hex digits
// in one attribute, two per byte, so arbitrary bytes need no XML escaping.
QString pictureTemplate(const QByteArray& propData) {
    return QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"100\" Width=\"700\">"
                          "<TfrxPictureView Name=\"Pic\" Width=\"40\" Height=\"30\" Picture.PropData=\"%1\"/>"
                          "</TfrxReportTitle>")
        .arg(QString::fromLatin1(propData.toHex().toUpper()));
}

// Everything a template from elsewhere may carry that we do not model.
const char* const kForeignTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="5.6.1" DotMatrixReport="False" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;  ShowMessage(&#34;hi&#34;);&#13;&#10;end." PrintOptions.Copies="2">
  <Datasets>
    <item DataSet="frxDsMain" DataSetName="Main"/>
  </Datasets>
  <TfrxDataPage Name="Data" Height="1000" Width="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="241" PaperHeight="93" PaperSize="256" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5" ColumnWidth="0" Frame.Typ="0">
    <TfrxMasterData Name="MasterData1" Top="120" Height="20" Width="869" DataSet="frxDsDetail" DataSetName="Detail" Child="Child1" KeepChild="True">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="100" Height="20" Font.Charset="134" Font.Name="宋体" Font.Height="-13" Font.Style="0" Font.Color="0" ParentFont="False" Frame.Typ="15" Underlines="True" Text="[Detail.&#34;Name&#34;]"/>
      <TfrxRichView Name="BarCode1" Left="120" Width="79" Height="20" BarType="bcCode128" Expression="&#60;Main.&#34;ReceiptNO&#34;&#62;"/>
      <TfrxMemoView Name="Memo2" Left="200" Width="100" Height="20" HAlign="haJustifyAll" Text="x"/>
    </TfrxMasterData>
    <TfrxChild Name="Child1" Top="160" Height="20" Width="869" ToNRows="6" ToNRowsMode="rmCount"/>
    <TfrxReportTitle Name="ReportTitle1" Height="40" Width="869">
      <TfrxMemoView Name="Memo3" Width="300" Height="40" Font.Height="-21" Font.Style="1" Text="标题&#13;&#10;第二行 &#34;引号&#34;">
        <Formats>
          <item/>
        </Formats>
      </TfrxMemoView>
    </TfrxReportTitle>
    <TfrxLineView Name="Line1" Left="10" Top="500" Width="0" Height="-40" Diagonal="True" Frame.Typ="1"/>
  </TfrxReportPage>
  <TfrxDialogPage Name="Dialog1" Height="200" Width="300"/>
</TfrxReport>
)";

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs before its
// namesake and fills the table of rows, and the namesake then runs once per row and takes the
// columns with QFETCH. No fixture is shared: every test builds its own reports and temporary
// folders, so the order of the slots does not matter.
class TestFr3Format : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void foreignContentRoundTrips();
    void variablesAndHtmlRoundTrip();
    void editedModelRoundTrips();
    void layoutFacts();
    void decimalCommaAndDefaults();
    void pictures_data();
    void pictures();
    void pictureFromFile();
    void refusedPictureFiles_data();
    void refusedPictureFiles();
    void malformed_data();
    void malformed();
    void skippedContent();
    void crossingVerticalBandsWarned();
    void expressionWarnings_data();
    void expressionWarnings();
    void missingFiles();
};

// One row per shipped template, so a new template is covered as soon as the helper lists it. Those
// rows leave "kept" empty and rely on the comparison of models in roundTrip() alone.
void TestFr3Format::roundTrip_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArrayList>("kept"); // pieces the first save must write as they are
    for (const QString& name : reporttest::ShippedTemplateNames()) {
        QFile file(reporttest::TemplatePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QTest::newRow(qPrintable(name)) << file.readAll() << QByteArrayList();
    }
    // Text beside child elements inside unknown content, on the page and inside an object.
    QTest::newRow("mixed content") << Fr3(QStringLiteral(
                                          "<Extra Kind=\"x\">t<item/></Extra>\n"
                                          "<Outer><Inner>a <b>c</b> d<e/>\n  </Inner></Outer>\n"
                                          "<TfrxReportTitle Name=\"T\" Height=\"20\" Width=\"700\">"
                                          "<TfrxMemoView Name=\"M\" Width=\"10\" "
                                          "Height=\"10\"><Note>x&#13;&#10;y<br/>z</Note></TfrxMemoView>"
                                          "</TfrxReportTitle>"))
                                   << QByteArrayList{"<Extra Kind=\"x\">t<item/></Extra>",
                                                     "<Inner>a <b>c</b> d<e/>\n  </Inner>",
                                                     "<Note>x&#13;\ny<br/>z</Note>"};
}

// The output is not compared with the input file, which may spell the same content differently.
// Instead the model must survive write and read, and a second write must give the same bytes as
// the first, so that saving an untouched template again never changes it.
void TestFr3Format::roundTrip() {
    QFETCH(QByteArray, xml);
    QFETCH(QByteArrayList, kept);
    QStringList warnings;
    const Report loaded = ReadFr3(xml, &warnings);
    // Every row must load without a warning: a warning here means that the reader no longer
    // understands something a shipped template uses.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    const QByteArray written = WriteFr3(loaded);
    const Report again = ReadFr3(written);
    QVERIFY(again == loaded);
    QCOMPARE(WriteFr3(again), written);
    for (const QByteArray& piece : kept)
        QVERIFY2(written.contains(piece), piece.constData());
}

// Loads the template full of unmodelled content and checks three things: what the model does
// understand, that a save and reload gives an equal report, and that the unknown parts are written
// in their old places.
void TestFr3Format::foreignContentRoundTrips() {
    QStringList warnings;
    const Report report = ReadFr3(kForeignTemplate, &warnings);
    QCOMPARE(report.copies, 2);
    // Only the TfrxReportPage becomes a page. The data page and the dialog page are foreign
    // elements although their names end in Page too.
    QCOMPARE(report.pages.size(), 1);
    QCOMPARE(report.extraElements.size(), 3); // Datasets, TfrxDataPage, TfrxDialogPage
    QVERIFY(warnings.join(QLatin1Char(' ')).contains(QLatin1String("TfrxRichView")));

    const QByteArray written = WriteFr3(report);
    const Report again = ReadFr3(written);
    QVERIFY(again == report);
    QCOMPARE(WriteFr3(again), written);
    // Unknown content comes back in its place and with its values.
    for (const char* kept :
         {"ScriptText.Text=\"begin&#13;&#10;  ShowMessage(&#34;hi&#34;);&#13;&#10;end.\"",
          "<TfrxRichView Name=\"BarCode1\"", "Expression=\"&lt;Main.&#34;ReceiptNO&#34;&gt;\"",
          "KeepChild=\"True\"", "Underlines=\"True\"", "Font.Charset=\"134\"", "PaperSize=\"256\"",
          "HAlign=\"haJustifyAll\"", "<Formats>", "<TfrxDialogPage"})
        QVERIFY2(written.contains(kept), kept);
    // Order around the page matters as well as presence: the two elements that stood before the
    // report page must be written before it, and the dialog page after its closing tag.
    QVERIFY(written.indexOf("<Datasets>") < written.indexOf("<TfrxDataPage"));
    QVERIFY(written.indexOf("<TfrxDataPage") < written.indexOf("<TfrxReportPage"));
    QVERIFY(written.indexOf("</TfrxReportPage>") < written.indexOf("<TfrxDialogPage"));
    // Within the band, the bar code stays between the two memos.
    QVERIFY(written.indexOf("Name=\"Memo1\"") < written.indexOf("BarCode1"));
    // An object of an unknown kind is held among the known ones of its band, not gathered at the
    // end.
    QVERIFY(written.indexOf("BarCode1") < written.indexOf("Name=\"Memo2\""));
}

void TestFr3Format::variablesAndHtmlRoundTrip() {
    const QByteArray xml = R"xml(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
  <Variables>
    <item Name=" 酒店"/>
    <item Name="Hotel" Value="'澜汀酒店'"/>
    <item Name="Total" Value="&#60;Main.&#34;Deposit&#34;&#62; * (1 + Tax)"/>
    <item Name="Tax" Value="0.06"/>
  </Variables>
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="T" Height="20" Width="700">
      <TfrxMemoView Name="M" Width="100" Height="20" AllowHTML="True" Text="&#60;b&#62;[Hotel]&#60;/b&#62;"/>
      <TfrxMemoView Name="P" Width="100" Height="20" Text="&#60;b&#62;"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)xml";
    // Three of the four items are expected, in file order. The first item has a name but no Value,
    // so it is no variable and variables() leaves it out. The values stay as source text: the
    // quotes around the hotel name and the formula are not evaluated on load.
    const QList<QPair<QString, QString>> expected = {
        {"Hotel", "'澜汀酒店'"}, {"Total", "<Main.\"Deposit\"> * (1 + Tax)"}, {"Tax", "0.06"}};
    QStringList warnings;
    const Report loaded = ReadFr3(xml, &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    QCOMPARE(loaded.variables(), expected);
    // M and P both hold text that looks like markup; the flag comes from the attribute alone,
    // never from the text.
    QVERIFY(loaded.findObject(QStringLiteral("M"))->allowHtml);
    QVERIFY(!loaded.findObject(QStringLiteral("P"))->allowHtml);

    const QByteArray written = WriteFr3(loaded);
    const Report again = ReadFr3(written);
    QVERIFY(again == loaded);
    QCOMPARE(again.variables(), expected);
    // Just one, for M. P has the default, and defaults are not written.
    QCOMPARE(written.count("AllowHTML=\"True\""), 1);
    QVERIFY(written.indexOf("<Variables>") < written.indexOf("<TfrxReportPage"));
    // The item without a value is missing from variables() but must still be saved, with the
    // leading space of its name.
    QVERIFY(written.contains("<item Name=\" 酒店\"/>"));
}

// Edits the model in the ways an editor would (add, remove, move, turn the page, rename) and
// checks that the result still survives a save, and that references between bands follow the
// edits.
void TestFr3Format::editedModelRoundTrips() {
    Report report = ReadFr3(kForeignTemplate);
    const Report before = report; // a deep copy, as undo keeps it
    ReportObject memo = ReportObject::makeMemo(QStringLiteral("Memo1"), 5, 5, 50, 20, QStringLiteral("新"));
    // addObject may change the name it is given, so callers must use the returned object to learn
    // the real one.
    ReportObject& added = report.addObject(QStringLiteral("ReportTitle1"), memo);
    QVERIFY(added.name != QLatin1String("Memo1")); // taken: renamed
    // Copied out at once: the reference points into the report, and the edits below change its
    // lists, after which such a reference need not be valid.
    const QString addedName = added.name;
    QVERIFY(report.removeObject(QStringLiteral("Memo3")));
    // Child1 holds no objects in the template, so after the move Memo2 must be its first one; that
    // is checked below on the reloaded report.
    QVERIFY(report.moveObjectToBand(QStringLiteral("Memo2"), QStringLiteral("Child1")));
    report.findBand(QStringLiteral("MasterData1"))->top = 10;
    // Turning the page swaps the paper sides: 241 by 93 becomes 93 by 241. Setting the orientation
    // field directly would not show that the sizes follow.
    report.pages[0].setOrientation(Orientation::Landscape);

    QVERIFY(!(report == before));
    QVERIFY(before.findObject(QStringLiteral("Memo3"))); // the copy is untouched
    const Report again = ReadFr3(WriteFr3(report));
    QVERIFY(again == report);
    QVERIFY(again.findObject(addedName));
    QVERIFY(!again.findObject(QStringLiteral("Memo3")));
    QCOMPARE(again.findBand(QStringLiteral("Child1"))->objects.first().name, QStringLiteral("Memo2"));
    QCOMPARE(again.pages[0].orientation, Orientation::Landscape);
    QCOMPARE(again.pages[0].paperWidth, 93.0);
    QCOMPARE(again.pages[0].paperHeight, 241.0);
    // Memo2 is an object and Child1 a band, yet the name counts as taken: bands and objects share
    // one set of names. A refused rename returns false.
    QVERIFY(!report.rename(QStringLiteral("Child1"), QStringLiteral("Memo2"))); // taken
    // Renaming a band must also update the bands that refer to it by name, here the child of
    // MasterData1; otherwise the link would point at nothing.
    QVERIFY(report.rename(QStringLiteral("Child1"), QStringLiteral("ChildPad")));
    QCOMPARE(report.findBand(QStringLiteral("MasterData1"))->child, QStringLiteral("ChildPad"));
    // Removing a band clears the links to it, so no band is left naming a child that is gone.
    QVERIFY(report.removeBand(QStringLiteral("ChildPad")));
    QVERIFY(report.findBand(QStringLiteral("MasterData1"))->child.isEmpty());
}

// Pins the values that printing depends on, read from the foreign template: paper, band links,
// order, fonts, frames and lines.
void TestFr3Format::layoutFacts() {
    const Report report = ReadFr3(kForeignTemplate);
    const Page& page = report.pages.first();
    QCOMPARE(page.paperWidth, 241.0);
    QCOMPARE(page.paperHeight, 93.0);
    QCOMPARE(page.leftMargin, 5.0);
    const Band* data = report.findBand(QStringLiteral("MasterData1"));
    QVERIFY(data);
    QCOMPARE(data->kind, BandKind::MasterData);
    QCOMPARE(data->dataSetName, QStringLiteral("Detail"));
    QCOMPARE(data->child, QStringLiteral("Child1"));
    const Band* child = report.findBand(QStringLiteral("Child1"));
    QCOMPARE(child->toNRows, 6);
    // "rmCount" in the file becomes the enum value; together with ToNRows="6" it sets the fixed
    // number of rows.
    QCOMPARE(child->toNRowsMode, ToNRowsMode::Count);
    // Bands print in the order of Top, whatever the file order.
    const QList<int> order = page.bandOrder();
    // bandOrder() returns indexes into page.bands and leaves the list itself in file order. The
    // title is the last band in the file and states no Top, yet comes first; MasterData1 follows
    // with Top 120, then Child1 with 160.
    QCOMPARE(page.bands[order[0]].name, QStringLiteral("ReportTitle1"));
    QCOMPARE(page.bands[order[1]].name, QStringLiteral("MasterData1"));

    const ReportObject* title = report.findObject(QStringLiteral("Memo3"));
    // The line break was written as character references, which reach the reader as CR and LF. Raw
    // line breaks in an attribute would be normalised to spaces by an XML parser.
    QCOMPARE(title->text, QStringLiteral("标题\r\n第二行 \"引号\""));
    QCOMPARE(title->font.height, -21);
    QCOMPARE(title->font.style, int(kFontBold));
    QCOMPARE(title->font.name, QStringLiteral("Arial")); // ParentFont: the band's, the page's, the default
    const ReportObject* memo1 = report.findObject(QStringLiteral("Memo1"));
    // Memo1 sets ParentFont to False and so keeps the font named in its own attributes.
    QCOMPARE(memo1->font.name, QStringLiteral("宋体"));
    // Frame.Typ is a set of bits; 15 = 8 + 4 + 2 + 1 switches on all four sides.
    QCOMPARE(memo1->frame.sides, int(kFrameAll));
    const ReportObject* line = report.findObject(QStringLiteral("Line1"));
    QCOMPARE(line->kind, ObjectKind::Line);
    QVERIFY(line->diagonal);
    // A line may have a negative height, and the sign must be kept since it gives the direction. A
    // band may not: malformed_data() has a row with a band of height -20 that must be refused.
    QCOMPARE(line->height, -40.0);
    // Written back: "." decimals and the two escapes.
    const QByteArray written = WriteFr3(report);
    QVERIFY(written.contains("Text=\"标题&#13;&#10;第二行 &#34;引号&#34;\""));
}

// Numbers may come with a decimal comma or a point, even within one element: Left is "3,77953" and
// Top "1.5" here. Both must read the same whatever the locale, and saving always uses the point.
void TestFr3Format::decimalCommaAndDefaults() {
    const Report report = ReadFr3(
        Fr3(QStringLiteral(
                "<TfrxReportTitle Name=\"T\" Height=\"37,8\" Width=\"718,11\" Font.Name=\"黑体\" "
                "Font.Height=\"-16\">"
                "<TfrxMemoView Name=\"M\" Left=\"3,77953\" Top=\"1.5\" Width=\"100,25\" Height=\"18,9\" "
                "Font.Color=\"255\" Fill.BackColor=\"16711680\" Text=\"x\"/></TfrxReportTitle>"),
            QStringLiteral("PaperWidth=\"210,5\" PaperHeight=\"99\" LeftMargin=\"7,5\" RightMargin=\"7,5\" "
                           "TopMargin=\"5\" BottomMargin=\"5\"")));
    const Page& page = report.pages.first();
    QCOMPARE(page.paperWidth, 210.5);
    QCOMPARE(page.leftMargin, 7.5);
    const ReportObject* m = report.findObject(QStringLiteral("M"));
    QCOMPARE(m->left, 3.77953);
    QCOMPARE(m->width, 100.25);
    QCOMPARE(m->height, 18.9);
    // Defaults the file leaves out.
    QVERIFY(m->wordWrap);
    QCOMPARE(m->gapX, 2.0);
    QCOMPARE(m->gapY, 1.0);
    // ParentFont is missing and defaults to true, but that fills in only what the memo does not
    // state. Name and height come from the band, while the memo's own Font.Color of 255 still
    // counts.
    QVERIFY(m->parentFont);
    QCOMPARE(m->font.name, QStringLiteral("黑体")); // inherited from the band
    QCOMPARE(m->font.height, -16);
    QCOMPARE(m->font.color, qint64(255));
    // Colours are BGR.
    QCOMPARE(ToQColor(m->font.color), QColor(255, 0, 0));
    // Red sits in the lowest byte and blue in the third: 255 is 0x0000FF, so red, and 16711680 is
    // 0xFF0000, so blue. Reading them as RGB would swap the two.
    QCOMPARE(ToQColor(m->fillColor), QColor(0, 0, 255));
    // "No colour" must become an invalid QColor rather than black, so that callers can tell
    // nothing to paint from a real colour.
    QVERIFY(!ToQColor(kColorNone).isValid());
    // Written with ".", and without the defaults.
    const QByteArray written = WriteFr3(report);
    QVERIFY(written.contains("Left=\"3.77953\""));
    QVERIFY(written.contains("PaperWidth=\"210.5\""));
    // WordWrap and the gaps were read as defaults above; writing them out would add attributes to
    // templates that never had them.
    QVERIFY(!written.contains("WordWrap"));
    QVERIFY(!written.contains("GapX"));
    // Nothing else in this template contains a comma, so a single one in the output means a number
    // was written with the wrong separator.
    QVERIFY(!written.contains(","));
}

// The same image in each wrapping the decoder must recognise: after a class name, after a class
// name and a byte count, with no header at all, and as PictureFromImageBytes() stores it.
void TestFr3Format::pictures_data() {
    QTest::addColumn<QByteArray>("propData");
    const QByteArray png = imageBytes("PNG");
    const QByteArray jpg = imageBytes("JPG");
    const QByteArray bmp = imageBytes("BMP");
    // Puts the length in front as four bytes, lowest first. A picture of 300 bytes, 0x12C, gets 2C
    // 01 00 00.
    auto sized = [](const QByteArray& b) {
        QByteArray n(4, 0);
        for (int i = 0; i < 4; ++i)
            n[i] = char((b.size() >> (8 * i)) & 0xFF);
        return n + b;
    };
    // The first byte is the length of the class name: 9 for TPngImage, 10 for TJPEGImage, 7 for
    // TBitmap. The hex escape ends at the T, which is no hex digit. A changed name needs a changed
    // count.
    QTest::newRow("png after its class name") << QByteArray("\x09TPngImage") + png;
    QTest::newRow("jpeg with a size") << QByteArray("\x0ATJPEGImage") + sized(jpg);
    QTest::newRow("bitmap with a size") << QByteArray("\x07TBitmap") + sized(bmp);
    QTest::newRow("png without header") << png;
    QTest::newRow("our own stored form") << PictureFromImageBytes(png).propData;
}

void TestFr3Format::pictures() {
    QFETCH(QByteArray, propData);
    QStringList warnings;
    const Report report = ReadFr3(Fr3(pictureTemplate(propData)), &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    const ReportObject* pic = report.findObject(QStringLiteral("Pic"));
    QCOMPARE(pic->kind, ObjectKind::Picture);
    // The model keeps the stored bytes next to the decoded image, wrapping included, so a save
    // need not encode the picture again.
    QCOMPARE(pic->picture.propData, propData);
    QCOMPARE(pic->picture.image.size(), QSize(4, 3));
    // Only roughly red, since JPEG is lossy and does not return exactly the 200 that was filled
    // in.
    QCOMPARE(QColor(pic->picture.image.pixel(1, 1)).red() > 150, true);
    // The stored bytes go back unchanged.
    QCOMPARE(ReadFr3(WriteFr3(report)).findObject(QStringLiteral("Pic"))->picture.propData, propData);
}

// Covers the way a user adds a picture: the image is decoded at once, and propData must decode
// again on its own, because the template stores the bytes and not the path.
void TestFr3Format::pictureFromFile() {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(QImage::fromData(imageBytes("PNG")).save(png));
    const PictureData picture = PictureFromFile(png);
    QCOMPARE(picture.image.size(), QSize(4, 3));
    QCOMPARE(DecodePictureData(picture.propData).size(), QSize(4, 3));
}

// "kind" tells the test what to set up, and for the device it is the path itself. "inMessage" is a
// part of the expected error text, so each row also proves that the refusal came for the right
// reason. Device, FIFO and folder share one message: not an ordinary file.
void TestFr3Format::refusedPictureFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("inMessage");
    QTest::newRow("no picture") << "text" << QStringLiteral("无法识别");
    QTest::newRow("missing") << "missing" << QStringLiteral("找不到");
    QTest::newRow("endless device") << "/dev/zero" << QStringLiteral("不是普通");
    QTest::newRow("fifo") << "fifo" << QStringLiteral("不是普通");
    QTest::newRow("folder") << "folder" << QStringLiteral("不是普通");
    QTest::newRow("over the size limit") << "huge" << QStringLiteral("过大");
}

void TestFr3Format::refusedPictureFiles() {
    // Each must fail at once with the picture error: a device or FIFO would otherwise be read
    // without end (or block), a huge file be read whole.
    QFETCH(QString, kind);
    QFETCH(QString, inMessage);
    QTemporaryDir dir;
    // The name ends in .png whatever is created there, so the extension cannot give the refusal
    // away. The kind "missing" matches no branch below, and nothing is created for it.
    QString path = dir.filePath(QStringLiteral("logo.png"));
    if (kind == QLatin1String("text")) {
        // The QFile goes out of scope with this block, which flushes and closes it before
        // PictureFromFile() opens the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is no picture at all");
    } else if (kind == QLatin1String("/dev/zero")) {
        path = kind;
    } else if (kind == QLatin1String("fifo")) {
        // No process ever opens the writing end, so an ordinary blocking open for reading would
        // hang the test here.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("logo.png")));
    } else if (kind == QLatin1String("huge")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content begins as a valid PNG, so the size is the only reason left to refuse it. One
        // byte over the limit tests the exact boundary.
        file.write(imageBytes("PNG"));
        QVERIFY(file.resize(limits::kMaxPictureFileBytes + 1)); // sparse: no 20 MB written
    }
    try {
        PictureFromFile(path);
        // Reached only if nothing was thrown. QFAIL records the failure and returns from the slot.
        QFAIL("the picture was accepted");
    } catch (const EReportError& e) {
        QVERIFY2(e.message().contains(inMessage), qPrintable(e.message()));
    }
}

// Each row is a file that must be refused as a whole, in contrast to skippedContent(), where the
// damage is local and the template still loads. The two helpers wrap a fragment in an otherwise
// valid template, so the fragment is the only thing that can be wrong.
void TestFr3Format::malformed_data() {
    QTest::addColumn<QByteArray>("xml");
    auto page = [](const QString& body) { return Fr3(body); };
    auto memo = [](const QString& attrs) {
        return Fr3(QStringLiteral(
                       "<TfrxReportTitle Name=\"T\" Height=\"20\" Width=\"700\"><TfrxMemoView Name=\"M\" ") +
                   attrs + QStringLiteral("/></TfrxReportTitle>"));
    };
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not xml") << QByteArray("hello, this is no template");
    // The length is given because the data starts with a NUL byte. Without it QByteArray would
    // stop there and the row would repeat "empty file".
    QTest::newRow("binary") << QByteArray("\x00\xFF\xFE\x01garbage", 12);
    QTest::newRow("cut off") << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMasterData ");
    QTest::newRow("unclosed") << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\">");
    QTest::newRow("mismatched tags") << QByteArray(
        "<TfrxReport><TfrxReportPage></TfrxReport></TfrxReportPage>");
    QTest::newRow("other root") << QByteArray("<html><body/></html>");
    QTest::newRow("two roots") << QByteArray("<TfrxReport/><TfrxReport/>");
    // Each entity repeats the one before it ten times. From the 10 characters of a, b gives 100
    // and so on up to h with 100 million characters, all from a file of well under a kilobyte.
    QTest::newRow("billion laughs") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<TfrxReport ScriptText.Text=\"&h;\"/>");
    // The entity names a local file. Loading a template must not pull other files into it, so the
    // declaration leads to a refusal.
    QTest::newRow("external entity") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM "
                                                   "\"file:///etc/passwd\">]><TfrxReport A=\"&x;\"/>");
    QTest::newRow("undeclared entity") << QByteArray("<TfrxReport A=\"&nothing;\"/>");
    // The elements are never closed, so even a reader without a depth limit would refuse this in
    // the end, but only after going 20000 levels down. The check of work.deepest in malformed() is
    // what shows that it stopped early.
    QByteArray deep = "<TfrxReport>";
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    QTest::newRow("deep nesting") << deep;
    // Flat and well formed, so nothing but the number of elements can get it refused.
    QByteArray many = "<TfrxReport>";
    for (int i = 0; i < 150000; ++i)
        many += "<a/>";
    many += "</TfrxReport>";
    QTest::newRow("too many elements") << many;
    // 1e308 still fits a double, so only a range check catches it. 1e999 in the next row does not
    // fit and has to fail as a number.
    QTest::newRow("huge coordinate") << memo(QStringLiteral("Left=\"1e308\" Width=\"10\" Height=\"10\""));
    QTest::newRow("overflowing number") << memo(QStringLiteral("Width=\"1e999\" Height=\"10\""));
    // Too long for a 64-bit integer but readable as a double, so this too depends on the range
    // check.
    QTest::newRow("long digits") << memo(
        QStringLiteral("Width=\"99999999999999999999999999\" Height=\"10\""));
    // Some number parsers accept "nan", and NaN is neither below a minimum nor above a maximum, so
    // a plain comparison with the limits would let it pass.
    QTest::newRow("not a number") << memo(QStringLiteral("Width=\"nan\" Height=\"10\""));
    QTest::newRow("text as number") << memo(QStringLiteral("Width=\"abc\" Height=\"10\""));
    QTest::newRow("font height") << memo(
        QStringLiteral("Width=\"10\" Height=\"10\" Font.Height=\"-999999\""));
    QTest::newRow("font style") << memo(QStringLiteral("Width=\"10\" Height=\"10\" Font.Style=\"x\""));
    // 99 = 64 + 32 + 2 + 1 sets bits beyond the four sides, which end at 15.
    QTest::newRow("frame bits") << memo(QStringLiteral("Width=\"10\" Height=\"10\" Frame.Typ=\"99\""));
    // Larger than 32 bits can hold; the value must be refused, not cut down to some other colour.
    QTest::newRow("colour") << memo(QStringLiteral("Width=\"10\" Height=\"10\" Font.Color=\"99999999999\""));
    QTest::newRow("boolean") << memo(QStringLiteral("Width=\"10\" Height=\"10\" WordWrap=\"maybe\""));
    // A count like this would pass as an integer but keep the engine printing rows practically
    // without end, so it is refused on load.
    QTest::newRow("huge row count") << page(
        QStringLiteral("<TfrxMasterData Name=\"D\" Height=\"20\" RowCount=\"1000000000\"/>"));
    QTest::newRow("negative row count")
        << page(QStringLiteral("<TfrxMasterData Name=\"D\" Height=\"20\" RowCount=\"-1\"/>"));
    QTest::newRow("negative band height")
        << page(QStringLiteral("<TfrxMasterData Name=\"D\" Height=\"-20\"/>"));
    QTest::newRow("huge ToNRows") << page(
        QStringLiteral("<TfrxChild Name=\"C\" Height=\"20\" ToNRows=\"99999999\"/>"));
    // The body is empty; only the page attributes are under test in the paper and margin rows.
    QTest::newRow("paper width zero") << Fr3({}, QStringLiteral("PaperWidth=\"0\" PaperHeight=\"297\""));
    QTest::newRow("paper too large") << Fr3({}, QStringLiteral("PaperWidth=\"100000\" PaperHeight=\"297\""));
    // Names XML forbids: written back they would give a file other tools refuse.
    QTest::newRow("NUL in an attribute name") << QByteArray("<TfrxReport A\0B=\"1\"/>", 21);
    QTest::newRow("control character in an attribute name")
        << memo(QStringLiteral("Width=\"10\" Height=\"10\" Bad\x01Name=\"1\""));
    // U+3000 looks like a space but is not white space in XML, so it neither separates two
    // attributes nor may stand in a name.
    QTest::newRow("ideographic space in an attribute name")
        << page(QStringLiteral("<Extra A\u3000B=\"1\"/>"));
    // XML allows the middle dot inside a name but not as its first character, so checking every
    // character against one set is not enough.
    QTest::newRow("attribute name starting with a middle dot")
        << page(QStringLiteral("<TfrxMasterData Name=\"D\" Height=\"20\" \u00B7A=\"1\"/>"));
    // 60 + 60 = 120 on paper 100 wide. Each margin would fit alone; only the sum leaves no room to
    // print.
    QTest::newRow("margins beyond paper") << Fr3(
        {}, QStringLiteral("PaperWidth=\"100\" PaperHeight=\"100\" LeftMargin=\"60\" RightMargin=\"60\""));
}

// A refusal must be an EReportError whose text speaks of the template, and it must come early. The
// counters are passed by pointer, so they can still be read after the exception.
void TestFr3Format::malformed() {
    QFETCH(QByteArray, xml);
    ReadWork work;
    try {
        // No list is passed for warnings: the reader has to cope with that and report the refusal
        // by exception alone.
        ReadFr3(xml, nullptr, &work);
        QFAIL("the template was accepted");
    } catch (const EReportError& e) {
        QVERIFY(!e.message().isEmpty());
        QVERIFY2(e.message().contains(QStringLiteral("模板")), qPrintable(e.message()));
    }
    // Refusing stops at the limits, whatever else the file holds.
    QVERIFY2(work.elements <= limits::kMaxElements + 1, qPrintable(QString::number(work.elements)));
    // The +1 is the one element or level that goes over the limit and triggers the refusal.
    QVERIFY2(work.deepest <= limits::kMaxDepth + 1, qPrintable(QString::number(work.deepest)));
    // An element gives two tokens, its start and its end, hence the factor of 2. The 8 leaves room
    // for a few others, such as the start of the document.
    QVERIFY2(work.tokens <= 2 * (limits::kMaxElements + 1) + 8, qPrintable(QString::number(work.tokens)));
}

void TestFr3Format::skippedContent() {
    // A picture that is no image, a picture whose data is no hex, an object kind we do not draw,
    // duplicate and missing names: the template loads; what we cannot use is reported and kept.
    QStringList warnings;
    // P3 has a PNG signature and a header that claims 2147483647 pixels each way, so decoding must
    // give up instead of asking for that much memory. Its literals need explicit lengths because
    // the second begins with NUL bytes. The memo named T clashes with the band's name, and the
    // last memo has no name.
    const Report report = ReadFr3(
        Fr3(QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"100\" Width=\"700\">"
                           "<TfrxPictureView Name=\"P1\" Width=\"10\" Height=\"10\" "
                           "Picture.PropData=\"0954506E67496D6167650102030405\"/>"
                           "<TfrxPictureView Name=\"P2\" Width=\"10\" Height=\"10\" Picture.PropData=\"not "
                           "hex at all\"/>"
                           "<TfrxPictureView Name=\"P3\" Width=\"10\" Height=\"10\" Picture.PropData=\"%1\"/>"
                           "<TfrxRichView Name=\"R\" Width=\"10\" Height=\"10\"/>"
                           "<TfrxMemoView Name=\"T\" Width=\"10\" Height=\"10\"/>"
                           "<TfrxMemoView Width=\"10\" Height=\"10\"/>"
                           "</TfrxReportTitle>")
                .arg(QString::fromLatin1(
                    (QByteArray("\x09TPngImage") + QByteArray("\x89PNG\r\n\x1a\n", 8) +
                     QByteArray("\x00\x00\x00\x0DIHDR\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF", 16))
                        .toHex()))),
        &warnings);
    QVERIFY(report.findObject(QStringLiteral("P1"))->picture.image.isNull());
    QVERIFY(report.findObject(QStringLiteral("P2"))->picture.image.isNull());
    QVERIFY(report.findObject(QStringLiteral("P3"))->picture.image.isNull()); // a forged 2^31 square
    const QString all = warnings.join(QLatin1Char('\n'));
    QVERIFY(all.contains(QLatin1String("P1")));
    QVERIFY(all.contains(QLatin1String("P2")));
    QVERIFY(all.contains(QLatin1String("TfrxRichView")));
    QVERIFY(all.contains(QStringLiteral("重复")));
    // Every object has a name, and names are unique.
    const QStringList names = report.names();
    // A set drops duplicates, so equal sizes mean that no name occurs twice. Lookup, renaming and
    // child links all go by name and depend on this.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QVERIFY(!names.contains(QString()));
    // Kept for saving.
    const QByteArray written = WriteFr3(report);
    // Even a value that is no hex is written back letter for letter, so opening and saving loses
    // nothing.
    QVERIFY(written.contains("Picture.PropData=\"not hex at all\""));
    QVERIFY(written.contains("<TfrxRichView"));
    // Either case will do: hex digits mean the same bytes in both.
    QVERIFY(written.contains("0954506E67496D6167650102030405") ||
            written.contains("0954506e67496d6167650102030405"));
}

// Vertical data bands beside horizontal ones form a cross-tab, which prints only as a strip below.
void TestFr3Format::crossingVerticalBandsWarned() {
    // Joins the warnings of one load into a single string, so an empty result means that there
    // were none.
    const auto warningsFor = [](const QString& bands) {
        QStringList warnings;
        ReadFr3(Fr3(bands), &warnings);
        return warnings.join(QLatin1Char('\n'));
    };
    const QString across = QStringLiteral(
        "<TfrxMasterData Name=\"Months\" Vertical=\"True\" Left=\"100\" Width=\"60\" Height=\"200\"/>");
    const QString down =
        QStringLiteral("<TfrxMasterData Name=\"Rooms\" Top=\"40\" Width=\"700\" Height=\"20\"/>");
    // The warning must name both bands, since the user has to find the pair that crosses.
    const QString both = warningsFor(across + down);
    QVERIFY2(both.contains(QLatin1String("Months")) && both.contains(QLatin1String("Rooms")) &&
                 both.contains(QStringLiteral("交叉表")),
             qPrintable(both));
    // Each band alone is fine, so the warning depends on the combination and not on the Vertical
    // attribute.
    QVERIFY(warningsFor(across).isEmpty());
    QVERIFY(warningsFor(down).isEmpty());
}

// Covers the file level: a missing file, a broken one and saving. A missing file may be excused by
// the caller, a broken one may not.
void TestFr3Format::missingFiles() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.fr3"));
    QVERIFY_THROWS_EXCEPTION(EReportError, LoadFr3File(missing));

    ReportEngine engine;
    // Loads a real template first, so that the next load has something to clear. A failed load
    // must not leave the previous report in place, or the wrong form could be printed.
    engine.loadFromFile(reporttest::TemplatePath(QStringLiteral("三等分（固定行数）")));
    QVERIFY(!engine.report().isEmpty());
    // A missing file is no error when asked so, and leaves the report empty.
    QVERIFY(!engine.loadFromFile(missing, false));
    QVERIFY(engine.report().isEmpty());
    // With no report loaded, a lookup by name gives null and does not throw.
    QVERIFY(!engine.findObject(QStringLiteral("mmLian1")));
    // Without the second argument the file is required, and its absence throws.
    QVERIFY_THROWS_EXCEPTION(EReportError, engine.loadFromFile(missing));

    // A broken file is always an error, with the file's name in the message.
    const QString broken = dir.filePath(QStringLiteral("坏模板.fr3"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<TfrxReport><TfrxReportPage");
    // Closed before loading, so that the engine finds the text on disk and not an empty file.
    file.close();
    try {
        // The false excuses only a file that is absent; this one exists, so its error must still
        // be thrown.
        engine.loadFromFile(broken, false);
        QFAIL("a broken template was accepted");
    } catch (const EReportError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("坏模板.fr3")), qPrintable(e.message()));
    }
    // Nothing of the half-read page may remain in the engine.
    QVERIFY(engine.report().isEmpty());

    // Saving goes through a temporary file: an unwritable place is an error, not half a file.
    QVERIFY_THROWS_EXCEPTION(
        EReportError, SaveFr3File(Report::newBlank(), dir.filePath(QStringLiteral("no/such/dir/x.fr3"))));
    const QString saved = dir.filePath(QStringLiteral("saved.fr3"));
    SaveFr3File(Report::newBlank(), saved);
    // This needs two calls of newBlank() to give equal reports, and a blank report to survive
    // writing and reading.
    QVERIFY(LoadFr3File(saved) == Report::newBlank());
}

// Brackets in a memo's text enclose expressions; the text outside them is printed as it is and not
// checked. Rows with an empty second column hold what the evaluator supports and must load
// silently.
void TestFr3Format::expressionWarnings_data() {
    QTest::addColumn<QString>("text");    // a memo's text
    QTest::addColumn<QString>("warning"); // what the load warning names; empty: none
    QTest::newRow("fields, functions and page numbers")
        << "[IIF(<D.\"A\"> > 0, IntToStr(Round(<D.\"A\">)), '-')] [Format('%d', [<Page#>])] [<TotalPages>]"
        << "";
    // Arrival is declared in the template that expressionWarnings() builds, and MasterData1 is the
    // band there. Changing either name in that template would make this row warn.
    QTest::newRow("variable and aggregate over a band") << "[Arrival] [SUM(<D.\"A\">, MasterData1)]"
                                                        << "";
    QTest::newRow("script call") << "合计 [ShowMessage('x')]"
                                 << "ShowMessage";
    QTest::newRow("unknown name") << "[Amount * 2]"
                                  << "Amount";
    // Copy is a known function but is given two arguments here, so checking the names alone would
    // miss it.
    QTest::newRow("wrong argument count") << "[Copy('abc', 1)]"
                                          << "Copy";
    // The expression cannot be parsed, so there is no name to report and the message says instead
    // that it is not recognised.
    QTest::newRow("broken syntax") << "[1 +]"
                                   << "无法识别";
}

// What the evaluator cannot work out is named when the template loads, since it prints nothing.
void TestFr3Format::expressionWarnings() {
    QFETCH(QString, text);
    QFETCH(QString, warning);
    // The text is escaped because it goes into an attribute, and the expressions contain quotes
    // and angle brackets that would otherwise end it or break the XML.
    const QByteArray xml =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><Variables>"
                        "<item Name=\"Arrival\" Value=\"EncodeDate(2019,06,12)\"/></Variables>"
                        "<TfrxReportPage Name=\"Page1\"><TfrxMasterData Name=\"MasterData1\" Height=\"20\" "
                        "Width=\"700\"><TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"%1\"/>"
                        "</TfrxMasterData></TfrxReportPage></TfrxReport>")
             .arg(text.toHtmlEscaped()))
            .toUtf8();
    QStringList warnings;
    ReadFr3(xml, &warnings);
    if (warning.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    } else {
        // Exactly one warning per faulty expression, and it must name the memo as well as the
        // cause, so that the user can find the place in a large template.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QLatin1String("Memo1")) && warnings[0].contains(warning),
                 qPrintable(warnings[0]));
    }
}

// The Q_OBJECT class is defined in this .cpp and not in a header, so the .moc file has to be
// included after it; without it the slots' meta-object would be missing at link time.
QTEST_MAIN(TestFr3Format)
#include "tst_fr3format.moc"
