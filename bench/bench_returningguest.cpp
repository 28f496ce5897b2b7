// The returning-guest lookup typed into the editor: ReceiptStore::LatestStay on 100 000 and 300 000
// receipts of six guests each, every guest with an identity number of its own, beside the same
// statement stepped in raw SQLite on one open connection (the floor) and beside the lookup without the
// identity index (what the schema step saves). Rounds alternate; medians are printed with the load.
#include "bench/BenchSqlite.h"
#include "data/JetSql.h"
#include "receipts/ReceiptStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

constexpr int kGuestsEach = 6, kRounds = 7, kLookupsPerRound = 200;

// 18 digits per guest line: the line's running number padded, no check character needed here.
QByteArray identityOf(int line) {
    return "1101051990" + QByteArray::number(line).rightJustified(8, '0');
}

// Adds receipts from + 1 up to and including to, so a later call with the previous end as its
// start extends the table without repeating a receipt number.
void fillDatabase(sqlite3* db, int from, int to) {
    // One transaction spans the whole fill; otherwise SQLite would commit after each insert, which
    // is far slower.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* main = nullptr;
    sqlite3_stmt* guest = nullptr;
    check(
        sqlite3_prepare_v2(db,
                           "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Total) values (?, ?, "
                           "'101', 360)",
                           -1, &main, nullptr),
        db);
    check(
        sqlite3_prepare_v2(db,
                           "insert into tb_ReceiptDetail ([index], ReceiptNO, Name, Phone, IDCard, PlateNo, "
                           "Address) values (?, ?, '客人', '13800000000', ?, '浙A12345', '浙江省杭州市')",
                           -1, &guest, nullptr),
        db);
    for (int n = from + 1; n <= to; ++n) {
        const QByteArray number = QByteArray::number(n).rightJustified(7, '0');
        // A hundred receipts share a day, so receipt 100000 falls 1000 days after the start, on
        // 2017-09-27.
        const QByteArray date =
            QDate(2015, 1, 1).addDays(n / 100).toString(QStringLiteral("yyyy-MM-dd 10:00:00")).toUtf8();
        sqlite3_bind_text(main, 1, number.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(main, 2, date.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(main), db);
        // The reset lets the statement take new values for the next receipt; SQLite refuses to
        // bind to a statement that has been stepped but not reset.
        sqlite3_reset(main);
        for (int g = 1; g <= kGuestsEach; ++g) {
            const QByteArray id = identityOf(n * kGuestsEach + g);
            sqlite3_bind_int(guest, 1, g);
            sqlite3_bind_text(guest, 2, number.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(guest, 3, id.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(guest), db);
            sqlite3_reset(guest);
        }
    }
    sqlite3_finalize(main);
    sqlite3_finalize(guest);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// Takes a copy, so sorting leaves the caller's rounds in order. The list must not be empty; of
// seven values it returns the fourth smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per lookup of the known numbers of one round.
template <class Lookup> double timeRound(const std::vector<QString>& numbers, Lookup&& lookup) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& number : numbers)
        if (!lookup(number)) {
            // A miss ends the run, so an average never mixes hits with misses.
            std::fprintf(stderr, "no stay found for %s\n", qPrintable(number));
            std::exit(1);
        }
    return double(timer.nsecsElapsed()) / 1000.0 / double(numbers.size());
}

bool rawLookup(sqlite3* db, const QString& number) {
    // Translating, preparing and finalizing happen on each call, so their cost is part of the raw
    // figure.
    const QByteArray sql = JetSql::Translate(ReceiptStore::LatestStayStatement(number)).sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db);
    // Only the first row is fetched, and a NULL or empty first column counts as not found.
    const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_bytes(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    return found;
}

// Keeps the first three fields, the load averages over 1, 5 and 15 minutes; empty if the file
// can't be opened.
QString load() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QString();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DialogScript::Install();
    TestFixture fixture;
    sqlite3* db = nullptr;
    // Without the create flag, a wrong path fails here instead of yielding a new empty database.
    check(sqlite3_open_v2(fixture.databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
          db);
    std::printf(
        "Returning-guest lookup, microseconds per lookup, median of %d alternating rounds of %d lookups\n",
        kRounds, kLookupsPerRound);
    std::printf("%10s | %12s | %12s | %6s | %16s | %s\n", "receipts", "LatestStay", "raw SQLite", "ratio",
                "without index", "load");
    // Receipts already in the table: the second size adds only 100001 to 300000, so the sizes must
    // ascend.
    int filled = 0;
    for (const int receipts : {100000, 300000}) {
        fillDatabase(db, filled, receipts);
        filled = receipts;
        std::vector<QString> numbers;
        for (int i = 0; i < kLookupsPerRound; ++i)
            numbers.push_back(QString::fromLatin1(
                identityOf((1 + (i * 7919) % receipts) * kGuestsEach + 1 + i % kGuestsEach)));
        std::vector<double> program, raw;
        for (int round = 0; round < kRounds; ++round) {
            // Both ways run in the same round on the same numbers, so a change in machine load
            // touches both.
            program.push_back(
                timeRound(numbers, [](const QString& n) { return ReceiptStore::LatestStay(n).has_value(); }));
            raw.push_back(timeRound(numbers, [db](const QString& n) { return rawLookup(db, n); }));
        }
        // Without the index, on a few numbers only: every lookup reads every guest line.
        check(sqlite3_exec(db, "DROP INDEX ix_ReceiptDetail_IDCard", nullptr, nullptr, nullptr), db);
        const std::vector<QString> few(numbers.begin(), numbers.begin() + 5);
        std::vector<double> unindexed;
        for (int round = 0; round < 3; ++round)
            unindexed.push_back(timeRound(few, [db](const QString& n) { return rawLookup(db, n); }));
        // The next size needs the index back under the same name, both for its indexed rounds and
        // for its own DROP INDEX.
        check(sqlite3_exec(db, "CREATE INDEX ix_ReceiptDetail_IDCard ON tb_ReceiptDetail (IDCard)", nullptr,
                           nullptr, nullptr),
              db);
        // The ratio divides LatestStay by the raw statement. The column without index also times
        // the raw statement, so compare it with the raw column.
        std::printf("%10d | %12.0f | %12.0f | %6.1f | %16.0f | %s\n", receipts, median(program), median(raw),
                    median(program) / median(raw), median(unindexed), qPrintable(load()));
    }
    // sqlite3_close refuses while a statement is still open, so each one prepared on this
    // connection has to be finalized before this point.
    sqlite3_close(db);
    return 0;
}
