// Backup and restore of the database file: the operations themselves and the two windows.
#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "data/IniHelper.h"
#include "data/PasswordHash.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/TemporaryLeftovers.h"
#include "maintenance/TfrmDatabaseBackup.h"
#include "maintenance/TfrmDatabaseRestore.h"
#include "masterdata/RoomStore.h"
#include "masterdata/UserStore.h"
#include "receipts/RoomLookup.h"
#include "shell/TfrmMain.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SampleReceipt.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>
#include <memory>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using DatabaseBackup::RestoreResult;

// Records the folders the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs in the order they were requested, with repeats kept, so a folder opened twice would
    // show up as two entries.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by its name at run time, from the string "open" passed to
    // setUrlHandler in openBackupFolder. Renaming it still compiles, but the URLs would no longer
    // arrive here.
    void open(const QUrl& url) { opened << url; }
};

// Tests drive the DatabaseBackup functions directly first, then the same operations through the
// backup, restore and main windows. Each case works on the fixture's database and on the state set
// in prepare(), and checks results from outside: file lists, raw bytes, permissions and a separate
// SQLite connection. The _data slots supply the rows for the slot of the same name. Dialog answers
// are queued in script beforehand, and the messages shown are read back from it.
class TestBackupRestore : public DataTestCase {
    Q_OBJECT

    QString backupFolder;
    // A fixed time makes backup names predictable. The one-digit month, day, hour, minute and
    // second show the zero padding: Data_2026_03_07_09：05：02.bak. Two runs with this stamp also
    // aim at the same file name.
    const QDateTime stamp{QDate(2026, 3, 7), QTime(9, 5, 2)};

    // Hidden files are listed too, because the temporary copies start with a dot and would
    // otherwise go unseen. A folder that does not exist gives an empty list, so isEmpty() also
    // holds when no folder was ever made.
    QStringList backups() const { return QDir(backupFolder).entryList(QDir::Files | QDir::Hidden); }
    // Reads the room numbers, in text order, through a read-only connection of its own, so the
    // answer comes from the file and not from a connection the program holds. If the file cannot
    // be opened or has no tb_Room, the statement stays null, stepping it does not give SQLITE_ROW,
    // and the list comes back empty.
    QStringList rooms(const QString& databaseFile) const {
        QStringList names;
        sqlite3* db = nullptr;
        sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT RoomNo FROM tb_Room ORDER BY RoomNo", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return names;
    }
    // True when the file's mode is exactly read and write for the owner, 0600 in Unix terms.
    static bool ownerOnly(const QString& file) {
        // Qt reports a second set of bits for the current user, which repeats what that user may
        // do. The mask keeps the owner, group and other bits and drops those: a 0600 file read as
        // 0x6600 becomes 0x6000, which is ReadOwner | WriteOwner.
        const QFile::Permissions ownerGroupOther(0x7077);
        return (QFile::permissions(file) & ownerGroupOther) == (QFile::ReadOwner | QFile::WriteOwner);
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces whatever the file held. A failed QVERIFY here records the failure but returns only
    // from this helper, so the calling test runs on.
    static void writeFile(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A backup of the fixture's database, then changed by sql as a hand-made file would be.
    QString backupWith(const QString& sql) const {
        // hostileBackupRefused writes its non-database files under this same path, so both kinds
        // reach the restore by the same name.
        const QString path = fixture->programFolder() + "/chosen.bak";
        // QVERIFY cannot be used in a function that returns a value, since it expands to a plain
        // return. qFatal ends the whole run instead, so no test goes on with a half-made backup.
        if (!DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(), path))
            qFatal("cannot make the backup to change");
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        char* error = nullptr;
        // sqlite3_exec runs all the statements in sql one after another and stops at the first
        // that fails, so a row can hold several, such as a DROP TABLE followed by a CREATE TABLE.
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("fixture SQL failed: %s", error);
        // Closing releases the file before the restore reads it. A journal mode switched to WAL
        // here is stored in the file itself and survives the close, which
        // rowsInTheWalComeBackWithoutIt relies on.
        sqlite3_close(db);
        return path;
    }
    // What a restore may leave in the data folder besides the database: nothing.
    QStringList dataFolderLeftovers() const {
        // Hidden files count as well: a restore's candidate and its journal have names such as
        // .Data_a1B2c3.restore.
        QStringList files = QDir(fixture->dataFolder()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll("Data.mdb");
        files.removeAll("Config.ini");
        files.removeAll("Config.ini.lock"); // kept beside the settings for good, so writers take turns
        return files;
    }
    // A main window whose closing backs up through its backup window, as the program builds it.
    static TfrmDatabaseBackup* addBackupWindow(TfrmMain& window) {
        // The main window is the Qt parent and deletes the backup window with itself, so callers
        // must not delete the returned pointer or use it after the main window is gone.
        auto* backup = new TfrmDatabaseBackup(&window);
        SecondaryWindows windows;
        windows.DatabaseBackup = backup;
        window.setSecondaryWindows(windows);
        return backup;
    }
    // Finds a control by object name and type at any depth. It aborts when there is none, so
    // callers can use the result without a null check. Where absence is a valid outcome, as with
    // lblBackupNotice, the tests call findChild directly.
    template <class T> static T* child(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    void prepare() override {
        // Restoring is refused to other users, so the tests start as administrator and those about
        // power set their own.
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        backupFolder = fixture->programFolder() + "/备份";
        // Choosing a folder does not create it. Tests that need it to exist make it themselves;
        // the others check that the first backup does so.
        DatabaseBackup::ChooseBackupFolder(backupFolder);
        // The one room most checks look for: a file holding exactly "101" is the starting state.
        // Its charge of 120 is what the room lookup test expects to see before its restore.
        fixture->execRaw("INSERT INTO tb_Room (RoomNo, Charge, Deposit) VALUES ('101', '120', '100')");
    }

private slots:
    // The colons in the expected names are the full-width character ：, not the ASCII one, so a
    // name written with ":" would fail the comparison.
    void backupFileName_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/b"
                               << "/b/Data_2026_03_07_09：05：02.bak";
        // The folder is joined with a slash as it stands, so "/b/" gives a double slash. File
        // systems on Unix read that as a single one.
        QTest::newRow("trailing separator") << "/b/"
                                            << "/b//Data_2026_03_07_09：05：02.bak";
    }
    void backupFileName() {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(DatabaseBackup::BackupFileName(folder, stamp), expected);
    }

    void backupIsAnOwnerOnlyCopyInANewFolder() {
        // The folder must be missing at this point, or the later permission check would not show
        // how RunBackup creates it.
        QVERIFY(!QDir(backupFolder).exists());
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
        const QString file = DatabaseBackup::BackupFileName(backupFolder, stamp);
        // The list includes hidden files, so this also shows that no temporary copy or journal
        // stayed beside the backup.
        QCOMPARE(backups(), QStringList{QFileInfo(file).fileName()});
        QVERIFY(DatabaseBackup::IsReceiptDatabase(file));
        QCOMPARE(rooms(file), QStringList{"101"});
        QVERIFY(ownerOnly(file));
        // A folder needs the execute bit to be entered, so owner-only here means 0700, where the
        // file itself has 0600.
        QCOMPARE(QFile::permissions(backupFolder) & QFile::Permissions(0x7077),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // In the folder column, an empty text stands for the folder from prepare() and "read-only" for
    // one made without write permission; other values are used as paths. The reason is only the
    // start of the expected message, because the path follows it.
    void backupFails_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("databaseThere");
        QTest::addColumn<QString>("reason");
        // Only the last level of a backup folder is created. The parent is missing here, so the
        // backup gives up and does not build the whole path.
        QTest::newRow("missing parent folder")
            << "/no/such/parent/备份" << true
            << "无法创建备份目录（上级目录不存在或只读）：/no/such/parent/备份";
        QTest::newRow("database missing") << "" << false << "数据库文件不存在：";
        QTest::newRow("read-only folder") << "read-only" << true << "备份目录只读，无法写入：";
    }
    void backupFails() {
        QFETCH(QString, folder);
        QFETCH(bool, databaseThere);
        QFETCH(QString, reason);
        if (folder == "read-only") {
            folder = backupFolder;
            QVERIFY(QDir().mkdir(folder));
            // Read and execute stay set so that backups() can still list the folder afterwards;
            // only creating files in it is ruled out.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // Mode bits do not hold root back, so the folder would accept the backup and the row
            // would fail for no reason of the program's. It is skipped in that case.
            if (QFileInfo(folder).isWritable())
                QSKIP("the folder stays writable for this user (root)");
        }
        if (folder.isEmpty())
            folder = backupFolder;
        // Removed just before the call, so the missing database is the one thing wrong in this
        // row.
        if (!databaseThere)
            QVERIFY(QFile::remove(fixture->databaseFile()));
        QVERIFY(!DatabaseBackup::RunBackup(folder, stamp));
        QVERIFY2(DatabaseBackup::LastFailure().startsWith(reason), qPrintable(DatabaseBackup::LastFailure()));
        QVERIFY(!QFileInfo::exists(DatabaseBackup::BackupFileName(folder, stamp)));
        QVERIFY(backups().isEmpty()); // no temporary file left behind either
    }

    // Backup names go down to the second, so a second run with the same stamp meets an existing
    // file. It must fail and not replace the earlier backup.
    void secondBackupInTheSameSecondFails() {
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
        const QByteArray first = contents(DatabaseBackup::BackupFileName(backupFolder, stamp));
        // The extra room makes the database differ from the first backup. Without it, an
        // overwritten file could hold the same content and the comparison would not notice.
        fixture->execRaw("INSERT INTO tb_Room (RoomNo) VALUES ('102')");
        QVERIFY(!DatabaseBackup::RunBackup(backupFolder, stamp));
        QCOMPARE(contents(DatabaseBackup::BackupFileName(backupFolder, stamp)), first);
        QCOMPARE(backups().size(), 1);
    }

    void backupWhileAnotherConnectionWrites() {
        sqlite3* writer = nullptr;
        QCOMPARE(sqlite3_open_v2(fixture->databaseFile().toUtf8().constData(), &writer, SQLITE_OPEN_READWRITE,
                                 nullptr),
                 SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once and the transaction stays open during the
        // backup. Other connections may still read, and what they see is the last commit, without
        // the room 'half'.
        QCOMPARE(sqlite3_exec(writer,
                              "BEGIN IMMEDIATE; INSERT INTO tb_Room (RoomNo) VALUES ('half'); "
                              "UPDATE tb_Room SET Charge = '999';",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The result is kept and checked only after the writer has rolled back and closed. A
        // QVERIFY failing here would return at once and leave the connection and its lock open.
        const bool done = DatabaseBackup::RunBackup(backupFolder, stamp);
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        QVERIFY(done);
        const QString file = DatabaseBackup::BackupFileName(backupFolder, stamp);
        QVERIFY(DatabaseBackup::IsReceiptDatabase(file));
        QCOMPARE(rooms(file), QStringList{"101"}); // the last committed state, nothing half-written
    }

    void restoreRefused_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("chosen");   // "@" stands for a real backup file
        QTest::addColumn<QByteArray>("bytes"); // written to the chosen file when not empty
        QTest::addColumn<int>("expected");
        // The results are compared as int, so the data column needs no registered enum type.
        const int noFile = int(RestoreResult::NoFile), failed = int(RestoreResult::Failed);
        // The chosen file is a real backup, so only the user's power can be the cause of the
        // refusal.
        QTest::newRow("ordinary user")
            << GlobalHelper::kPowerOrdinary << "@" << QByteArray() << int(RestoreResult::NotAdministrator);
        QTest::newRow("empty path") << GlobalHelper::kPowerAdministrator << "" << QByteArray() << noFile;
        QTest::newRow("blanks") << GlobalHelper::kPowerAdministrator << "   " << QByteArray() << noFile;
        QTest::newRow("missing file")
            << GlobalHelper::kPowerAdministrator << "gone.bak" << QByteArray() << noFile;
        QTest::newRow("text file") << GlobalHelper::kPowerAdministrator << "notes.bak"
                                   << QByteArray("房间 101 已退房\r\n") << failed;
        QTest::newRow("picture") << GlobalHelper::kPowerAdministrator << "logo.png"
                                 << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") << failed;
        // Its byte column is empty, just like that of the missing file. restoreRefused tells the
        // two apart by the name empty.bak and creates the file only for this one.
        QTest::newRow("empty file") << GlobalHelper::kPowerAdministrator << "empty.bak" << QByteArray()
                                    << failed;
        // SQLite opens this file without complaint, so the refusal has to come from looking at its
        // tables. The "sql:" prefix makes the test build the file by running the rest as a
        // statement.
        QTest::newRow("database without the six tables")
            << GlobalHelper::kPowerAdministrator << "other.bak"
            << QByteArray("sql:CREATE TABLE tb_Room (ID);") << failed;
    }
    void restoreRefused() {
        QFETCH(QString, power);
        QFETCH(QString, chosen);
        QFETCH(QByteArray, bytes);
        QFETCH(int, expected);
        QString path = chosen;
        if (chosen == "@") {
            QVERIFY(DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(),
                                                       fixture->programFolder() + "/real.bak"));
            path = fixture->programFolder() + "/real.bak";
        } else if (!chosen.trimmed().isEmpty()) {
            // Empty and blank choices do not get here and are passed on unchanged. "gone.bak" gets
            // a full path, but no branch below writes it, so it stays missing.
            path = fixture->programFolder() + "/" + chosen;
            if (bytes.startsWith("sql:")) {
                sqlite3* db = nullptr;
                sqlite3_open(path.toUtf8().constData(), &db);
                // mid(4) cuts off the four characters "sql:" and leaves the statement.
                sqlite3_exec(db, bytes.mid(4).constData(), nullptr, nullptr, nullptr);
                sqlite3_close(db);
            } else if (!bytes.isEmpty() || chosen == "empty.bak") {
                writeFile(path, bytes);
            }
        }
        // Set after the files are prepared, so the row's power governs the restore alone.
        GlobalHelper::CurrentPower = power;
        const QByteArray before = contents(fixture->databaseFile());
        QCOMPARE(int(DatabaseBackup::RunRestore(path, stamp)), expected);
        // Comparing the raw bytes also catches a rewrite that would leave the same rows in place.
        QCOMPARE(contents(fixture->databaseFile()), before);
        // A refused restore ends before the step that saves the current data as a backup.
        QVERIFY(backups().isEmpty());
    }

    void restoreBringsTheBackupBack() {
        const QString saved = fixture->programFolder() + "/saved.bak";
        QVERIFY(DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(), saved));
        // Now the saved file holds room 101 and the database room 205, so each side can be
        // recognised after the restore.
        fixture->execRaw("DELETE FROM tb_Room; INSERT INTO tb_Room (RoomNo) VALUES ('205')");
        // The path is passed with blanks on both sides, as someone might paste it, and must still
        // find the file.
        QCOMPARE(int(DatabaseBackup::RunRestore("  " + saved + "  ", stamp)), int(RestoreResult::Restored));
        QCOMPARE(rooms(fixture->databaseFile()), QStringList{"101"});
        QVERIFY(DatabaseBackup::IsReceiptDatabase(fixture->databaseFile()));
        QVERIFY(ownerOnly(fixture->databaseFile()));
        // The data that was replaced is kept as an ordinary backup.
        QCOMPARE(rooms(DatabaseBackup::BackupFileName(backupFolder, stamp)), QStringList{"205"});
        // The pattern also matches names with something before or after .mdb, hidden ones
        // included, so a journal or a second copy of the database would make the list longer.
        QCOMPARE(QDir(fixture->dataFolder()).entryList({"*.mdb*"}, QDir::Files | QDir::Hidden),
                 QStringList{"Data.mdb"});
    }

    // The current trail keeps every row, the backup's own rows never come back (a backup without the
    // table restores too), and the backup taken before the restore and the restore itself are appended.
    void restoreKeepsTheTrail_data() {
        QTest::addColumn<QString>("sql"); // applied to the backup
        QTest::newRow("backup with its trail") << QString();
        // This row exists only in the backup and has an early date. If the backup's trail were
        // merged in, it would show up as a fifth entry in the query below.
        QTest::newRow("backup with a forged trail")
            << u"INSERT INTO tb_AuditLog (LogTime, Operation, Target) VALUES ('2026-01-01 00:00:00', '%1', 'forged');"_s
                   .arg(AuditTrail::kDeleteAllReceipts);
        QTest::newRow("backup from before the trail") << u"DROP TABLE tb_AuditLog;"_s;
    }
    // The current database and the backup are made to hold different trails, so the result shows
    // which one was kept. The order of the two inserts around backupWith is what creates that
    // difference.
    void restoreKeepsTheTrail() {
        QFETCH(QString, sql);
        const QString row = u"INSERT INTO tb_AuditLog (LogTime, UserName, Operation, Target) VALUES "
                            "('2026-03-01 09:00:00', 'admin', '%1', '%2')"_s;
        // Written before the backup is made, so both files hold it. It must appear once
        // afterwards, not twice.
        fixture->execRaw(row.arg(AuditTrail::kAddRoom, u"before the backup"_s));
        // "SELECT 1;" changes nothing and gives the plain backup for the row without sql.
        const QString chosen = sql.isEmpty() ? backupWith(u"SELECT 1;"_s) : backupWith(sql);
        // Only the current database has this row. A restore that simply took over the backup's
        // table would lose it.
        fixture->execRaw(row.arg(AuditTrail::kAddRoom, u"after the backup"_s));
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, stamp)), int(RestoreResult::Restored));
        QCOMPARE(
            fixture->queryRaw(u"SELECT Operation || '|' || Target FROM tb_AuditLog ORDER BY ID"_s),
            (QStringList{AuditTrail::kAddRoom + u"|before the backup"_s,
                         AuditTrail::kAddRoom + u"|after the backup"_s,
                         AuditTrail::kBackup + u"|"_s + DatabaseBackup::BackupFileName(backupFolder, stamp),
                         AuditTrail::kRestore + u"|"_s + chosen}));
        // New rows go on after the carried ones.
        QVERIFY(AuditTrail::Append(
            {QString(), u"admin"_s, AuditTrail::kAddRoom, u"later"_s, QString(), QString()}));
        // Being found under the highest ID shows that numbering continues above the rows carried
        // over.
        QCOMPARE(fixture->queryRaw(u"SELECT Target FROM tb_AuditLog ORDER BY ID DESC LIMIT 1"_s),
                 QStringList{u"later"_s});
    }

    // A restore first saves the current data. When that cannot be done it must stop, although the
    // chosen backup itself is good.
    void restoreFailsWhenTheCurrentDataCannotBeSaved() {
        const QString saved = fixture->programFolder() + "/saved.bak";
        QVERIFY(DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(), saved));
        fixture->execRaw("INSERT INTO tb_Room (RoomNo) VALUES ('205')");
        // Chosen only after the good backup was made. The parent folder does not exist, so the
        // folder cannot be created.
        DatabaseBackup::ChooseBackupFolder("/no/such/parent/备份");
        const QByteArray before = contents(fixture->databaseFile());
        QCOMPARE(int(DatabaseBackup::RunRestore(saved, stamp)), int(RestoreResult::Failed));
        // The message has two parts: that the current data could not be saved first, then the
        // backup's own reason.
        QVERIFY2(DatabaseBackup::LastFailure().startsWith("无法先备份当前数据：无法创建备份目录"),
                 qPrintable(DatabaseBackup::LastFailure()));
        QCOMPARE(contents(fixture->databaseFile()), before);
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    // A backup made before receipts kept their charge and days, or their payment method and void reason,
    // restores, its receipts without them; a newer one brings them back.
    void backupFromBeforeChargeAndDaysRestores_data() {
        // In the stored column, ∅ stands for NULL, which keeps a missing value apart from an empty
        // text.
        QTest::addColumn<QString>("sql"); // applied to the backup
        QTest::addColumn<QString>("stored");
        // The total of 360 is read back as 360.0 because SQLite turns a floating-point number into
        // text with its decimal point. The two dropped columns come back as NULL and are not
        // worked out from the total.
        QTest::newRow("before the columns")
            << "ALTER TABLE tb_ReceiptMain DROP COLUMN Charge; ALTER TABLE tb_ReceiptMain DROP COLUMN Days; "
               "INSERT INTO tb_ReceiptMain (ReceiptNO, Total) VALUES ('A1', 360);"
            << "A1|360.0|∅|∅|∅|∅";
        // Two days at 188 make the total of 376, so the values agree with each other and all three
        // must return as stored.
        QTest::newRow("with the columns")
            << "INSERT INTO tb_ReceiptMain (ReceiptNO, Total, Charge, Days) VALUES ('A1', 376, '188', '2');"
            << "A1|376.0|188|2|∅|∅";
        QTest::newRow("with one of them only")
            << "ALTER TABLE tb_ReceiptMain DROP COLUMN Days; "
               "INSERT INTO tb_ReceiptMain (ReceiptNO, Total, Charge) VALUES ('A1', 360, '180');"
            << "A1|360.0|180|∅|∅|∅";
        // SQLite refuses to drop a column that an index uses, so the indexes go first. The row
        // expects a restore, which shows that missing indexes do not make a backup unacceptable.
        QTest::newRow("before the payment method and void reason")
            << "DROP INDEX ix_ReceiptMain_Statistics; DROP INDEX ix_ReceiptMain_Voided; "
               "ALTER TABLE tb_ReceiptMain DROP COLUMN Payment; ALTER TABLE tb_ReceiptMain DROP COLUMN "
               "VoidReason; "
               "INSERT INTO tb_ReceiptMain (ReceiptNO, Total, Charge, Days) VALUES ('A1', 376, '188', '2');"
            << "A1|376.0|188|2|∅|∅";
        QTest::newRow("with the payment method and void reason")
            << "INSERT INTO tb_ReceiptMain (ReceiptNO, Total, Payment, VoidReason) VALUES ('A1', 360, "
               "'微信', "
               "'写错房号');"
            << "A1|360.0|∅|∅|微信|写错房号";
    }
    void backupFromBeforeChargeAndDaysRestores() {
        QFETCH(QString, sql);
        QFETCH(QString, stored);
        const QString chosen = backupWith(sql);
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, stamp)), int(RestoreResult::Restored));
        // Joining text with NULL gives NULL in SQL, so without coalesce a single missing value
        // would wipe out the whole line.
        QCOMPARE(
            fixture->queryRaw(
                "SELECT ReceiptNO || '|' || Total || '|' || coalesce(Charge, '∅') || '|' || "
                "coalesce(Days, '∅') || '|' || coalesce(Payment, '∅') || '|' || coalesce(VoidReason, '∅') "
                "FROM tb_ReceiptMain"),
            QStringList{stored});
    }

    // Hand-made backups: everything that is not the program's own schema and rows is refused with its
    // reason, and the current database stays as it was, byte for byte.
    void hostileBackupRefused_data() {
        QTest::addColumn<QString>("sql");    // applied to a real backup; "text:" writes bytes instead
        QTest::addColumn<QString>("reason"); // what the message line must say
        // The trigger carries the same name on each listed table, so the expected reason is the
        // same and only the table it sits on varies.
        for (const char* table : {"tb_User", "tb_Room", "tb_Remark", "tb_ReceiptMain", "tb_ReceiptDetail",
                                  "tb_PrintSetting", "tb_AuditLog"})
            QTest::addRow("trigger on %s", table)
                << QString("CREATE TRIGGER wipe AFTER INSERT ON %1 BEGIN DELETE FROM tb_ReceiptMain; "
                           "UPDATE tb_PrintSetting SET ReceiptTitle = 'x'; END;")
                       .arg(table)
                << "不是本程序的备份文件：多出触发器 wipe";
        QTest::newRow("view") << "CREATE VIEW tb_Guests AS SELECT * FROM tb_ReceiptDetail;"
                              << "不是本程序的备份文件：多出视图 tb_Guests";
        QTest::newRow("extra table") << "CREATE TABLE tb_Extra (x);"
                                     << "不是本程序的备份文件：多出数据表 tb_Extra";
        QTest::newRow("extra index") << "CREATE INDEX ix_Room_Charge ON tb_Room (Charge);"
                                     << "不是本程序的备份文件：多出索引 ix_Room_Charge";
        QTest::newRow("missing table") << "DROP TABLE tb_Remark;"
                                       << "不是本程序的备份文件：缺少数据表 tb_Remark";
        // After the rename one column is missing and one is extra. The expected reason shows that
        // the missing one is reported.
        QTest::newRow("renamed column")
            << "ALTER TABLE tb_User RENAME COLUMN UserName TO LoginName;"
            << "不是本程序的备份文件：数据表 tb_User 的列与本程序不符（缺少列 UserName）";
        // Added as Secret but reported as secret: an extra column is named in lower case, while
        // missing or mistyped ones appear in the program's own spelling.
        QTest::newRow("extra column")
            << "ALTER TABLE tb_Room ADD COLUMN Secret TEXT;"
            << "不是本程序的备份文件：数据表 tb_Room 的列与本程序不符（多出列 secret）";
        // ALTER TABLE cannot change a column's type in SQLite, so the table is dropped and built
        // again with Name as BLOB.
        QTest::newRow("column of another type")
            << "DROP TABLE tb_Remark; CREATE TABLE tb_Remark (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name "
               "BLOB);"
            << "不是本程序的备份文件：数据表 tb_Remark 的列与本程序不符（列 Name 的类型为 BLOB）";
        // Name is there but computed from ID, so it cannot take a value. It is expected to be
        // reported as missing, not as having another type.
        QTest::newRow("generated column")
            << "DROP TABLE tb_Remark; CREATE TABLE tb_Remark (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
               "Name TEXT AS (upper(ID)));"
            << "不是本程序的备份文件：数据表 tb_Remark 的列与本程序不符（缺少列 Name）";
        // The schema is untouched in this and the following administrator rows. What is checked is
        // whether someone could still log in and manage the program after the restore.
        QTest::newRow("no administrator") << "UPDATE tb_User SET Power = '普通用户';"
                                          << "备份中没有可以登录的有效管理员，还原后将无人能登录。";
        QTest::newRow("administrator inactive") << "UPDATE tb_User SET Status = '失效';"
                                                << "备份中没有可以登录的有效管理员";
        QTest::newRow("administrator without a name") << "UPDATE tb_User SET UserName = NULL;"
                                                      << "备份中没有可以登录的有效管理员";
        // Names the login list would not offer, or show as "�": nobody could log in.
        QTest::newRow("administrator named by a byte that is no UTF-8")
            << "UPDATE tb_User SET UserName = CAST(X'FF' AS TEXT);"
            << "备份中没有可以登录的有效管理员";
        // The value has a length of one character, yet read as a C string it is empty.
        QTest::newRow("administrator named NUL") << "UPDATE tb_User SET UserName = char(0);"
                                                 << "备份中没有可以登录的有效管理员";
        QTest::newRow("administrator named by blanks") << "UPDATE tb_User SET UserName = '   ';"
                                                       << "备份中没有可以登录的有效管理员";
        QTest::newRow("administrator name with a line break")
            << "UPDATE tb_User SET UserName = 'ad' || char(10) || 'min';"
            << "备份中没有可以登录的有效管理员";
        // IDs that would leave no room for the next save, or lose exactness on the way through a double.
        QTest::newRow("user ID 2^63-1") << "UPDATE tb_User SET ID = 9223372036854775807;"
                                        << "备份中数据表 tb_User 的编号 9223372036854775807 超出范围";
        // 2^53 + 1 is the first whole number a double cannot hold: 9007199254740993 would turn
        // into 9007199254740992. savesWorkOnEveryTableAfterARestore covers the accepted side, with
        // IDs up to 2^53.
        QTest::newRow("receipt ID 2^53+1")
            << "INSERT INTO tb_ReceiptMain (ID, ReceiptNO) VALUES (9007199254740993, 'A1');"
            << "备份中数据表 tb_ReceiptMain 的编号 9007199254740993 超出范围";
        QTest::newRow("guest ID 0") << "INSERT INTO tb_ReceiptDetail (ID, ReceiptNO) VALUES (0, 'A1');"
                                    << "备份中数据表 tb_ReceiptDetail 的编号 0 超出范围";
        QTest::newRow("room ID negative") << "UPDATE tb_Room SET ID = -5;"
                                          << "备份中数据表 tb_Room 的编号 -5 超出范围";
        // Far from the end of the 64-bit range, but well above 2^53, so the limit is the exactness
        // of a double and not only the room left for new IDs.
        QTest::newRow("print setting ID 2^62")
            << "UPDATE tb_PrintSetting SET id = 4611686018427387904;"
            << "备份中数据表 tb_PrintSetting 的编号 4611686018427387904 超出范围";
        // The text is in Argon2's usual form, but its parameters ask for 4194304 KiB, that is 4
        // GiB, and 100 passes. Checking a password against it would tie up the machine, so another
        // cost counts as a foreign format.
        QTest::newRow("password hash of another cost")
            << "UPDATE tb_User SET PWD = '$argon2id$v=19$m=4194304,t=100,p=1$"
               "d/pdBuuVndyYtv2NRa37iw$JBv0YM4y05TjOgG4boCx0V+9JK5n20W0JAoEZNZCsLA';"
            << "不是本程序的备份文件：用户 admin 的密码不是本程序的格式";
        // The backup's unique index has to go before both rows can be inserted. The refusal comes
        // from the program's own index when the rows are written, and it treats 'A1' and 'a1' as
        // the same number.
        QTest::newRow("receipt number twice")
            << "DROP INDEX ux_ReceiptMain_ReceiptNO; INSERT INTO tb_ReceiptMain (ReceiptNO) VALUES ('A1'), "
               "('a1');"
            << "备份中的数据无法写入（数据表 tb_ReceiptMain：UNIQUE constraint failed";
        QTest::newRow("not a database") << "text:房间 101 已退房\r\n"
                                        << "不是本程序的备份文件：不是完好的 SQLite 数据库";
        // SQLite takes a file of zero bytes for a valid empty database. The reason is therefore
        // the first missing table, unlike the text file above, which is no database at all.
        QTest::newRow("empty file") << "text:"
                                    << "不是本程序的备份文件：缺少数据表 tb_User";
    }
    void hostileBackupRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        QString chosen = fixture->programFolder() + "/chosen.bak";
        // The five characters "text:" are cut off and the rest is written as it is. For the empty
        // file nothing remains.
        if (sql.startsWith("text:"))
            writeFile(chosen, sql.mid(5).toUtf8());
        else
            chosen = backupWith(sql);
        const QByteArray before = contents(fixture->databaseFile());
        // The expected log line has to arrive, or the test fails. The reason is escaped because it
        // is matched as plain text, and the .* before it allows for whatever the message puts
        // between its heading and the reason.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^还原数据失败： .*" + QRegularExpression::escape(reason)));
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, stamp)), int(RestoreResult::Failed));
        QVERIFY2(DatabaseBackup::LastFailure().startsWith(reason), qPrintable(DatabaseBackup::LastFailure()));
        QCOMPARE(contents(fixture->databaseFile()), before);
        QVERIFY(backups().isEmpty()); // refused before the current data was even backed up
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    // Shows the damage a trigger brought in by a backup would do at the next save: on inserting A3
    // it would delete A1 and A2 and add a second administrator.
    void savedReceiptDeletesNothingAfterAHostileRestore() {
        fixture->execRaw("INSERT INTO tb_ReceiptMain (ReceiptNO) VALUES ('A1'), ('A2')");
        const QString chosen =
            backupWith("CREATE TRIGGER wipe AFTER INSERT ON tb_ReceiptMain BEGIN DELETE FROM tb_ReceiptMain "
                       "WHERE ID <> NEW.ID; INSERT INTO tb_User (UserName, Power, Status) VALUES "
                       "('backdoor', '管理员', '有效'); END;");
        // The result is not looked at here, since hostileBackupRefused covers the refusal. This
        // test is about the data after the next save.
        DatabaseBackup::RunRestore(chosen, stamp);
        // Goes through the program's own insert, the kind of statement that would set the trigger
        // off.
        QVERIFY(ADOHelper::ExecInsert("insert into tb_ReceiptMain (ReceiptNO) values ('A3')",
                                      ADOHelper::kAccess));
        QCOMPARE(fixture->queryRaw("SELECT ReceiptNO FROM tb_ReceiptMain ORDER BY ReceiptNO"),
                 (QStringList{"A1", "A2", "A3"}));
        QCOMPARE(fixture->queryRaw("SELECT UserName FROM tb_User"), QStringList{"admin"});
    }

    // The largest IDs a restore accepts still leave every table room for the next save.
    void savesWorkOnEveryTableAfterARestore() {
        // Setting one ID for a whole table works because the fixture has a single user and a
        // single room. The last statement puts the backup's audit counter at its maximum, where
        // SQLite could give out no further ID; the saves below must not be held up by it.
        const QString chosen = backupWith(
            "UPDATE tb_User SET ID = 9007199254740991; UPDATE tb_Room SET ID = 9007199254740992;"
            "INSERT INTO tb_ReceiptMain (ID, ReceiptNO) VALUES (9007199254740992, 'A1');"
            "INSERT INTO tb_ReceiptDetail (ID, ReceiptNO, Name) VALUES (9007199254740992, 'A1', '李四');"
            "INSERT INTO tb_Remark (ID, Name) VALUES (9007199254740992, '含早');"
            "INSERT INTO sqlite_sequence (name, seq) VALUES ('tb_AuditLog', 9223372036854775807);");
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, stamp)), int(RestoreResult::Restored));
        GlobalHelper::CurrentUserName = "admin";
        ReceiptStore::ReceiptInput receipt = SampleReceiptInput("A2");
        // One guest, which the count of detail rows for A2 below must confirm.
        receipt.guests = {{"张三", "13800000000", "110101199003071234", "浙A12345", "杭州", "否"}};
        const auto saved = ReceiptStore::AddReceipt(receipt, QDateTime(QDate(2026, 3, 8), QTime(10, 0)));
        // On failure this prints both the store's own refusal and the texts of any dialogs, since
        // the cause may be in either.
        QVERIFY2(saved.stored, qPrintable(saved.refusal + script->texts().join(" | ")));
        QVERIFY(RoomStore::InsertRoom({QString(), "102", "150", "100"}));
        QVERIFY(UserStore::InsertUser(
            {QString(), "clerk", "前台", "pw", GlobalHelper::kPowerOrdinary, GlobalHelper::kStatusActive}));
        QVERIFY(ADOHelper::ExecInsert("insert into tb_Remark (Name) values ('无烟')", ADOHelper::kAccess));
        QVERIFY(
            ADOHelper::ExecUpdate("update tb_PrintSetting set ReceiptTitle = '收据'", ADOHelper::kAccess));
        QCOMPARE(fixture->queryRaw("SELECT count(*) FROM tb_ReceiptDetail WHERE ReceiptNO = 'A2'"),
                 QStringList{"1"});
        // One above the restored 9007199254740992. Had the number passed through a double on the
        // way, it would read ...992 again.
        QCOMPARE(fixture->queryRaw("SELECT max(ID) FROM tb_Room"), QStringList{"9007199254740993"});
        // No dialog may have appeared: a save that worked but complained would otherwise pass
        // unnoticed.
        QVERIFY(script->texts().isEmpty());
    }

    // What a killed restore or backup left (the candidate, its journal, a backup's copy and its journal)
    // goes before the next restore or backup in that folder and at start, with a log line each; a file
    // of another name stays.
    void leftoversOfAnInterruptedRunAreRemoved_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("before a backup") << "backup";
        QTest::newRow("before a restore") << "restore";
        QTest::newRow("at start") << "start";
    }
    void leftoversOfAnInterruptedRunAreRemoved() {
        QFETCH(QString, when);
        QVERIFY(QDir().mkpath(backupFolder));
        // Names as an interrupted restore leaves them in the data folder, the candidate and its
        // SQLite journal. The pair below is what a backup leaves in the backup folder.
        const QStringList dataLeftovers{".Data_a1B2c3.restore", ".Data_a1B2c3.restore-journal"};
        const QStringList backupLeftovers{".Data_x9Y8z7.tmp", ".Data_x9Y8z7.tmp-journal"};
        for (const QString& name : dataLeftovers)
            writeFile(fixture->dataFolder() + "/" + name, "guests");
        for (const QString& name : backupLeftovers)
            writeFile(backupFolder + "/" + name, "guests");
        // It ends in .tmp as well but has no leading dot, so the clean-up must not take it for a
        // leftover.
        writeFile(backupFolder + "/Data_kept.tmp", "not ours");
        // A restore backs up the current data first, which cleans the backup folder too.
        const bool dataCleaned = when != "backup";
        // One log line is expected for each removed file, and a missing one fails the test. The $
        // after the name tells .restore from .restore-journal.
        for (const QString& name : (dataCleaned ? dataLeftovers : QStringList()) + backupLeftovers)
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^已删除中断的备份或还原留下的临时文件： .*" +
                                                               QRegularExpression::escape(name) + "$"));
        if (when == "backup") {
            QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
        } else if (when == "restore") {
            const QString saved = fixture->programFolder() + "/saved.bak";
            // Written to the program folder, not the backup folder, so it does not add to the
            // files counted below.
            QVERIFY(DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(), saved));
            QCOMPARE(int(DatabaseBackup::RunRestore(saved, stamp)), int(RestoreResult::Restored));
        } else {
            TemporaryLeftovers::RemoveAtStart(fixture->dataFolder(), backupFolder);
        }
        // A plain backup has no business in the data folder, so in that case both leftovers there
        // must still exist.
        QCOMPARE(dataFolderLeftovers(), dataCleaned ? QStringList() : dataLeftovers);
        QStringList inBackupFolder = backups();
        // The backup and restore cases leave the new backup here. At start none is made, and the
        // removal finds nothing.
        inBackupFolder.removeAll(QFileInfo(DatabaseBackup::BackupFileName(backupFolder, stamp)).fileName());
        QCOMPARE(inBackupFolder, QStringList{"Data_kept.tmp"});
    }

    // A program at work in a folder keeps its temporary files from another program's clean-up.
    void temporaryFilesInUseStay() {
        const QString leftover = fixture->dataFolder() + "/.Data_busy01.restore";
        writeFile(leftover, "in use");
        {
            // The pattern matches no file, so this object removes nothing itself and only marks
            // the folder as being worked in until the block ends.
            const TemporaryLeftovers::FolderWork work(fixture->dataFolder(), {"*.none"});
            QVERIFY(QFileInfo::exists(leftover));
            // The call is made while the folder is in use and must leave the file alone.
            TemporaryLeftovers::RemoveAtStart(fixture->dataFolder(), backupFolder);
            QVERIFY(QFileInfo::exists(leftover));
        }
        // Expected only from here on, after the block has ended and the folder is free again. The
        // next call then removes the file.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^已删除中断的备份或还原留下的临时文件："));
        TemporaryLeftovers::RemoveAtStart(fixture->dataFolder(), backupFolder);
        QVERIFY(!QFileInfo::exists(leftover));
    }

    // Files restored after cleaning: passwords from before hashing, rows that live in the WAL, bytes
    // after the last page.
    void oldPasswordsAreHashedOnTheWayIn_data() {
        // The stored column is a piece of SQL with its own quotes, which lets one row say NULL.
        // The typed column is the password that must be accepted after the restore.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::newRow("plain text") << "'秘密 pw1'"
                                    << "秘密 pw1";
        // The blanks around the old password are dropped before hashing, so "  pw2 " is matched by
        // typing pw2.
        QTest::newRow("plain text with blanks") << "'  pw2 '"
                                                << "pw2";
        QTest::newRow("empty") << "''"
                               << "";
        QTest::newRow("null") << "NULL"
                              << "";
    }
    void oldPasswordsAreHashedOnTheWayIn() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        // The clerk is added after the UPDATE, which would otherwise overwrite his password too.
        // The restore thus has two different old passwords to convert.
        const QString chosen = backupWith("UPDATE tb_User SET PWD = " + stored +
                                          "; INSERT INTO tb_User (UserName, PWD, Power, Status) VALUES "
                                          "('clerk', 'abc', '普通用户', '有效');");
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, stamp)), int(RestoreResult::Restored));
        const QString admin = fixture->queryRaw("SELECT PWD FROM tb_User WHERE UserName = 'admin'").value(0);
        // The stored text must now be a hash in the program's own form; the checks below then show
        // that it was made from the right password.
        QVERIFY2(PasswordHash::IsOwnHash(admin), qPrintable(admin));
        QVERIFY(PasswordHash::Verify(typed, admin));
        QVERIFY(PasswordHash::Verify(
            "abc", fixture->queryRaw("SELECT PWD FROM tb_User WHERE UserName = 'clerk'").value(0)));
    }

    // Builds a backup whose newest row is not in the main file but only in the write-ahead log
    // beside it, as when someone copies a database in use.
    void rowsInTheWalComeBackWithoutIt() {
        const QString chosen = backupWith("PRAGMA journal_mode = WAL;");
        sqlite3* writer = nullptr;
        sqlite3_open(chosen.toUtf8().constData(), &writer);
        // With automatic checkpoints off, SQLite does not move the new row into the main file, so
        // it stays in the log.
        QCOMPARE(
            sqlite3_exec(writer,
                         "PRAGMA wal_autocheckpoint = 0; INSERT INTO tb_Room (RoomNo) VALUES ('wal 301');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        // The file and its WAL as they lie on disk while the writer still has them open.
        const QString copy = fixture->programFolder() + "/copied.bak";
        // Copied before the writer closes, because the last connection to close writes the log
        // back into the main file and deletes it.
        QVERIFY(QFile::copy(chosen, copy));
        // SQLite finds the log by its name, the database's name plus "-wal", so the copy's log has
        // to be renamed along with it.
        QVERIFY(QFile::copy(chosen + "-wal", copy + "-wal"));
        sqlite3_close(writer);
        QCOMPARE(int(DatabaseBackup::RunRestore(copy, stamp)), int(RestoreResult::Restored));
        QCOMPARE(rooms(fixture->databaseFile()), (QStringList{"101", "wal 301"}));
        // The backup was in WAL mode, but the restored database must be back in the ordinary
        // rollback mode.
        QCOMPARE(fixture->queryRaw("PRAGMA journal_mode").value(0), QString("delete"));
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    void bytesAfterTheLastPageAreNotCopied() {
        const QString chosen = backupWith("INSERT INTO tb_Room (RoomNo) VALUES ('102');");
        QFile padded(chosen);
        QVERIFY(padded.open(QIODevice::Append));
        // 8 << 20 is 8388608 bytes, 8 MiB after the last page, which the database header does not
        // count.
        QVERIFY(padded.write(QByteArray(8 << 20, 'x')) == 8 << 20);
        // Closing writes out what Qt still has buffered, so the restore meets the full length.
        padded.close();
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, stamp)), int(RestoreResult::Restored));
        QCOMPARE(rooms(fixture->databaseFile()), (QStringList{"101", "102"}));
        // 1 << 20 is 1 MiB. The padding alone is eight times that, so staying below shows that it
        // was left behind.
        QVERIFY(QFileInfo(fixture->databaseFile()).size() < (1 << 20));
    }

    // A closing backup that fails shows nothing then, but is logged and told at the next start, once.
    void failedClosingBackupIsNoticedAtTheNextStart() {
        // A plain file where the parent folder should be makes creating the folder fail for root
        // as well.
        writeFile(fixture->programFolder() + "/not a folder", "x");
        {
            TfrmMain window;
            addBackupWindow(window);
            window.show();
            // Chosen after show(), because showing the main window reads the folder from the
            // settings again.
            DatabaseBackup::ChooseBackupFolder(fixture->programFolder() + "/not a folder/备份");
            // Two warnings are expected, one from the backup itself and one from the closing that
            // asked for it. Both give the reason.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^备份失败： 无法创建备份目录"));
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression("^关闭程序时的自动备份失败： 无法创建备份目录.*not a folder"));
            window.close();
            QVERIFY(!window.findChild<QLabel*>("lblBackupNotice"));
        }
        QVERIFY(script->messages.isEmpty());
        // Two starts in a row: the first shows the notice, the second must not, so the failure is
        // forgotten once it has been told.
        for (const bool noticed : {true, false}) {
            TfrmMain next;
            next.show();
            auto* notice = next.findChild<QLabel*>("lblBackupNotice");
            QCOMPARE(notice != nullptr, noticed);
            if (notice) {
                QVERIFY2(notice->text().startsWith("上次自动备份失败：无法创建备份目录"),
                         qPrintable(notice->text()));
                QVERIFY(!notice->text().contains('\n'));
            }
        }
    }

    // The windows.

    void windowTexts_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        // The rows refer to the windows by class name, and windowTexts builds the one named.
        const QString backup = "TfrmDatabaseBackup", restore = "TfrmDatabaseRestore";
        QTest::newRow("backup lbl1") << backup << "lbl1"
                                     << "备份数据是将数据生成另一个文件存放，在当前数据意外损坏时，\n可以将备"
                                        "份的数据恢复，备份数据可以将您的损失减少"
                                        "到最小。\n在每次关闭软件时会自动备份一次数据！";
        QTest::newRow("backup lbl2") << backup << "lbl2"
                                     << "备份目录";
        QTest::newRow("backup btnBackup") << backup << "btnBackup"
                                          << "备份";
        QTest::newRow("backup btnOpen") << backup << "btnOpen"
                                        << "备份目录";
        QTest::newRow("backup btnClose") << backup << "btnClose"
                                         << "退出";
        QTest::newRow("restore lbl1")
            << restore << "lbl1"
            << "还原数据是指在当前数据意外损坏时，可以使用原先备份的数据进行还原，\n在每次关闭软件时会自动备"
               "份一次数据！\n\n"
               "注意：还原数据会将当前软件中所有的数据恢复到备份时的状态！请谨慎操作！";
        QTest::newRow("restore lbl2") << restore << "lbl2"
                                      << "还原文件";
        QTest::newRow("restore btnRestore") << restore << "btnRestore"
                                            << "还原";
        QTest::newRow("restore btnOpen") << restore << "btnOpen"
                                         << "打开备份目录";
        QTest::newRow("restore btnClose") << restore << "btnClose"
                                          << "退出";
    }
    void windowTexts() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, text);
        // The cast gives both branches a common type, since the two window classes are unrelated
        // pointer types to the compiler.
        std::unique_ptr<QWidget> shown(window == "TfrmDatabaseBackup"
                                           ? static_cast<QWidget*>(new TfrmDatabaseBackup)
                                           : new TfrmDatabaseRestore);
        QWidget* widget = shown->findChild<QWidget*>(control);
        QVERIFY(widget);
        // Labels and buttons both have a text property, so reading it by name saves telling them
        // apart.
        QCOMPARE(widget->property("text").toString(), text);
        QCOMPARE(shown->findChild<QLabel*>("lblMsg")->text(), QStringLiteral("提示"));
        // Esc closes it.
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QTest::keyClick(shown.get(), Qt::Key_Escape);
        QVERIFY(!shown->isVisible());
    }

    void backupWindow() {
        TfrmDatabaseBackup window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("备份数据"));
        // The box starts with the folder in use, so pressing the button without typing backs up
        // there.
        QCOMPARE(child<QLineEdit>(window, "edtPath")->text(), backupFolder);
        QCOMPARE(child<QLabel>(window, "lblMsg")->text(), QStringLiteral("提示"));
    }

    // The folder typed into the box is the one used (blanks around it ignored), made owner-only when
    // missing and kept for the next backups; a folder that cannot be used is refused with its reason.
    void backupIntoTheTypedFolder_data() {
        // {p} stands for the fixture's program folder and is filled in by the test itself, in the
        // typed path as well as in the reason.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason"); // empty: the backup is made there
        QTest::newRow("new folder, blanks around") << "  {p}/U盘备份 " << QString();
        QTest::newRow("existing folder") << "{p}/picked" << QString();
        QTest::newRow("empty") << "   "
                               << "请填写备份目录。";
        QTest::newRow("relative") << "备份"
                                  << "备份目录须是完整路径（以 / 开头）：备份";
        QTest::newRow("a file there") << "{p}/chosen.bak"
                                      << "备份目录处已有同名文件，不是目录：{p}/chosen.bak";
        QTest::newRow("missing parent") << "{p}/无/备份"
                                        << "无法创建备份目录（上级目录不存在或只读）：{p}/无/备份";
    }
    void backupIntoTheTypedFolder() {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        typed.replace("{p}", fixture->programFolder());
        reason.replace("{p}", fixture->programFolder());
        QDir().mkpath(fixture->programFolder() + "/picked");
        writeFile(fixture->programFolder() + "/chosen.bak", "not a folder");
        TfrmDatabaseBackup window;
        window.show();
        child<QLineEdit>(window, "edtPath")->setText(typed);
        QTest::mouseClick(child<QPushButton>(window, "btnBackup"), Qt::LeftButton);
        const QString message = child<QLabel>(window, "lblMsg")->text();
        // The folder from prepare() stays empty in the failing rows too: a path that is refused
        // must not send the backup there instead.
        QVERIFY(backups().isEmpty()); // never the old folder
        const QString folder = typed.trimmed();
        if (!reason.isEmpty()) {
            // The time stands between the two fixed parts, so the start and the end are checked
            // separately.
            QVERIFY2(message.startsWith("提示：备份数据失败 ") && message.endsWith("\n" + reason),
                     qPrintable(message));
            // A refused folder must not replace the one in use, or later backups would fail as
            // well.
            QCOMPARE(DatabaseBackup::BackupFolder(), backupFolder);
            return;
        }
        const QStringList written = QDir(folder).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        // The message names the file that was written, so it is built from the folder's real
        // content. The path is escaped because it may contain characters with a meaning in a
        // regular expression.
        QVERIFY(QRegularExpression("^提示：备份数据成功 \\d\\d:\\d\\d:\\d\\d\n备份文件：" +
                                   QRegularExpression::escape(folder + "/" + written.first()) + "$")
                    .match(message)
                    .hasMatch());
        // Only the folder the program created itself is checked. The one that existed before has
        // whatever permissions the test gave it.
        if (QTest::currentDataTag() == QByteArray("new folder, blanks around"))
            QCOMPARE(QFile::permissions(folder) & QFile::Permissions(0x7077),
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(DatabaseBackup::BackupFolder(), folder);
        // Checked in the settings file as well as in memory, since the next start reads it from
        // there.
        QCOMPARE(IniHelper::ReadIniString("Main", "DatabaseBackupPath", "", "Data\\Config.ini"), folder);
    }

    void backupWindowFailureMessage() {
        DatabaseBackup::ChooseBackupFolder("/no/such/parent/备份");
        TfrmDatabaseBackup window;
        window.show();
        QTest::mouseClick(child<QPushButton>(window, "btnBackup"), Qt::LeftButton);
        QVERIFY(QRegularExpression(
                    "^提示：备份数据失败 \\d\\d:\\d\\d:\\d\\d\n无法创建备份目录（上级目录不存在或只读）："
                    "/no/such/parent/备份$")
                    .match(child<QLabel>(window, "lblMsg")->text())
                    .hasMatch());
        // The failure is told in the window's message line, with no dialog on top.
        QVERIFY(script->messages.isEmpty());
    }

    void folderPicker_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("folder chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void folderPicker() {
        QFETCH(bool, chosen);
        const QString picked = fixture->programFolder() + "/picked";
        QDir().mkpath(picked);
        // With no answer queued, the picker behaves as if it had been cancelled.
        if (chosen)
            script->fileAnswers << picked;
        TfrmDatabaseBackup window;
        window.show();
        QTest::mouseClick(child<QWidget>(window, "imgSelect"), Qt::LeftButton);
        const QString expected = chosen ? picked : backupFolder;
        QCOMPARE(child<QLineEdit>(window, "edtPath")->text(), expected);
        // Read before any backup is made: picking a folder is enough to store it, and cancelling
        // leaves the old one there.
        QCOMPARE(IniHelper::ReadIniString("Main", "DatabaseBackupPath", "", "Data\\Config.ini"), expected);
        QTest::mouseClick(child<QPushButton>(window, "btnBackup"), Qt::LeftButton);
        // The backup goes to the picked folder or, after cancelling, to the old one, which did not
        // exist until now.
        QCOMPARE(QDir(expected).entryList(QDir::Files).size(), 1);
    }

    void openBackupFolder_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("exists");
        for (const char* window : {"TfrmDatabaseBackup", "TfrmDatabaseRestore", "TfrmMain"}) {
            QTest::addRow("%s, no folder", window) << window << false;
            QTest::addRow("%s, folder there", window) << window << true;
        }
    }
    void openBackupFolder() {
        QFETCH(QString, window);
        QFETCH(bool, exists);
        if (exists)
            QDir().mkpath(backupFolder);
        UrlRecorder recorder;
        // While the handler is set, file URLs go to the recorder and no file manager opens.
        QDesktopServices::setUrlHandler("file", &recorder, "open");
        std::unique_ptr<QWidget> shown;
        if (window == "TfrmMain") {
            auto* main = new TfrmMain;
            shown.reset(main);
            main->show();
            main->findChild<QAction*>("mniOpenBackupFolder")->trigger();
        } else {
            shown.reset(window == "TfrmDatabaseBackup" ? static_cast<QWidget*>(new TfrmDatabaseBackup)
                                                       : new TfrmDatabaseRestore);
            shown->show();
            QTest::mouseClick(child<QPushButton>(*shown, "btnOpen"), Qt::LeftButton);
        }
        // Done before the checks, because a failing QCOMPARE returns at once and would leave the
        // handler pointing at a recorder that no longer exists.
        QDesktopServices::unsetUrlHandler("file");
        if (exists) {
            QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(backupFolder)});
            QVERIFY(script->messages.isEmpty());
        } else {
            // A missing folder is neither opened nor created; the user is told that there has been
            // no backup yet.
            QVERIFY(recorder.opened.isEmpty());
            QCOMPARE(script->texts(), QStringList{"尚未备份，目录不存在！"});
            QCOMPARE(script->messages[0].title, QStringLiteral("提示"));
        }
    }

    void restoreWindow_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("path");   // "@" a real backup, "text" a text file
        QTest::addColumn<QString>("status"); // regular expression
        QTest::addColumn<int>("confirmations");
        QTest::addColumn<bool>("ended");
        const QString admin = GlobalHelper::kPowerAdministrator;
        // Ends with $, so rows that add it allow nothing after the time.
        const QString time = " \\d\\d:\\d\\d:\\d\\d$";
        // No confirmation is expected: the user's power is checked before the question is asked.
        QTest::newRow("ordinary user") << GlobalHelper::kPowerOrdinary << true << "@"
                                       << "^提示：只有管理员才能还原数据" + time << 0 << false;
        QTest::newRow("answered no") << admin << false << "@"
                                     << "^提示$" << 1 << false;
        // The question comes first and the empty path is noticed only after the answer, hence one
        // confirmation.
        QTest::newRow("empty path") << admin << true << ""
                                    << "^提示：请选择备份文件进行还原" + time << 1 << false;
        QTest::newRow("not a database")
            << admin << true << "text"
            << "^提示：还原数据失败！\n不是本程序的备份文件：不是完好的 SQLite 数据库" << 1 << false;
        // The message line keeps its first text because success is told in a dialog, after which
        // the program is asked to end.
        QTest::newRow("restored") << admin << true << "@"
                                  << "^提示$" << 1 << true;
    }
    void restoreWindow() {
        QFETCH(QString, power);
        QFETCH(bool, confirm);
        QFETCH(QString, path);
        QFETCH(QString, status);
        QFETCH(int, confirmations);
        QFETCH(bool, ended);
        if (path == "@") {
            path = fixture->programFolder() + "/saved.bak";
            QVERIFY(DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(), path));
            // With the rooms deleted, room 101 can only come back through the restore, which the
            // last check uses.
            fixture->execRaw("DELETE FROM tb_Room");
        } else if (path == "text") {
            path = fixture->programFolder() + "/notes.txt";
            writeFile(path, "not a database");
        }
        GlobalHelper::CurrentPower = power;
        // Queued in all rows. For the ordinary user it stays unused, as no question is asked.
        script->confirmAnswers << confirm;
        int ends = 0;
        TfrmDatabaseRestore window;
        // Counts the request to end the program, so that the test itself keeps running.
        window.setEndProgram([&] { ++ends; });
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("还原数据"));
        child<QLineEdit>(window, "edtPath")->setText(path);
        QTest::mouseClick(child<QPushButton>(window, "btnRestore"), Qt::LeftButton);

        const QString shown = child<QLabel>(window, "lblMsg")->text();
        QVERIFY2(QRegularExpression(status).match(shown).hasMatch(), qPrintable(shown));
        int asked = 0;
        // Other dialogs, such as the one for success, are in the same list. Only those titled 确认
        // count as questions.
        for (const RecordedMessage& m : script->messages)
            if (m.title == QStringLiteral("确认")) {
                ++asked;
                QCOMPARE(m.text,
                         QStringLiteral("还原数据会将当前软件中所有的数据恢复到备份时的状态，且不能恢复！"
                                        "\r\r选【是】执行操作，选【否】取消操作"));
                QCOMPARE(m.kind, Dialogs::MessageKind::ConfirmDanger); // Enter keeps the data
            }
        QCOMPARE(asked, confirmations);
        QCOMPARE(ends, ended ? 1 : 0);
        QCOMPARE(script->texts().contains("提示：还原数据成功，请重新运行程序！"), ended);
        // The rooms are empty only where they were deleted and not restored. For "@" with "no"
        // that gives true, and for "@" restored it gives false. With the empty path or notes.txt
        // nothing was deleted, room 101 is still there, and both sides are false.
        QCOMPARE(rooms(fixture->databaseFile()).isEmpty(), !ended && path.endsWith(".bak"));
    }

    // Waits for the room box's lookup thread and lets its answer in, as the event loop does next.
    static void lookedUp(TfrmMain& main) {
        RoomLookup* lookup = child<RoomLookup>(main, "roomLookup");
        lookup->settle();
        // Calls queued from another thread arrive as MetaCall events. Sending just those for this
        // object delivers the answer without running the whole event loop.
        QCoreApplication::sendPostedEvents(lookup, QEvent::MetaCall);
    }

    // The room box's lookup keeps a connection to the file on a thread of its own; a restore from the
    // window closes it too, and the next lookup reads the restored file.
    void restoreWhileTheRoomLookupKeepsItsConnection() {
        // The backup has a charge of 130 and the current database still has 120, so the charge box
        // shows which file was read.
        const QString saved = backupWith("UPDATE tb_Room SET Charge = '130'");
        TfrmMain main;
        main.show();
        QLineEdit* charge = child<QLineEdit>(main, "edtCharge");
        lookedUp(main);
        // Besides the value, this makes sure that the lookup has used its connection before the
        // restore begins.
        QCOMPARE(charge->text(), u"120"_s);
        script->confirmAnswers << true;
        TfrmDatabaseRestore window;
        // Does nothing, so the main window stays usable for the second lookup.
        window.setEndProgram([] {});
        window.show();
        child<QLineEdit>(window, "edtPath")->setText(saved);
        QTest::mouseClick(child<QPushButton>(window, "btnRestore"), Qt::LeftButton);
        QVERIFY2(script->texts().contains("提示：还原数据成功，请重新运行程序！"),
                 qPrintable(script->texts().join(" | ")));
        QLineEdit* room = child<QComboBox>(main, "cbbRoomNo")->lineEdit();
        // The typed number has to replace the text in the box. Added to it, it would name another
        // room.
        room->selectAll();
        QTest::keyClicks(room, "101");
        lookedUp(main);
        // Still seeing 120 would mean that the lookup went on reading the replaced data.
        QCOMPARE(charge->text(), u"130"_s);
    }

    void restoreFilePicker() {
        // The blanks around the answer must be gone when the path reaches the box.
        script->fileAnswers << "  /some/where/Data_2026_03_07_09：05：02.bak  ";
        TfrmDatabaseRestore window;
        window.show();
        QTest::mouseClick(child<QWidget>(window, "imgSelect"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(window, "edtPath")->text(),
                 QStringLiteral("/some/where/Data_2026_03_07_09：05：02.bak"));
    }

    void closingTheMainWindowBacksUp_data() {
        QTest::addColumn<bool>("folderUsable");
        QTest::newRow("backup made") << true;
        QTest::newRow("backup fails, program still ends") << false;
    }
    void closingTheMainWindowBacksUp() {
        QFETCH(bool, folderUsable);
        TfrmMain window;
        auto* backup = addBackupWindow(window);
        window.show(); // reads the backup folder
        if (!folderUsable)
            DatabaseBackup::ChooseBackupFolder("/no/such/parent/备份");
        // The signal must come exactly once in both rows, so a backup that fails does not keep the
        // program from closing.
        QSignalSpy closed(&window, &TfrmMain::closed);
        window.close();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(backups().size(), folderUsable ? 1 : 0);
        // The message line of the backup window is filled in although that window was never shown,
        // which tells that closing went through it.
        QVERIFY(child<QLabel>(*backup, "lblMsg")
                    ->text()
                    .startsWith(folderUsable ? "提示：备份数据成功 " : "提示：备份数据失败 "));
        QVERIFY(!backup->isVisible());
        QVERIFY(script->messages.isEmpty());
    }

    void mainWindowReadsTheBackupFolderWhenShown() {
        // Written straight to the settings, past ChooseBackupFolder, so the folder in memory is
        // still the old one.
        IniHelper::WriteIniString("Main", "DatabaseBackupPath", fixture->programFolder() + "/其他",
                                  "Data\\Config.ini");
        TfrmMain window;
        // Building the window alone must not load the folder; only showing it does.
        QCOMPARE(DatabaseBackup::BackupFolder(), backupFolder);
        window.show();
        QCOMPARE(DatabaseBackup::BackupFolder(), fixture->programFolder() + "/其他");
    }

    void windowsDefaultFolderUnderHome() {
        // A path with a Windows drive has no meaning on this platform. The drive and backslash are
        // dropped and the rest is placed under the home folder: D:\X becomes X in the user's home.
        IniHelper::WriteIniString("Main", "DatabaseBackupPath", "D:\\澜汀收据（备份目录）",
                                  "Data\\Config.ini");
        DatabaseBackup::LoadBackupFolder();
        QCOMPARE(DatabaseBackup::BackupFolder(), QDir::homePath() + "/澜汀收据（备份目录）");
    }
};

// Creates the application object that the widgets need and runs the private slots. The include
// after it is required because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
