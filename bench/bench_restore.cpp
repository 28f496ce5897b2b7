// What a restore of the embedded file costs: the row copy into a fresh database for a hotel's year of
// receipts, and the same backup padded to 1 GiB after its last page (which the copy never reads),
// beside SQLite's own online backup of the unpadded file.
#include "app/GlobalHelper.h"
#include "maintenance/DatabaseBackup.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Goes into the recursive insert in main as its upper bound, so the receipts run from R1 to
// R20000.
constexpr int kReceipts = 20000;
// Used only for the printed count, 20000 * 3 = 60000 guests. The insert spells out its three
// guests per receipt itself, so the two must change together.
constexpr int kGuestsPerReceipt = 3;

// The time covers opening and closing both files as well as the copy.
double rawBackupMs(const QString& from, const QString& to) {
    QElapsedTimer timer;
    timer.start();
    sqlite3 *source = nullptr, *target = nullptr;
    sqlite3_open_v2(from.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(to.toUtf8().constData(), &target);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    // A page count of -1 copies all remaining pages in this one call.
    sqlite3_backup_step(backup, -1);
    // Ends the backup before the connections close, because sqlite3_close refuses a connection
    // that still has a backup running.
    sqlite3_backup_finish(backup);
    sqlite3_close(source);
    sqlite3_close(target);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The calls pass minutes 1 and 2, so the two restores carry different times, 00:01 and 00:02.
double restoreMs(const QString& chosen, int minute) {
    QElapsedTimer timer;
    timer.start();
    const auto result = DatabaseBackup::RunRestore(chosen, QDateTime(QDate(2026, 1, 1), QTime(0, minute)));
    // Read before the result is checked, so printing a failure does not count towards the time.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (result != DatabaseBackup::RestoreResult::Restored)
        std::printf("restore failed: %s\n", qPrintable(DatabaseBackup::LastFailure()));
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    // A platform chosen by the caller is kept. This has to come before QApplication, which reads
    // the variable when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestFixture fixture;
    DialogScript::Install();
    GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    DatabaseBackup::ChooseBackupFolder(fixture.programFolder() + "/备份");
    // The second statement crosses the receipts the first one inserted with the numbers 1 to 3, so
    // their order matters.
    fixture.execRaw(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Total, TotalBig, Remark) "
            "SELECT 'R' || i, '2026-01-01 12:00:00', '101', 360, '叁佰陆拾零元零角零分', '安静的房间' "
            "FROM n; "
            "INSERT INTO tb_ReceiptDetail ([index], ReceiptNO, Name, Phone, IDCard) "
            "SELECT k.i, m.ReceiptNO, '张三', '13800000000', '110101199003070011' FROM tb_ReceiptMain m, "
            "(SELECT 1 AS i UNION ALL SELECT 2 UNION ALL SELECT 3) k;")
            .arg(kReceipts));
    const QString plain = fixture.programFolder() + "/plain.bak";
    const QString padded = fixture.programFolder() + "/padded.bak";
    // Taken after the insert, so that the backup holds the rows.
    DatabaseBackup::BackupDatabaseFile(fixture.databaseFile(), plain);
    QFile::copy(plain, padded);
    // Lengthens the copy to 2^30 = 1 073 741 824 bytes; the database pages at its front stay as
    // they were.
    QFile(padded).resize(qint64(1) << 30);

    std::printf("%d receipts, %d guests; backup %.1f MiB, padded copy %.1f MiB\n", kReceipts,
                kReceipts * kGuestsPerReceipt, double(QFileInfo(plain).size()) / (1 << 20),
                double(QFileInfo(padded).size()) / (1 << 20));
    // The divisor of both ratios below: 50 ms here and 100 ms for a restore print as 2.0x.
    const double raw = rawBackupMs(plain, fixture.programFolder() + "/raw.copy");
    const double fromPlain = restoreMs(plain, 1);
    // Restores over the result of the first restore. The database size printed last is read after
    // this one, so it shows whether the padding was carried along.
    const double fromPadded = restoreMs(padded, 2);
    std::printf("raw SQLite online backup of the file: %8.1f ms\n", raw);
    std::printf("restore from the backup:              %8.1f ms (%.1fx raw)\n", fromPlain, fromPlain / raw);
    std::printf("restore from the 1 GiB padded copy:   %8.1f ms (%.1fx raw); database now %.1f MiB\n",
                fromPadded, fromPadded / raw, double(QFileInfo(fixture.databaseFile()).size()) / (1 << 20));
    return 0;
}
