// What encryption adds to a backup of a large database file: the program's backup with the owner's key
// set (copy into the data folder, integrity check, age encryption into the backup folder) beside the
// plain backup of the same file, rounds alternating. Usage: bench_encryptedbackup [MiB [rounds]].
#include "BenchLoad.h"
#include "app/GlobalHelper.h"
#include "data/Settings.h"
#include "maintenance/AgeFile.h"
#include "maintenance/DatabaseBackup.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QByteArray peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed();
    return "?";
}

// One backup, timed; the file is removed afterwards so that the next round writes as much again.
double backupMs(const QString& folder, int round, const QString& recipient) {
    Settings::Write(Settings::BackupRecipient, recipient);
    const QDateTime when(QDate(2026, 1, 1), QTime(0, 0).addSecs(2 * round + (recipient.isEmpty() ? 0 : 1)));
    QElapsedTimer timer;
    timer.start();
    const bool done = DatabaseBackup::RunBackup(folder, when);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!done)
        std::printf("backup failed: %s\n", qPrintable(DatabaseBackup::LastFailure()));
    QFile::remove(DatabaseBackup::LastBackupFile());
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int mib = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1024;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    TestFixture fixture;
    DialogScript::Install();
    GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    const QString folder = fixture.programFolder() + QStringLiteral("/备份");
    QDir().mkdir(folder);
    // Receipts' text compresses, random pages do not: neither matters to a cipher, both to a disk.
    fixture.execRaw(
        QStringLiteral("CREATE TABLE Filler (x BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                       "SELECT i + 1 FROM n WHERE i < %1) INSERT INTO Filler SELECT randomblob(1048576) "
                       "FROM n")
            .arg(mib));
    const QString recipient = AgeFile::GenerateKeyPair().recipient;
    std::printf("database %.1f MiB, %d rounds alternating; load before: %s\n",
                double(QFileInfo(fixture.databaseFile()).size()) / (1 << 20), rounds,
                SystemLoad().constData());
    QList<double> plain, encrypted;
    for (int round = 0; round < rounds; ++round) {
        // The order alternates too, so that neither kind always runs on a cache the other warmed.
        if (round % 2 == 0) {
            plain << backupMs(folder, round, QString());
            encrypted << backupMs(folder, round, recipient);
        } else {
            encrypted << backupMs(folder, round, recipient);
            plain << backupMs(folder, round, QString());
        }
        std::printf("round %d: plain %8.1f ms, encrypted %8.1f ms\n", round + 1, plain.last(),
                    encrypted.last());
    }
    std::printf("median plain backup:     %8.1f ms\n", median(plain));
    std::printf("median encrypted backup: %8.1f ms (%.2fx plain)\n", median(encrypted),
                median(encrypted) / median(plain));
    std::printf("peak resident memory: %s; load after: %s\n", peakMemory().constData(),
                SystemLoad().constData());
    return 0;
}
