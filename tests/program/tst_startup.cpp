// Before the login: the command line, and a data folder or database the program must not work in
// stopping the start with a message. (The installed program's first start is checked on the unpacked
// package by scripts/check-package.)
#include "data/AppPaths.h"
#include "data/SchemaUpgrade.h"
#include "maintenance/DatabaseBackup.h"
#include "program/StartUp.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }

    void parsesCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<bool>("selfTest");
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing") << QStringList{} << false << false << false << "" << false;
        QTest::newRow("--help") << QStringList{u"--help"_s} << true << false << false << "" << false;
        QTest::newRow("-h") << QStringList{u"-h"_s} << true << false << false << "" << false;
        QTest::newRow("--version") << QStringList{u"--version"_s} << false << true << false << "" << false;
        QTest::newRow("-v") << QStringList{u"-v"_s} << false << true << false << "" << false;
        QTest::newRow("--data-dir DIR")
            << QStringList{u"--data-dir"_s, u"/srv/a b"_s} << false << false << false << "/srv/a b" << false;
        QTest::newRow("--data-dir=DIR")
            << QStringList{u"--data-dir=/srv/x=y"_s} << false << false << false << "/srv/x=y" << false;
        QTest::newRow("--data-dir without a folder")
            << QStringList{u"--data-dir"_s} << false << false << false << "" << true;
        QTest::newRow("--data-dir= empty")
            << QStringList{u"--data-dir="_s} << false << false << false << "" << true;
        QTest::newRow("--self-test") << QStringList{u"--self-test"_s} << false << false << true << ""
                                     << false;
        QTest::newRow("unknown option")
            << QStringList{u"--colour"_s} << false << false << false << "" << true;
        QTest::newRow("stray word") << QStringList{u"Data"_s} << false << false << false << "" << true;
    }
    void parsesCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(bool, selfTest);
        QFETCH(QString, dataDir);
        QFETCH(bool, error);
        const auto line = StartUp::ParseCommandLine(QStringList{u"lanting-receipt"_s} + arguments);
        QCOMPARE(line.help, help);
        QCOMPARE(line.version, version);
        QCOMPARE(line.selfTest, selfTest);
        QCOMPARE(line.dataDir, dataDir);
        QCOMPARE(!line.error.isEmpty(), error);
    }

    void helpAndVersionTexts() {
        QCOMPARE(StartUp::VersionText(), u"lanting-receipt " LANTING_VERSION "\n"_s);
        const QString help = StartUp::HelpText();
        for (const QString& option : {u"--help"_s, u"--version"_s, u"--data-dir DIR"_s, u"--self-test"_s,
                                      QString::fromLatin1(AppPaths::kDataDirVariable)})
            QVERIFY2(help.contains(option), qPrintable(option));
        QVERIFY(help.startsWith(u"Usage: lanting-receipt"_s)); // help2man reads that line
    }

    void programIconHasEverySize() {
        const QList<QSize> sizes = StartUp::ProgramIcon().availableSizes();
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }

    void unusableDataFolderStopsTheStart() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        // The build has no installed files to lay out a new folder from.
        QVERIFY(!StartUp::PrepareDataFolder(fixture.homeFolder() + u"/elsewhere"_s));
        QCOMPARE(script.messages.size(), 1);
        QVERIFY2(script.messages.first().text.contains(u"数据目录"_s),
                 qPrintable(script.messages.first().text));

        // Its own Data/ needs nothing laid out.
        script.clear();
        AppPaths::SetProgramFolder(fixture.programFolder());
        QVERIFY(StartUp::PrepareDataFolder({}));
        QCOMPARE(AppPaths::DataFolder(), fixture.dataFolder());
        QVERIFY(script.messages.isEmpty());
    }

    // A database from before the audit trail is backed up and upgraded without a word: the backup taken
    // before the upgrade writes no row into the table that is still to come.
    void olderDatabaseIsUpgradedQuietly() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        const QString folder = fixture.homeFolder() + u"/before-upgrade"_s;
        DatabaseBackup::ChooseBackupFolder(folder);
        fixture.execRaw(TestFixture::ForEngine(
            u"DROP TABLE tb_AuditLog; ALTER TABLE tb_ReceiptMain DROP COLUMN Charge; "
            "ALTER TABLE tb_ReceiptMain DROP COLUMN Days; ALTER TABLE tb_ReceiptMain DROP COLUMN Payment; "
            "ALTER TABLE tb_ReceiptMain DROP COLUMN VoidReason; PRAGMA user_version = 1"_s,
            u"drop table tb_AuditLog; update tb_SchemaVersion set Version = 1"_s));
        QVERIFY(StartUp::UpgradeDatabase());
        QVERIFY2(script.messages.isEmpty(), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QCOMPARE(fixture.queryRaw(u"select count(*) from tb_AuditLog"_s), QStringList{u"0"_s});
    }

    void newerDatabaseStopsTheStart() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        QVERIFY(StartUp::UpgradeDatabase());
        QVERIFY(script.messages.isEmpty());

        fixture.execRaw(TestFixture::ForEngine(u"PRAGMA user_version = 99"_s,
                                               u"update tb_SchemaVersion set Version = 99"_s));
        QVERIFY(!StartUp::UpgradeDatabase());
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages.first().kind, Dialogs::MessageKind::Error);
        QVERIFY2(script.messages.first().text.contains(u"99"_s), qPrintable(script.messages.first().text));
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
