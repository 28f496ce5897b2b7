// Guests' data on a shared machine: the Data folder is its owner's alone, and so are the database, its
// journal while a save runs, Config.ini (also after the program rewrites it) and any file made owner-only.
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/Settings.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Gives the permission bits, or -1 when nothing is at the path, which the "missing" row and the
// journal check rely on.
int modeOf(const QString& path) {
    return TestFixture::ModeOf(path);
}

} // namespace

// Widens permissions on purpose, lets AppPaths narrow them and reads the modes back from disk, so
// the result cannot come from modes that were right beforehand.
class TestFileModes : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before each data row, not once for the class.
    void init() { DialogScript::Install(); }

    void freshDataFolderIsOwnerOnly_data() {
        QTest::addColumn<bool>("folderMissing");
        QTest::newRow("files as a copy leaves them") << false;
        QTest::newRow("no Data folder yet") << true;
    }
    // Files at 0644 and a folder at 0755 are the starting point. In the row without a folder the
    // second chmod has nothing to act on, and SecureDataFolder must create the folder itself.
    void freshDataFolderIsOwnerOnly() {
        QFETCH(bool, folderMissing);
        TestFixture fixture;
        if (folderMissing)
            QVERIFY(QDir(fixture.dataFolder()).removeRecursively());
        else
            for (const QString& file : {fixture.databaseFile(), fixture.configFile()})
                QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        ::chmod(QFile::encodeName(fixture.dataFolder()).constData(), 0755);

        AppPaths::SecureDataFolder();

        QCOMPARE(modeOf(fixture.dataFolder()), 0700);
        // The database and Config.ini went with the removed folder, so the rest has nothing to
        // work on.
        if (folderMissing)
            return;
        QCOMPARE(modeOf(fixture.databaseFile()), 0600);
        QCOMPARE(modeOf(fixture.configFile()), 0600);

        // Rewritten through a temporary file, Config.ini keeps its mode.
        Settings::Write(Settings::Skin, QStringLiteral("其他皮肤"));
        // Shows that the write really took place; the mode of an untouched file would prove
        // nothing.
        QCOMPARE(Settings::Read(Settings::Skin), QStringLiteral("其他皮肤"));
        QCOMPARE(modeOf(fixture.configFile()), 0600);

        // The journal of a save in progress gets the database's mode.
        sqlite3* db = nullptr;
        QCOMPARE(
            sqlite3_open_v2(fixture.databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // SQLite creates the rollback journal only once a transaction changes something, so the
        // insert is needed besides BEGIN.
        QCOMPARE(sqlite3_exec(db, "BEGIN IMMEDIATE; insert into tb_Remark(Name) values('x')", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        // Read while the transaction is open, since the rollback removes the journal. The
        // comparison waits until the database is closed, so a failure leaves no lock behind.
        const int journalMode = modeOf(fixture.databaseFile() + QStringLiteral("-journal"));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(journalMode, 0600);
    }

    // The expected mode doubles as the expected result: -1 means that the path is missing and
    // MakeOwnerOnly must return false.
    void makeOwnerOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("expected");
        QTest::newRow("backup file") << "Data_2016_08_28_14：00：00.bak" << false << 0600;
        QTest::newRow("folder") << "backups" << true << 0700;
        QTest::newRow("missing") << "" << false << -1;
    }
    void makeOwnerOnly() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(int, expected);
        QTemporaryDir dir;
        // An empty name would yield the temporary folder itself, which exists; "none" is a path
        // that nothing creates.
        const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("none") : name);
        if (folder) {
            QVERIFY(QDir(dir.path()).mkdir(name));
            ::chmod(QFile::encodeName(path).constData(), 0775);
        } else if (!name.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("SQLite format 3");
            file.close();
            ::chmod(QFile::encodeName(path).constData(), 0664);
        }
        // Files started at 0664 and the folder at 0775, so both group and other bits have to go,
        // while the folder keeps its owner's execute bit.
        QCOMPARE(AppPaths::MakeOwnerOnly(path), expected != -1);
        QCOMPARE(modeOf(path), expected);
    }
};

QTEST_MAIN(TestFileModes)
#include "tst_filemodes.moc"
