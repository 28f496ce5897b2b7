// Prints how long the report engine takes for a receipt of six guests printed in three lians:
// building the pages (goal under 30 ms) and exporting them to PDF (goal under 200 ms), with the data
// cells shrinking to fit and a QR code on every lian; a list of about 300 pages built and exported to
// PDF; and one stretched band of 10 000, 20 000 and 99 000 objects, the time per object showing whether
// the layout stays linear.
// Run by hand: ./bench_report [iterations]
#include "bench/BenchLoad.h"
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
// about 300 A4 pages: the time to build its pages and to export them to PDF. `pageNumbers` is the
// footer's text; one that computes with the page count makes the builder count the pages first.
void listOf300Pages(const QString& folder, int iterations, const QString& pageNumbers) {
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
                       "Text=\"") +
        pageNumbers.toHtmlEscaped() +
        QStringLiteral("\"/></TfrxPageFooter>"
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
    const QByteArray footer = pageNumbers.toUtf8();
    std::printf("List of %d rows: %d pages, footer %s (%d timed runs each, load %s)\n", int(list->rowCount()),
                engine.preparedReport().pageCount(), footer.constData(), runs, SystemLoad().constData());
    print("  build the pages", build, 2000);
    print("  export them to PDF", exportPdf, 10000);
}

// The load average over the last minute, printed beside the figures (two cores, shared).
double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// One stretched title band of `count` one-line memos, ten pixels high but fifteen tall in their font,
// so that every one grows and pushes the ones below it.
Report stretchedBand(int count) {
    Report report = Report::newBlank();
    Band title;
    title.kind = BandKind::ReportTitle;
    title.name = QStringLiteral("T");
    title.height = 600;
    title.stretched = true;
    for (int i = 0; i < count; ++i) {
        ReportObject memo =
            ReportObject::makeMemo(QStringLiteral("m%1").arg(i), 0, i % 50, 40, 10, QStringLiteral("x"));
        title.objects.append(memo);
    }
    report.pages.first().bands.append(title);
    return report;
}

// Layout of one stretched band at 10 000, 20 000 and 99 000 objects, rounds alternating between the
// sizes: the time per object stays flat when the layout is linear. For the largest, the longest wait
// between two progress updates (how long Cancel may take to answer).
void stretchedBandSizes(int rounds) {
    const int sizes[] = {10000, 20000, 99000};
    std::vector<Report> reports;
    for (int size : sizes)
        reports.push_back(stretchedBand(size));
    std::vector<std::vector<double>> times(std::size(sizes));
    double longestGapMs = 0;
    QElapsedTimer gap;
    BuildOptions options;
    options.progress = [&](qint64) {
        longestGapMs = std::max(longestGapMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
        return true;
    };
    const double loadBefore = loadAverage();
    for (int round = 0; round <= rounds; ++round) {
        for (size_t s = 0; s < std::size(sizes); ++s) {
            PreparedReport out;
            QElapsedTimer timer;
            timer.start();
            gap.start();
            BuildPages(reports[s], DataSources(), out, options);
            if (round > 0) // the first round warms fonts and caches
                times[s].push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("One stretched band, every object growing (%d rounds alternating, load %.2f before, %.2f "
                "after)\n",
                rounds, loadBefore, loadAverage());
    std::printf("%10s %12s %14s %18s\n", "objects", "median ms", "us per object", "per object vs 10k");
    double first = 0;
    for (size_t s = 0; s < std::size(sizes); ++s) {
        std::sort(times[s].begin(), times[s].end());
        const double median = times[s][times[s].size() / 2];
        const double perObject = median * 1000 / sizes[s];
        if (s == 0)
            first = perObject;
        std::printf("%10d %12.1f %14.2f %17.2fx%s\n", sizes[s], median, perObject, perObject / first,
                    sizes[s] == 99000 ? (median < 2000 ? "  goal < 2000 ms ok" : "  goal < 2000 ms MISSED")
                                      : "");
    }
    std::printf("Longest wait between two progress updates: %.1f ms\n", longestGapMs);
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
        engine.loadFromFile(TestFixture::sourceDir() + QStringLiteral("/shipped/Template/") + name +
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

    listOf300Pages(dir.path(), iterations, QStringLiteral("第 [Page#] 页，共 [TotalPages#] 页"));
    listOf300Pages(dir.path(), iterations, QStringLiteral("[IIF(<Page#> = <TotalPages#>, '末页', <Page#>)]"));

    stretchedBandSizes(std::max(3, iterations / 10));
    return 0;
}
