// What one statement costs through the database layer (connection test, own connection, close)
// beside the same work in raw SQLite on one open connection.
#include "data/ADOHelper.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sqlite3.h>
#include <thread>

namespace {

double millisecondsPer(int runs, const std::function<void(int)>& work) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work(i);
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TestFixture fixture;
    DialogScript::Install();
    const QString select = ADOHelper::JoinLines({" select * ", " from tb_User ", " where UserName='admin'"});
    // Config.ini was just written by the fixture: a file changed a moment ago is read again until it
    // has been quiet for a second. Measure the steady state.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));

    // Layer: every call tests the connection, opens its own and closes it.
    const int selectRuns = 2000;
    const double layerSelect = millisecondsPer(selectRuns, [&](int) {
        ResultSet rs;
        ADOHelper::GetQuery(rs, select, ADOHelper::kAccess);
        if (rs.recordCount() != 1)
            std::abort();
    });
    const int insertRuns = 1000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < insertRuns; ++i)
        ADOHelper::ExecInsert(ADOHelper::JoinLines({" insert into tb_Remark(Name)",
                                                    QStringLiteral(" values('备注 %1')").arg(i)}),
                              ADOHelper::kAccess);
    const double layerInserts = double(timer.nsecsElapsed()) / 1e6;

    // Raw SQLite on one connection.
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray selectUtf8 = select.toUtf8();
    const double rawSelect = millisecondsPer(selectRuns, [&](int) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, selectUtf8.constData(), -1, &stmt, nullptr);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(stmt);
        if (rows != 1)
            std::abort();
    });
    timer.restart();
    for (int i = 0; i < insertRuns; ++i) {
        const QByteArray sql =
            QStringLiteral(" insert into tb_Remark(Name) values('备注 %1')").arg(i).toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    const double rawInserts = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);

    std::printf(
        "GetQuery of one row (connection test, open, close): %.3f ms per statement; raw SQLite %.3f ms; "
        "ratio %.1f (goal: under 0.5 ms per statement)\n",
        layerSelect, rawSelect, layerSelect / rawSelect);
    std::printf("1000 sequential ExecInsert: %.1f ms (%.3f ms each); raw SQLite on one connection %.1f ms; "
                "ratio %.1f\n",
                layerInserts, layerInserts / insertRuns, rawInserts, layerInserts / rawInserts);
    return 0;
}
