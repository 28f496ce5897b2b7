// What one statement costs through the database layer (connection test, the thread's kept connection,
// the result set filled) beside the same work in raw SQLite on one open connection: prepare, step, every
// column's text copied out.
#include "bench/BenchLoad.h"
#include "data/ADOHelper.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <thread>
#include <time.h>

namespace {

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and CPU milliseconds per run: other builds share the machine, and CPU time shows the work alone.
double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct PerRun {
    double wall, cpu;
};

PerRun millisecondsPer(int runs, const std::function<void(int)>& work) {
    QElapsedTimer timer;
    const double cpuStart = cpuMs();
    timer.start();
    for (int i = 0; i < runs; ++i)
        work(i);
    return {double(timer.nsecsElapsed()) / 1e6 / runs, (cpuMs() - cpuStart) / runs};
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestFixture fixture;
    DialogScript::Install();
    const QString select = ADOHelper::JoinLines({" select * ", " from tb_User ", " where UserName='admin'"});
    // Config.ini was just written by the fixture: a file changed a moment ago is read again until it
    // has been quiet for a second. Measure the steady state.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    // Layer: every call tests the connection and runs on the kept one. Raw: one open connection.
    // Measured in alternating rounds, so that both sides meet the same load from other programs; the
    // figures are the medians over the rounds.
    sqlite3* db = nullptr;
    const QByteArray file = fixture.databaseFile().toUtf8();
    const QByteArray selectUtf8 = select.toUtf8();
    const int rounds = 9, selectRuns = 300;
    QVector<double> layerWall, layerCpu, rawWall, rawCpu, wallRatio, cpuRatio;
    for (int round = 0; round < rounds; ++round) {
        const PerRun layer = millisecondsPer(selectRuns, [&](int) {
            ResultSet rs;
            ADOHelper::GetQuery(rs, select, ADOHelper::kAccess);
            if (rs.recordCount() != 1)
                std::abort();
        });
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr); // schema read
        const PerRun raw = millisecondsPer(selectRuns, [&](int) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, selectUtf8.constData(), -1, &stmt, nullptr);
            int rows = 0;
            QByteArray cells;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    cells.append(text ? text : "", sqlite3_column_bytes(stmt, c));
                }
            }
            sqlite3_finalize(stmt);
            if (rows != 1)
                std::abort();
        });
        sqlite3_close(db);
        layerWall << layer.wall;
        layerCpu << layer.cpu;
        rawWall << raw.wall;
        rawCpu << raw.cpu;
        wallRatio << layer.wall / raw.wall;
        cpuRatio << layer.cpu / raw.cpu;
    }
    std::printf("load: %s\n", SystemLoad().constData());
    std::printf("GetQuery of one row (connection test, kept connection, result set) beside raw SQLite on one "
                "open connection reading every cell, median of %d rounds (goal: within 5x)\n"
                "  connections the layer opened: %llu\n"
                "  wall: %.3f ms per statement; raw %.3f ms; ratio %.1f\n"
                "  CPU:  %.3f ms per statement; raw %.3f ms; ratio %.1f\n",
                rounds, static_cast<unsigned long long>(ADOHelper::ConnectionsOpened()), median(layerWall),
                median(rawWall), median(wallRatio), median(layerCpu), median(rawCpu), median(cpuRatio));
    if (argc > 1 && qstrcmp(argv[1], "select") == 0) // the select alone, for a profiler
        return 0;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);

    const int insertRuns = 1000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < insertRuns; ++i)
        ADOHelper::ExecInsert(ADOHelper::JoinLines({" insert into tb_Remark(Name)",
                                                    QStringLiteral(" values('备注 %1')").arg(i)}),
                              ADOHelper::kAccess);
    const double layerInserts = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    for (int i = 0; i < insertRuns; ++i) {
        const QByteArray sql =
            QStringLiteral(" insert into tb_Remark(Name) values('备注 %1')").arg(i).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    const double rawInserts = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    std::printf("1000 sequential ExecInsert: %.1f ms (%.3f ms each); raw SQLite on one connection %.1f ms; "
                "ratio %.1f\n",
                layerInserts, layerInserts / insertRuns, rawInserts, layerInserts / rawInserts);
    return 0;
}
