// Backup and restore when the program works on the PostgreSQL server: pg_dump archives in the backup
// folder under the usual names, a restore that brings the saved rows back after the current ones were
// backed up, refusals that change nothing, and the password kept off every command line and message.
// Needs the throwaway server of scripts/with-postgres; skips without it.
#include "app/GlobalHelper.h"
#include "data/Settings.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/ServerBackup.h"
#include "maintenance/TfrmDatabaseRestore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using DatabaseBackup::RestoreResult;

class TestServerBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> server;
    std::unique_ptr<QTemporaryDir> backups;
    QString backupFolder;
    const QDateTime first{QDate(2016, 8, 28), QTime(9, 5, 7)};
    const QDateTime second{QDate(2016, 8, 28), QTime(9, 6, 0)};

    QStringList receipts() const {
        return server->database.queryRaw(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s);
    }
    QStringList backupFiles() const { return QDir(backupFolder).entryList(QDir::Files | QDir::Hidden); }
    QString garbageFile() const {
        const QString path = server->program.programFolder() + u"/garbage.bak"_s;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("SQLite format 3\0 not a dump at all") <= 0)
            qFatal("cannot write the garbage file");
        return path;
    }

private slots:
    void init() {
        if (!PgTestDatabase::Available())
            QSKIP(qPrintable(PgTestDatabase::SkipReason()));
        server = std::make_unique<ServerFixture>();
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values"
                                 " ('A1', '2016-08-28 09:05:07', 360), ('A2', '2016-08-28 10:00:00', 180)"_s);
        backups = std::make_unique<QTemporaryDir>();
        backupFolder = backups->path() + u"/备份"_s;
        DatabaseBackup::ChooseBackupFolder(backupFolder);
        DialogScript::Install();
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    }
    void cleanup() {
        server.reset();
        backups.reset();
    }

    void backupThenRestoreBringsTheRowsBack() {
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::FailureNote()));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        QCOMPARE(backupFiles(), QStringList{QFileInfo(saved).fileName()}); // no temporary file left
        QCOMPARE(QFile::permissions(saved) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(ServerBackup::IsReceiptArchive(saved));

        server->database.execRaw(u"delete from tb_ReceiptMain where ReceiptNO = 'A1';"
                                 "update tb_ReceiptMain set Total = 1 where ReceiptNO = 'A2';"
                                 "insert into tb_ReceiptMain(ReceiptNO, Total) values ('B9', 90)"_s);
        QCOMPARE(int(DatabaseBackup::RunRestore(u"  "_s + saved + u" "_s, second)),
                 int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
        QCOMPARE(server->database.queryRaw(u"select Total from tb_ReceiptMain where ReceiptNO = 'A2'"_s),
                 QStringList{u"180"_s});
        // The data replaced was backed up first, and that archive holds it.
        const QString before = DatabaseBackup::BackupFileName(backupFolder, second);
        QVERIFY(ServerBackup::IsReceiptArchive(before));
        QCOMPARE(int(DatabaseBackup::RunRestore(before, first.addDays(1))), int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A2"_s, u"B9"_s}));
        // The text comparison without regard to case survives the round trip.
        QCOMPARE(server->database.queryRaw(u"select ReceiptNO from tb_ReceiptMain where ReceiptNO = 'b9'"_s),
                 QStringList{u"B9"_s});
    }

    // A hotel's archive made under a server user this server does not have (another machine, a
    // renamed account) still restores: the tables belong to whoever restores them.
    void archiveOfAnotherOwnerRestores() {
        const QString role = u"lanting_former_owner_"_s + server->database.name();
        server->database.execRaw(u"create role %1; alter table tb_ReceiptMain owner to %1"_s.arg(role));
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::FailureNote()));
        server->database.execRaw(u"alter table tb_ReceiptMain owner to current_user; drop role %1;"
                                 "delete from tb_ReceiptMain"_s.arg(role));
        QCOMPARE(int(DatabaseBackup::RunRestore(DatabaseBackup::BackupFileName(backupFolder, first), second)),
                 int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
    }

    void backupNeverReplacesAFile() {
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        const qint64 size = QFileInfo(saved).size();
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values ('C3', 1)"_s);
        QVERIFY(!DatabaseBackup::RunBackup(backupFolder, first));
        QCOMPARE(QFileInfo(saved).size(), size);
        QCOMPARE(backupFiles().size(), 1);
    }

    void refusedRestoreChangesNothing_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("garbage");
        QTest::addColumn<int>("expected");
        QTest::newRow("garbage file")
            << GlobalHelper::kPowerAdministrator << true << int(RestoreResult::Failed);
        QTest::newRow("no file") << GlobalHelper::kPowerAdministrator << false << int(RestoreResult::NoFile);
        QTest::newRow("not administrator")
            << GlobalHelper::kPowerOrdinary << true << int(RestoreResult::NotAdministrator);
    }
    void refusedRestoreChangesNothing() {
        QFETCH(QString, power);
        QFETCH(bool, garbage);
        QFETCH(int, expected);
        GlobalHelper::CurrentPower = power;
        const QString path = garbage ? garbageFile() : u" "_s;
        QCOMPARE(int(DatabaseBackup::RunRestore(path, second)), expected);
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
        QVERIFY(backupFiles().isEmpty()); // refused before the current data was even backed up
        if (expected == int(RestoreResult::Failed))
            QVERIFY2(DatabaseBackup::FailureNote().contains(u"pg_restore"_s),
                     qPrintable(DatabaseBackup::FailureNote()));
    }

    void restoreWindowShowsTheToolsWords() {
        TfrmDatabaseRestore window;
        window.show();
        window.findChild<QLineEdit*>(u"edtPath"_s)->setText(garbageFile());
        QTest::mouseClick(window.findChild<QPushButton*>(u"btnRestore"_s), Qt::LeftButton);
        const QString shown = window.findChild<QLabel*>(u"lblMsg"_s)->text();
        QVERIFY2(shown.startsWith(u"提示：还原数据失败！\npg_restore 失败："_s), qPrintable(shown));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
    }

    void failedBackupRefusesTheRestore() {
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values ('C3', 1)"_s);
        DatabaseBackup::ChooseBackupFolder(u"/no/such/parent/备份"_s);
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, second)), int(RestoreResult::Failed));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s, u"C3"_s}));
    }

    void passwordOnNoCommandLine() {
        const QString password = u"Pw-Z9q!x7"_s;
        PgTestDatabase::writeConfig(qEnvironmentVariable("LANTING_PG_HOST"),
                                    qEnvironmentVariable("LANTING_PG_PORT"), server->database.name(),
                                    qEnvironmentVariable("LANTING_PG_USER"), password);
        for (const auto& run :
             {ServerBackup::DumpCommand(u"/tmp/x.bak"_s), ServerBackup::ListCommand(u"/tmp/x.bak"_s),
              ServerBackup::RestoreCommand(u"/tmp/x.bak"_s)}) {
            QVERIFY(!run.program.contains(password));
            for (const QString& argument : run.arguments)
                QVERIFY2(!argument.contains(password), qPrintable(argument));
        }
        const auto restore = ServerBackup::RestoreCommand(u"/tmp/x.bak"_s);
        QCOMPARE(restore.environment.value(u"PGPASSWORD"_s), password);
        QVERIFY(restore.arguments.contains(u"--single-transaction"_s));
        QVERIFY(restore.arguments.contains(u"--dbname="_s + server->database.name()));
        // The listing connects nowhere, so it carries no password at all.
        QVERIFY(!ServerBackup::ListCommand(u"/tmp/x.bak"_s).environment.contains(u"PGPASSWORD"_s));
    }

    void failedBackupShowsTheToolsWordsWithoutThePassword() {
        const QString password = u"Wrong-Pw-31"_s;
        PgTestDatabase::writeConfig(qEnvironmentVariable("LANTING_PG_HOST"),
                                    qEnvironmentVariable("LANTING_PG_PORT"), u"no_such_database_here"_s,
                                    qEnvironmentVariable("LANTING_PG_USER"), password);
        QVERIFY(!DatabaseBackup::RunBackup(backupFolder, first));
        const QString note = DatabaseBackup::FailureNote();
        QVERIFY2(note.contains(u"pg_dump"_s), qPrintable(note));
        QVERIFY(!note.contains(password));
        QVERIFY(backupFiles().isEmpty());
    }
};

QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
