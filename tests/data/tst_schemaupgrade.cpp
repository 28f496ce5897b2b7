// Schema versions on both engines: a database of every earlier schema is brought to the program's version
// with every row kept, after one backup; a newer one is refused untouched; a step that fails leaves its
// database as it was; the steps compiled in are the files under data/migrations, and the schema texts
// make databases of the version the steps lead to, with the same indexes.
#include "data/ADOHelper.h"
#include "data/SchemaUpgrade.h"
#include "tests/support/DataTestCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty text, so a missing schema or step shows up in the
// caller's check and not here.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every row of every table, each as one text, so that a lost or altered value shows.
QStringList allRows(const TestFixture& fixture) {
    // The columns are named one by one, so a column that a step adds or moves does not change the
    // text of a row. The name index is an SQL keyword and has to stay in quotes.
    const QList<QPair<QString, QStringList>> tables = {
        {u"tb_User"_s, {u"UserName"_s, u"RealName"_s, u"PWD"_s, u"Power"_s, u"Status"_s}},
        {u"tb_Room"_s, {u"RoomNo"_s, u"Charge"_s, u"Deposit"_s}},
        {u"tb_Remark"_s, {u"Name"_s}},
        {u"tb_ReceiptMain"_s,
         {u"ReceiptNO"_s, u"ReceiptDate"_s, u"RoomNo"_s, u"Deposit"_s, u"CheckIn"_s, u"CheckOut"_s,
          u"Payee"_s, u"Total"_s, u"TotalBig"_s, u"TotalBig1"_s, u"Remark"_s}},
        {u"tb_ReceiptDetail"_s,
         {u"\"index\""_s, u"ReceiptNO"_s, u"Name"_s, u"Phone"_s, u"IDCard"_s, u"PlateNo"_s, u"Address"_s,
          u"VIP"_s}},
        {u"tb_PrintSetting"_s, {u"Logo"_s, u"QRCode"_s, u"ReceiptTitle"_s, u"BottomRemark"_s}}};
    QStringList rows;
    for (const auto& [table, columns] : tables) {
        QStringList values{u"cast(id as text)"_s};
        // Joining text with NULL gives NULL in SQL, so a single empty column would blank the whole
        // row. The mark stands in for it and also keeps NULL apart from an empty text.
        for (const QString& column : columns)
            values << u"coalesce(cast(%1 as text), '∅')"_s.arg(column);
        // The order by id makes two readings comparable as lists. A remark with id 1 comes out as
        // "tb_Remark: 1|安静的房间".
        const QStringList tableRows =
            fixture.queryRaw(u"select %1 from %2 order by id"_s.arg(values.join(u" || '|' || "_s), table));
        for (const QString& row : tableRows)
            rows << table + u": "_s + row;
    }
    return rows;
}

// Eight rows with the values an upgrade could spoil: an apostrophe, Chinese text, NULLs, a
// fraction and a gap in the index column (1, then 3). The receipt number a2 is in lower case so
// that a later A2 can test the unique index. The update adds no row; it needs the print setting
// with id 1 that comes with the schema.
const QString kRows =
    u"insert into tb_Room(RoomNo, Charge, Deposit) values('101', '120.5', '100'), ('A203', '80', '50');"
    "insert into tb_Remark(Name) values('安静的房间');"
    "insert into tb_User(UserName, RealName, PWD, Power, Status) values('clerk', '前台', 'h', '操作员', "
    "'有效');"
    "update tb_PrintSetting set ReceiptTitle = '某某宾馆' where id = 1;"
    "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, RoomNo, CheckIn, Total, TotalBig, Remark) values"
    " ('A1', '2016-08-28 09:05:07', '101', '2016-08-28 00:00:00', 360, '叁佰陆拾元整', 'O''Brien'),"
    " ('a2', '2016-08-29 10:00:00', 'A203', NULL, 100.5, NULL, NULL);"
    "insert into tb_ReceiptDetail(\"index\", ReceiptNO, Name, IDCard) values(1, 'A1', '张三', "
    "'11010519491231002X'),"
    " (3, 'A1', '李四', NULL);"_s;

// The server keeps its version in a table row, an SQLite database in its own user_version. If the
// table has no row the answer is -1, which no version equals, so the check fails instead of taking
// it for version 0.
int engineVersion(const TestFixture& fixture) {
    return TestFixture::OnServer()
               ? fixture.queryRaw(u"select Version from tb_SchemaVersion"_s).value(0, u"-1"_s).toInt()
               : SchemaUpgrade::SqliteVersion(fixture.databaseFile());
}

} // namespace

class TestSchemaUpgrade : public DataTestCase {
    Q_OBJECT

    int backups = 0;

    // Replaces the fixture's database with one laid out by an earlier schema text.
    void layOut(const QString& schemaFile) {
        const QString schema = readText(TestFixture::sourceDir() + u"/tests/data/schemas/"_s + schemaFile);
        // Checked before anything is removed, since an unreadable schema file arrives here as
        // empty text.
        QVERIFY(!schema.isEmpty());
        if (TestFixture::OnServer()) {
            // Dropping the public schema takes its tables, indexes and functions with it, whatever
            // the current layout holds. The message level silences the notices about each dropped
            // object.
            fixture->execRaw(
                u"SET client_min_messages = warning; DROP SCHEMA public CASCADE; CREATE SCHEMA public;"_s);
        } else {
            // An empty file is a valid SQLite database without tables and with user_version 0. The
            // QFile closes at the end of this block, before the schema is run on the file.
            QFile::remove(fixture->databaseFile());
            QFile empty(fixture->databaseFile());
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        fixture->execRaw(schema);
    }

    SchemaUpgrade::Outcome upgrade(bool backupSucceeds = true) {
        const auto backup = [this, backupSucceeds] {
            // Counted before the answer is given, so a failed backup counts as well.
            ++backups;
            return backupSucceeds;
        };
        return TestFixture::OnServer()
                   ? SchemaUpgrade::UpgradeServer(ADOHelper::GetConnString(ADOHelper::kPostgreSql), backup)
                   : SchemaUpgrade::UpgradeSqlite(fixture->databaseFile(), backup);
    }

    // The indexes as the engine describes them, for comparing a fresh database with an upgraded one.
    QStringList indexes() const {
        // Both queries sort, so the order in which indexes were created does not matter. SQLite
        // has no SQL text for the indexes it makes itself for primary keys and unique constraints,
        // and these are left out.
        return TestFixture::OnServer()
                   ? fixture->queryRaw(
                         u"select indexdef from pg_indexes where schemaname = 'public' order by 1"_s)
                   : fixture->queryRaw(
                         u"select sql from sqlite_master where type = 'index' and sql is not null "
                         "order by name"_s);
    }

    // The count starts again for each run, data rows included; otherwise the second row of a
    // data-driven test would find 2 where it expects 1.
    void prepare() override { backups = 0; }

    // The first schema of the engine, whose receipt numbers may repeat (on the server, once its unique
    // index was dropped by hand).
    void layOutWithSharedNumbers() {
        layOut(TestFixture::ForEngine(u"sqlite-0-first.sql"_s, u"postgresql-0-first.sql"_s));
        if (TestFixture::OnServer())
            fixture->execRaw(u"DROP INDEX ux_ReceiptMain_ReceiptNO"_s);
    }

private slots:
    void stepsAreTheFilesOfEachEngine() {
        // Steps are compiled in for both engines, so both lists are checked whichever engine the
        // tests run on.
        for (const QString& engine : {u"sqlite"_s, u"postgresql"_s}) {
            const QDir folder(TestFixture::sourceDir() + u"/data/migrations/"_s + engine);
            // Sorted by name, which equals the order of the numbers because they are padded to
            // three digits.
            const QStringList files = folder.entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
            // Equal sizes also keep the index into Steps in range in the loop below.
            QCOMPARE(SchemaUpgrade::Steps(engine).size(), files.size());
            for (int i = 0; i < files.size(); ++i) {
                // Numbers start at 1 without gaps or repeats: the file at position 0 must begin
                // with 001-, the one at position 9 with 010-.
                QVERIFY2(files.at(i).startsWith(u"%1-"_s.arg(i + 1, 3, 10, QLatin1Char('0'))),
                         qPrintable(files.at(i)));
                QCOMPARE(SchemaUpgrade::Steps(engine).at(i), readText(folder.filePath(files.at(i))));
            }
        }
        QVERIFY(SchemaUpgrade::ProgramVersion() >= 1);
        // A version is a count of steps, so a new step file raises the program's version by one.
        QCOMPARE(SchemaUpgrade::Steps(u"postgresql"_s).size(), SchemaUpgrade::ProgramVersion());
    }

    void freshDatabaseIsCurrent() {
        // Ties the full schema text to the steps: a step added without raising the version in the
        // schema text fails here.
        QCOMPARE(engineVersion(*fixture), SchemaUpgrade::ProgramVersion());
        const auto outcome = upgrade();
        QCOMPARE(outcome.kind, SchemaUpgrade::Outcome::Current);
        // A database that is already current must not cost a backup.
        QCOMPARE(backups, 0);
    }

    void upgradesEveryEarlierSchema_data() {
        QTest::addColumn<QString>("schema");
        if (TestFixture::OnServer()) {
            QTest::newRow("first server schema") << u"postgresql-0-first.sql"_s;
            QTest::newRow("server schema with instr") << u"postgresql-0-with-instr.sql"_s;
        } else {
            QTest::newRow("first schema") << u"sqlite-0-first.sql"_s;
            QTest::newRow("unique receipt numbers") << u"sqlite-0-unique-number.sql"_s;
        }
    }
    void upgradesEveryEarlierSchema() {
        QFETCH(QString, schema);
        const QStringList freshIndexes = indexes();
        layOut(schema);
        fixture->execRaw(kRows);
        const QStringList before = allRows(*fixture);
        QCOMPARE(before.size(), 10);

        const auto outcome = upgrade();
        QVERIFY2(outcome.kind == SchemaUpgrade::Outcome::Upgraded, qPrintable(outcome.message));
        QCOMPARE(outcome.from, 0);
        QCOMPARE(outcome.to, SchemaUpgrade::ProgramVersion());
        QCOMPARE(backups, 1);
        QCOMPARE(allRows(*fixture), before);
        QCOMPARE(engineVersion(*fixture), SchemaUpgrade::ProgramVersion());
        QCOMPARE(indexes(), freshIndexes);
        // Receipts stored before their charge and days were kept have none: their totals stand alone. They
        // have no payment method either, and none is voided.
        QCOMPARE(fixture->queryRaw(u"select ReceiptNO || '|' || coalesce(Charge, '∅') || '|' || "
                                   "coalesce(Days, '∅') || '|' || coalesce(Payment, '∅') || '|' || "
                                   "coalesce(VoidReason, '∅') from tb_ReceiptMain order by ID"_s),
                 (QStringList{u"A1|∅|∅|∅|∅"_s, u"a2|∅|∅|∅|∅"_s}));
        // The unique receipt number holds, letter case disregarded.
        QVERIFY(!fixture->execRawFailure(u"insert into tb_ReceiptMain(ReceiptNO) values('A2')"_s).isEmpty());

        // Once current, a second start changes and saves nothing.
        QCOMPARE(upgrade().kind, SchemaUpgrade::Outcome::Current);
        QCOMPARE(backups, 1);
    }

    void refusesNewerDatabase() {
        fixture->execRaw(kRows);
        const int newer = SchemaUpgrade::ProgramVersion() + 1;
        // Only the recorded version is raised; the tables stay as they are. The number is put into
        // whichever of the two statements ForEngine picks.
        fixture->execRaw(TestFixture::ForEngine(u"PRAGMA user_version = %1"_s,
                                                u"update tb_SchemaVersion set Version = %1"_s)
                             .arg(newer));
        const QStringList before = allRows(*fixture);
        const auto outcome = upgrade();
        QCOMPARE(outcome.kind, SchemaUpgrade::Outcome::TooNew);
        QVERIFY(!outcome.usable());
        // The message has to name the version found, so that the user can tell which program is
        // needed.
        QVERIFY2(outcome.message.contains(QString::number(newer)) && outcome.message.contains(u"新版"_s),
                 qPrintable(outcome.message));
        // The version is judged before the backup is asked for, so a refusal leaves no copy
        // behind.
        QCOMPARE(backups, 0);
        QCOMPARE(engineVersion(*fixture), newer);
        QCOMPARE(allRows(*fixture), before);
    }

    void failedStepLeavesDatabaseAsItWas_data() {
        QTest::addColumn<bool>("backupSucceeds");
        QTest::newRow("renumbering refused") << true;
        QTest::newRow("backup failed") << false;
    }
    void failedStepLeavesDatabaseAsItWas() {
        QFETCH(bool, backupSucceeds);
        layOutWithSharedNumbers();
        fixture->execRaw(kRows);
        fixture->execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values('A1', 1)"_s);
        fixture->refuseRows(u"UPDATE"_s, u"tb_ReceiptMain"_s);
        const QStringList before = allRows(*fixture);
        const QStringList indexesBefore = indexes();

        const auto outcome = upgrade(backupSucceeds);
        QCOMPARE(outcome.kind, SchemaUpgrade::Outcome::Failed);
        QCOMPARE(outcome.to, 0);
        QVERIFY2(outcome.message.contains(backupSucceeds ? u"第 1 版"_s : u"备份"_s),
                 qPrintable(outcome.message));
        QCOMPARE(backups, 1);
        QCOMPARE(allRows(*fixture), before);
        QCOMPARE(indexes(), indexesBefore);
        if (TestFixture::OnServer())
            QCOMPARE(fixture->queryRaw(u"select to_regclass('tb_schemaversion') is null"_s),
                     QStringList{u"t"_s});
        else
            QCOMPARE(SchemaUpgrade::SqliteVersion(fixture->databaseFile()), 0);
    }

    // The first databases took one number twice. The earliest receipt keeps it, each later one gets it
    // with a suffix, its guest lines go with it where the rows' order tells (stored one after the other,
    // as many runs as receipts) and otherwise stay with the earliest; every row is kept.
    void sharedNumbersAreRenumbered() {
        layOutWithSharedNumbers();
        fixture->execRaw(kRows);
        // A1 (kRows) with guests 张三 and 李四; a later A1 with 王五 and 赵六; a third 'a1' with 钱八;
        // a2 twice, its one run of guests (孙七) cannot tell which receipt it was stored with.
        const QString receipt = u"insert into tb_ReceiptMain(ReceiptNO, Total) values('%1', %2);"_s;
        const QString guest =
            u"insert into tb_ReceiptDetail(\"index\", ReceiptNO, Name) values(%1, '%2', '%3');"_s;
        fixture->execRaw(guest.arg(1).arg(u"a2"_s, u"孙七"_s));
        fixture->execRaw(receipt.arg(u"A1"_s).arg(2));
        fixture->execRaw(guest.arg(1).arg(u"A1"_s, u"王五"_s) + guest.arg(2).arg(u"A1"_s, u"赵六"_s));
        fixture->execRaw(receipt.arg(u"a1"_s).arg(3) + guest.arg(1).arg(u"a1"_s, u"钱八"_s));
        fixture->execRaw(receipt.arg(u"A2"_s).arg(4));
        fixture->execRaw(receipt.arg(u"A1-2"_s).arg(5)); // the first suffix is taken already
        const int rowsBefore = allRows(*fixture).size();

        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"renumbered receipts sharing a number: "
                                                           "A1 → A1-3, a1 → a1-4, A2 → A2-2$"_s));
        const auto outcome = upgrade();
        QVERIFY2(outcome.kind == SchemaUpgrade::Outcome::Upgraded, qPrintable(outcome.message));
        QCOMPARE(backups, 1);
        const QStringList lines{u"A1 → A1-3"_s, u"a1 → a1-4"_s, u"A2 → A2-2"_s};
        QCOMPARE(outcome.renumbered, lines);
        for (const QString& line : lines)
            QVERIFY2(outcome.message.contains(line), qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(u"重复的收据编号"_s), qPrintable(outcome.message));
        QCOMPARE(fixture->queryRaw(
                     u"select ReceiptNO || ' ' || cast(ID as text) from tb_ReceiptMain order by ID"_s),
                 (QStringList{u"A1 1"_s, u"a2 2"_s, u"A1-3 3"_s, u"a1-4 4"_s, u"A2-2 5"_s, u"A1-2 6"_s}));
        QCOMPARE(fixture->queryRaw(u"select ReceiptNO || ' ' || Name from tb_ReceiptDetail order by ID"_s),
                 (QStringList{u"A1 张三"_s, u"A1 李四"_s, u"a2 孙七"_s, u"A1-3 王五"_s, u"A1-3 赵六"_s,
                              u"a1-4 钱八"_s}));
        QCOMPARE(allRows(*fixture).size(), rowsBefore);
        QCOMPARE(engineVersion(*fixture), SchemaUpgrade::ProgramVersion());
        QVERIFY(
            !fixture->execRawFailure(u"insert into tb_ReceiptMain(ReceiptNO) values('a1-3')"_s).isEmpty());
    }

    void createsNewEmbeddedDatabase() {
        LANTING_EMBEDDED_ONLY("the server database is created by its administrator");
        const QString schema = TestFixture::sourceDir() + u"/data/schema.sql"_s;
        const QString file = fixture->dataFolder() + u"/New.mdb"_s;
        // An empty answer means success; a failure comes back as a message.
        QCOMPARE(SchemaUpgrade::CreateSqliteDatabase(file, schema), QString());
        // Qt reports the rights of the owner and of the current user separately. Together these
        // four flags mean that the owner alone may read and write the file.
        QCOMPARE(QFileInfo(file).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(SchemaUpgrade::SqliteVersion(file), SchemaUpgrade::ProgramVersion());
        // No file with the .new suffix may stay beside the database, after a success or after a
        // failure.
        QVERIFY(!QFileInfo::exists(file + u".new"_s));

        // An existing file is never replaced; a missing schema leaves nothing behind.
        QVERIFY(SchemaUpgrade::CreateSqliteDatabase(file, schema).contains(u"已经存在"_s));
        // Both failures below use this one name, so the first must leave it free for the second.
        const QString other = fixture->dataFolder() + u"/Other.mdb"_s;
        QVERIFY(!SchemaUpgrade::CreateSqliteDatabase(other, schema + u".missing"_s).isEmpty());
        QVERIFY(!QFileInfo::exists(other));
        QFile broken(fixture->dataFolder() + u"/broken.sql"_s);
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("CREATE TABLE oops (;") > 0);
        // Closing writes the buffered text to disk; until then the schema could be read as empty.
        broken.close();
        QVERIFY(!SchemaUpgrade::CreateSqliteDatabase(other, broken.fileName()).isEmpty());
        QVERIFY(!QFileInfo::exists(other) && !QFileInfo::exists(other + u".new"_s));
    }
};

QTEST_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
