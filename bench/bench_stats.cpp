// The two statistics over 100 000 receipts, with every switch off and with a one-month range, each
// beside the same query in raw SQLite on one open connection; and the xlsx export of the 100 000-row
// receipt statistics.
#include "stats/StatQueries.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/GridExport.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>

namespace {

constexpr int kReceipts = 100000;
constexpr int kRuns = 5;

void fill(const TestFixture& fixture) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, "
        "Payee, Total, Remark) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &insert, nullptr);
    const QDate first(2025, 1, 1);
    const char* payees[] = {"张三", "李四", "王五", "赵六", "管理员"};
    for (int i = 0; i < kReceipts; ++i) {
        const QDate day = first.addDays(i % 365);
        const QByteArray no = QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray date = (day.toString("yyyy-MM-dd") + QStringLiteral(" %1:%2:00")
                                                                  .arg(i % 24, 2, 10, QLatin1Char('0'))
                                                                  .arg(i % 60, 2, 10, QLatin1Char('0')))
                                    .toUtf8();
        const QByteArray room = QByteArray::number(100 + i % 300);
        const QByteArray deposit = i % 50 == 0 ? QByteArray("无") : QByteArray::number(100 + i % 7 * 50);
        const QByteArray in = (day.toString("yyyy-MM-dd") + " 14:00:00").toUtf8();
        const QByteArray out = (day.addDays(1).toString("yyyy-MM-dd") + " 12:00:00").toUtf8();
        const QByteArray payee = payees[i % 5];
        const QByteArray values[] = {no, date, room, deposit, in, out, payee};
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_text(insert, c + 1, values[c].constData(), int(values[c].size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 8, 100.0 + i % 13 * 20);
        sqlite3_bind_text(insert, 9, "", 0, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Milliseconds of processor time this process has used: on a machine shared with other work the
// wall clock also counts the waiting, so both are printed.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double g_lastCpu = 0; // processor time of the fastest run of the last best()

// The best of a few runs, in wall-clock milliseconds.
template <class F> double best(F&& work) {
    double fastest = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        const double cpu = cpuMs();
        timer.start();
        work();
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        if (wall < fastest) {
            fastest = wall;
            g_lastCpu = cpuMs() - cpu;
        }
    }
    return fastest;
}

// The same query in raw SQLite on one open connection, every cell read as text.
double raw(sqlite3* db, const char* sql, int* rows) {
    return best([&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        int n = 0;
        const int cols = sqlite3_column_count(stmt);
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c)
                if (const unsigned char* text = sqlite3_column_text(stmt, c))
                    bytes += size_t(sqlite3_column_bytes(stmt, c)) + (text[0] != 0);
            ++n;
        }
        sqlite3_finalize(stmt);
        *rows = n + int(bytes % 1); // keeps the reads from being dropped
    });
}

void report(const char* what, double layer, double layerCpu, int layerRows, double rawMs, double rawCpu,
            int rawRows) {
    std::printf("%-38s %7.1f ms (cpu %6.1f, %6d rows); raw SQLite %7.1f ms (cpu %6.1f, %6d rows); "
                "ratio %.2f (cpu %.2f)\n",
                what, layer, layerCpu, layerRows, rawMs, rawCpu, rawRows, layer / rawMs, layerCpu / rawCpu);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TestFixture fixture;
    DialogScript::Install();
    fill(fixture);

    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);

    StatQueries::StatConditions all;
    StatQueries::StatConditions january;
    january.useReceiptDate = true;
    january.beginDate = QDate(2025, 1, 1);
    january.endDate = QDate(2025, 1, 31);
    const char* receiptCols =
        "select ID, ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, Deposit, Payee, "
        "Remark from tb_ReceiptMain";
    const char* saleCols =
        "select RoomNo, sum(Total), sum(Deposit), count(*), avg(Total) from tb_ReceiptMain";
    const QByteArray range = " where ReceiptDate between '2025-01-01 00:00:00' and '2025-01-31 23:59:59'";

    struct Case {
        const char* name;
        const StatQueries::StatConditions* conditions;
        bool sales;
        QByteArray sql;
    };
    const Case cases[] = {
        {"receipt statistics, every switch off", &all, false,
         QByteArray(receiptCols) + " order by ReceiptDate desc, ID desc"},
        {"receipt statistics, one month", &january, false,
         QByteArray(receiptCols) + range + " order by ReceiptDate desc, ID desc"},
        {"sales statistics, every switch off", &all, true,
         QByteArray(saleCols) + " group by RoomNo order by 2 desc"},
        {"sales statistics, one month", &january, true,
         QByteArray(saleCols) + range + " group by RoomNo order by 2 desc"},
    };
    QVector<QStringList> allReceipts;
    for (const Case& c : cases) {
        QVector<QStringList> rows;
        const double layer = best([&] {
            rows = c.sales ? StatQueries::SaleStatistics(*c.conditions)
                           : StatQueries::ReceiptStatistics(*c.conditions);
        });
        const double layerCpu = g_lastCpu;
        int rawRows = 0;
        const double rawMs = raw(db, c.sql.constData(), &rawRows);
        report(c.name, layer, layerCpu, int(rows.size()) - 1, rawMs, g_lastCpu, rawRows);
        if (!c.sales && c.conditions == &all)
            allReceipts = rows;
    }
    sqlite3_close(db);
    std::printf("goal: each statistics run under 500 ms and within 3x of raw SQLite\n");

    StringGrid grid;
    grid.setColCount(9);
    grid.setRows(allReceipts);
    QTemporaryDir dir;
    QString error;
    QElapsedTimer timer;
    const double cpu = cpuMs();
    timer.start();
    const bool saved = GridExport::SaveToXlsx(grid, dir.filePath("receipts.xlsx"), &error,
                                              StatQueries::kReceiptNumberColumns);
    std::printf("xlsx export of the %d-row receipt statistics: %.0f ms (cpu %.0f)%s (goal under 3000 ms)\n",
                int(allReceipts.size()), double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu,
                saved ? "" : qPrintable(QStringLiteral(" FAILED: ") + error));
    return 0;
}
