// Where the data lives: the folder asked for, else Data/ beside the program, else the user's data folder;
// a new data folder laid out owner-only from the installed files with a database of the current schema,
// files already there left alone; names under "Data" and the default backup folder follow the choice.
#include "data/AppPaths.h"
#include "data/SchemaUpgrade.h"
#include "data/Settings.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// An installed program's share/lanting-receipt, made from the source tree as the package lays it out.
QString layOutShared(const QString& prefix) {
    // The tree built here mirrors an installation: Language, Template, Config.ini and schema.sql
    // side by side under share/lanting-receipt. The returned path is what SeedDataFolder takes as
    // its second argument.
    const QString shared = prefix + u"/share/lanting-receipt"_s;
    const QString source = TestFixture::sourceDir();
    QDir().mkpath(shared);
    for (const QString& folder : {u"Language"_s, u"Template"_s}) {
        QDir().mkpath(shared + u'/' + folder);
        // The names come from the source folder's own listing, so a language or template added to
        // shipped/ reaches the tests without a list to keep up. Only plain files are listed, not
        // subfolders.
        for (const QString& name : QDir(source + u"/shipped/"_s + folder).entryList(QDir::Files))
            QFile::copy(source + u"/shipped/"_s + folder + u'/' + name, shared + u'/' + folder + u'/' + name);
    }
    QFile::copy(source + u"/shipped/Config.ini"_s, shared + u"/Config.ini"_s);
    // schema.sql sits in the source tree's data folder, not in shipped/, yet lands beside
    // Config.ini, hence the separate copy.
    QFile::copy(source + u"/data/schema.sql"_s, shared + u"/schema.sql"_s);
    return shared;
}

// Asks SQLite directly instead of going through the program's own data layer. The read-only open
// never creates a file, so a missing database gives an empty list rather than a new empty one.
QStringList tablesOf(const QString& file) {
    sqlite3* db = nullptr;
    QStringList names;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        // The sort gives the caller a fixed order to compare with. If the prepare fails, stmt
        // stays null, the step returns no row and the list is empty.
        sqlite3_prepare_v2(
            db, "select name from sqlite_master where type = 'table' and name like 'tb_%' order by 1", -1,
            &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        // An unfinalized statement would make sqlite3_close refuse with SQLITE_BUSY and leave the
        // file open.
        sqlite3_finalize(stmt);
    }
    // Outside the if because SQLite usually hands back a handle even when opening fails, and that
    // one must be released too; closing null does nothing.
    sqlite3_close(db);
    return names;
}

} // namespace

// Follows the data folder through its life: which path is chosen, how it is filled, what is kept
// on a second seeding, and how file names are derived from it. QtTest runs the private slots as
// tests, and choosesTheFolder once per row of its _data function. Each test makes its own
// TestFixture, so none depends on folders left by another.
class TestDataFolder : public QObject {
    Q_OBJECT

private slots:
    // What a user's earlier use of the program left in the real home never reaches a test.
    void eachTestHasItsOwnHome() {
        // Read before a fixture exists, so that the last check compares with the environment the
        // test process was started in.
        const QByteArray realHome = qgetenv("HOME");
        QString firstHome;
        {
            // The inner block ends both fixtures, next before fixture, so the two checks after it
            // see what is left once they are gone.
            TestFixture fixture;
            firstHome = fixture.homeFolder();
            QCOMPARE(QDir::homePath(), firstHome);
            // Qt takes these locations from XDG variables when they are set and from HOME
            // otherwise, so changing HOME alone would not move them all. The slash after the home
            // path matters: without it /tmp/ab would also accept /tmp/abc.
            for (const auto location :
                 {QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation,
                  QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation})
                QVERIFY2(QStandardPaths::writableLocation(location).startsWith(firstHome + u'/'),
                         qPrintable(QStandardPaths::writableLocation(location)));
            // Made in the first home but looked for through QDir::homePath(), which by then must
            // point to the second fixture's home.
            QVERIFY(QDir(firstHome).mkpath(u"澜汀收据（备份目录）"_s));
            TestFixture next;
            QVERIFY(next.homeFolder() != firstHome);
            QVERIFY(!QFileInfo::exists(QDir::homePath() + u"/澜汀收据（备份目录）"_s));
        }
        QCOMPARE(qgetenv("HOME"), realHome);
        QVERIFY(!QFileInfo::exists(firstHome));
    }

    // The rows go down the order of precedence. Each of the first three also fills at least one
    // lower source, so a wrong order gives a different path instead of passing by luck.
    void choosesTheFolder_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("besideProgram");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("expected"); // ~ the fixture's home, @ its program folder
        QTest::newRow("--data-dir first") << "/srv/desk"
                                          << "/srv/other" << true << ""
                                          << "/srv/desk";
        QTest::newRow("then the variable") << ""
                                           << "/srv/other" << true << ""
                                           << "/srv/other";
        QTest::newRow("then Data beside the program") << ""
                                                      << "" << true << "/x"
                                                      << "@/Data";
        QTest::newRow("then XDG_DATA_HOME") << ""
                                            << "" << false << "/x"
                                            << "/x/lanting-receipt/Data";
        // The test sets the variable to an empty string rather than removing it; the XDG rules
        // treat both alike.
        QTest::newRow("XDG_DATA_HOME unset") << ""
                                             << "" << false << ""
                                             << "~/.local/share/lanting-receipt/Data";
        // The XDG rules accept absolute paths only, so "rel" is ignored and the default under the
        // home folder is used.
        QTest::newRow("XDG_DATA_HOME relative") << ""
                                                << "" << false << "rel"
                                                << "~/.local/share/lanting-receipt/Data";
    }
    void choosesTheFolder() {
        QFETCH(QString, requested);
        QFETCH(QString, variable);
        QFETCH(bool, besideProgram);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        TestFixture fixture;
        // The fixture comes with a Data folder beside the program, which would win over
        // XDG_DATA_HOME, so the rows about the user's folder have to remove it.
        if (!besideProgram)
            QVERIFY(QDir(fixture.dataFolder()).removeRecursively());
        qputenv(AppPaths::kDataDirVariable, variable.toUtf8());
        qputenv("XDG_DATA_HOME", xdgDataHome.toUtf8());
        const QString chosen = AppPaths::ChooseDataFolder(requested);
        // Cleared before the comparison, because a failing QCOMPARE returns at once and would
        // leave the variable set for the tests that follow.
        qunsetenv(AppPaths::kDataDirVariable);
        // The fixture's folders are known only at run time, so the rows carry placeholders: with
        // the home at /tmp/h, "~/.local/share" becomes /tmp/h/.local/share.
        expected.replace(u'~', fixture.homeFolder()).replace(u'@', fixture.programFolder());
        QCOMPARE(chosen, expected);
    }

    void seedsNewFolderFromInstalledFiles() {
        TestFixture fixture(false);
        const QString shared = layOutShared(fixture.programFolder() + u"/usr"_s);
        const QString folder = fixture.homeFolder() + u"/.local/share/lanting-receipt/Data"_s;
        // An empty string means success; otherwise the result is a message, as
        // reportsMissingInstalledFiles shows.
        QCOMPARE(AppPaths::SeedDataFolder(folder, shared), QString());

        // Exact modes are compared, so a copied file that merely kept its source's permissions,
        // often 0644, would fail.
        QCOMPARE(TestFixture::ModeOf(folder), 0700);
        QCOMPARE(TestFixture::ModeOf(folder + u"/Data.mdb"_s), 0600);
        QCOMPARE(TestFixture::ModeOf(folder + u"/Config.ini"_s), 0600);
        // The whole list is compared, so an extra table fails as well as a missing one. The
        // parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE(tablesOf(folder + u"/Data.mdb"_s),
                 (QStringList{u"tb_AuditLog"_s, u"tb_PrintSetting"_s, u"tb_ReceiptDetail"_s,
                              u"tb_ReceiptMain"_s, u"tb_Remark"_s, u"tb_Room"_s, u"tb_User"_s}));
        // A new database must already carry the program's version, or it would look like one that
        // is due for an upgrade.
        QCOMPARE(SchemaUpgrade::SqliteVersion(folder + u"/Data.mdb"_s), SchemaUpgrade::ProgramVersion());
        for (const QString& sub : {u"Language"_s, u"Template"_s}) {
            const QStringList shipped = QDir(shared + u'/' + sub).entryList(QDir::Files);
            // Without this check two empty lists would compare equal below, and first() needs at
            // least one entry.
            QVERIFY(!shipped.isEmpty());
            QCOMPARE(QDir(folder + u'/' + sub).entryList(QDir::Files), shipped);
            QCOMPARE(TestFixture::ModeOf(folder + u'/' + sub + u'/' + shipped.first()), 0600);
        }
    }

    // Seeds a folder already in use, after three changes: a room added, Config.ini cut down to one
    // key, and one template deleted. The first two must survive, while the deleted file must come
    // back.
    void keepsWhatIsThere() {
        TestFixture fixture;
        const QString shared = layOutShared(fixture.programFolder() + u"/usr"_s);
        fixture.execRaw(u"insert into tb_Room(RoomNo) values('808')"_s);
        QFile config(fixture.configFile());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                config.write("[Main]\r\nX=1\r\n") > 0);
        // Closing writes out what QFile still buffers; otherwise the seeding could meet an empty
        // Config.ini.
        config.close();
        QFile::remove(fixture.dataFolder() + u"/Template/三等分无明细.fr3"_s);

        QCOMPARE(AppPaths::SeedDataFolder(fixture.dataFolder(), shared), QString());
        QCOMPARE(fixture.queryRaw(u"select RoomNo from tb_Room"_s), QStringList{u"808"_s});
        QVERIFY(config.open(QIODevice::ReadOnly));
        QCOMPARE(config.readAll(), QByteArray("[Main]\r\nX=1\r\n"));
        QVERIFY(
            QFile::exists(fixture.dataFolder() + u"/Template/三等分无明细.fr3"_s)); // a missing one returns
    }

    void reportsMissingInstalledFiles() {
        TestFixture fixture(false);
        const QString folder = fixture.homeFolder() + u"/data"_s;
        const QString failure = AppPaths::SeedDataFolder(folder, fixture.programFolder() + u"/nowhere"_s);
        QVERIFY2(failure.contains(u"Config.ini"_s), qPrintable(failure));
        // Seeding leaves existing files alone, so a database left by a failed attempt would be
        // kept by the next one. None may be there.
        QVERIFY(!QFile::exists(folder + u"/Data.mdb"_s));
    }

    void dataNamesAndBackupFolderFollowTheChoice() {
        TestFixture fixture;
        // A Windows path with a drive letter, which LocalizeWindowsDefault has to turn into a
        // folder that makes sense here.
        const QString backupDefault = u"D:\\澜汀收据（备份目录）"_s;
        // A program folder's own Data/: the backups go to the home folder as they always did.
        QCOMPARE(AppPaths::ConfigFile(), fixture.dataFolder() + u"/Config.ini"_s);
        QCOMPARE(AppPaths::LocalizeWindowsDefault(backupDefault),
                 fixture.homeFolder() + u"/澜汀收据（备份目录）"_s);

        // The test creates nothing at this path; what follows compares names, not files.
        const QString chosen = fixture.homeFolder() + u"/shared/Data"_s;
        AppPaths::SetDataFolder(chosen);
        QCOMPARE(AppPaths::ConfigFile(), chosen + u"/Config.ini"_s);
        QCOMPARE(AppPaths::DatabaseFile(), chosen + u"/Data.mdb"_s);
        QCOMPARE(AppPaths::TemplateFile(u"A"_s), chosen + u"/Template/A.fr3"_s);
        // The leading "data" matches in any case and with a backslash, and is replaced by the
        // chosen folder as a whole.
        QCOMPARE(AppPaths::Resolve(u"data\\Language"_s), chosen + u"/Language"_s);
        // Starts with the same four letters but has no Data component, so it stays with the
        // program folder: the match is on a whole path part, not a prefix.
        QCOMPARE(AppPaths::Resolve(u"Database.txt"_s), fixture.programFolder() + u"/Database.txt"_s);
        // With a folder chosen elsewhere the backups go beside it: .../shared/Data gives
        // .../shared/ plus the backup name, where the program's own Data gave the home folder.
        QCOMPARE(AppPaths::LocalizeWindowsDefault(backupDefault),
                 fixture.homeFolder() + u"/shared/澜汀收据（备份目录）"_s);

        // A new program folder (the next test's) takes its own Data/ again.
        AppPaths::SetProgramFolder(fixture.programFolder());
        // The same program folder is passed again, and even so the earlier SetDataFolder choice is
        // dropped. That choice is process-wide and would otherwise outlive this test.
        QCOMPARE(AppPaths::DataFolder(), fixture.dataFolder());
    }
};

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
