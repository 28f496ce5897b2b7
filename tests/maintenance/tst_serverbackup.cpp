// Backup and restore when the program works on the PostgreSQL server: pg_dump archives in the backup
// folder under the usual names, a restore that brings the saved rows back after the current ones were
// backed up, refusals that change nothing, and the password kept off every command line and message.
// Needs the throwaway server of scripts/with-postgres; skips without it.
#include "app/GlobalHelper.h"
#include "data/AuditTrail.h"
#include "data/PasswordHash.h"
#include "data/Settings.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/ServerBackup.h"
#include "maintenance/ServerRestore.h"
#include "maintenance/TfrmDatabaseRestore.h"
#include "masterdata/RoomStore.h"
#include "masterdata/UserStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/SampleReceipt.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>
#include <memory>

using namespace Qt::StringLiterals;
using DatabaseBackup::RestoreResult;

// Qt Test calls init before each test function and each data row and cleanup after it, so a case
// starts with a new server fixture, receipts A1 and A2, an unused backup folder and administrator
// power. Most cases follow one path: RunBackup writes an archive for the time `first`, SQL sent
// straight to the server changes the rows, RunRestore runs for the time `second`, and the
// receipts, the folder's files and LastFailure are compared. Backup names follow from folder and
// time, so tests work out a path with BackupFileName instead of searching for it. The signed-in
// power and the chosen folder are shared global state, which is why init sets them again.
class TestServerBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> server;
    // Held by pointer so that each test gets its own directory; destroying the object deletes the
    // directory with all archives in it.
    std::unique_ptr<QTemporaryDir> backups;
    // A subfolder with a Chinese name, so the non-ASCII path passes through the backup tools in
    // these tests. Nothing in this class creates it.
    QString backupFolder;
    // Stands for the moment of the backup, `second` for the moment of the restore. They must
    // differ: a restore first backs up the current rows under its own time, and a backup refuses a
    // name that is already taken.
    const QDateTime first{QDate(2016, 8, 28), QTime(9, 5, 7)};
    const QDateTime second{QDate(2016, 8, 28), QTime(9, 6, 0)};

    // The explicit order makes the result comparable with a fixed list; without it the server may
    // return the rows in whatever order it likes.
    QStringList receipts() const {
        return server->database.queryRaw(u"select ReceiptNO from tb_ReceiptMain order by ReceiptNO"_s);
    }
    // Hidden files are listed too, so a temporary file with a leading dot would also upset the
    // comparisons. A folder that does not exist yet gives an empty list.
    QStringList backupFiles() const { return QDir(backupFolder).entryList(QDir::Files | QDir::Hidden); }
    // Writes a file that is no pg_dump archive. It lies outside backupFolder, so the checks that
    // no backup was made still see an empty list. A failed write ends the whole run with qFatal,
    // because a test macro's bare return does not fit a function returning QString.
    QString garbageFile() const {
        const QString path = server->program.programFolder() + u"/garbage.bak"_s;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("SQLite format 3\0 not a dump at all") <= 0)
            qFatal("cannot write the garbage file");
        // The local QFile closes on return, which flushes the bytes before the restore opens the
        // path.
        return path;
    }

private slots:
    // Builds the common starting state. Skipping here, before the fixture is made, keeps a machine
    // without the server from failing each test.
    void init() {
        if (!PgTestDatabase::Available())
            QSKIP(qPrintable(PgTestDatabase::SkipReason()));
        server = std::make_unique<ServerFixture>();
        // The totals matter as well as the numbers: the round trip test changes A2 and expects its
        // 180 back.
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values"
                                 " ('A1', '2016-08-28 09:05:07', 360), ('A2', '2016-08-28 10:00:00', 180)"_s);
        backups = std::make_unique<QTemporaryDir>();
        backupFolder = backups->path() + u"/备份"_s;
        DatabaseBackup::ChooseBackupFolder(backupFolder);
        DialogScript::Install();
        // One data row lowers this global to ordinary power; setting it here keeps that from
        // reaching the tests that follow.
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    }
    // Ends the old fixture now; left to the assignment in init, the new one would be built while
    // the old one still existed. Resetting an empty pointer does nothing, so this also holds when
    // init skipped early.
    void cleanup() {
        server.reset();
        backups.reset();
    }

    // Restores twice: first the original archive, then the one the first restore made of the rows
    // it was about to replace.
    void backupThenRestoreBringsTheRowsBack() {
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::LastFailure()));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        QCOMPARE(backupFiles(), QStringList{QFileInfo(saved).fileName()}); // no temporary file left
        // Masks out all but the read bits of group and others and expects none: mode 0600 passes,
        // 0640 or 0644 fails. The archive holds guest data and password hashes.
        QCOMPARE(QFile::permissions(saved) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(ServerBackup::IsReceiptArchive(saved));

        // One row deleted, one changed and one added, so the restore has to bring back A1, return
        // A2 from 1 to 180 and remove B9. Merely adding missing rows would not pass.
        server->database.execRaw(u"delete from tb_ReceiptMain where ReceiptNO = 'A1';"
                                 "update tb_ReceiptMain set Total = 1 where ReceiptNO = 'A2';"
                                 "insert into tb_ReceiptMain(ReceiptNO, Total) values ('B9', 90)"_s);
        // The blanks around the path must be ignored, as in text typed into a field. The enum is
        // cast to int so that a failed comparison prints both values.
        QCOMPARE(int(DatabaseBackup::RunRestore(u"  "_s + saved + u" "_s, second)),
                 int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
        QCOMPARE(server->database.queryRaw(u"select Total from tb_ReceiptMain where ReceiptNO = 'A2'"_s),
                 QStringList{u"180"_s});
        // The data replaced was backed up first, and that archive holds it.
        const QString before = DatabaseBackup::BackupFileName(backupFolder, second);
        QVERIFY(ServerBackup::IsReceiptArchive(before));
        // A third time is needed: this restore makes a backup of its own, and with `second` that
        // would claim the name of the very archive being read. A1 is absent afterwards because it
        // was already deleted when that archive was made.
        QCOMPARE(int(DatabaseBackup::RunRestore(before, first.addDays(1))), int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A2"_s, u"B9"_s}));
        // The text comparison without regard to case survives the round trip.
        QCOMPARE(server->database.queryRaw(u"select ReceiptNO from tb_ReceiptMain where ReceiptNO = 'b9'"_s),
                 QStringList{u"B9"_s});
    }

    // With the owner's recipient the archive reaches the backup folder only encrypted, and restores with
    // the owner's key.
    void encryptedArchiveRestoresWithTheKey() {
        const AgeFile::KeyPair keys = AgeFile::GenerateKeyPair();
        // Storing a recipient is what switches encryption on; the RunBackup call itself is the
        // same as in the plain case.
        QVERIFY(Settings::Write(Settings::BackupRecipient, keys.recipient));
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::LastFailure()));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        QVERIFY(saved.endsWith(u".bak.age"_s));
        QCOMPARE(backupFiles(), QStringList{QFileInfo(saved).fileName()});
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The extension alone proves nothing, so the first bytes are compared with the encrypted
        // format's marker too.
        QVERIFY(file.read(AgeFile::kMagic.size()) == AgeFile::kMagic);
        // The check for a plain receipt archive must not accept the encrypted file, whose contents
        // cannot be read without the key.
        QVERIFY(!ServerBackup::IsReceiptArchive(saved));
        server->database.execRaw(u"delete from tb_ReceiptMain"_s);
        // Without a key the restore fails. The receipts were deleted just before, so the empty
        // list shows that nothing was brought back halfway.
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, second)), int(RestoreResult::Failed));
        QCOMPARE(receipts(), QStringList());
        // The result is dereferenced unchecked because the text comes from the key pair made
        // above. The second member of Unlock stays empty, leaving the secret key as the only way
        // in.
        const AgeFile::Unlock unlock{*AgeFile::IdentitiesFromText(keys.secretKey, nullptr), {}};
        // The time `second` can be used again because the attempt without the key left no backup
        // under that name.
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, second, unlock)), int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
    }

    // The live trail keeps every row it had, the archive's own rows never come back, and the backup
    // taken before the restore and the restore itself are appended.
    void restoreKeepsTheTrail() {
        // Template for one trail row. The two-argument arg call fills %1 and %2 in a single pass,
        // so a percent sign in the first text cannot be taken for the second place.
        const QString row = u"insert into tb_AuditLog (LogTime, UserName, Operation, Target) values "
                            "('2016-08-28 09:00:00', 'admin', '%1', '%2')"_s;
        server->database.execRaw(row.arg(AuditTrail::kAddRoom, u"before the backup"_s));
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::LastFailure()));
        // This row exists only in the live trail. If the restore replaced the trail with the
        // archive's, it would be lost.
        server->database.execRaw(row.arg(AuditTrail::kAddRoom, u"after the backup"_s));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, second)), int(RestoreResult::Restored));
        // Ordering by ID shows the sequence of writing: the first backup's entry stands between
        // the two hand-made rows, and the backup made by the restore comes before the entry of the
        // restore itself.
        QCOMPARE(
            server->database.queryRaw(u"select Operation || '|' || Target from tb_AuditLog order by ID"_s),
            (QStringList{AuditTrail::kAddRoom + u"|before the backup"_s, AuditTrail::kBackup + u"|"_s + saved,
                         AuditTrail::kAddRoom + u"|after the backup"_s,
                         AuditTrail::kBackup + u"|"_s + DatabaseBackup::BackupFileName(backupFolder, second),
                         AuditTrail::kRestore + u"|"_s + saved}));
    }

    // A hotel's archive made under a server user this server does not have (another machine, a
    // renamed account) still restores: the tables belong to whoever restores them.
    void archiveOfAnotherOwnerRestores() {
        // PostgreSQL roles belong to the whole server, not to one database, so the database name
        // in the role name keeps runs with different databases from colliding.
        const QString role = u"lanting_former_owner_"_s + server->database.name();
        // A single arg call replaces both occurrences of %1, since they carry the same number.
        server->database.execRaw(u"create role %1; alter table tb_ReceiptMain owner to %1"_s.arg(role));
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::LastFailure()));
        // The table must change owner first, as PostgreSQL refuses to drop a role that still owns
        // something. Once the role is gone, the archive names an owner the server does not know.
        server->database.execRaw(u"alter table tb_ReceiptMain owner to current_user; drop role %1;"
                                 "delete from tb_ReceiptMain"_s.arg(role));
        QCOMPARE(int(DatabaseBackup::RunRestore(DatabaseBackup::BackupFileName(backupFolder, first), second)),
                 int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
    }

    // An archive made before receipts kept their charge and days, payment method and void reason
    // restores, its receipts without them.
    void archiveFromBeforeChargeAndDaysRestores() {
        // Dropping the columns before the dump gives the archive the older table shape.
        server->database.execRaw(u"alter table tb_ReceiptMain drop column Charge, drop column Days, "
                                 "drop column Payment, drop column VoidReason"_s);
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::LastFailure()));
        // Puts the live table back into its present shape and stores B1 with all four values
        // filled, so that anything left from the live rows would show after the restore.
        server->database.execRaw(
            u"alter table tb_ReceiptMain add column Charge text collate nocase, add "
            "column Days text collate nocase, add column Payment text collate nocase, add column VoidReason "
            "text collate nocase; delete from tb_ReceiptMain;"
            "insert into tb_ReceiptMain(ReceiptNO, Total, Charge, Days, Payment, VoidReason) values ('B1', "
            "376, '188', '2', '微信', '写错')"_s);
        QCOMPARE(int(DatabaseBackup::RunRestore(DatabaseBackup::BackupFileName(backupFolder, first), second)),
                 int(RestoreResult::Restored));
        // In SQL, joining text with a null gives null for the whole string, so each null is first
        // turned into ∅. This also tells null from empty text: empty columns would read A1||||
        // instead.
        QCOMPARE(
            server->database.queryRaw(u"select ReceiptNO || '|' || coalesce(Charge, '∅') || '|' || "
                                      "coalesce(Days, '∅') || '|' || coalesce(Payment, '∅') || '|' || "
                                      "coalesce(VoidReason, '∅') from tb_ReceiptMain order by ReceiptNO"_s),
            (QStringList{u"A1|∅|∅|∅|∅"_s, u"A2|∅|∅|∅|∅"_s}));
    }

    // Archives made from a database that carried something of its own: nothing of it is run on the
    // server, the archive is refused with its reason, and the live rows stay as they were.
    void hostileArchiveChangesNothing_data() {
        // Each row puts something into the database, has it dumped, then takes it out again. The
        // reason is the beginning of the message the restore must give.
        QTest::addColumn<QString>("setup"); // run before the dump
        QTest::addColumn<QString>("undo");  // run after it, so that the live database is the program's again
        QTest::addColumn<QString>("reason");
        // The function called is built into PostgreSQL, so the trigger is the only foreign object
        // in this archive.
        QTest::newRow("trigger")
            << u"create trigger keep before update on tb_Room for each row execute function "
               "suppress_redundant_updates_trigger()"_s
            << u"drop trigger keep on tb_Room"_s << u"不是本程序的备份文件：多出触发器 public tb_room keep"_s;
        // Brought over, this trigger would empty the receipts at the next insert. Trigger and
        // function are both extra, and the message is expected to begin with the function. The
        // undo drops the trigger first, because a function still in use by one cannot be dropped.
        QTest::newRow("trigger function")
            << u"create function wipe() returns trigger language plpgsql as $$ begin delete from "
               u"tb_ReceiptMain; "
               "return new; end $$; create trigger wipe after insert on tb_ReceiptMain for each row execute "
               "function wipe()"_s
            << u"drop trigger wipe on tb_ReceiptMain; drop function wipe()"_s
            << u"不是本程序的备份文件：多出函数 public wipe()"_s;
        QTest::newRow("view") << u"create view guests as select * from tb_ReceiptDetail"_s
                              << u"drop view guests"_s << u"不是本程序的备份文件：多出视图 public guests"_s;
        // PostgreSQL folds unquoted names to lower case, hence tb_extra in the message for a table
        // created as tb_Extra.
        QTest::newRow("extra table") << u"create table tb_Extra (x text)"_s << u"drop table tb_Extra"_s
                                     << u"不是本程序的备份文件：多出数据表 public tb_extra"_s;
        // The table itself is expected here, so comparing table names is not enough; the column
        // lists have to be compared as well.
        QTest::newRow("extra column")
            << u"alter table tb_Room add column Secret text"_s << u"alter table tb_Room drop column Secret"_s
            << u"不是本程序的备份文件：数据表 tb_room 的列与本程序不符"_s;
        QTest::newRow("newer program's archive")
            << u"update tb_SchemaVersion set Version = 99"_s << u"update tb_SchemaVersion set Version = 1"_s
            << u"备份来自较新版本的程序"_s;
        // Neither update needs a where clause: the fixture has a single user, admin, as the last
        // query of the test confirms.
        QTest::newRow("no administrator")
            << u"update tb_User set Power = '普通用户'"_s << u"update tb_User set Power = '管理员'"_s
            << u"备份中没有可以登录的有效管理员"_s;
        // chr(9) puts a tab inside the name. The power is still that of an administrator, so the
        // refusal rests on the name alone.
        QTest::newRow("administrator name with a tab")
            << u"update tb_User set UserName = 'ad' || chr(9) || 'min'"_s
            << u"update tb_User set UserName = 'admin'"_s << u"备份中没有可以登录的有效管理员"_s;
        QTest::newRow("administrator named by blanks")
            << u"update tb_User set UserName = '  '"_s << u"update tb_User set UserName = 'admin'"_s
            << u"备份中没有可以登录的有效管理员"_s;
        // The next identity value must still fit the 32-bit column.
        QTest::newRow("largest ID") << u"insert into tb_Room(ID, RoomNo) values (2147483647, '999')"_s
                                    << u"delete from tb_Room where RoomNo = '999'"_s
                                    << u"备份中数据表 tb_room 的编号 2147483647 超出范围"_s;
        // The lower end of the range. With the row above it, IDs 1 to 2147483646 remain
        // acceptable: 2147483647 is refused since its successor no longer fits, 0 because it lies
        // below the first number.
        QTest::newRow("ID 0") << u"insert into tb_Remark(ID, Name) values (0, '含早')"_s
                              << u"delete from tb_Remark"_s << u"备份中数据表 tb_remark 的编号 0 超出范围"_s;
        // The two hashes differ only in their cost settings. Argon2 counts memory in KiB, so the
        // archive's hash asks for 4 GiB and 100 passes where the other asks for 64 MiB and 2;
        // checking a password against it would be that much dearer.
        QTest::newRow("foreign password hash")
            << u"update tb_User set PWD = '$argon2id$v=19$m=4194304,t=100,p=1$"
               "d/pdBuuVndyYtv2NRa37iw$JBv0YM4y05TjOgG4boCx0V+9JK5n20W0JAoEZNZCsLA'"_s
            << u"update tb_User set PWD = '$argon2id$v=19$m=65536,t=2,p=1$d/pdBuuVndyYtv2NRa37iw$"
               "JBv0YM4y05TjOgG4boCx0V+9JK5n20W0JAoEZNZCsLA'"_s
            << u"不是本程序的备份文件：用户 admin 的密码不是本程序的格式"_s;
    }
    void hostileArchiveChangesNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, undo);
        QFETCH(QString, reason);
        server->database.execRaw(setup);
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, first), qPrintable(DatabaseBackup::LastFailure()));
        server->database.execRaw(undo);
        // C3 is not in the archive. Had the restore replaced the rows before refusing, the list
        // would be A1, A2 without it.
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values ('C3', 1)"_s);
        const QString archive = DatabaseBackup::BackupFileName(backupFolder, first);
        QCOMPARE(int(DatabaseBackup::RunRestore(archive, second)), int(RestoreResult::Failed));
        // Compares only the beginning, so the message may carry further detail after the reason.
        QVERIFY2(DatabaseBackup::LastFailure().startsWith(reason), qPrintable(DatabaseBackup::LastFailure()));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s, u"C3"_s}));
        // PostgreSQL makes internal triggers for some constraints; leaving them out means that any
        // trigger counted would be a foreign one.
        QCOMPARE(server->database.queryRaw(u"select count(*) from pg_trigger where not tgisinternal"_s),
                 QStringList{u"0"_s});
        // Limited to the public schema because pg_views lists the system's own views as well.
        QCOMPARE(server->database.queryRaw(u"select count(*) from pg_views where schemaname = 'public'"_s),
                 QStringList{u"0"_s});
        QCOMPARE(server->database.queryRaw(u"select UserName || ' ' || Power from tb_User"_s),
                 QStringList{u"admin 管理员"_s});
        QCOMPARE(backupFiles().size(), 1); // refused before the current data was backed up
    }

    // The backup takes the old password as it stands, and the restore turns it into a hash. It is
    // stored with a blank on each side but verified without them, so the blanks have to go before
    // hashing.
    void plainTextPasswordsAreHashedOnTheWayIn() {
        server->database.execRaw(u"update tb_User set PWD = ' 旧密码 '"_s);
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        QCOMPARE(int(DatabaseBackup::RunRestore(DatabaseBackup::BackupFileName(backupFolder, first), second)),
                 int(RestoreResult::Restored));
        // value(0) gives an empty string if no row came back, so the next check fails with a
        // message instead of an out-of-range access.
        const QString stored = server->database.queryRaw(u"select PWD from tb_User"_s).value(0);
        QVERIFY2(PasswordHash::IsOwnHash(stored), qPrintable(stored));
        QVERIFY(PasswordHash::Verify(u"旧密码"_s, stored));
        // New rows continue after the restored numbers.
        server->database.execRaw(u"insert into tb_User(UserName) values ('new')"_s);
        // The one restored user has ID 1, so the next must get 2; a counter left at its start
        // would hand out 1 again.
        QCOMPARE(server->database.queryRaw(u"select ID from tb_User where UserName = 'new'"_s),
                 QStringList{u"2"_s});
    }

    // While another desk's restore holds the restore lock, a second restore is told so before it backs
    // up or changes anything; once the lock is free it restores.
    void secondRestoreIsToldToWait() {
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values ('C3', 1)"_s);
        // A connection of its own is essential: advisory locks belong to a session, and a session
        // may take again a lock it already holds.
        PGconn* otherDesk =
            PQconnectdb(ADOHelper::GetConnString(ADOHelper::kPostgreSql).toUtf8().constData());
        QCOMPARE(PQstatus(otherDesk), CONNECTION_OK);
        const QByteArray key = QByteArray::number(ServerRestore::kRestoreLockKey);
        // This lock is not tied to a transaction, so it lasts until it is released or the
        // connection closes, here at PQfinish.
        PGresult* locked = PQexec(otherDesk, QByteArray("select pg_advisory_lock(" + key + ")").constData());
        QCOMPARE(PQresultStatus(locked), PGRES_TUPLES_OK);
        PQclear(locked);
        // Must be announced before the call that logs it. The test also fails if the warning never
        // comes, so this checks the log as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^还原数据失败： .*另一台电脑正在还原数据"_s));
        // Result and message are kept, and the connection closed, before anything is compared: a
        // failing QCOMPARE returns at once and would leave the other session open with its lock.
        const int result = int(DatabaseBackup::RunRestore(saved, second));
        const QString failure = DatabaseBackup::LastFailure();
        PQfinish(otherDesk);
        QCOMPARE(result, int(RestoreResult::Failed));
        QCOMPARE(failure, u"另一台电脑正在还原数据，请稍后再试"_s);
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s, u"C3"_s}));
        QCOMPARE(backupFiles().size(), 1);
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, second)), int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
    }

    // Another desk's save in progress keeps the restore from starting its backup: a save committed
    // between the backup and the replaced rows would be in neither. While the desk does not let go the
    // restore refuses; the save is then stored, and the next restore's backup holds it.
    void restoreWaitsForAWriteInProgress() {
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        PGconn* otherDesk =
            PQconnectdb(ADOHelper::GetConnString(ADOHelper::kPostgreSql).toUtf8().constData());
        QCOMPARE(PQstatus(otherDesk), CONNECTION_OK);
        // No commit follows yet, so the inserted row stays invisible to others while the
        // transaction holds its lock on the table. PQexec reports the last command, the insert.
        PGresult* begun =
            PQexec(otherDesk, "begin; insert into tb_ReceiptMain(ReceiptNO, Total) values ('H1', 1)");
        QCOMPARE(PQresultStatus(begun), PGRES_COMMAND_OK);
        PQclear(begun);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^还原数据失败： .*其他电脑正在保存数据"_s));
        const int result = int(DatabaseBackup::RunRestore(saved, second));
        const QString failure = DatabaseBackup::LastFailure();
        // The commit comes after the refused restore; H1 in the list below shows that the refusal
        // did not disturb the other desk's save.
        PQclear(PQexec(otherDesk, "commit"));
        PQfinish(otherDesk);
        QCOMPARE(result, int(RestoreResult::Failed));
        QCOMPARE(failure, u"其他电脑正在保存数据，暂时无法还原，请稍后再试。"_s);
        QCOMPARE(backupFiles().size(), 1);
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s, u"H1"_s}));
        // Replaces the rows with A1 and A2, but first saves A1, A2 and H1 under the time `second`.
        // The restore after it reads that archive, one second later so that its own backup gets a
        // free name.
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, second)), int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
        QCOMPARE(int(DatabaseBackup::RunRestore(DatabaseBackup::BackupFileName(backupFolder, second),
                                                second.addSecs(1))),
                 int(RestoreResult::Restored));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s, u"H1"_s}));
    }

    // The largest IDs a restore accepts still leave every table room for the next save.
    void savesWorkOnEveryTableAfterARestore() {
        // 2147483646 is one below the largest 32-bit integer, so each of the four tables has
        // exactly one number left, 2147483647, for the save that follows.
        server->database.execRaw(
            u"insert into tb_Room(ID, RoomNo) values (2147483646, '101');"
            "update tb_User set ID = 2147483646;"
            "insert into tb_ReceiptDetail(ID, ReceiptNO, Name) values (2147483646, 'A1', '李四');"
            "insert into tb_Remark(ID, Name) values (2147483646, '含早')"_s);
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        QCOMPARE(int(DatabaseBackup::RunRestore(DatabaseBackup::BackupFileName(backupFolder, first), second)),
                 int(RestoreResult::Restored));
        GlobalHelper::CurrentUserName = u"admin"_s;
        ReceiptStore::ReceiptInput receipt = SampleReceiptInput(u"A3"_s);
        // Exactly one guest, because each guest takes a row in tb_ReceiptDetail and only one ID is
        // left there.
        receipt.guests = {
            {u"张三"_s, u"13800000000"_s, u"110101199003071234"_s, u"浙A12345"_s, u"杭州"_s, u"否"_s}};
        QVERIFY(ReceiptStore::AddReceipt(receipt, QDateTime(QDate(2016, 8, 29), QTime(10, 0))).stored);
        QVERIFY(RoomStore::InsertRoom({QString(), u"102"_s, u"150"_s, u"100"_s}));
        QVERIFY(UserStore::InsertUser({QString(), u"clerk"_s, u"前台"_s, u"pw"_s,
                                       GlobalHelper::kPowerOrdinary, GlobalHelper::kStatusActive}));
        QVERIFY(ADOHelper::ExecInsert(u"insert into tb_Remark (Name) values ('无烟')"_s, ADOHelper::kAccess));
        QCOMPARE(server->database.queryRaw(u"select max(ID) from tb_Room"_s), QStringList{u"2147483647"_s});
        QCOMPARE(server->database.queryRaw(u"select count(*) from tb_ReceiptDetail where ReceiptNO = 'A3'"_s),
                 QStringList{u"1"_s});
    }

    // The same folder and time give the same name twice. The receipt added in between makes the
    // second dump differ from the first, and the unchanged size and file count show that the
    // earlier file was kept.
    void backupNeverReplacesAFile() {
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        const qint64 size = QFileInfo(saved).size();
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values ('C3', 1)"_s);
        QVERIFY(!DatabaseBackup::RunBackup(backupFolder, first));
        QCOMPARE(QFileInfo(saved).size(), size);
        QCOMPARE(backupFiles().size(), 1);
    }

    // The expected result is stored as int, so the enum need not be known to Qt's type system to
    // travel in a data column.
    void refusedRestoreChangesNothing_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("garbage");
        QTest::addColumn<int>("expected");
        QTest::newRow("garbage file")
            << GlobalHelper::kPowerAdministrator << true << int(RestoreResult::Failed);
        QTest::newRow("no file") << GlobalHelper::kPowerAdministrator << false << int(RestoreResult::NoFile);
        // The path does lead to a file here, so the result shows that the missing power decides
        // before the file's content does.
        QTest::newRow("not administrator")
            << GlobalHelper::kPowerOrdinary << true << int(RestoreResult::NotAdministrator);
    }
    void refusedRestoreChangesNothing() {
        QFETCH(QString, power);
        QFETCH(bool, garbage);
        QFETCH(int, expected);
        GlobalHelper::CurrentPower = power;
        // A lone blank counts as no path at all, which gives NoFile rather than Failed.
        const QString path = garbage ? garbageFile() : u" "_s;
        QCOMPARE(int(DatabaseBackup::RunRestore(path, second)), expected);
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
        QVERIFY(backupFiles().isEmpty()); // refused before the current data was even backed up
        // Only the garbage file gets as far as the tool; the other two cases are turned away
        // earlier and have no words of pg_restore to show.
        if (expected == int(RestoreResult::Failed))
            QVERIFY2(DatabaseBackup::LastFailure().contains(u"pg_restore"_s),
                     qPrintable(DatabaseBackup::LastFailure()));
    }

    // Goes through the window as a user would. The widgets are found by object name, and findChild
    // returns null if one is renamed. The click is handled before mouseClick returns, so the label
    // can be read straight away.
    void restoreWindowShowsTheToolsWords() {
        TfrmDatabaseRestore window;
        window.show();
        window.findChild<QLineEdit*>(u"edtPath"_s)->setText(garbageFile());
        QTest::mouseClick(window.findChild<QPushButton*>(u"btnRestore"_s), Qt::LeftButton);
        const QString shown = window.findChild<QLabel*>(u"lblMsg"_s)->text();
        QVERIFY2(shown.startsWith(u"提示：还原数据失败！\npg_restore 失败："_s), qPrintable(shown));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s}));
    }

    // The archive is good; only the backup of the current rows cannot be written, because the
    // folder's parent does not exist. The restore must then stop, or C3 would be lost without a
    // copy.
    void failedBackupRefusesTheRestore() {
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, first));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, first);
        server->database.execRaw(u"insert into tb_ReceiptMain(ReceiptNO, Total) values ('C3', 1)"_s);
        DatabaseBackup::ChooseBackupFolder(u"/no/such/parent/备份"_s);
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, second)), int(RestoreResult::Failed));
        QCOMPARE(receipts(), (QStringList{u"A1"_s, u"A2"_s, u"C3"_s}));
    }

    // Only builds the commands and never runs them, so the made-up password need not be valid on
    // the server. Other users of a machine can often read command lines in the process list.
    void passwordOnNoCommandLine() {
        const QString password = u"Pw-Z9q!x7"_s;
        PgTestDatabase::writeConfig(qEnvironmentVariable("LANTING_PG_HOST"),
                                    qEnvironmentVariable("LANTING_PG_PORT"), server->database.name(),
                                    qEnvironmentVariable("LANTING_PG_USER"), password);
        for (const auto& run :
             {ServerBackup::DumpCommand(u"/tmp/x.bak"_s), ServerBackup::ListCommand(u"/tmp/x.bak"_s),
              ServerBackup::DataCommand(u"/tmp/x.bak"_s)}) {
            QVERIFY(!run.program.contains(password));
            for (const QString& argument : run.arguments)
                QVERIFY2(!argument.contains(password), qPrintable(argument));
        }
        const auto dump = ServerBackup::DumpCommand(u"/tmp/x.bak"_s);
        // The password has to travel somewhere: PostgreSQL's client tools read it from this
        // environment variable.
        QCOMPARE(dump.environment.value(u"PGPASSWORD"_s), password);
        QVERIFY(dump.arguments.contains(u"--dbname="_s + server->database.name()));
        // Reading an archive connects nowhere, so it carries no password at all.
        QVERIFY(!ServerBackup::ListCommand(u"/tmp/x.bak"_s).environment.contains(u"PGPASSWORD"_s));
        QVERIFY(!ServerBackup::DataCommand(u"/tmp/x.bak"_s).environment.contains(u"PGPASSWORD"_s));
    }

    // The database name does not exist, so pg_dump fails even on a server that lets local users in
    // without checking the password.
    void failedBackupShowsTheToolsWordsWithoutThePassword() {
        const QString password = u"Wrong-Pw-31"_s;
        PgTestDatabase::writeConfig(qEnvironmentVariable("LANTING_PG_HOST"),
                                    qEnvironmentVariable("LANTING_PG_PORT"), u"no_such_database_here"_s,
                                    qEnvironmentVariable("LANTING_PG_USER"), password);
        QVERIFY(!DatabaseBackup::RunBackup(backupFolder, first));
        const QString note = DatabaseBackup::LastFailure();
        QVERIFY2(note.contains(u"pg_dump"_s), qPrintable(note));
        QVERIFY(!note.contains(password));
        // The failed dump must leave nothing behind, neither a partial archive nor a temporary
        // file.
        QVERIFY(backupFiles().isEmpty());
    }
};

// Supplies main with the application object that the window test needs. The moc include below is
// required because a class with Q_OBJECT is declared in a source file instead of a header.
QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
