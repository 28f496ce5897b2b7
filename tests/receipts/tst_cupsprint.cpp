// A receipt printed on paper, as far as a test can: the preview's print button sends the three
// lians of a stored receipt through QPrinter to a cups-pdf queue of a private CUPS server that
// scripts/cups-pdf-printer starts for this test alone. The document the server takes in must
// hold the receipt's texts, the PDF that comes out its pages as the preview shows them, and the
// copy count must reach the print server with the job.
#include "data/Settings.h"
#include "receipts/ReceiptPrinting.h"
#include "report/ReportEngine.h"
#include "report/TfrmPreview.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

const QString kThird = QStringLiteral("三等分（固定行数）");

struct Run {
    int exitCode = -1;
    QString out, err;
};

Run run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("timed out");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

class TestCupsPrint : public QObject {
    Q_OBJECT

    QTemporaryDir serverDir;
    QString queue;

    QString script() const { return TestFixture::sourceDir() + QStringLiteral("/scripts/cups-pdf-printer"); }

private slots:
    void initTestCase() {
        QVERIFY(serverDir.isValid());
        queue = QStringLiteral("lanting-test-%1").arg(QCoreApplication::applicationPid());
        const Run started = run(script(), {QStringLiteral("start"), serverDir.path(), queue});
        if (started.exitCode == 2)
            QSKIP(qPrintable(QStringLiteral("no private CUPS server on this machine: ") +
                             started.err.trimmed()));
        QVERIFY2(started.exitCode == 0, qPrintable(started.err));
        // Qt's CUPS support asks libcups, which takes its server from here at its first use.
        qputenv("CUPS_SERVER", started.out.trimmed().toLocal8Bit());
    }
    void cleanupTestCase() {
        if (!queue.isEmpty())
            run(script(), {QStringLiteral("stop"), serverDir.path(), queue});
    }

    void threeLiansReachThePrinterWithTheirCopyCount() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        fixture.execRaw(
            "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, Payee, "
            "Total, "
            "TotalBig, TotalBig3, TotalBig2, TotalBig1, Remark) values('A1612130007', '2026-12-13 09:30:00', "
            "'8208', '200', '2026-12-13 14:00:00', '2026-12-15 12:00:00', 'Wang', 360, "
            "'叁佰陆拾零元零角零分', "
            "'叁', '陆', '零', 'Breakfast included');"
            "insert into tb_ReceiptDetail([index], ReceiptNO, Name, Phone) values(1, 'A1612130007', "
            "'Alexander Johnson', '+86 138 0571 1000');");
        Settings::Write(Settings::OnePaperOneLian, true);
        Settings::Write(Settings::Lian2, true);
        Settings::Write(Settings::Lian3, true);
        Settings::Write(Settings::PrintCopies, QStringLiteral("2"));

        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, QStringLiteral("A1612130007"), kThird);
        const int pages = engine.preparedReport().pageCount();
        QCOMPARE(pages, 3); // a third of a sheet per lian

        // The preview's print button opens the print dialog with the copy count preset; the
        // clerk picks the PDF queue and confirms.
        int presetCopies = 0;
        bool printed = false;
        script.onDialog = [&](QDialog& dialog) {
            if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
                presetCopies = print->printer()->copyCount();
                print->printer()->setPrinterName(queue);
                return int(QDialog::Accepted);
            }
            if (dialog.inherits("report::TfrmPreview")) {
                auto* button = dialog.findChild<QPushButton*>(QStringLiteral("btnPrint"));
                if (button && button->isEnabled()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    printed = true;
                }
            }
            return int(QDialog::Rejected);
        };
        engine.showPreparedReport(nullptr, QStringLiteral("收据A1612130007"));
        QVERIFY(printed);
        QCOMPARE(presetCopies, 2);
        QVERIFY2(script.messages.isEmpty(), qPrintable(script.texts().join(QStringLiteral(" | "))));

        // cups-pdf writes the file when the job is done.
        const QDir out(serverDir.filePath(QStringLiteral("out")));
        QString pdf;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QStringList files = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
                         if (files.isEmpty())
                             return false;
                         pdf = out.filePath(files.first());
                         return true;
                     },
                     90000),
                 qPrintable(QStringLiteral("no PDF; server log: ") + serverLog()));
        // The file is complete once the job is no longer listed as pending.
        QVERIFY(QTest::qWaitFor(
            [&] { return run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).out.isEmpty(); }, 30000));

        // The job as the print server holds it: the copy count arrived with it.
        QFile pageLog(serverDir.filePath(QStringLiteral("log/page_log")));
        QVERIFY(pageLog.open(QIODevice::ReadOnly));
        const QString log = QString::fromUtf8(pageLog.readAll());
        const QRegularExpressionMatch job = QRegularExpression(QStringLiteral("job=(\\d+)")).match(log);
        QVERIFY2(job.hasMatch(), qPrintable(log));
        const QString jobUri =
            QStringLiteral("ipp://%1/jobs/%2")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(qEnvironmentVariable("CUPS_SERVER"))),
                     job.captured(1));
        const Run attributes = run(QStringLiteral("ipptool"), {QStringLiteral("-tv"), jobUri,
                                                               QStringLiteral("get-job-attributes.test")});
        QVERIFY2(attributes.out.contains(QStringLiteral("copies (integer) = 2")), qPrintable(attributes.out));

        // What reached the printer is the receipt: its texts are in the document the server took in
        // (the cups-pdf way through PostScript keeps the glyphs but not their characters, so the
        // printed file's text cannot be read back; its pages are compared as pictures below).
        const QString received = serverDir.filePath(
            QStringLiteral("spool/d%1-001").arg(job.captured(1).toInt(), 5, 10, QLatin1Char('0')));
        const QStringList receivedPages = pdfText(received);
        QCOMPARE(receivedPages.size(), pages);
        for (int page = 0; page < pages; ++page)
            for (const QString& expected :
                 {QStringLiteral("A1612130007"), QStringLiteral("Alexander Johnson"),
                  QStringLiteral("+86 138 0571 1000"), QStringLiteral("8208")})
                QVERIFY2(receivedPages[page].contains(expected),
                         qPrintable(QStringLiteral("page %1 lacks %2:\n%3")
                                        .arg(page + 1)
                                        .arg(expected, receivedPages[page])));
        // Page by page the same text as the preview's own PDF export, lian captions in their order.
        const QString ours = serverDir.filePath(QStringLiteral("ours.pdf"));
        engine.exportToPdf(ours);
        // Compared as words, since the printer's resolution may move a column by a blank, and with
        // every CJK character as one mark: the print path's font subsets name some ideographs by
        // their radical forms (车 as ⻋), which the text extraction then returns.
        auto shape = [](const QString& text) {
            QString shaped = text.simplified();
            for (QChar& c : shaped)
                if (c.unicode() > 0x7F)
                    c = QLatin1Char('*');
            return shaped;
        };
        const QStringList ourPages = pdfText(ours);
        QCOMPARE(ourPages.size(), pages);
        for (int page = 0; page < pages; ++page)
            QCOMPARE(shape(receivedPages[page]), shape(ourPages[page]));
        QVERIFY(receivedPages[0].contains(QStringLiteral("存根联")));
        QVERIFY(receivedPages[2].contains(QStringLiteral("财务联")));

        // The printer has no copies of its own, so the server's filters make them, collated as Qt
        // asks: the three lians, then the three lians again, each looking as the preview shows it.
        QCOMPARE(pdfPageCount(pdf), 2 * pages);
        for (int page = 0; page < 2 * pages; ++page) {
            const QImage printed = pageImage(pdf, page + 1);
            const QImage expected = pageImage(ours, page % pages + 1);
            QVERIFY(!printed.isNull() && !expected.isNull());
            const double differing = differingShare(printed, expected);
            QVERIFY2(differing < 0.01,
                     qPrintable(QStringLiteral("page %1: %2 of the pixels differ (%3×%4 / %5×%6)")
                                    .arg(page + 1)
                                    .arg(differing)
                                    .arg(printed.width())
                                    .arg(printed.height())
                                    .arg(expected.width())
                                    .arg(expected.height())));
        }
    }

private:
    // Text of each page of a PDF file. The CJK fonts map some ideographs to their radical forms
    // as well, which the text extraction may pick; compatibility folding brings them back.
    static QStringList pdfText(const QString& file) {
        const Run text =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QStringList pages = text.out.normalized(QString::NormalizationForm_KC).split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }
    static int pdfPageCount(const QString& file) {
        const Run info = run(QStringLiteral("pdfinfo"), {file});
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                .match(info.out);
        return count.hasMatch() ? count.captured(1).toInt() : -1;
    }
    // One page drawn in grey at 50 dpi.
    QImage pageImage(const QString& file, int page) const {
        const QString stem = serverDir.filePath(QStringLiteral("page"));
        QFile::remove(stem + QStringLiteral(".pgm"));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("50"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), file, stem});
        return QImage(stem + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
    }
    // The share of ink (dark pixels of either page) with no ink of the other page within two pixels,
    // so that rounding on the way through the print server does not count. 1 when the sizes differ
    // by more than a rounding. A landscape page may come out turned onto portrait paper.
    static double differingShare(const QImage& printed, const QImage& expected) {
        QList<QImage> candidates{printed};
        if ((printed.width() > printed.height()) != (expected.width() > expected.height()))
            candidates = {printed.transformed(QTransform().rotate(90)),
                          printed.transformed(QTransform().rotate(-90))};
        auto inkNear = [](const QImage& image, int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
                        image.constScanLine(py)[px] < 128)
                        return true;
                }
            return false;
        };
        double best = 1;
        for (const QImage& a : candidates) {
            if (std::abs(a.width() - expected.width()) > 2 || std::abs(a.height() - expected.height()) > 2)
                continue;
            const int w = std::min(a.width(), expected.width()), h = std::min(a.height(), expected.height());
            qint64 ink = 0, unmatched = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool inA = a.constScanLine(y)[x] < 128, inB = expected.constScanLine(y)[x] < 128;
                    ink += inA + inB;
                    unmatched += (inA && !inkNear(expected, x, y)) + (inB && !inkNear(a, x, y));
                }
            if (ink > 0)
                best = std::min(best, double(unmatched) / ink);
        }
        return best;
    }
    QString serverLog() const {
        QFile log(serverDir.filePath(QStringLiteral("log/error_log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000)) : QString();
    }
};

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
