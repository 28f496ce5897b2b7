// The history list's fetch ("全部单据", 100 000 receipts) and the add flow (one receipt with six guests,
// its duplicate test and counter included) through the database layer, on the embedded file and on a
// PostgreSQL server over loopback, printed side by side with the server's time as a ratio of the file's,
// with the connections the layer opened per add (the desk keeps one).
// Run it through scripts/with-postgres, which starts a throwaway server and says where it listens.
#include "bench/BenchLoad.h"
#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "data/Settings.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/SampleReceipt.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kReceipts = 100000, kRounds = 5, kAdds = 20;

// The same rows on both engines: numbers H000001…, one date a minute back from 2026-01-01.
const char* const kFillFile =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "INSERT INTO tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, Payee, Total, "
    "TotalBig, Remark) SELECT printf('H%06d', i), datetime('2026-01-01 00:00:00', '-' || i || ' minutes'), "
    "'1' || (i % 300), '200', '2025-12-01 14:00:00', '2025-12-02 12:00:00', '管理员', 360, "
    "'叁佰陆拾零元零角零分', '安静的房间' FROM n;";
const char* const kFillServer =
    "INSERT INTO tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, Payee, Total, "
    "TotalBig, Remark) SELECT 'H' || lpad(i::text, 6, '0'), timestamp '2026-01-01 00:00:00' - i * interval "
    "'1 minute', '1' || (i % 300), '200', '2025-12-01 14:00:00', '2025-12-02 12:00:00', '管理员', 360, "
    "'叁佰陆拾零元零角零分', '安静的房间' FROM generate_series(1, 100000) AS i; ANALYZE;";

ReceiptStore::ReceiptInput input(const QString& number) {
    ReceiptStore::ReceiptInput in = SampleReceiptInput(number);
    for (int g = 0; g < 6; ++g)
        in.guests << QStringList{QStringLiteral("客人%1").arg(g), QStringLiteral("138")};
    return in;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    std::vector<double> historyMs, addMs;
    std::vector<double> opensPerAdd;
};

// One round on whatever database Config.ini points at: the history fetch once, then kAdds adds after one
// that is not counted (the first statement after the switch of engine opens the connection kept after).
void measureRound(Figures& figures, const QString& numberPrefix) {
    QElapsedTimer timer;
    timer.start();
    ResultSet rows;
    ADOHelper::GetQuery(rows, ReceiptLists::ReceiptListStatement(ReceiptLists::AllReceipts, QDate()),
                        ADOHelper::kAccess);
    figures.historyMs.push_back(timer.nsecsElapsed() / 1e6);
    if (rows.recordCount() < kReceipts) {
        std::fprintf(stderr, "history: %d rows instead of %d or more\n", rows.recordCount(), kReceipts);
        std::exit(1);
    }
    Settings::Write(Settings::ReceiptNOPreCustom, numberPrefix);
    Settings::Write(Settings::ReceiptNOPreDate, QStringLiteral("0"));
    Settings::Write(Settings::ReceiptNOBeginNum, QStringLiteral("000001"));
    const auto add = [] {
        const auto outcome =
            ReceiptStore::AddReceipt(input(ReceiptNumbering::GetReceiptNO()), QDateTime::currentDateTime());
        if (!outcome.stored) {
            std::fprintf(stderr, "add refused: %s\n", qPrintable(outcome.refusal));
            std::exit(1);
        }
    };
    add();
    const quint64 opened = ADOHelper::ConnectionsOpened();
    for (int a = 0; a < kAdds; ++a) {
        timer.restart();
        add();
        figures.addMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.opensPerAdd.push_back(double(ADOHelper::ConnectionsOpened() - opened) / kAdds);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!PgTestDatabase::Available()) {
        std::fprintf(stderr, "%s\n", qPrintable(PgTestDatabase::SkipReason()));
        return 1;
    }
    DialogScript::Install();
    TestFixture fixture;
    fixture.execRaw(QString::fromUtf8(kFillFile));
    PgTestDatabase database;
    database.execRaw(QString::fromUtf8(kFillServer));

    // Rounds alternate between the engines, so that both meet the same load from other programs.
    std::printf("load before: %s\n", SystemLoad().constData());
    Figures file, server;
    for (int round = 0; round < kRounds; ++round) {
        Settings::Write(Settings::DatabaseEngine, QStringLiteral("access"));
        measureRound(file, QStringLiteral("F%1-").arg(round));
        database.selectInConfig();
        measureRound(server, QStringLiteral("S%1-").arg(round));
    }
    std::printf("load after:  %s\n", SystemLoad().constData());

    std::printf("%-48s %12s %12s %8s\n", "figure (median)", "file", "server", "ratio");
    std::printf("%-48s %12.1f %12.1f %8.2f\n", "history list, 100000 receipts (ms)", median(file.historyMs),
                median(server.historyMs), median(server.historyMs) / median(file.historyMs));
    std::printf("%-48s %12.2f %12.2f %8.2f\n", "add flow, one receipt with six guests (ms)",
                median(file.addMs), median(server.addMs), median(server.addMs) / median(file.addMs));
    std::printf("%-48s %12.2f %12.2f\n", "connections opened per add", median(file.opensPerAdd),
                median(server.opensPerAdd));
    return 0;
}
