// Copying an embedded database with receipts, guests, rooms, remarks, users and print settings into an
// empty server database (scripts/with-postgres starts one; without it the tests skip): every row arrives,
// the counts are checked, the file stays as it was, and a server that already holds data is refused.
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "data/ServerMigration.h"
#include "data/Settings.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/ServerTestCase.h"
#include "tests/support/TestFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString serverConnString() {
    return ADOHelper::GetConnString(ADOHelper::kPostgreSql);
}

// The digest covers all bytes of the file, so a change outside the rows, such as in the header,
// shows as well.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Two databases are in play: program holds the embedded file that is copied from, database is the
// server that is copied to. Rows are put into the first and results are read from the second.
class TestServerMigration : public ServerTestCase {
    Q_OBJECT

public:
    // The embedded file has to be asked for, because it is the source of each copy.
    TestServerMigration() : ServerTestCase({.withEmbeddedFile = true}) {}

protected:
    void prepare() override {
        // Eight new rows. With the admin user and the print setting that are there from the start,
        // the file holds 10 rows in six tables. The brackets around index are a form of quoting
        // that SQLite accepts.
        program->execRaw(
            u"insert into tb_Room(RoomNo, Charge, Deposit) values('101', '120.5', '100'), ('A203', '80', "
            u"'50');"
            "insert into tb_Remark(Name) values('安静的房间');"
            "insert into tb_User(UserName, RealName, PWD, Power, Status) values('clerk', '前台', 'h', "
            "'操作员', '有效');"
            "update tb_PrintSetting set ReceiptTitle = '某某宾馆' where id = 1;"
            "insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, RoomNo, CheckIn, Total, Remark) values"
            " ('A1', '2016-08-28 09:05:07', '101', '2016-08-28 00:00:00', 360, 'O''Brien'),"
            " ('A2', '2016-08-29 10:00:00', 'A203', NULL, 100.5, NULL);"
            "insert into tb_ReceiptDetail([index], ReceiptNO, Name) values(1, 'A1', '张三'), (3, 'A1', '李四');"_s);
    }

private slots:
    void copiesEveryRowAndLeavesTheFile() {
        const QByteArray before = fileHash(program->databaseFile());
        // Each call appends two numbers, done and total, so the last two entries are the last
        // report.
        QList<int> progress;
        const auto result =
            ServerMigration::CopyEmbeddedToServer(program->databaseFile(), serverConnString(), u"0042"_s,
                                                  [&](int done, int total) { progress << done << total; });
        QVERIFY2(result.copied, qPrintable(result.message));
        QCOMPARE(fileHash(program->databaseFile()), before);
        // The final report must reach the total: 2 users, 2 rooms, 1 remark, 1 print setting, 2
        // receipts and 2 guests make 10.
        QCOMPARE(progress.mid(progress.size() - 2), (QList<int>{10, 10}));
        // One count for each copied table.
        QCOMPARE(result.counts.size(), 6);
        // An empty server already has its own admin. The copy has to replace that row, not add to
        // it, or admin would be listed twice; the single print setting below follows the same
        // rule.
        QCOMPARE(database->queryRaw(u"select UserName from tb_User order by id"_s),
                 (QStringList{u"admin"_s, u"clerk"_s}));
        QCOMPARE(database->queryRaw(u"select ReceiptTitle from tb_PrintSetting"_s),
                 QStringList{u"某某宾馆"_s});
        // Reading the row as one text also checks the form of the values: 360 gains no decimals,
        // 100.5 keeps its fraction and the dates keep their seconds. The coalesce calls keep a
        // NULL from turning the whole line into NULL.
        QCOMPARE(database->queryRaw(
                     u"select ReceiptNO || '|' || ReceiptDate || '|' || coalesce(CheckIn::text, '') || "
                     "'|' || Total || '|' || coalesce(Remark, '-') from tb_ReceiptMain order by id"_s),
                 (QStringList{u"A1|2016-08-28 09:05:07|2016-08-28 00:00:00|360|O'Brien"_s,
                              u"A2|2016-08-29 10:00:00||100.5|-"_s}));
        // The gap between 1 and 3 stays; guests are not numbered anew.
        QCOMPARE(database->queryRaw(u"select \"index\" || Name from tb_ReceiptDetail order by id"_s),
                 (QStringList{u"1张三"_s, u"3李四"_s}));
        // The number handed to the copy becomes the server's counter, as text, so its leading
        // zeros survive.
        QCOMPARE(database->queryRaw(u"select Value from tb_Counter"_s), QStringList{u"0042"_s});
        // Rows added later on the server follow the copied identities.
        QVERIFY(ADOHelper::ExecInsert(u" insert into tb_Room(RoomNo) values('301')"_s, ADOHelper::kAccess));
        // The copied rooms have ids 1 and 2. If the server's sequence were not moved past them, it
        // would offer 1 again for the new room.
        QCOMPARE(database->queryRaw(u"select id from tb_Room where RoomNo = '301'"_s), QStringList{u"3"_s});
    }

    // The copy's row of the trail is written on the server with the rows, or not at all.
    void copyWritesItsTrailRow() {
        // The trail row is passed as a finished insert statement, which the copy runs along with
        // its own.
        const QString row =
            AuditTrail::InsertStatement({u"2026-03-07 09:00:00"_s, u"admin"_s, AuditTrail::kCopyToServer,
                                         u"Data.mdb"_s, QString(), QString()});
        // The progress callback may be left empty.
        QVERIFY(ServerMigration::CopyEmbeddedToServer(program->databaseFile(), serverConnString(), u"0042"_s,
                                                      {}, row)
                    .copied);
        QCOMPARE(
            database->queryRaw(u"select UserName || '|' || Operation || '|' || Target from tb_AuditLog"_s),
            QStringList{u"admin|"_s + AuditTrail::kCopyToServer + u"|Data.mdb"_s});
    }

    void refusesAServerThatHoldsData() {
        // One remark is enough to count as data, while the admin user and print setting of a new
        // server are not, since the copy above succeeds with them present.
        database->execRaw(u"insert into tb_Remark(Name) values('已有')"_s);
        const auto result =
            ServerMigration::CopyEmbeddedToServer(program->databaseFile(), serverConnString(), u"0042"_s);
        QVERIFY(!result.copied);
        QVERIFY2(result.message.contains(u"不是空的"_s), qPrintable(result.message));
        // The refusal comes before anything is written: no receipts have arrived and clerk is not
        // among the users.
        QCOMPARE(database->queryRaw(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
        QCOMPARE(database->queryRaw(u"select UserName from tb_User"_s), QStringList{u"admin"_s});
    }

    void aFailedRowUndoesTheWholeCopy() {
        // SQLite stores text in a number column when it cannot convert it, so the file accepts
        // this row. The server's column does not, and the copy breaks off there.
        program->execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values('bad', 'not a number')"_s);
        const QString row = AuditTrail::InsertStatement(
            {QString(), u"admin"_s, AuditTrail::kCopyToServer, u"Data.mdb"_s, QString(), QString()});
        const auto result = ServerMigration::CopyEmbeddedToServer(program->databaseFile(), serverConnString(),
                                                                  u"0042"_s, {}, row);
        QVERIFY(!result.copied);
        QVERIFY(!result.message.isEmpty());
        // The trail row must go with the rest, or the trail would report a copy that never took
        // place.
        QCOMPARE(database->queryRaw(u"select count(*) from tb_AuditLog"_s), QStringList{u"0"_s});
        QCOMPARE(database->queryRaw(u"select count(*) from tb_Room"_s), QStringList{u"0"_s});
        // The server's own admin is there again, and clerk is not, so replacing the users was
        // undone as well.
        QCOMPARE(database->queryRaw(u"select UserName from tb_User"_s), QStringList{u"admin"_s});
    }
};

QTEST_MAIN(TestServerMigration)
#include "tst_servermigration.moc"
