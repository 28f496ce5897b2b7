// Fills a StringGrid with 100 000 rows x 10 columns and prints how long the fill, the first paint and
// sorts by a numeric, a date and a text column take; then repaints drawn from the cells' kept pictures
// beside the same repaints with every cell painted anew, rounds alternating. Runs offscreen unless a
// platform is set.
#include "widgets/GridExport.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRows = 100000, kCols = 10, kRuns = 3;

QVector<QStringList> makeRows() {
    static const QStringList payees{"张三", "李四", "王五", "赵六"};
    QVector<QStringList> rows;
    rows.reserve(kRows);
    for (int r = 1; r <= kRows; ++r) {
        const int n = (r * 7919) % kRows; // not in order, so the sorts have work to do
        rows.append({QString::number(r), QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')),
                     QStringLiteral("2016-%1-%2 %3:00:00")
                         .arg(n % 12 + 1, 2, 10, QChar(u'0'))
                         .arg(n % 28 + 1, 2, 10, QChar(u'0'))
                         .arg(n % 24, 2, 10, QChar(u'0')),
                     QString::number(100 + n % 900), QStringLiteral("2016-08-28"),
                     QStringLiteral("2016-08-29"), QString::number((n % 1000) * 1.5, 'f', 2),
                     QStringLiteral("100"), payees[n % 4], QStringLiteral("备注 %1").arg(n)});
    }
    return rows;
}

double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

void printFigure(const char* what, QVector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-44s median %8.1f ms   min %8.1f ms\n", what, values[values.size() / 2], values.first());
}

void setUpGrid(StringGrid& grid) {
    grid.setColCount(kCols);
    const QStringList header{"序号",     "收据编号", "开单日期", "入住房号", "入住日期",
                             "退房日期", "房费",     "押金",     "收款人",   "收据备注"};
    for (int c = 0; c < kCols; ++c)
        grid.setCells(c, 0, header[c]);
    grid.setColWidths({50, 100, 170, 80, 170, 170, 70, 70, 70, 200});
    grid.setAlignmentCallback([](int col, int) {
        return col == 6 || col == 7 ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignHCenter);
    });
    grid.resize(1200, 700);
}

// The repaints a list meets: the same screen again (a window uncovered), a row added on top (a save),
// and paging down and back up again through rows not shown before.
void repaintsFromPictures(const QVector<QStringList>& source) {
    constexpr int kRounds = 15, kPages = 10;
    StringGrid grid;
    setUpGrid(grid);
    grid.setRows(source);
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        std::printf("the grid was not shown\n");
    QVector<double> same[2], added[2], paging[2];
    QVector<QStringList> rows = source;
    for (int round = 0; round < kRounds; ++round)
        for (const bool pictures : {true, false}) {
            grid.setKeepsCellPictures(pictures);
            grid.verticalScrollBar()->setValue(0);
            grid.viewport()->repaint();
            QElapsedTimer t;
            t.start();
            grid.viewport()->repaint();
            same[pictures].append(ms(t));

            rows.prepend({QStringLiteral("0"), QStringLiteral("新%1").arg(round), rows[0][2], rows[0][3],
                          rows[0][4], rows[0][5], rows[0][6], rows[0][7], rows[0][8], rows[0][9]});
            t.restart();
            grid.setRows(rows);
            grid.viewport()->repaint();
            added[pictures].append(ms(t));

            t.restart();
            for (const auto step : {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub})
                for (int page = 0; page < kPages; ++page) {
                    grid.verticalScrollBar()->triggerAction(step);
                    grid.viewport()->repaint();
                }
            paging[pictures].append(ms(t) / (2 * kPages));
        }
    std::printf("\nrepaints (median of %d, rounds alternating)  from pictures   painted anew\n", kRounds);
    const auto line = [](const char* what, QVector<double> kept, QVector<double> anew) {
        std::sort(kept.begin(), kept.end());
        std::sort(anew.begin(), anew.end());
        std::printf("%-44s %8.2f ms %11.2f ms\n", what, kept[kept.size() / 2], anew[anew.size() / 2]);
    };
    line("the same screen again", same[1], same[0]);
    line("one row added on top", added[1], added[0]);
    line("a page down or up", paging[1], paging[0]);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QElapsedTimer t;
    t.start();
    const QVector<QStringList> source = makeRows();
    std::printf("StringGrid, %d rows x %d columns, platform %s\n", kRows, kCols,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-44s          %8.1f ms (the caller's work, not the grid's)\n", "building the row texts",
                ms(t));

    QVector<double> fill, paint, shownFill, numberSort, dateSort, textSort, scroll, cellByCell;
    for (int run = 0; run < kRuns; ++run) {
        // A grid already on screen, as in the windows: fill, then paint the first screen.
        StringGrid grid;
        setUpGrid(grid);
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid))
            std::printf("the grid was not shown\n");

        QVector<QStringList> rows = source; // shares the strings, like a loader handing its result over
        t.restart();
        grid.setRows(std::move(rows));
        fill.append(ms(t));
        t.restart();
        grid.repaint();
        QCoreApplication::processEvents();
        grid.viewport()->repaint();
        paint.append(ms(t));
        shownFill.append(fill.last() + paint.last());

        t.restart();
        grid.scrollToBottom();
        grid.viewport()->repaint();
        scroll.append(ms(t));

        t.restart();
        grid.sortRows(6, Qt::AscendingOrder); // "房费": numbers
        grid.viewport()->repaint();
        numberSort.append(ms(t));
        if (StringGrid::detectSortKind({grid.Cells(6, 1)}) != StringGrid::SortKind::Number)
            std::printf("unexpected: column 6 is not numeric\n");

        t.restart();
        grid.sortRows(2, Qt::DescendingOrder); // "开单日期": dates
        grid.viewport()->repaint();
        dateSort.append(ms(t));

        t.restart();
        grid.sortRows(9, Qt::AscendingOrder); // "收据备注": text
        grid.viewport()->repaint();
        textSort.append(ms(t));

        // For comparison: the cell-by-cell loop the windows must not use for long lists.
        StringGrid slow;
        setUpGrid(slow);
        t.restart();
        slow.setRowCount(kRows + 1);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                slow.setCells(c, r + 1, source[r][c]);
        cellByCell.append(ms(t));
    }

    printFigure("fill (setRows)", fill);
    printFigure("first screen painted after the fill", paint);
    printFigure("fill + first screen", shownFill);
    printFigure("scroll to the last row and paint", scroll);
    printFigure("sort by numeric column 6 + paint", numberSort);
    printFigure("sort by date column 2 + paint", dateSort);
    printFigure("sort by text column 9 + paint", textSort);
    printFigure("fill cell by cell (setCells), hidden grid", cellByCell);

    repaintsFromPictures(source);

    // Export of the whole grid, once per format.
    StringGrid grid;
    setUpGrid(grid);
    grid.setRows(source);
    QTemporaryDir dir;
    // What an export still does on the window thread: copying the cells the file is written from.
    t.restart();
    const GridExport::Table table = GridExport::Snapshot(grid);
    std::printf("%-44s          %8.1f ms (%d cells)\n", "export: cells copied on the window thread", ms(t),
                int(table.cells.size()));
    const struct {
        const char* what;
        GridExport::Format format;
        const char* file;
    } exports[] = {{"export to xlsx", GridExport::Format::Xlsx, "grid.xlsx"},
                   {"export to docx", GridExport::Format::Docx, "grid.docx"},
                   {"export to html", GridExport::Format::Html, "grid.html"}};
    for (const auto& e : exports) {
        const QString path = dir.filePath(QString::fromLatin1(e.file));
        QString error;
        t.restart();
        const bool ok = GridExport::Save(grid, path, e.format, &error);
        const double took = ms(t);
        if (ok)
            std::printf("%-44s          %8.1f ms (%.1f MB)\n", e.what, took, QFileInfo(path).size() / 1e6);
        else
            std::printf("%-44s failed: %s\n", e.what, qPrintable(error));
    }
    return 0;
}
