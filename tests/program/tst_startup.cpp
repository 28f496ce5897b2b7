// Before the login: the command line, and a data folder or database the program must not work in
// stopping the start with a message. (The installed program's first start is checked on the unpacked
// package by scripts/check-package.)
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/SchemaUpgrade.h"
#include "maintenance/DatabaseBackup.h"
#include "program/StartUp.h"
#include "receipts/ReceiptStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SampleReceipt.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Makes a folder or file unwritable for this process while it lives: by its mode, or for the superuser
// (whom modes do not stop) by a read-only bind mount of a folder or the immutable flag of a file.
class Unwritable {
public:
    // The path must already exist, since a missing one counts as a file. Whether it is a folder is
    // settled once here, and undo() relies on the same answer to pick the matching way back.
    explicit Unwritable(const QString& path) : m_path(path), m_folder(QFileInfo(path).isDir()) {
        if (::geteuid() != 0) {
            // A folder keeps its execute bit so that the files inside can still be reached.
            // Without the write bit no entry can be added or removed there, while a file simply
            // loses writing.
            m_made =
                QFile::setPermissions(path, m_folder ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
            return;
        }
        // The folder is first bound onto itself so that the read-only remount touches this mount
        // alone and not the file system beneath. If the remount fails, undo() takes the bind mount
        // away again and the comma expression yields false, so made() reports failure and the
        // destructor does not undo a second time.
        m_made = m_folder ? run(u"mount"_s, {u"--bind"_s, path, path}) &&
                                (run(u"mount"_s, {u"-o"_s, u"remount,bind,ro"_s, path}) || (undo(), false))
                          : run(u"chattr"_s, {u"+i"_s, path});
    }
    ~Unwritable() {
        if (m_made)
            undo();
    }
    // Must be asked before relying on the object: making the path unwritable can fail, for
    // instance where mounting is not permitted, and the constructor reports that nowhere else.
    bool made() const { return m_made; }

private:
    // Waits for the program to end. A tool that is missing or crashes gives a negative result from
    // execute(), so it counts as failed just like a non-zero exit code.
    static bool run(const QString& program, const QStringList& arguments) {
        return QProcess::execute(program, arguments) == 0;
    }
    // Follows the constructor's choice by user and kind of path. The earlier mode is not recorded,
    // so the owner simply gets read, write and execute back.
    void undo() const {
        if (::geteuid() != 0)
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else if (m_folder) {
            ADOHelper::CloseFileConnections(); // a file kept open under the mount would keep it busy
            // The lazy unmount runs only when the plain one fails. It detaches the folder at once
            // even if something still holds it busy.
            run(u"umount"_s, {m_path}) || run(u"umount"_s, {u"-l"_s, m_path});
        } else
            run(u"chattr"_s, {u"-i"_s, m_path});
    }
    QString m_path;
    bool m_folder;
    // Stays false until the change has fully succeeded, including while the constructor calls
    // undo() after a failed remount.
    bool m_made = false;
};

} // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }

    // Each row gives the arguments without the program name, then the expected fields of the
    // parsed line. In the rows that expect an error the folder stays empty as well.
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
        // Only the first equals sign separates option from value: the folder expected here is
        // /srv/x=y, not /srv/x.
        QTest::newRow("--data-dir=DIR")
            << QStringList{u"--data-dir=/srv/x=y"_s} << false << false << false << "/srv/x=y" << false;
        QTest::newRow("--data-dir without a folder")
            << QStringList{u"--data-dir"_s} << false << false << false << "" << true;
        // An empty value is as much an error as a missing one, so it cannot pass for the option
        // not being given.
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
        // The parser expects the full argument list with the program name in front, which the rows
        // leave out.
        const auto line = StartUp::ParseCommandLine(QStringList{u"lanting-receipt"_s} + arguments);
        QCOMPARE(line.help, help);
        QCOMPARE(line.version, version);
        QCOMPARE(line.selfTest, selfTest);
        QCOMPARE(line.dataDir, dataDir);
        // Only the presence of an error text is compared, so its wording can change without
        // touching the table.
        QCOMPARE(!line.error.isEmpty(), error);
    }

    void helpAndVersionTexts() {
        // LANTING_VERSION must be a plain string literal: it is joined with its neighbours into
        // one literal before the _s suffix applies.
        QCOMPARE(StartUp::VersionText(), u"lanting-receipt " LANTING_VERSION "\n"_s);
        const QString help = StartUp::HelpText();
        for (const QString& option : {u"--help"_s, u"--version"_s, u"--data-dir DIR"_s, u"--self-test"_s,
                                      QString::fromLatin1(AppPaths::kDataDirVariable)})
            QVERIFY2(help.contains(option), qPrintable(option));
        QVERIFY(help.startsWith(u"Usage: lanting-receipt"_s)); // help2man reads that line
    }

    void programIconHasEverySize() {
        // Lists the sizes the icon really holds. Asking for a pixmap instead could hide a missing
        // size behind a scaled one.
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
        // With no folder given, the choice falls to the Data folder of the program folder set just
        // above.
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
        // A folder of this test's own, so that the file count at the end sees nothing but the
        // backup made by the upgrade.
        DatabaseBackup::ChooseBackupFolder(folder);
        // Takes a current database back to version 1. SQLite refuses to drop a column that an
        // index still uses, so the indexes go first. The server variant removes just the audit
        // table and leaves the columns in place.
        fixture.execRaw(TestFixture::ForEngine(
            u"DROP TABLE tb_AuditLog; DROP INDEX ix_ReceiptMain_Statistics; DROP INDEX "
            u"ix_ReceiptMain_Voided; "
            "ALTER TABLE tb_ReceiptMain DROP COLUMN Charge; "
            "ALTER TABLE tb_ReceiptMain DROP COLUMN Days; ALTER TABLE tb_ReceiptMain DROP COLUMN Payment; "
            "ALTER TABLE tb_ReceiptMain DROP COLUMN VoidReason; PRAGMA user_version = 1"_s,
            u"drop table tb_AuditLog; update tb_SchemaVersion set Version = 1"_s));
        QVERIFY(StartUp::UpgradeDatabase());
        QVERIFY2(script.messages.isEmpty(), qPrintable(script.texts().join(u'\n')));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        // The query succeeds only if the upgrade has created the table again, and the zero shows
        // that the backup left no row in it.
        QCOMPARE(fixture.queryRaw(u"select count(*) from tb_AuditLog"_s), QStringList{u"0"_s});
    }

    // A first-release database that holds one receipt number twice starts: the later receipt is
    // renumbered, the clerk is told old → new, and the backup taken before stays.
    void sharedReceiptNumbersAreRenumberedAtStart() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        const QString folder = fixture.homeFolder() + u"/before-upgrade"_s;
        DatabaseBackup::ChooseBackupFolder(folder);
        QFile first(TestFixture::sourceDir() + u"/tests/data/schemas/"_s +
                    TestFixture::ForEngine(u"sqlite-0-first.sql"_s, u"postgresql-0-first.sql"_s));
        QVERIFY(first.open(QIODevice::ReadOnly));
        if (TestFixture::OnServer()) {
            // Drops everything the fixture created, so the first schema starts from nothing. The
            // raised message level silences the notices that CASCADE would print for each dropped
            // object.
            fixture.execRaw(
                u"SET client_min_messages = warning; DROP SCHEMA public CASCADE; CREATE SCHEMA public;"_s);
            // The unique index has to go, or the server would refuse the second R0001 inserted
            // below.
            fixture.execRaw(QString::fromUtf8(first.readAll()) + u"; DROP INDEX ux_ReceiptMain_ReceiptNO"_s);
        } else {
            // SQLite treats a file of zero bytes as a new, empty database, so truncating is enough
            // to clear the fixture's schema.
            QFile empty(fixture.databaseFile());
            QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
            empty.close();
            fixture.execRaw(QString::fromUtf8(first.readAll()));
        }
        fixture.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('R0001', 1), ('R0001', 2)"_s);
        QVERIFY(StartUp::UpgradeDatabase());
        QCOMPARE(script.messages.size(), 1);
        QVERIFY2(script.messages.first().text.contains(u"R0001 → R0001-2"_s),
                 qPrintable(script.texts().join(u'\n')));
        // Ordered by ID, the row inserted first keeps R0001 and the second becomes R0001-2.
        QCOMPARE(fixture.queryRaw(u"select ReceiptNO from tb_ReceiptMain order by ID"_s),
                 (QStringList{u"R0001"_s, u"R0001-2"_s}));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    // A read-only data folder or database is said at start, and a save says the same, not SQLite's words.
    void readOnlyDataIsSaid_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only data folder") << true;
        QTest::newRow("read-only database") << false;
    }
    void readOnlyDataIsSaid() {
        LANTING_EMBEDDED_ONLY("a file on this machine");
        QFETCH(bool, folder);
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        // Shows that the untouched fixture passes silently, so the refusal below can come only
        // from the lost write access.
        QVERIFY(StartUp::WarnIfDataReadOnly());
        QVERIFY(script.messages.isEmpty());
        const QString path = folder ? fixture.dataFolder() : fixture.databaseFile();
        // Declared after the fixture and therefore destroyed before it, so the path is writable
        // again by the time the fixture goes.
        const Unwritable unwritable(path);
        if (!unwritable.made())
            QSKIP("cannot make the folder or file read-only here");
        // A file handle opened earlier would keep its right to write whatever the mode says now.
        // Closing makes the next access open the database under the new conditions.
        ADOHelper::CloseFileConnections();

        QVERIFY(!StartUp::WarnIfDataReadOnly());
        QCOMPARE(script.messages.size(), 1);
        const QString said = u"数据目录只读，不能保存收据：%1"_s.arg(path);
        QVERIFY2(script.messages[0].text.startsWith(said), qPrintable(script.messages[0].text));
        script.clear();

        const ReceiptStore::SaveOutcome outcome =
            ReceiptStore::AddReceipt(SampleReceiptInput(u"R1"_s), QDateTime::currentDateTime());
        QVERIFY(!outcome.stored);
        QCOMPARE(script.messages.size(), 1);
        // The save may put words of its own around the sentence, hence contains instead of
        // startsWith. The word "readonly" would betray SQLite's own error text.
        QVERIFY2(script.messages[0].text.contains(said) && !script.messages[0].text.contains(u"readonly"_s),
                 qPrintable(script.messages[0].text));
        QCOMPARE(fixture.queryRaw(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
    }

    void newerDatabaseStopsTheStart() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        // The first call must succeed without a message, so that the later refusal is due to the
        // version number alone.
        QVERIFY(StartUp::UpgradeDatabase());
        QVERIFY(script.messages.isEmpty());

        // Changes just the recorded version and leaves the tables as they are, so the number by
        // itself must stop the start.
        fixture.execRaw(TestFixture::ForEngine(u"PRAGMA user_version = 99"_s,
                                               u"update tb_SchemaVersion set Version = 99"_s));
        QVERIFY(!StartUp::UpgradeDatabase());
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages.first().kind, Dialogs::MessageKind::Error);
        QVERIFY2(script.messages.first().text.contains(u"99"_s), qPrintable(script.messages.first().text));
    }
};

// The icon test needs a GUI application object, which the guiless variant of this macro would not
// create.
QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
