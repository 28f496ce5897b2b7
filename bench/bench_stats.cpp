// The two statistics over a million receipts (or the count given as the first argument), with every
// switch off and with a one-month range, each beside the same work done raw: the store's statement
// straight through SQLite on one open connection, its cells read into the same typed rows by the same
// code. Rounds alternate; medians of wall and processor time are printed with the load, and for each
// side the peak memory (VmHWM, reset before each run) and the resident memory while the result is held.
// Then the xlsx export of the one-month receipt list.
#include "bench/BenchLoad.h"
#include "data/JetSql.h"
#include "stats/StatFigures.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/GridExport.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>

namespace {

// Odd, so that the median is a measured value and not a choice between two.
constexpr int kRounds = 5;

// Every value is derived from the running number i, so the same count always gives the same rows
// and runs can be compared.
void fill(const TestFixture& fixture, int receipts) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // One transaction for all rows; a commit for each of a million inserts would dominate the
    // preparation.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, "
        "Payee, Total, Remark) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &insert, nullptr);
    const QDate first(2025, 1, 1);
    const char* payees[] = {"张三", "李四", "王五", "赵六", "管理员"};
    for (int i = 0; i < receipts; ++i) {
        // Cycles through the 365 days of 2025. A million receipts make 2739 full cycles and 265
        // more days, so each day of January gets 2740 receipts and the month 84940.
        const QDate day = first.addDays(i % 365);
        const QByteArray no = QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        // Hour and minute follow i as well: i = 75 falls on 2025-03-17 at 03:15:00.
        const QByteArray date = (day.toString("yyyy-MM-dd") + QStringLiteral(" %1:%2:00")
                                                                  .arg(i % 24, 2, 10, QLatin1Char('0'))
                                                                  .arg(i % 60, 2, 10, QLatin1Char('0')))
                                    .toUtf8();
        const QByteArray room = QByteArray::number(100 + i % 300);
        // Every fiftieth deposit is a word instead of a number, so the statistics also meet text
        // in that column. The others run from 100 to 400 in steps of 50: i = 51 gives 100 + 2 * 50
        // = 200.
        const QByteArray deposit = i % 50 == 0 ? QByteArray("无") : QByteArray::number(100 + i % 7 * 50);
        const QByteArray in = (day.toString("yyyy-MM-dd") + " 14:00:00").toUtf8();
        const QByteArray out = (day.addDays(1).toString("yyyy-MM-dd") + " 12:00:00").toUtf8();
        const QByteArray payee = payees[i % 5];
        // In the order of the first seven columns of the insert, because the loop binds element c
        // to parameter c + 1.
        const QByteArray values[] = {no, date, room, deposit, in, out, payee};
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_text(insert, c + 1, values[c].constData(), int(values[c].size()), SQLITE_TRANSIENT);
        // Totals lie between 100.00 and 340.75; i = 51 gives 100 + 240 + 0.75. Quarters are exact
        // in binary floating point.
        sqlite3_bind_double(insert, 8, 100.0 + i % 13 * 20 + (i % 4) * 0.25);
        sqlite3_bind_text(insert, 9, "", 0, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Processor time of this process: on a machine shared with other work the wall clock also counts the
// waiting, so both are printed.
double cpuMs() {
    timespec ts{};
    // Adds up the time of all threads of the process, so it can exceed the wall time when work
    // runs in parallel.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A line of /proc/self/status in MiB ("VmHWM", "VmRSS").
double statusMiB(const char* key) {
    // Returns -1 when the file cannot be read or has no such line.
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the key match a whole field name and not the start of a longer one.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Gives freed memory back and starts the peak afresh at the current resident size.
void resetPeak() {
    // Trimming comes first, otherwise memory already freed would still count in the new peak. If
    // clear_refs cannot be written, VmHWM keeps the highest value of the whole process so far.
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

// wall and cpu are in milliseconds; peak, held and before are in MiB. before is the resident size
// just after the reset, the base against which the other two can be read.
struct Run {
    double wall, cpu, peak, held, before;
    int rows;
};

// One run of work, which returns the rows it made and keeps its result alive until held is read.
template <class Work> Run measure(Work&& work) {
    // Has to precede the reading of before, so that both the peak and the base start from the
    // trimmed process.
    resetPeak();
    Run run{};
    run.before = statusMiB("VmRSS");
    QElapsedTimer timer;
    // Read outside the wall timer at both ends, so reading the processor clock does not add to the
    // wall time.
    const double cpu = cpuMs();
    timer.start();
    // The local variable keeps the result alive while held is read below. Its type needs a size(),
    // which is why the wrappers further down exist.
    auto result = work();
    run.wall = double(timer.nsecsElapsed()) / 1e6;
    run.cpu = cpuMs() - cpu;
    run.peak = statusMiB("VmHWM");
    run.held = statusMiB("VmRSS");
    run.rows = result.size();
    return run;
}

// Takes the element at size / 2 after sorting its own copy, so the list must not be empty.
double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Summary {
    double wall, cpu, peak, held, before;
    int rows;
};

// Reduces one side's rounds to one line of figures. The peak is the largest of the rounds, not the
// median, because it is held against a ceiling: peaks of 210, 212 and 290 report 290. The row
// count comes from the first round, as all rounds query the same data.
Summary summarise(const QVector<Run>& runs) {
    QVector<double> wall, cpu, peak, held, before;
    for (const Run& r : runs) {
        wall << r.wall;
        cpu << r.cpu;
        peak << r.peak;
        held << r.held;
        before << r.before;
    }
    return {median(wall), median(cpu),    *std::max_element(peak.begin(), peak.end()),
            median(held), median(before), runs.first().rows};
}

// A statement's cells as the store reads them, here straight from SQLite.
struct RawStatement {
    sqlite3_stmt* stmt = nullptr;
    RawStatement(sqlite3* db, const QString& jet) {
        const QByteArray sql = JetSql::Translate(jet).sql.toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    }
    // Runs when rawReceipts or rawSales returns, so no statement is open when main closes the
    // connection.
    ~RawStatement() { sqlite3_finalize(stmt); }
    bool next() { return sqlite3_step(stmt) == SQLITE_ROW; }
    // The view points into SQLite's own memory and holds only until the next call of next() or the
    // end of the statement. A null cell gives an empty view.
    QByteArrayView cell(int c) const {
        return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                              sqlite3_column_bytes(stmt, c));
    }
};

// The typed results with their row counts, for measure().
struct ReceiptRows {
    StatQueries::ReceiptStatTable table;
    int size() const { return table.count(); }
};
struct SaleRows {
    StatQueries::SaleStatTable table;
    // The number of receipts added up in the table's sum, not the number of lines the table has.
    int size() const { return table.sum.receipts; }
};
ReceiptRows rawReceipts(sqlite3* db, const StatQueries::StatConditions& c) {
    RawStatement s(db, StatQueries::ReceiptStatStatement(c));
    ReceiptRows rows;
    while (s.next())
        rows.table.append(
            {s.cell(0), s.cell(1), s.cell(2), s.cell(3), s.cell(4), s.cell(5), s.cell(6), s.cell(7)});
    return rows;
}

// Feeds the rows one by one into the tally, so the raw side never holds the whole result set, and
// builds the table once at the end.
SaleRows rawSales(sqlite3* db, const StatQueries::StatConditions& c) {
    RawStatement s(db, StatQueries::SaleStatStatement(c));
    StatQueries::SaleTally tally;
    while (s.next())
        tally.add(s.cell(0), s.cell(1), s.cell(2));
    return {tally.table()};
}

// The ratio is now divided by reference: 130 against 100 prints 1.30. The goal is only printed
// beside it; nothing here compares the two.
void printRow(const char* figure, double now, double reference, const char* goal) {
    std::printf("| %-52s | %9.1f | %9.1f | %5.2f | %-9s |\n", figure, now, reference, now / reference, goal);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int receipts = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    TestFixture fixture;
    DialogScript::Install();
    // Commits and closes its own connection before the one for the raw runs opens below.
    fill(fixture, receipts);

    sqlite3* db = nullptr;
    // Shared by all raw runs and opened outside the timing, so no run pays for connecting.
    sqlite3_open_v2(fixture.databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);

    StatQueries::StatConditions all;
    StatQueries::StatConditions january;
    january.useReceiptDate = true;
    january.beginDate = QDate(2025, 1, 1);
    january.endDate = QDate(2025, 1, 31);
    // conditions points at the two locals above, which outlive the table of cases.
    struct Case {
        const char* name;
        const StatQueries::StatConditions* conditions;
        bool sales;
    };
    const Case cases[] = {
        {"receipt statistics, every switch off", &all, false},
        {"receipt statistics, one month", &january, false},
        {"sales statistics, every switch off", &all, true},
        {"sales statistics, one month", &january, true},
    };
    std::printf("%d receipts; load before: %s\n", receipts, SystemLoad().constData());
    std::printf("| %-52s | %9s | %9s | %5s | %-9s |\n", "figure", "now", "reference", "ratio", "goal");
    for (const Case& c : cases) {
        QVector<Run> layer, raw;
        // Each call makes one complete measured run, reset included. The wrapper is built inside
        // the timed work, around the result the store returns.
        const std::function<Run()> layerRun = [&] {
            return c.sales
                       ? measure([&] { return SaleRows{StatQueries::SaleStatistics(*c.conditions)}; })
                       : measure([&] { return ReceiptRows{StatQueries::ReceiptStatistics(*c.conditions)}; });
        };
        const std::function<Run()> rawRun = [&] {
            return c.sales ? measure([&] { return rawSales(db, *c.conditions); })
                           : measure([&] { return rawReceipts(db, *c.conditions); });
        };
        for (int r = 0; r < kRounds; ++r) {
            // The side that goes first changes every round, so neither always profits from file
            // pages the other has just read. With five rounds the store's side starts three times
            // and the raw side twice.
            if (r % 2 == 0) {
                layer << layerRun();
                raw << rawRun();
            } else {
                raw << rawRun();
                layer << layerRun();
            }
        }
        const Summary l = summarise(layer), s = summarise(raw);
        const QByteArray name(c.name);
        printRow((name + ": wall ms").constData(), l.wall, s.wall, "<= 1.3x");
        printRow((name + ": cpu ms").constData(), l.cpu, s.cpu, "");
        // This goal is a limit in MiB on the first figure, unlike the wall goal above, which
        // limits the ratio.
        printRow((name + ": peak MiB (VmHWM)").constData(), l.peak, s.peak, "<= 300");
        printRow((name + ": MiB resident, result held").constData(), l.held, s.held, "");
        std::printf("    rows %d (raw %d); resident before a run %.1f MiB (raw %.1f); load %s\n", l.rows,
                    s.rows, l.before, s.before, SystemLoad().constData());
    }
    sqlite3_close(db);

    // Queries the month once more, outside the timing. The table is shared and constant, so the
    // grid's row source can refer to it without a second copy.
    auto table =
        std::make_shared<const StatQueries::ReceiptStatTable>(StatQueries::ReceiptStatistics(january));
    StringGrid grid;
    grid.setColCount(9);
    grid.setRowSource(std::make_shared<StatQueries::ReceiptStatGridRows>(table));
    QTemporaryDir dir;
    QString error;
    QElapsedTimer timer;
    const double cpu = cpuMs();
    // Started after the query and the grid set-up, so the figure is that of the export.
    timer.start();
    const bool saved = GridExport::SaveToXlsx(grid, dir.filePath("receipts.xlsx"), &error,
                                              StatQueries::kReceiptNumberColumns);
    // A failed export still prints its line, with the error text after the times.
    std::printf("xlsx export of the %d-row one-month receipt statistics: %.0f ms (cpu %.0f)%s; load %s\n",
                grid.RowCount() - 1, double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu,
                saved ? "" : qPrintable(QStringLiteral(" FAILED: ") + error), SystemLoad().constData());
    return 0;
}
