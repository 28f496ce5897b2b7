// Printing a stored receipt through the shipped templates: data sources, lian runs and captions,
// pictures, copies, and what a missing template or receipt gives. Inspects the prepared pages.
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/IniHelper.h"
#include "receipts/ReceiptPrinting.h"
#include "report/ReportEngine.h"
#include "tests/report/ReportTestUtil.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The template names are looked up as written here, full-width brackets included. This one has a
// single set of receipt objects, so a further lian takes a further run.
const QString kThird = QStringLiteral("三等分（固定行数）");
// This template has a section for each of the three lians on one sheet, so one run can print all
// of them, and its object names carry a section digit.
const QString kA4AllLians = QStringLiteral("A4纸张（固定行数）");
} // namespace

// Each test writes the settings it needs, builds a report with BuildReceiptReport and reads the
// prepared pages back by object name or as plain text. Nothing is sent to a printer, so a failure
// points at the data, the settings or the template.
class TestReceiptPrinting : public DataTestCase {
    Q_OBJECT

    // Every text of the prepared report made from one object, page by page.
    static QStringList textsOf(const report::PreparedReport& prepared, const QString& objectName) {
        // The texts come in page order, so with one paper per lian the list also shows the order
        // of the runs. An object that was not printed gives an empty list, not an error.
        QStringList texts;
        for (int page = 0; page < prepared.pageCount(); ++page)
            for (const report::DisplayItem* item : prepared.itemsOf(page, objectName))
                texts << item->text();
        return texts;
    }
    // Joins the texts of all pages and runs, so a check that something is absent holds for the
    // whole report and not just for its first sheet.
    static QString allText(const report::PreparedReport& prepared) {
        QStringList texts;
        for (int page = 0; page < prepared.pageCount(); ++page)
            texts << prepared.texts(page);
        return texts.join('\n');
    }

public:
    TestReceiptPrinting() : DataTestCase({.noMessages = true}) {}

private:
    // Stores the receipt the tests print and a second one, B9, which is there to show that a build
    // picks its rows by number. The guests have the indexes 1 and 3, so the line numbers have a
    // gap, and the second guest has no identity number. Only the lowest three of the capital digit
    // columns are filled.
    void prepare() override {
        fixture->execRaw(
            "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, Payee, "
            "Total, "
            "TotalBig, TotalBig3, TotalBig2, TotalBig1, Remark) values('A1612130007', '2026-12-13 09:30:00', "
            "'302', "
            "'200', '2026-12-13 14:00:00', '2026-12-15 12:00:00', '王前台', 360, '叁佰陆拾零元零角零分', "
            "'叁', '陆', "
            "'零', '含早餐');"
            "insert into tb_ReceiptDetail(\"index\", ReceiptNO, Name, IDCard) values(1, 'A1612130007', "
            "'张三', "
            "'110101199001011234');"
            "insert into tb_ReceiptDetail(\"index\", ReceiptNO, Name) values(3, 'A1612130007', '李四');"
            "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('B9', '2026-12-13 10:00:00', "
            "1);");
    }

private slots:
    // Each row pairs the three paper settings with the runs and captions they must give. The
    // captions are the stricter half: the run count alone would not show a lian printed twice or
    // in the wrong order.
    void lianRuns_data() {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("onePaperOneLian");
        QTest::addColumn<bool>("lian2");
        QTest::addColumn<bool>("lian3");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QStringList>("captions"); // every mmLian text, page order
        QTest::newRow("lian 1 only") << kThird << true << false << false << 1 << QStringList{"① 存根联"};
        // Lian 2 is left out, so the second run has to carry the caption of lian 3: the caption
        // follows the chosen lian, not the number of the run.
        QTest::newRow("lians 1 and 3")
            << kThird << true << false << true << 2 << QStringList{"① 存根联", "③ 财务联"};
        QTest::newRow("three papers")
            << kThird << true << true << true << 3 << QStringList{"① 存根联", "② 客户联", "③ 财务联"};
        // With one paper per lian turned off, the single sheet shows its three sections in one
        // run, so there are three captions for one run.
        QTest::newRow("one paper ignores isLian2/3")
            << kA4AllLians << false << true << true << 1 << QStringList{"① 存根联", "② 客户联", "③ 财务联"};
        // A template with a section per lian, printed one paper per lian: each chosen lian once.
        QTest::newRow("sections, one lian per paper: 1")
            << kA4AllLians << true << false << false << 1 << QStringList{"① 存根联"};
        // The same three-section template now gives two runs with two captions in total. If a run
        // printed all its sections, there would be six captions here.
        QTest::newRow("sections, one lian per paper: 2")
            << kA4AllLians << true << true << false << 2 << QStringList{"① 存根联", "② 客户联"};
        QTest::newRow("sections, one lian per paper: 3")
            << kA4AllLians << true << true << true << 3 << QStringList{"① 存根联", "② 客户联", "③ 财务联"};
    }
    void lianRuns() {
        QFETCH(QString, templateName);
        QFETCH(bool, onePaperOneLian);
        QFETCH(bool, lian2);
        QFETCH(bool, lian3);
        QFETCH(int, runs);
        QFETCH(QStringList, captions);
        // The settings must be written before the build, which takes them from the ini file and
        // not from arguments.
        IniHelper::WriteIniBool("Main", "isOnePaperOneLian", onePaperOneLian);
        IniHelper::WriteIniBool("Main", "isLian2", lian2);
        IniHelper::WriteIniBool("Main", "isLian3", lian3);
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", templateName);
        const report::PreparedReport& prepared = engine.preparedReport();
        QCOMPARE(prepared.runs, runs);
        QStringList printed;
        // Looks for all three caption objects on a page before going on to the next. Which object
        // carries a caption depends on the template, so the test fixes just the texts and their
        // order.
        for (int page = 0; page < prepared.pageCount(); ++page)
            for (const char* name : {"mmLian1", "mmLian2", "mmLian3"})
                for (const report::DisplayItem* item : prepared.itemsOf(page, name))
                    printed << item->text();
        QCOMPARE(printed, captions);
        // Runs count from 0, so three runs end with a page marked 2.
        QCOMPARE(prepared.pages.last().run, runs - 1);
        // As many receipt bodies as captions: no lian printed twice on one paper.
        int bodies = 0;
        // The name prefix catches the receipt number object of each section, whatever digit
        // follows it. Two chosen lians must give two bodies, and a third would be a section
        // printed without its caption.
        for (int page = 0; page < prepared.pageCount(); ++page)
            for (const report::DisplayItem& item : prepared.pages[page].items)
                bodies += item.objectName.startsWith(u"mmReceiptNO"_s);
        QCOMPARE(bodies, captions.size());
    }

    // Checks that the main row, both guest rows and the fixed title all reach the paper, and that
    // the other stored receipt does not.
    void receiptFieldsAndGuests() {
        report::ReportEngine engine;
        // The number is asked for with a small a and stored with a capital one. The text check
        // below expects the stored spelling, so the printed number comes from the row and not from
        // the argument.
        ReceiptPrinting::BuildReceiptReport(engine, "a1612130007", kThird); // the engine's = ignores case
        const QString text = allText(engine.preparedReport());
        // The last text, the title, is in none of the rows that prepare() inserts, so it shows
        // that the template's surroundings are printed along with the data.
        for (const char* expected : {"A1612130007", "302", "王前台", "叁佰陆拾零元零角零分", "含早餐", "张三",
                                     "110101199001011234", "李四", "住宿收据"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!text.contains("B9"));
    }

    // The print setting hides the middle of every printed identity number, whatever the template and
    // the lian runs; off (also when the key is missing) prints it whole.
    void identityNumbersMaskedByTheSetting_data() {
        QTest::addColumn<QString>("setting"); // empty: key missing
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("onePaperOneLian");
        QTest::addColumn<QString>("printed");
        const QString whole = u"110101199001011234"_s;
        // The mask keeps the first 6 and the last 4 of the 18 characters and puts 8 stars between
        // them, so the length stays the same: 6 + 8 + 4 = 18.
        const QString masked = u"110101********1234"_s;
        QTest::newRow("no key") << QString() << kThird << true << whole;
        QTest::newRow("off") << u"0"_s << kThird << true << whole;
        QTest::newRow("on") << u"1"_s << kThird << true << masked;
        QTest::newRow("on, all lians on one paper") << u"1"_s << kA4AllLians << false << masked;
    }
    void identityNumbersMaskedByTheSetting() {
        QFETCH(QString, setting);
        QFETCH(QString, templateName);
        QFETCH(bool, onePaperOneLian);
        QFETCH(QString, printed);
        // An empty setting leaves the key unwritten, which is a different case from writing 0.
        // Both must print the number whole.
        if (!setting.isEmpty())
            IniHelper::WriteIniString(u"Main"_s, u"isMaskIDCardOnPrint"_s, setting);
        IniHelper::WriteIniBool("Main", "isOnePaperOneLian", onePaperOneLian);
        // A second lian makes the one-paper rows print two runs, so the checks below also cover a
        // run after the first.
        IniHelper::WriteIniBool("Main", "isLian2", true);
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", templateName);
        const QString text = allText(engine.preparedReport());
        QVERIFY2(text.contains(printed), qPrintable(text));
        // Picks the form that must not appear. Finding the expected form would not be enough,
        // because one run could be masked and the other left whole.
        const QString other = printed.contains(u'*') ? u"110101199001011234"_s : u"110101********1234"_s;
        QVERIFY(!text.contains(other));
        // The rest of the guest's line is printed as stored.
        QVERIFY(text.contains(u"张三"_s));
        QVERIFY(text.contains(u"李四"_s));
    }

    // Lian1 replaces the caption of the first lian, and PrintCopies sets the copies on both the
    // engine and the prepared report.
    void captionsAndCopiesFromSettings() {
        IniHelper::WriteIniString("Main", "Lian1", "甲联");
        IniHelper::WriteIniString("Main", "PrintCopies", "3");
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", kThird);
        // The list has exactly one entry, so with the lian settings left alone mmLian1 is printed
        // once in the whole report.
        QCOMPARE(textsOf(engine.preparedReport(), "mmLian1"), QStringList{"甲联"});
        QCOMPARE(engine.copies(), 3);
        QCOMPARE(engine.preparedReport().copies, 3);

        // The same engine is built again on purpose. It still holds 3 copies from the build
        // before, so the 1 expected below shows that each build sets the count anew. The leading 2
        // of the text must not be taken as the number.
        IniHelper::WriteIniString("Main", "PrintCopies", "2x"); // not a number: one copy
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", kThird);
        QCOMPARE(engine.copies(), 1);
    }

    // An unknown template name does not throw. The engine is left with a report without pages,
    // which a caller can recognise by the empty page list.
    void missingTemplateGivesEmptyReport() {
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", "没有这个模板");
        QVERIFY(engine.report().pages.isEmpty());
        QCOMPARE(textsOf(engine.preparedReport(), "mmLian1"), QStringList{});
    }

    // The nine capital boxes of 360.00 on every shipped template: what the boxes left of 叁 print
    // under each choice of the setting, the digits untouched.
    void capitalBoxMarks_data() {
        QTest::addColumn<QString>("setting"); // empty: key missing
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("boxes"); // TotalBig9 … TotalBig1 as printed
        // The boxes print the stored columns TotalBig3 to TotalBig1 and do not work the digits out
        // of Total: 360.00 would fill five boxes, while prepare() stores three digits.
        const QStringList digits{u"叁"_s, u"陆"_s, u"零"_s};
        // Nine boxes less three digits leaves six. The one next to the highest digit gets ￥ and
        // the five above it get ⊗.
        const QStringList usual = QStringList{u"⊗"_s, u"⊗"_s, u"⊗"_s, u"⊗"_s, u"⊗"_s, u"￥"_s} + digits;
        for (const char* name :
             {"三等分（固定行数）", "三等分（自适应行数）", "二等分（固定行数）", "二等分（自适应行数）",
              "A4纸张（固定行数）", "A4纸张（自适应行数）", "三等分无明细"})
            QTest::addRow("default, %s", name) << QString() << QString::fromUtf8(name) << usual;
        QTest::newRow("0: ⊗ and ￥") << u"0"_s << kThird << usual;
        // Without the ￥ choice the box next to the highest digit is crossed out like the others,
        // so six ⊗ stand before the digits.
        QTest::newRow("1: ⊗ only") << u"1"_s << kThird
                                   << QStringList{u"⊗"_s, u"⊗"_s, u"⊗"_s, u"⊗"_s, u"⊗"_s, u"⊗"_s} + digits;
        // An empty box must still exist as an object with empty text. The test looks each box up
        // by name, so a box left out of the page would fail.
        QTest::newRow("2: ￥ only") << u"2"_s << kThird << QStringList{"", "", "", "", "", u"￥"_s} + digits;
        QTest::newRow("3: blank") << u"3"_s << kThird << QStringList{"", "", "", "", "", ""} + digits;
        // A value outside 0 to 3 falls back to the default marks instead of leaving the boxes
        // blank.
        QTest::newRow("unknown value: usual marks") << u"7"_s << kThird << usual;
    }
    void capitalBoxMarks() {
        QFETCH(QString, setting);
        QFETCH(QString, templateName);
        QFETCH(QStringList, boxes);
        if (!setting.isEmpty())
            IniHelper::WriteIniString(u"Main"_s, u"CapitalBoxMark"_s, setting);
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", templateName);
        // A4（固定行数） numbers the boxes of its first section mmTotalBig91 … mmTotalBig11.
        const QString section = templateName == kA4AllLians ? u"1"_s : QString();
        QStringList printed;
        // Goes from the highest place to the lowest, as the boxes stand on paper from left to
        // right. Place 9 is mmTotalBig9 on most templates here and mmTotalBig91 on the sectioned
        // one.
        for (int place = 9; place >= 1; --place) {
            const QString name = QStringLiteral("mmTotalBig%1").arg(place) + section;
            const report::DisplayItem* item = engine.preparedReport().findItem(0, name);
            // The pointer has to be checked before its text is read, and the message names the box
            // that a template lacks.
            QVERIFY2(item, qPrintable(name));
            printed << item->text();
        }
        QCOMPARE(printed, boxes);
    }

    // A total the nine boxes cannot hold (stored before the editor refused it) is never printed.
    void totalTooLargeForTheBoxesIsRefused_data() {
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("refused");
        // The nine boxes go down to the second decimal, so 9999999.99 fills all nine with
        // 999999999, while 10000000.00 would need ten digits.
        QTest::newRow("9999999.99 fits") << u"9999999.99"_s << false;
        QTest::newRow("10000000 does not") << u"10000000"_s << true;
        QTest::newRow("123456789.5 does not") << u"123456789.5"_s << true;
    }
    void totalTooLargeForTheBoxesIsRefused() {
        QFETCH(QString, total);
        QFETCH(bool, refused);
        // The total goes in as a bare number, and the capital digit columns are left out. The rows
        // differ in Total alone, so that is what decides between printing and refusal.
        fixture->execRaw(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('BIG1', "
                         "'2026-12-13 10:00:00', "_s +
                         total + u")"_s);
        report::ReportEngine engine;
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(EAppError, ReceiptPrinting::BuildReceiptReport(engine, "BIG1", kThird));
            // The exception must not leave a page behind that could still be previewed or printed.
            QVERIFY(engine.preparedReport().isEmpty());
        } else {
            ReceiptPrinting::BuildReceiptReport(engine, "BIG1", kThird);
            QVERIFY(!engine.preparedReport().isEmpty());
        }
    }

    // A receipt whose guests run onto a second page: every page after the first names its lian and
    // says 第 x 页 / 共 y 页, and every page but the last says 续下页 at its foot; each lian counts its
    // own pages.
    void continuationPages_data() {
        // The foot text sits in a different object on the A4 template, where it shares mmPageNo
        // with the page number.
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("footObject");
        QTest::newRow("third sheet") << u"三等分（自适应行数）"_s << u"mmContinued"_s;
        QTest::newRow("half sheet") << u"二等分（自适应行数）"_s << u"mmContinued"_s;
        QTest::newRow("A4") << u"A4纸张（自适应行数）"_s << u"mmPageNo"_s;
    }
    void continuationPages() {
        QFETCH(QString, templateName);
        QFETCH(QString, footObject);
        QString guests;
        // Both places marked %1 get the same value, so guest 7 has index 7 and a 7 at the end of
        // the name. Forty lines are enough to overflow the first page of each of these templates.
        for (int i = 1; i <= 40; ++i)
            guests +=
                u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Name) values(%1, 'LONG1', '客人%1');"_s
                    .arg(i);
        fixture->execRaw(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values('LONG1', "
                         "'2026-12-13 10:00:00', 1);"_s +
                         guests);
        // Two lians on papers of their own give two runs, which is what shows that the page
        // numbers start again with the second run.
        IniHelper::WriteIniBool("Main", "isOnePaperOneLian", true);
        IniHelper::WriteIniBool("Main", "isLian2", true);
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "LONG1", templateName);
        const report::PreparedReport& prepared = engine.preparedReport();
        QCOMPARE(prepared.runs, 2);
        const QStringList captions{u"① 存根联"_s, u"② 客户联"_s};
        for (int run = 0; run < 2; ++run) {
            // Collects the report's page indexes that belong to this run. If each run had 3 pages,
            // run 1 would hold the indexes 3, 4 and 5, and index 4 would be its second page.
            QList<int> pages;
            for (int page = 0; page < prepared.pageCount(); ++page)
                if (prepared.pages[page].run == run)
                    pages << page;
            // With a single page the checks for continuation pages below would never run, and the
            // test would pass without showing anything.
            QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
            const int total = int(pages.size());
            for (int k = 0; k < total; ++k) {
                const int page = pages[k];
                QVERIFY2(reporttest::OverlappingTexts(prepared.pages[page]).isEmpty(),
                         qPrintable(reporttest::OverlappingTexts(prepared.pages[page]).join(", ")));
                const report::DisplayItem* foot = prepared.findItem(page, footObject);
                QVERIFY(foot);
                // The foot object is there on the last page too, just without the words. With 3
                // pages k is 0, 1 and 2, and the words are expected for 0 and 1.
                QCOMPARE(foot->text().contains(u"续下页"_s), k + 1 < total);
                // The first page has the full heading with mmLian1, and the later ones the short
                // heading with mmLian1_Next. No first page may show both.
                if (k == 0) {
                    QCOMPARE(prepared.findItem(page, u"mmLian1"_s)->text(), captions[run]);
                    QVERIFY(!prepared.findItem(page, u"mmLian1_Next"_s));
                    continue;
                }
                const report::DisplayItem* lian = prepared.findItem(page, u"mmLian1_Next"_s);
                QVERIFY(lian);
                QCOMPARE(lian->text(), captions[run]);
                const report::DisplayItem* number = prepared.findItem(page, u"mmPageNoNext"_s);
                QVERIFY(number);
                // The total is that of the run and not of the report: the second of three pages
                // reads 第 2 页 / 共 3 页 in both runs.
                QCOMPARE(number->text(), u"第 %1 页 / 共 %2 页"_s.arg(k + 1).arg(total));
            }
        }
    }

    void noReceiptBuildsWithoutData() {
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "", kThird);
        QVERIFY(engine.preparedReport().pageCount() >= 1);
        QVERIFY(!allText(engine.preparedReport()).contains("A1612130007"));
    }

    // The logo file exists and the QR code file does not, so one build shows both outcomes: a
    // picture loaded from disk and a missing path passed over without an exception.
    void logoAndQRCodePictures() {
        const QString logo = fixture->programFolder() + "/logo.png";
        QImage image(40, 20, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(logo));
        // The path is quoted because it becomes part of the statement. The update works on the
        // settings row with id 1, which has to be in the fixture's database already.
        fixture->execRaw("update tb_PrintSetting set Logo = " + ADOHelper::Quoted(logo) +
                         ", QRCode = '/nowhere/qr.png' where id = 1");
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", kThird);
        const report::DisplayItem* item = engine.preparedReport().findItem(0, "PicLogo1");
        QVERIFY(item);
        // The size tells the picture just written from anything the template may hold, and shows
        // that the image is kept unscaled.
        QCOMPARE(item->image.size(), QSize(40, 20));
        const report::DisplayItem* qr = engine.preparedReport().findItem(0, "picQRCode1");
        QVERIFY(!qr || qr->image.isNull()); // a missing file keeps the template's own (empty) picture
    }

    // A file that exists but cannot be read as an image stops the build, unlike a path where no
    // file is found.
    void pictureThatIsNoImageIsAnError() {
        const QString bogus = fixture->programFolder() + "/logo.png";
        QFile file(bogus);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
        // Closing writes the buffered bytes out, so that the build reads the bogus content and not
        // an empty file.
        file.close();
        fixture->execRaw("update tb_PrintSetting set Logo = " + ADOHelper::Quoted(bogus) + " where id = 1");
        report::ReportEngine engine;
        QVERIFY_THROWS_EXCEPTION(EAppError,
                                 ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", kThird));
    }

    // Exports three lians to a PDF and reads the text back with an outside tool, which shows that
    // the file holds real text with the Chinese characters intact. The test is skipped where the
    // tool is not installed.
    void pdfExportHasPagesAndNumber() {
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        IniHelper::WriteIniBool("Main", "isLian2", true);
        IniHelper::WriteIniBool("Main", "isLian3", true);
        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, "A1612130007", kThird);
        const QString pdf = fixture->programFolder() + "/receipt.pdf";
        engine.exportToPdf(pdf);
        QProcess process;
        // The final dash sends the extracted text to standard output, so no second file is needed.
        process.start(pdftotext, {"-layout", pdf, "-"});
        QVERIFY(process.waitForFinished(30000));
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(text.count(QChar('\f')), 3); // one form feed per page
        // Three pages with one number each mean that no page is blank and none prints the receipt
        // twice.
        QCOMPARE(text.count("A1612130007"), 3);
        QVERIFY(text.contains(QStringLiteral("财务联")));
    }
};

QTEST_MAIN(TestReceiptPrinting)
#include "tst_receiptprinting.moc"
