// Receipt templates as they leave the engine: PDF files (checked with pdftotext), the preview window
// driven by its controls, printing through the print dialog, and the report object the printing uses.
#include "tests/report/ReportTestUtil.h"

#include "receipts/ReceiptTemplateContract.h"
#include "report/Fr3Format.h"
#include "report/ReportEngine.h"
#include "report/ReportPainter.h"
#include "report/TfrmPreview.h"
#include "tests/support/DialogScript.h"

#include <QAbstractScrollArea>
#include <QHelpEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace report;

namespace {

// Indexed by the zero-based run number, so the array order is also the page order: the tests
// compare page i with entry i.
const QString kCaptions[] = {QStringLiteral("① 存根联"), QStringLiteral("② 客户联"),
                             QStringLiteral("③ 财务联")};

// A receipt printed one paper per lian: three runs of the template, one caption each.
void prepareThreeLians(ReportEngine& engine, const QString& templateName, int guests = 6) {
    // The template has to be loaded before anything else here, because the captions are set on
    // objects looked up by name in the loaded report. The sample data then goes into the engine's
    // own sources and serves all three runs.
    engine.loadFromFile(reporttest::TemplatePath(templateName));
    ReceiptTemplate::MakeSampleData(guests).addTo(engine.dataSources());
    for (int lian = 0; lian < 3; ++lian) {
        // The template holds three caption memos, mmLian1 to mmLian3. All three get the same text
        // in a run, since a whole paper belongs to one lian here; engineFillsNamedObjects shows
        // the other use, one caption per section.
        for (int i = 1; i <= 3; ++i)
            engine.setMemoText(QStringLiteral("mmLian%1").arg(i), kCaptions[lian]);
        // The first run drops whatever the engine had prepared and the next two append. With a
        // template that fills one page, the runs leave pages 0, 1 and 2; using Replace throughout
        // would leave only the last lian.
        engine.prepareReport(lian == 0 ? AppendMode::Replace : AppendMode::NewPage);
    }
}

// The text of every page of a PDF; empty when pdftotext is not there.
QStringList pdfPages(const QString& path) {
    // An empty result stands for both a missing tool and a timeout. Callers use REQUIRE_PDFTOTEXT
    // first, so that for them an empty list means a failure and not an absent program.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    // The final "-" sends the text to standard output, and -layout keeps the words of a line
    // together as they stand on the paper.
    QProcess process;
    process.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return {};
    // pdftotext ends each page with a form feed, so three pages come out as "a\fb\fc\f" and split
    // into four pieces. The empty last piece is dropped below, or every page count would be one
    // too high.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A macro and not a function, because QSKIP returns from the function it stands in; inside a
// helper it would leave only the helper and the test would run on. The caller supplies the closing
// semicolon.
#define REQUIRE_PDFTOTEXT()                                                                                  \
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())                               \
    QSKIP("pdftotext is not installed")

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. Each test builds its own engine or pages, so none depends on another having run first.
class TestReceiptOutput : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so scripted
    // dialogs are in place even where a test does not ask for them. Tests that queue answers or
    // inspect messages call Install themselves to get the reference.
    void init() { DialogScript::Install(); }
    void previewStatusNamesWhatDoesNotPrint_data();
    void previewStatusNamesWhatDoesNotPrint();
    void pdfHoldsRealText();
    void pdfPaperSizes();
    void pdfRefusesBadTargets();
    void previewNavigatesAndZooms();
    void previewTooltipShowsACutTextWhole();
    void previewExportsPdf();
    void previewPrintsWithCopyCount();
    void previewOfNothing();
    void engineFillsNamedObjects();
    void engineShowsPreview();
    void largeBuildShowsProgressAndCancels_data();
    void largeBuildShowsProgressAndCancels();
};

// Checks that the exported text can be read back as characters. An export that drew glyphs as
// shapes, or mapped them to the wrong code points, would look right on paper and still fail here.
void TestReceiptOutput::pdfHoldsRealText() {
    REQUIRE_PDFTOTEXT();
    ReportEngine engine;
    prepareThreeLians(engine, QStringLiteral("三等分（固定行数）"));
    // Checked before the export, so a wrong page count from the build is told apart from one
    // caused by the PDF writer.
    QCOMPARE(engine.preparedReport().pageCount(), 3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("收据.pdf"));
    engine.exportToPdf(path);
    const QStringList pages = pdfPages(path);
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString& page = pages[i];
        // The page's text is the failure message, which shows what was extracted in place of the
        // caption.
        QVERIFY2(page.contains(kCaptions[i]), qPrintable(page));
        // Ideographs that share their glyph with a radical (入 日 人 车 长) come out as themselves.
        for (const char* text :
             {"澜汀酒店住宿收据", "单号：NO2405010001", "入住日期", "客人姓名", "车牌号码", "浙A·12345",
              "330106198506121000", "叁佰陆拾零元零角零分", "￥360.00", "王晓兰", "常住地址"})
            QVERIFY2(page.contains(QString::fromUtf8(text)), text);
    }
}

void TestReceiptOutput::pdfPaperSizes() {
    REQUIRE_PDFTOTEXT();
    // pdfinfo is a separate program from pdftotext and is looked for on its own. Both are needed:
    // one for the paper sizes, the other for the text check at the end.
    const QString info = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (info.isEmpty())
        QSKIP("pdfinfo is not installed");
    // A third of A4, then a landscape page: each page keeps its own paper.
    PreparedReport report;
    BuildPages(LoadFr3File(reporttest::TemplatePath(QStringLiteral("三等分无明细"))), {}, report);
    // The width and height are given as the turned sheet has them, 297 by 210, together with the
    // landscape flag. Applying the flag as a second swap would give 210 by 297 and fail the size
    // check for page 2.
    Report wide = ReadFr3(reporttest::Fr3(
        QStringLiteral(
            "<TfrxReportTitle Name=\"T\" Height=\"40\" Width=\"1000\">"
            "<TfrxMemoView Name=\"M\" Width=\"300\" Height=\"20\" Text=\"横向\"/></TfrxReportTitle>"),
        QStringLiteral("Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\"")));
    BuildOptions append;
    // Without NewPage the second build would not be added after the first, and the document would
    // lack the mix of papers this test is about.
    append.append = AppendMode::NewPage;
    BuildPages(wide, {}, report, append);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sizes.pdf"));
    ExportPdf(report, path);
    QProcess process;
    // With a page range pdfinfo prints a "Page N size" line for each page; without one it prints a
    // single "Page size" line, which the patterns below do not match.
    process.start(
        info, {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), path});
    QVERIFY(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // 210 × 99 mm is 595.28 × 280.63 pt; A4 landscape 841.89 × 595.28 pt (pdfinfo may round).
    QVERIFY2(out.contains(
                 QRegularExpression(QStringLiteral("Page +1 size: +595(\\.\\d+)? x 28[01](\\.\\d+)? pts"))),
             qPrintable(out));
    QVERIFY2(out.contains(
                 QRegularExpression(QStringLiteral("Page +2 size: +84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))),
             qPrintable(out));
    // value(1) is the second page, and gives an empty string when the list is shorter, so a
    // missing page fails the check instead of stopping the program on a bad index.
    QVERIFY(pdfPages(path).value(1).contains(QStringLiteral("横向")));
}

// Two separate refusals, both reported as EReportError: a report without pages, and a path whose
// folder does not exist.
void TestReceiptOutput::pdfRefusesBadTargets() {
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(EReportError,
                             ExportPdf(PreparedReport(), dir.filePath(QStringLiteral("empty.pdf"))));
    PreparedReport one;
    BuildPages(Report::newBlank(), {}, one);
    // Shows that the blank report does have a page, so the exception that follows comes from the
    // path and not from an empty report.
    QCOMPARE(one.pageCount(), 1);
    QVERIFY_THROWS_EXCEPTION(EReportError,
                             ExportPdf(one, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
}

// Page numbers have two bases here: currentPage() counts from 0, while the spin box and the label
// count from 1. The steps depend on each other, each starting from the page the one before it
// left.
void TestReceiptOutput::previewNavigatesAndZooms() {
    ReportEngine engine;
    prepareThreeLians(engine, QStringLiteral("二等分（固定行数）"));
    TfrmPreview preview(engine.preparedReport());
    QCOMPARE(preview.objectName(), QStringLiteral("frmPreview"));
    preview.resize(900, 700);
    preview.show();
    // The viewport has its real size only once the window is laid out and shown, and the fit
    // checks further down measure against it.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* spin = preview.findChild<QSpinBox*>(QStringLiteral("spnPage"));
    auto* count = preview.findChild<QLabel*>(QStringLiteral("lblPageCount"));
    QCOMPARE(count->text(), QStringLiteral("/ 3"));
    QCOMPARE(preview.currentPage(), 0);
    QVERIFY(!preview.findChild<QToolButton*>(QStringLiteral("btnPriorPage"))->isEnabled());

    QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnNextPage")), Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(spin->value(), 2);
    QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnLastPage")), Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 2);
    QVERIFY(!preview.findChild<QToolButton*>(QStringLiteral("btnNextPage"))->isEnabled());
    QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnFirstPage")), Qt::LeftButton);
    QCOMPARE(preview.currentPage(), 0);
    // The spin box is an input as well as a display: the value 3 leads to page index 2.
    spin->setValue(3);
    QCOMPARE(preview.currentPage(), 2);
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), 1);

    const double before = preview.zoom();
    QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnZoomIn")), Qt::LeftButton);
    QVERIFY(preview.zoom() > before);
    QCOMPARE(preview.currentPage(), 1); // zooming keeps the page in view
    // More clicks than are needed to reach the lower limit. Once the button is disabled the
    // remaining clicks have no effect, so the exact number of zoom steps does not matter.
    for (int i = 0; i < 30; ++i)
        QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnZoomOut")), Qt::LeftButton);
    // The small allowance is for rounding, as repeated zoom steps in floating point may end a hair
    // below 0.1.
    QVERIFY(preview.zoom() >= 0.1 - 1e-9);
    QVERIFY(!preview.findChild<QToolButton*>(QStringLiteral("btnZoomOut"))->isEnabled());
    QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnFitWidth")), Qt::LeftButton);
    auto* view = preview.findChild<QWidget*>(QStringLiteral("pageView"));
    auto* area = preview.findChild<QAbstractScrollArea*>(QStringLiteral("scrPages"));
    // Together with the next line this allows a few pixels for rounding: for a viewport 800 wide,
    // the view may be 798 to 801 wide.
    QVERIFY(view->width() <= area->viewport()->width() + 1);
    QVERIFY(view->width() >= area->viewport()->width() - 2);
    QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnFitPage")), Qt::LeftButton);
    QVERIFY(preview.zoom() <= 5);
    // Painting every page at this zoom works (offscreen).
    view->grab();
}

// A text cut with "…" shows its whole in the tooltip of the page view; elsewhere there is none.
void TestReceiptOutput::previewTooltipShowsACutTextWhole() {
    // The page is put together by hand, without a template or an engine, so the cut does not
    // depend on fonts or on how a line is broken.
    PreparedReport prepared;
    PreparedPage page;
    DisplayItem cut;
    cut.objectName = QStringLiteral("mmGuestAddress");
    cut.rect = QRectF(100, 100, 200, 20);
    // The drawn lines hold the shortened text and fullText the whole one; the tooltip is expected
    // to show the latter.
    cut.lines = {QStringLiteral("浙江省杭州市西湖区…")};
    cut.fullText = QStringLiteral("浙江省杭州市西湖区文三路 259 号昌地火炬大厦 1 号楼");
    page.items.append(cut);
    prepared.pages.append(page);
    TfrmPreview preview(prepared);
    auto* view = preview.findChild<QWidget*>(QStringLiteral("pageView"));
    QVERIFY(view);
    // Takes a point in page units, 96 to the inch, and returns the tooltip the view has after
    // being asked there. The scale is computed on each call from the current zoom and the screen's
    // resolution.
    const auto tipAt = [&](const QPointF& onPage) {
        // One page: it stands 16 screen pixels in from the view's top-left corner.
        const double scale = preview.zoom() * view->logicalDpiX() / 96.0;
        // At zoom 1 on a 96 dpi screen the scale is 1, so page point (150, 110) becomes view point
        // (166, 126).
        const QPoint at = QPoint(16, 16) + (onPage * scale).toPoint();
        // Sending the event directly avoids the hover delay, and sendEvent returns only after the
        // view has handled it, so the tooltip can be read at once.
        QHelpEvent help(QEvent::ToolTip, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &help);
        return view->toolTip();
    };
    // The item covers 100 to 300 across and 100 to 120 down, so (150, 110) lies inside it and (50,
    // 50) outside. The hit comes first on purpose: the miss then also shows that the old tooltip
    // is cleared.
    QCOMPARE(tipAt(QPointF(150, 110)), cut.fullText);
    QCOMPARE(tipAt(QPointF(50, 50)), QString());
}

// Three clicks on the same button with different file answers: a name without extension, no answer
// at all, and a folder that does not exist.
void TestReceiptOutput::previewExportsPdf() {
    REQUIRE_PDFTOTEXT();
    ReportEngine engine;
    prepareThreeLians(engine, QStringLiteral("三等分（自适应行数）"), 2);
    TfrmPreview preview(engine.preparedReport());
    preview.setDocumentName(QStringLiteral("NO2405010001"));
    DialogScript& script = DialogScript::Install();
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("导出"));
    script.fileAnswers.enqueue(chosen); // the extension is added
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btnExportPdf")), Qt::LeftButton);
    QVERIFY(QFile::exists(chosen + QStringLiteral(".pdf")));
    QCOMPARE(pdfPages(chosen + QStringLiteral(".pdf")).size(), 3);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages.first().kind, Dialogs::MessageKind::Done);

    // Cancelled: nothing written, nothing said.
    script.clear();
    // Nothing is queued after the clear, and the file dialog without an answer counts as
    // cancelled.
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btnExportPdf")), Qt::LeftButton);
    QVERIFY(script.messages.isEmpty());

    // A place that cannot be written: the error display says so, the window stays.
    script.fileAnswers.enqueue(dir.filePath(QStringLiteral("missing/folder/x.pdf")));
    // Exactly one message is expected, of kind Error: the exception ExportPdf throws for such a
    // path has to be turned into a display and not leave the click handler.
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btnExportPdf")), Qt::LeftButton);
    QCOMPARE(script.messages.size(), 1);
    QCOMPARE(script.messages.first().kind, Dialogs::MessageKind::Error);
}

// Follows the copy count from the engine through the prepared pages and the preview to the printer
// in the print dialog, then counts the pages that come out.
void TestReceiptOutput::previewPrintsWithCopyCount() {
    REQUIRE_PDFTOTEXT();
    ReportEngine engine;
    prepareThreeLians(engine, QStringLiteral("三等分（固定行数）"));
    engine.setCopies(2);
    PreparedReport prepared = engine.preparedReport();
    QCOMPARE(prepared.copies, 2);
    TfrmPreview preview(prepared);
    DialogScript& script = DialogScript::Install();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    // Starts at 0 so that the later comparison with 2 fails if the print dialog never ran.
    int presetCopies = 0;
    bool printerCopies = true;
    // Stands in for the user, and has to be set before the click because the dialog runs inside
    // it. It sends the output to a PDF file, so no real printer is needed.
    script.onDialog = [&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        // Read before the printer is changed below, so it is the count the preview put there.
        presetCopies = print->printer()->copyCount();
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(out);
        // Asked after the switch to PDF, since the answer depends on the kind of output and must
        // be the one that holds while printing.
        printerCopies = print->printer()->supportsMultipleCopies();
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btnPrint")), Qt::LeftButton);
    QVERIFY(script.messages.isEmpty());
    QCOMPARE(presetCopies, 2);
    // A printer that makes copies gets one set; otherwise every page is printed twice.
    const QStringList pages = pdfPages(out);
    // Three lians in two copies make 6 pages when the program repeats them itself, and 3 when the
    // printer is left to do it.
    QCOMPARE(pages.size(), printerCopies ? 3 : 6);
    QVERIFY(pages.first().contains(kCaptions[0]));
    // Holds for both page counts, and fixes the order of repeated pages: whole sets give lians 1,
    // 2, 3, 1, 2, 3, with the third lian at index 2. Repeating page by page would give 1, 1, 2, 2,
    // 3, 3 and put the second lian there.
    QVERIFY(pages.value(2).contains(kCaptions[2]));

    // Cancelled in the dialog: nothing printed.
    QFile::remove(out);
    script.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("btnPrint")), Qt::LeftButton);
    QVERIFY(!QFile::exists(out));
}

void TestReceiptOutput::previewOfNothing() {
    // Braces are needed: with round brackets the line would declare a function and not a window.
    TfrmPreview preview{PreparedReport()};
    preview.show();
    QVERIFY(!preview.findChild<QPushButton*>(QStringLiteral("btnPrint"))->isEnabled());
    QVERIFY(!preview.findChild<QPushButton*>(QStringLiteral("btnExportPdf"))->isEnabled());
    // isVisible() is true only when the window itself is shown as well, hence the show() above.
    QVERIFY(preview.findChild<QLabel*>(QStringLiteral("lblEmpty"))->isVisible());
    // -1 means no page. The button and the key below must leave it so, and not move on to index 0,
    // which does not exist.
    QCOMPARE(preview.currentPage(), -1);
    QTest::mouseClick(preview.findChild<QToolButton*>(QStringLiteral("btnNextPage")), Qt::LeftButton);
    QTest::keyClick(&preview, Qt::Key_PageDown);
    QCOMPARE(preview.currentPage(), -1);
}

// Covers setting objects by name, then replacing a data source, then clearing the engine. The
// parts share one engine and each relies on the state the one before it left.
void TestReceiptOutput::engineFillsNamedObjects() {
    QTemporaryDir dir;
    // An unusual size, so that the picture can be recognised by it in the prepared page.
    QImage logo(30, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString logoFile = dir.filePath(QStringLiteral("logo.jpg"));
    QVERIFY(logo.save(logoFile));
    // The file exists and has a picture's extension but cannot be decoded, which is a different
    // case from a missing file.
    const QString notAPicture = dir.filePath(QStringLiteral("qr.png"));
    QFile bad(notAPicture);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();

    ReportEngine engine;
    engine.loadFromFile(reporttest::TemplatePath(QStringLiteral("A4纸张（固定行数）")));
    ReceiptTemplate::MakeSampleData(1).addTo(engine.dataSources());
    // All lians on one paper: a caption for each section, one build.
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(engine.setMemoText(QStringLiteral("mmLian%1").arg(i), kCaptions[i - 1]));
        QVERIFY(engine.loadPicture(QStringLiteral("PicLogo%1").arg(i), logoFile));
    }
    // A name that is unknown or belongs to the wrong kind of object gives false and no exception.
    // An unreadable picture file for a fitting object throws, as the QR code line shows.
    QVERIFY(!engine.setMemoText(QStringLiteral("PicLogo1"), QStringLiteral("x"))); // a picture, not a text
    QVERIFY(!engine.setMemoText(QStringLiteral("mmLian4"), QStringLiteral("x")));
    QVERIFY(!engine.loadPicture(QStringLiteral("mmLian1"), logoFile));
    QVERIFY_THROWS_EXCEPTION(EReportError, engine.loadPicture(QStringLiteral("picQRCode1"), notAPicture));
    QVERIFY(engine.setVisible(QStringLiteral("mmBottomRemark2"), false));
    engine.prepareReport();
    // A reference into the engine, so it is used only until the next prepareReport; later checks
    // ask the engine again.
    const PreparedReport& r = engine.preparedReport();
    QCOMPARE(r.pageCount(), 1);
    const QStringList texts = r.texts(0);
    for (const QString& caption : kCaptions)
        QCOMPARE(texts.count(caption), 1);
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(r.findItem(0, QStringLiteral("PicLogo%1").arg(i))->image.size(), QSize(30, 20));
    QVERIFY(r.findItem(0, QStringLiteral("picQRCode1"))->image.isNull()); // kept the template's (none)
    QVERIFY(r.findItem(0, QStringLiteral("mmBottomRemark1")));
    QVERIFY(!r.findItem(0, QStringLiteral("mmBottomRemark2")));

    // Data sources are replaced by name; clearing empties everything.
    auto main = std::make_shared<TableDataSource>(QStringLiteral("MAIN"),
                                                  ReceiptTemplate::Fields(ReceiptTemplate::kMain));
    engine.addDataSource(main);
    // The sample data brought three sources. The count stays 3 because "MAIN" takes the place of
    // the one with the same name in other letter case; a case-sensitive match would have made it
    // 4.
    QCOMPARE(engine.dataSources().all().size(), 3);
    QCOMPARE(engine.dataSources().find(QStringLiteral("Main")), main.get());
    engine.prepareReport();
    // The new source has the fields but no rows, so the guest's name from the sample data can no
    // longer appear.
    QVERIFY(!engine.preparedReport().texts(0).contains(QStringLiteral("王晓兰"))); // no receipt row now
    engine.clear();
    QVERIFY(engine.report().isEmpty());
    QVERIFY(engine.dataSources().all().isEmpty());
    QVERIFY(engine.preparedReport().isEmpty());
    // An empty report builds no pages.
    engine.prepareReport();
    QCOMPARE(engine.preparedReport().pageCount(), 0);
}

void TestReceiptOutput::engineShowsPreview() {
    ReportEngine engine;
    prepareThreeLians(engine, QStringLiteral("三等分无明细"));
    // Set after the pages were prepared: the count still has to reach the preview without another
    // build.
    engine.setCopies(3);
    DialogScript& script = DialogScript::Install();
    int shownPages = 0, shownCopies = 0;
    script.onDialog = [&](QDialog& dialog) {
        auto* preview = qobject_cast<TfrmPreview*>(&dialog);
        // -1 marks a dialog of another type, so a wrong window fails differently from a preview
        // with the wrong number of pages.
        shownPages = preview ? preview->preparedReport().pageCount() : -1;
        shownCopies = preview ? preview->preparedReport().copies : -1;
        return int(QDialog::Rejected);
    };
    engine.showPreparedReport();
    QCOMPARE(script.dialogsRun, QStringList{QStringLiteral("frmPreview")});
    QCOMPARE(shownPages, 3);
    QCOMPARE(shownCopies, 3);
}

void TestReceiptOutput::previewStatusNamesWhatDoesNotPrint_data() {
    QTest::addColumn<QString>("bandBody");
    QTest::addColumn<QString>("status"); // a piece of the status line; empty: no status line
    const QString memo =
        QStringLiteral("<TfrxMemoView Name=\"m\" Width=\"200\" Height=\"20\" Text=\"合计\"/>");
    QTest::newRow("everything drawn") << memo << QString();
    QTest::newRow("a chart")
        << memo + QStringLiteral("<TfrxChartView Name=\"Chart1\" Width=\"200\" Height=\"90\"/>")
        << QStringLiteral("模板有 1 处内容不会按原样打印：图表（TfrxChartView）不能绘制");
    QTest::newRow("a script call")
        << QStringLiteral(
               "<TfrxMemoView Name=\"m\" Width=\"200\" Height=\"20\" Text=\"[ShowMessage('x')]\"/>")
        << QStringLiteral(
               "模板有 1 处内容不会按原样打印：m 的表达式 [ShowMessage('x')] 用到不支持的函数 ShowMessage");
}

// Printing a template that holds something the engine does not draw says so under the pages.
void TestReceiptOutput::previewStatusNamesWhatDoesNotPrint() {
    QFETCH(QString, bandBody);
    QFETCH(QString, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.fr3"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Written to disk because the engine is to load it the way it loads any template, by path. The
    // file is closed before loading, as buffered text might otherwise not be there yet.
    file.write(reporttest::Fr3(QStringLiteral("<TfrxReportTitle Name=\"T\" Width=\"700\" Height=\"100\">") +
                               bandBody + QStringLiteral("</TfrxReportTitle>")));
    file.close();
    ReportEngine engine;
    engine.loadFromFile(path);
    engine.prepareReport();
    DialogScript& script = DialogScript::Install();
    QString shown;
    bool visible = false;
    script.onDialog = [&](QDialog& dialog) {
        const auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblStatus"));
        // A missing label gives a text that is not empty, so the row that expects no status line
        // fails too when the label cannot be found.
        shown = label ? label->text() : QStringLiteral("(none)");
        // isHidden() tells only whether the label itself was hidden, so the result does not depend
        // on the dialog being on screen; isVisible() would.
        visible = label && !label->isHidden();
        return int(QDialog::Rejected);
    };
    engine.showPreparedReport();
    QCOMPARE(visible, !status.isEmpty());
    // Only the beginning is compared, so the line may go on after the expected piece. With nothing
    // expected the text must be empty, as every string starts with an empty one.
    QVERIFY2(status.isEmpty() ? shown.isEmpty() : shown.startsWith(status), qPrintable(shown));
}

void TestReceiptOutput::largeBuildShowsProgressAndCancels_data() {
    QTest::addColumn<int>("objects");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("dialogExpected");
    QTest::newRow("small: no dialog") << 200 << false << false;
    QTest::newRow("large, left to finish") << 20000 << false << true;
    QTest::newRow("large, cancelled") << 20000 << true << true;
}

void TestReceiptOutput::largeBuildShowsProgressAndCancels() {
    QFETCH(int, objects);
    QFETCH(bool, cancel);
    QFETCH(bool, dialogExpected);
    QString memos;
    // The tops repeat from 0 to 49, so with a height of 10 no memo reaches below 59 and all fit
    // into the 600 high band. The load comes from the number of objects, and the build adds one
    // page.
    for (int i = 0; i < objects; ++i)
        memos +=
            QStringLiteral("<TfrxMemoView Name=\"m%1\" Top=\"%2\" Width=\"40\" Height=\"10\" Text=\"x\"/>")
                .arg(i)
                .arg(i % 50);
    ReportEngine engine;
    // Pages prepared beforehand give the cancelled build something to keep. Only the template is
    // exchanged afterwards, not these pages.
    prepareThreeLians(engine, QStringLiteral("三等分无明细"));
    const int pagesBefore = engine.preparedReport().pageCount();
    engine.setReport(ReadFr3(reporttest::Fr3(
        QStringLiteral("<TfrxReportTitle Name=\"T\" Height=\"600\" Width=\"700\" Stretched=\"True\">") +
        memos + QStringLiteral("</TfrxReportTitle>"))));

    // Events are let through only while the dialog shows: this timer watches it and presses Cancel.
    bool dialogSeen = false;
    QTimer watcher;
    // An interval of 0 fires each time the event loop is let run, so the watcher gets its turn
    // during a build that otherwise blocks this thread.
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(w);
            if (!dialog || dialog->objectName() != QLatin1String("dlgReportProgress") || !dialog->isVisible())
                continue;
            dialogSeen = true;
            // The progress dialog's first push button is its Cancel button. Clicking it from the
            // timer happens while prepareReport is still on the stack, which is how a user's click
            // arrives as well.
            if (cancel)
                if (auto* button = dialog->findChild<QPushButton*>())
                    QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    watcher.start();
    bool cancelled = false;
    try {
        // NewPage is needed for the page counts below; Replace would discard the earlier pages
        // even when the build succeeds.
        engine.prepareReport(AppendMode::NewPage);
    } catch (const EReportCancelled&) {
        cancelled = true;
    }
    watcher.stop();
    QCOMPARE(dialogSeen, dialogExpected);
    QCOMPARE(cancelled, cancel);
    // A cancelled build keeps the pages prepared before and adds nothing.
    QCOMPARE(engine.preparedReport().pageCount(), cancel ? pagesBefore : pagesBefore + 1);
    // pagesBefore is also the zero-based index of the added page. Finding the last memo there,
    // m19999 in the large case, shows that the build went through to the end.
    if (!cancel)
        QCOMPARE(engine.preparedReport().itemsOf(pagesBefore, QStringLiteral("m%1").arg(objects - 1)).size(),
                 1);
    for (QWidget* w : QApplication::topLevelWidgets()) // the dialog is gone with its build
        QVERIFY(!(qobject_cast<QProgressDialog*>(w) && w->isVisible()));
}

// Creates the QApplication the widgets need and runs the slots. The moc file is included after it
// because a class with Q_OBJECT defined in a source file needs its generated code in the same
// unit.
QTEST_MAIN(TestReceiptOutput)
#include "tst_receiptoutput.moc"
