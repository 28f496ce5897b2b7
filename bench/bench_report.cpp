// Prints how long the report engine takes for a receipt of six guests printed in three lians:
// building the pages (goal under 30 ms) and exporting them to PDF (goal under 200 ms), with the data
// cells shrinking to fit and a QR code on every lian; and, for a template of 99 000 objects, the whole
// build and the longest wait between two progress updates (how long Cancel may take to answer); and a
// list of about 300 pages built and exported to PDF.
// Run by hand: ./bench_report [iterations]
#include "receipts/ReceiptTemplateContract.h"
#include "report/ReportEngine.h"
#include "report/ReportFonts.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace report;

namespace {

struct Figures {
    double first = 0, median = 0, best = 0, worst = 0;
};

template <class F> Figures measure(int iterations, F&& work) {
    std::vector<double> times;
    for (int i = 0; i <= iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    Figures f;
    f.first = times.front(); // fonts and caches still cold
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    f.median = times[times.size() / 2];
    f.best = times.front();
    f.worst = times.back();
    return f;
}

void print(const char* what, const Figures& f, double goal) {
    std::printf("%-58s median %7.2f ms  (best %.2f, worst %.2f, first run %.2f)  goal < %.0f ms  %s\n", what,
                f.median, f.best, f.worst, f.first, goal, f.median < goal ? "ok" : "MISSED");
}

// A plain list (page header, one data row of four cells, page numbers in the footer) long enough for
// about 300 A4 pages: the time to build its pages and to export them to PDF.
void listOf300Pages(const QString& folder, int iterations) {
    const QString row = QStringLiteral(
        "<TfrxMemoView Name=\"m%1\" Left=\"%2\" Width=\"170\" Height=\"18.9\" Frame.Typ=\"15\" "
        "Text=\"[List.&#34;%3&#34;]\"/>");
    QString cells;
    const char* const fields[] = {"No", "Name", "City", "Amount"};
    for (int i = 0; i < 4; ++i)
        cells += row.arg(i).arg(i * 175).arg(QLatin1String(fields[i]));
    const QString fr3 =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage Name=\"P\" "
                       "PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
                       "TopMargin=\"10\" BottomMargin=\"10\">"
                       "<TfrxPageHeader Name=\"PH\" Height=\"30\"><TfrxMemoView Name=\"h\" Width=\"700\" "
                       "Height=\"30\" Text=\"客户名单\"/></TfrxPageHeader>"
                       "<TfrxMasterData Name=\"MD\" Top=\"60\" Height=\"18.9\" DataSetName=\"List\">") +
        cells +
        QStringLiteral("</TfrxMasterData><TfrxPageFooter Name=\"PF\" Top=\"120\" Height=\"30\">"
                       "<TfrxMemoView Name=\"f\" Width=\"700\" Height=\"30\" HAlign=\"haCenter\" "
                       "Text=\"第 [Page#] 页，共 [TotalPages#] 页\"/></TfrxPageFooter>"
                       "</TfrxReportPage></TfrxReport>\n");
    const QString path = folder + QStringLiteral("/list.fr3");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fr3.toUtf8()) < 0)
        return;
    file.close();
    ReportEngine engine;
    engine.loadFromFile(path);
    auto list = std::make_shared<TableDataSource>(
        QStringLiteral("List"), QStringList{QStringLiteral("No"), QStringLiteral("Name"),
                                            QStringLiteral("City"), QStringLiteral("Amount")});
    for (int i = 0; i < 300 * 51; ++i)
        list->addRow({QString::number(i + 1), QStringLiteral("客户 %1 Customer").arg(i + 1),
                      QStringLiteral("杭州市西湖区"), QString::number(i * 1.25, 'f', 2)});
    engine.addDataSource(list);
    const int runs = std::max(3, iterations / 10);
    const Figures build = measure(runs, [&] { engine.prepareReport(); });
    const QString pdf = folder + QStringLiteral("/list.pdf");
    const Figures exportPdf = measure(runs, [&] { engine.exportToPdf(pdf); });
    std::printf("List of %d rows: %d pages (%d timed runs each)\n", int(list->rowCount()),
                engine.preparedReport().pageCount(), runs);
    print("  build the pages", build, 2000);
    print("  export them to PDF", exportPdf, 10000);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    QTemporaryDir dir;
    QImage logo(240, 240, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    {
        QPainter p(&logo);
        p.setBrush(QColor(0x1f, 0x5f, 0x9f));
        p.drawEllipse(10, 10, 220, 220);
    }
    const QString logoFile = dir.filePath(QStringLiteral("logo.png"));
    const QString qrFile = dir.filePath(QStringLiteral("qr.png"));
    logo.save(logoFile);
    logo.scaled(300, 300).save(qrFile);
    const QString captions[] = {QStringLiteral("① 存根联"), QStringLiteral("② 客户联"),
                                QStringLiteral("③ 财务联")};

    QElapsedTimer preload;
    preload.start();
    PreloadFonts(); // as the program does once its main window is up
    std::printf("Report engine, receipt with 6 guests, three lians (%d timed runs each); fonts preloaded in "
                "%.1f ms\n",
                iterations, preload.nsecsElapsed() / 1e6);
    for (const QString& name : {QStringLiteral("三等分（固定行数）"), QStringLiteral("二等分（自适应行数）"),
                                QStringLiteral("A4纸张（固定行数）")}) {
        ReportEngine engine;
        engine.loadFromFile(TestFixture::sourceDir() + QStringLiteral("/Data/Template/") + name +
                            QStringLiteral(".fr3"));
        ReceiptTemplate::MakeSampleData(6).addTo(engine.dataSources());
        for (int i = 1; i <= 3; ++i) {
            engine.loadPicture(QStringLiteral("PicLogo%1").arg(i), logoFile);
            engine.loadPicture(QStringLiteral("picQRCode%1").arg(i), qrFile);
        }
        // A QR code of the receipt number on every lian (the templates' data cells shrink to fit).
        engine.report().addObject(
            QString(), ReportObject::makeBarcode(QString(), 620, 10, 80, 80, QStringLiteral("bcCodeQR"),
                                                 QStringLiteral("<Main.\"ReceiptNO\">")));
        // One paper per lian: three runs of the template, as the printing does.
        const Figures build = measure(iterations, [&] {
            for (int lian = 0; lian < 3; ++lian) {
                for (int i = 1; i <= 3; ++i)
                    engine.setMemoText(QStringLiteral("mmLian%1").arg(i), captions[lian]);
                engine.prepareReport(lian == 0 ? AppendMode::Replace : AppendMode::NewPage);
            }
        });
        const int pages = engine.preparedReport().pageCount();
        const QString pdf = dir.filePath(QStringLiteral("receipt.pdf"));
        const Figures exportPdf = measure(std::max(3, iterations / 3), [&] { engine.exportToPdf(pdf); });
        const QByteArray label = name.toUtf8();
        std::printf("%s: %d pages, PDF %lld bytes\n", label.constData(), pages, QFileInfo(pdf).size());
        print("  build the pages of three lians", build, 30);
        print("  export them to PDF", exportPdf, 200);
    }

    listOf300Pages(dir.path(), iterations);

    Report huge = Report::newBlank();
    Band title;
    title.kind = BandKind::ReportTitle;
    title.name = QStringLiteral("T");
    title.height = 600;
    title.stretched = true;
    constexpr int kHugeObjects = 99000;
    for (int i = 0; i < kHugeObjects; ++i) {
        ReportObject memo;
        memo.kind = ObjectKind::Memo;
        memo.name = QStringLiteral("m%1").arg(i);
        memo.top = i % 50;
        memo.width = 40;
        memo.height = 10;
        memo.text = QStringLiteral("x");
        title.objects.append(memo);
    }
    huge.pages.first().bands.append(title);
    double longestGapMs = 0;
    qint64 updates = 0;
    QElapsedTimer gap, whole;
    BuildOptions options;
    options.progress = [&](qint64) {
        longestGapMs = std::max(longestGapMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
        ++updates;
        return true;
    };
    PreparedReport out;
    whole.start();
    gap.start();
    BuildPages(huge, DataSources(), out, options);
    std::printf("Template of %d objects on one stretched band: build %.0f ms, %lld progress updates, longest "
                "wait between two %.1f ms\n",
                kHugeObjects, whole.nsecsElapsed() / 1e6, updates, longestGapMs);
    return 0;
}
