// A restore while another program saves on the same database file: that program's saves are in the
// pre-restore backup or the restored file, never lost on the replaced one, and none fails afterwards.
// The other program is restore_desk, driven line by line; each race is made certain by a statement of
// it that stops inside itself.
#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"
#include "maintenance/DatabaseBackup.h"
#include "shell/RestoredElsewhere.h"
#include "shell/TfrmMain.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using DatabaseBackup::RestoreResult;

class TestRestoreRace : public DataTestCase {
    Q_OBJECT

    QString backupFolder;
    QString saved; // a backup from before any desk saved
    std::unique_ptr<QProcess> desk;
    const QDateTime stamp{QDate(2026, 3, 7), QTime(9, 5, 2)};

    void startDesk() {
        desk = std::make_unique<QProcess>();
        desk->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        desk->setProcessEnvironment(environment);
        desk->start(QStringLiteral(LANTING_RESTORE_DESK), {fixture->programFolder()});
        QVERIFY2(desk->waitForStarted(), qPrintable(desk->errorString()));
    }
    void tellDesk(const QByteArray& line) {
        desk->write(line + '\n');
        desk->waitForBytesWritten();
    }
    // The desk's next line; its deadline is only there so that a hung desk fails the test.
    QString deskSays() {
        while (!desk->canReadLine())
            if (!desk->waitForReadyRead(60000))
                return u"(no answer)"_s;
        return QString::fromUtf8(desk->readLine()).trimmed();
    }
    QStringList receiptsIn(const QString& file) const {
        QStringList numbers;
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT ReceiptNO FROM tb_ReceiptMain ORDER BY ID", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            numbers << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return numbers;
    }
    QString preRestoreBackup(const QDateTime& when) const {
        return DatabaseBackup::BackupFileName(backupFolder, when);
    }

    void prepare() override {
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        GlobalHelper::CurrentUserName = u"admin"_s;
        backupFolder = fixture->programFolder() + u"/备份"_s;
        DatabaseBackup::ChooseBackupFolder(backupFolder);
        fixture->execRaw(u"INSERT INTO tb_ReceiptMain (ReceiptNO) VALUES ('A1')"_s);
        saved = fixture->programFolder() + u"/saved.bak"_s;
        if (!DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(), saved))
            qFatal("cannot make the backup to restore");
    }
    void finish() override {
        if (desk) {
            desk->closeWriteChannel();
            if (!desk->waitForFinished(60000))
                desk->kill();
            desk.reset();
        }
    }

private slots:
    // The rename lands while the desk is inside a statement on its kept connection: its next saves
    // go to the restored file, whichever way they write.
    void savesAfterARestoreDuringAStatementLandInTheRestoredFile() {
        startDesk();
        tellDesk("save B1");
        QCOMPARE(deskSays(), u"stored B1"_s);
        tellDesk("hold");
        QCOMPARE(deskSays(), u"holding"_s);
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, stamp)), int(RestoreResult::Restored));
        tellDesk("go");
        QCOMPARE(deskSays(), u"held"_s);
        tellDesk("save B2");
        QCOMPARE(deskSays(), u"stored B2"_s);
        tellDesk("insert B3");
        QCOMPARE(deskSays(), u"stored B3"_s);
        QCOMPARE(receiptsIn(preRestoreBackup(stamp)), (QStringList{u"A1"_s, u"B1"_s}));
        QCOMPARE(receiptsIn(fixture->databaseFile()), (QStringList{u"A1"_s, u"B2"_s, u"B3"_s}));
    }

    // The desk holds the write lock inside its transaction: the restore waits for it and, while the
    // desk does not let go, refuses without replacing anything; the desk's save is then stored in the
    // current data, and the next restore's backup holds it.
    void restoreWaitsForAWriteInProgress() {
        startDesk();
        tellDesk("holdsave B5");
        QCOMPARE(deskSays(), u"holding"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^还原数据失败： .*其他电脑正在保存数据"_s));
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, stamp)), int(RestoreResult::Failed));
        QVERIFY2(
            DatabaseBackup::LastFailure().startsWith(u"其他电脑正在保存数据，暂时无法还原，请稍后再试"_s),
            qPrintable(DatabaseBackup::LastFailure()));
        QVERIFY(!QFileInfo::exists(preRestoreBackup(stamp)));
        tellDesk("go");
        QCOMPARE(deskSays(), u"stored B5"_s);
        QCOMPARE(receiptsIn(fixture->databaseFile()), (QStringList{u"A1"_s, u"B5"_s}));
        const QDateTime later = stamp.addSecs(1);
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, later)), int(RestoreResult::Restored));
        QCOMPARE(receiptsIn(preRestoreBackup(later)), (QStringList{u"A1"_s, u"B5"_s}));
        tellDesk("save B6");
        QCOMPARE(deskSays(), u"stored B6"_s);
        QCOMPARE(receiptsIn(fixture->databaseFile()), (QStringList{u"A1"_s, u"B6"_s}));
    }

    // The desk saves without pause before, during and after the restore: every save it reports stored
    // is in the pre-restore backup or the restored file, and none fails.
    void restoreWhileADeskSavesWithoutPause() {
        startDesk();
        const QString stop = fixture->programFolder() + u"/stop"_s;
        tellDesk("loop C " + stop.toUtf8());
        QStringList stored;
        auto take = [&] {
            const QString line = deskSays();
            QVERIFY2(line.startsWith(u"stored C"_s), qPrintable(line));
            stored << line.mid(7);
        };
        take();
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, stamp)), int(RestoreResult::Restored));
        const qsizetype beforeEnd = stored.size();
        // Twenty saves that began after the restore had ended.
        while (stored.size() < beforeEnd + 21)
            take();
        QFile(stop).open(QIODevice::WriteOnly);
        for (QString line = deskSays(); line != u"done"_s; line = deskSays()) {
            QVERIFY2(line.startsWith(u"stored C"_s), qPrintable(line));
            stored << line.mid(7);
        }
        const QStringList backedUp = receiptsIn(preRestoreBackup(stamp));
        const QStringList restored = receiptsIn(fixture->databaseFile());
        for (const QString& number : stored)
            QVERIFY2(backedUp.contains(number) != restored.contains(number), qPrintable(number));
        QVERIFY(restored.contains(stored.last()));
    }

    // A main window whose data another program restored tells the clerk once and ends the program, as a
    // restore of its own does; the statement that noticed already read the new file.
    void mainWindowTellsOfARestoreElsewhereOnce() {
        TfrmMain window;
        int ends = 0;
        window.findChild<RestoredElsewhere*>(u"RestoredElsewhere"_s)->setEndProgram([&] { ++ends; });
        ResultSet rows;
        ADOHelper::GetQuery(rows, u"select ReceiptNO from tb_ReceiptMain"_s, ADOHelper::kAccess);
        QCOMPARE(rows.recordCount(), 1);
        // Another program's restore, as it replaces the file: a complete copy renamed over it.
        const QString copy = fixture->dataFolder() + u"/.Data_other.restore"_s;
        QVERIFY(QFile::copy(saved, copy));
        fixture->execRaw(u"SELECT 1"_s); // nothing of the copy is open here
        sqlite3* db = nullptr;
        sqlite3_open(copy.toUtf8().constData(), &db);
        sqlite3_exec(db, "INSERT INTO tb_ReceiptMain (ReceiptNO) VALUES ('R9')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::filesystem::rename(copy.toStdString(), fixture->databaseFile().toStdString());
        for (int call = 0; call < 2; ++call) {
            ADOHelper::GetQuery(rows, u"select ReceiptNO from tb_ReceiptMain"_s, ADOHelper::kAccess);
            QCOMPARE(rows.recordCount(), 2);
        }
        QTRY_COMPARE(ends, 1);
        QCOMPARE(script->texts(), QStringList{u"提示：另一台电脑已还原数据，请重新运行程序！"_s});
    }
};

QTEST_MAIN(TestRestoreRace)
#include "tst_restorerace.moc"
