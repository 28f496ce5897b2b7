// Encrypted backups of the database file: what reaches the backup folder, restores of files made here
// and by Debian's age tool, the refusals that change nothing, and the owner's key setting.
#include "app/GlobalHelper.h"
#include "data/AuditTrail.h"
#include "data/Settings.h"
#include "maintenance/AgeFile.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/TemporaryLeftovers.h"
#include "tests/support/AgeTool.h"
#include "tests/support/DataTestCase.h"

#include <QBuffer>
#include <QDir>
#include <QtTest>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using DatabaseBackup::RestoreResult;

// Each test drives DatabaseBackup against the fixture's real database file and then looks at three
// places: the backup folder, the data folder and the database itself. The tests count on the state
// prepare() leaves: an administrator logged in, a backup folder that is chosen but not yet
// created, the owner's public key in the settings and a single room, 101. The secret half of that
// key pair reaches the code only through keyFile() or ownerKey(). Both folder listings are
// compared whole, so one stray file fails a test.
class TestEncryptedBackup : public DataTestCase {
    Q_OBJECT

    QString backupFolder;
    AgeFile::KeyPair keys;
    // Backup names are built from the time passed in, so fixed times make them predictable. The
    // two must differ: a restore from the file of stamp first backs up the current data under
    // later.
    const QDateTime stamp{QDate(2026, 3, 7), QTime(9, 5, 2)};
    const QDateTime later{QDate(2026, 3, 7), QTime(10, 0, 0)};

    // A file that cannot be opened reads as empty, just like an empty one. A check that something
    // is absent from the bytes therefore proves nothing by itself and needs a positive check
    // beside it.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed QVERIFY or QCOMPARE returns from this helper only; the test is marked as failed but
    // the caller carries on. The file is flushed and closed when f goes out of scope.
    static void writeFile(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // Hidden files are listed so that a leftover dot-named temporary shows up. A folder that does
    // not exist gives an empty list, which is how the refusal tests see that no backup was taken.
    QStringList backups() const { return QDir(backupFolder).entryList(QDir::Files | QDir::Hidden); }
    QStringList rooms() const { return fixture->queryRaw(u"SELECT RoomNo FROM tb_Room ORDER BY RoomNo"_s); }
    // Whatever a backup or restore may leave in the data folder besides the program's own files: nothing.
    QStringList dataFolderLeftovers() const {
        QStringList entries =
            QDir(fixture->dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // These names are allowed, not required: removing one that is absent does nothing.
        // SQLite's -wal and -shm files are not among them, so a test that turns on WAL mode has to
        // take them out itself.
        for (const QString& own :
             {u"Data.mdb"_s, u"Config.ini"_s, u"Config.ini.lock"_s, u"Language"_s, u"Template"_s})
            entries.removeAll(own);
        return entries;
    }
    // Writes the key with a comment line above it, so whoever reads the file has to skip comments.
    // QVERIFY cannot be used in a function that returns a value, hence qFatal, which ends the
    // whole run.
    QString keyFile() const {
        const QString path = fixture->programFolder() + u"/key.txt"_s;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write("# the owner's key\n" + keys.secretKey.toLatin1() + "\n") <= 0)
            qFatal("cannot write the key file");
        return path;
    }
    // The result is dereferenced without a check because the key comes from GenerateKeyPair() and
    // must parse. The empty second member is the passphrase: an Unlock here carries either
    // identities or a passphrase.
    AgeFile::Unlock ownerKey() const { return {*AgeFile::IdentitiesFromText(keys.secretKey, nullptr), {}}; }
    // A plain copy of the current database, as the program backs it up.
    QString plainCopy(const QString& name) const {
        const QString path = fixture->programFolder() + u"/"_s + name;
        if (!DatabaseBackup::BackupDatabaseFile(fixture->databaseFile(), path))
            qFatal("cannot copy the database: %s", qPrintable(DatabaseBackup::LastFailure()));
        return path;
    }

    void prepare() override {
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        backupFolder = fixture->programFolder() + u"/备份"_s;
        DatabaseBackup::ChooseBackupFolder(backupFolder);
        keys = AgeFile::GenerateKeyPair();
        // Written straight to the settings and not through ChangeBackupRecipient(), so it adds no
        // row to the audit trail; the key change test counts those rows exactly.
        QVERIFY(Settings::Write(Settings::BackupRecipient, keys.recipient));
        fixture->execRaw(u"INSERT INTO tb_Room (RoomNo, Charge, Deposit) VALUES ('101', '120', '100')"_s);
    }

private slots:
    // The backup folder receives the ciphertext only, owner-only, under the usual name with ".age";
    // age opens it with the owner's key into the very bytes of the database backed up.
    void backupIsEncryptedForTheOwner() {
        const QByteArray database = contents(fixture->databaseFile()); // the backup's own row comes after
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, stamp), qPrintable(DatabaseBackup::LastFailure()));
        const QString saved = DatabaseBackup::BackupFileName(backupFolder, stamp);
        // The time parts are padded to two digits, 9:05:02 becoming 09：05：02, and the colons are
        // the full-width character, since Windows does not allow the ASCII colon in file names.
        QVERIFY(saved.endsWith(u"Data_2026_03_07_09：05：02.bak.age"_s));
        QCOMPARE(DatabaseBackup::LastBackupFile(), saved);
        QCOMPARE(backups(), QStringList{QFileInfo(saved).fileName()});
        QCOMPARE(TestFixture::ModeOf(saved), 0600);
        QVERIFY(contents(saved).startsWith(AgeFile::kMagic));
        // An unreadable file would pass this check with its empty contents; the check for the
        // magic just before rules that out.
        QVERIFY(!contents(saved).contains("SQLite format 3"));
        QCOMPARE(dataFolderLeftovers(), QStringList());
        // The backup before a schema upgrade is encrypted the same way.
        QVERIFY(DatabaseBackup::RunBackupBeforeUpgrade(backupFolder, later));
        QVERIFY(DatabaseBackup::LastBackupFile().endsWith(u"Data_2026_03_07_10：00：00.bak.age"_s));
        QVERIFY(contents(DatabaseBackup::LastBackupFile()).startsWith(AgeFile::kMagic));
        // The checks above need no outside tool and have already run at this point; only the
        // decryption by age is skipped.
        if (!AgeTool::Available())
            QSKIP("the age tool is not installed");
        const QString out = fixture->programFolder() + u"/out.db"_s;
        QString output;
        QVERIFY2(AgeTool::Run({u"-d"_s, u"-i"_s, keyFile(), u"-o"_s, out, saved}, {}, &output),
                 qPrintable(output));
        // saved still names the first backup, although LastBackupFile() has moved on to the one
        // made before the upgrade.
        QCOMPARE(contents(out), database);
    }

    // A database in WAL mode is not whole in its file: it is copied and checked in the data folder first,
    // and that copy is gone afterwards.
    void databaseWithWriteAheadLogIsCopiedFirst() {
        fixture->execRaw(u"PRAGMA journal_mode=WAL"_s);
        // SQLite folds the log into the database and deletes it when the last connection closes,
        // so this one stays open until the backup has run.
        sqlite3* writer = nullptr; // keeps the log from being folded back into the file
        QCOMPARE(sqlite3_open(QFile::encodeName(fixture->databaseFile()).constData(), &writer), SQLITE_OK);
        // With automatic checkpoints off on this connection, room 102 stays in the -wal file and
        // is missing from Data.mdb.
        QCOMPARE(sqlite3_exec(writer,
                              "PRAGMA wal_autocheckpoint=0; INSERT INTO tb_Room (RoomNo, Charge, Deposit) "
                              "VALUES ('102', '1', '1')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Without a filled log the test would prove nothing, because a bare copy of Data.mdb would
        // then hold both rooms.
        QVERIFY(QFileInfo(fixture->databaseFile() + u"-wal"_s).size() > 0);
        // The result is kept and checked after the close, since a failing QVERIFY2 returns at once
        // and would leave the connection open.
        const bool done = DatabaseBackup::RunBackup(backupFolder, stamp);
        sqlite3_close(writer);
        QVERIFY2(done, qPrintable(DatabaseBackup::LastFailure()));
        QFile in(DatabaseBackup::LastBackupFile());
        QFile out(fixture->programFolder() + u"/out.db"_s);
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        QString reason;
        QVERIFY2(AgeFile::Decrypt(in, out, ownerKey(), &reason), qPrintable(reason));
        // Closing flushes the buffered bytes to disk before SQLite opens the same file by name.
        out.close();
        sqlite3* copy = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(out.fileName()).constData(), &copy, SQLITE_OPEN_READONLY,
                                 nullptr),
                 SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(copy, "SELECT count(*) FROM tb_Room", -1, &count, nullptr);
        QCOMPARE(sqlite3_step(count), SQLITE_ROW);
        // Room 101 comes from prepare() and 102 from the log. A backup that ignored the log would
        // count 1.
        QCOMPARE(sqlite3_column_int(count, 0), 2);
        // The statement has to be finalized first, because sqlite3_close refuses to close a
        // connection that still has one.
        sqlite3_finalize(count);
        sqlite3_close(copy);
        QStringList leftovers = dataFolderLeftovers();
        leftovers.removeAll(u"Data.mdb-wal"_s);
        leftovers.removeAll(u"Data.mdb-shm"_s);
        QCOMPARE(leftovers, QStringList());
    }

    // What a backup or restore cut off by a power cut left in the data folder goes with the next
    // encrypted backup, unless a program at work there holds it.
    void cutOffCopiesInTheDataFolderAreRemoved() {
        const QString cutOff = fixture->dataFolder() + u"/.backup-ab12cd"_s;
        const QString another = fixture->dataFolder() + u"/.restore-ef34gh"_s;
        for (const QString& folder : {cutOff, another}) {
            QVERIFY(QDir().mkdir(folder));
            writeFile(folder + u"/Data.bak"_s, "SQLite format 3");
        }
        // One call covers one message, and a message is expected for each of the two folders. An
        // announced message that never arrives fails the test.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^已删除中断的备份或还原留下的临时文件： .*"_s));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(u"^已删除中断的备份或还原留下的临时文件： .*"_s));
        {
            // While this object lives, the folder counts as in use and the backup must leave both
            // copies alone. The closing brace ends that, so the second backup may remove them.
            const TemporaryLeftovers::FolderWork atWork(fixture->dataFolder(), {u"*.none"_s});
            QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
            QVERIFY(QFileInfo::exists(cutOff + u"/Data.bak"_s) &&
                    QFileInfo::exists(another + u"/Data.bak"_s));
        }
        // The second backup uses the same stamp and so the same file name, which is freed here.
        QVERIFY(QFile::remove(DatabaseBackup::LastBackupFile()));
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
        QVERIFY(!QFileInfo::exists(cutOff) && !QFileInfo::exists(another));
    }

    // An empty recipient turns encryption off, and the name loses its ".age". That differs from a
    // malformed recipient, which has to stop the backup.
    void withoutRecipientBackupsStayPlain() {
        QVERIFY(Settings::Write(Settings::BackupRecipient, QString()));
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
        QCOMPARE(backups(), QStringList{u"Data_2026_03_07_09：05：02.bak"_s});
        QVERIFY(contents(backupFolder + u"/"_s + backups().first()).startsWith("SQLite format 3"));
    }

    // A recipient that is no key makes the backup fail rather than write the data in the clear.
    void malformedRecipientFailsTheBackup() {
        // Stored directly, because ChangeBackupRecipient() turns malformed keys down and would
        // never let this value through.
        QVERIFY(Settings::Write(Settings::BackupRecipient, u"age1notakey"_s));
        QVERIFY(!DatabaseBackup::RunBackup(backupFolder, stamp));
        QVERIFY2(DatabaseBackup::LastFailure().contains(u"公钥无效"_s),
                 qPrintable(DatabaseBackup::LastFailure()));
        QCOMPARE(backups(), QStringList());
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    // Every name that ever appears in the backup folder during an encrypted backup: the encrypted
    // temporary and the final name it becomes. A plaintext copy made there and removed would show.
    void noPlaintextEverInTheBackupFolder() {
        // An inotify watch can only be set on a folder that exists, so it is created before the
        // backup would do it.
        QVERIFY(QDir().mkdir(backupFolder));
        // Fifty blobs of 100,000 random bytes make about 5 MB, so the backup is written over many
        // chunks and not in one go.
        fixture->execRaw(u"CREATE TABLE Filler (x BLOB); INSERT INTO Filler "
                         "SELECT randomblob(100000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n WHERE i < 50) SELECT i FROM n)"_s);
        // Non-blocking, so that the read loop below ends once the queue is empty instead of
        // waiting for further events.
        const int watch = inotify_init1(IN_NONBLOCK);
        QVERIFY(watch >= 0);
        QVERIFY(inotify_add_watch(watch, QFile::encodeName(backupFolder).constData(),
                                  IN_CREATE | IN_MODIFY | IN_MOVED_TO) >= 0);
        QVERIFY2(DatabaseBackup::RunBackup(backupFolder, stamp), qPrintable(DatabaseBackup::LastFailure()));
        QStringList created, written;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t length; (length = read(watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString name = QFile::decodeName(event->name);
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    created << name;
                // A file yields many IN_MODIFY events, so each name is kept once here, while
                // created keeps every appearance in order.
                if ((event->mask & IN_MODIFY) && !written.contains(name))
                    written << name;
                // Events vary in length: a fixed header, then a padded name of len bytes. With a
                // 16-byte header and a len of 32, the next event starts 48 bytes on.
                at += sizeof(inotify_event) + event->len;
            }
        close(watch);
        const QString final = QFileInfo(DatabaseBackup::BackupFileName(backupFolder, stamp)).fileName();
        // One file is ever written, a temporary (unnamed where the system allows it), and the one name
        // that ever appears is the final one it takes: its bytes are the encrypted backup's.
        QCOMPARE(written.size(), 1);
        QCOMPARE(created.last(), final);
        // An unnamed temporary shows up once, when it is given its final name. A named one is
        // created first and then renamed, which makes two entries. written.first() relies on the
        // size check above.
        QVERIFY(created.size() == 1 || created == (QStringList{written.first(), final}));
        QCOMPARE(backups(), QStringList{final});
        QVERIFY(contents(backupFolder + u"/"_s + final).startsWith(AgeFile::kMagic));
    }

    // The test runs once per row. The values starting with "age" need the tool and are skipped
    // without it; the "ours" rows run anyway.
    void restoreReadsEncryptedBackups_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("ours, key file") << u"ours-key"_s;
        QTest::newRow("ours, passphrase (logN 18)") << u"ours-passphrase"_s;
        QTest::newRow("age -r") << u"age-r"_s;
        QTest::newRow("age -p") << u"age-p"_s;
    }
    void restoreReadsEncryptedBackups() {
        QFETCH(QString, how);
        if (how.startsWith(u"age"_s) && !AgeTool::Available())
            QSKIP("the age tool is not installed");
        // The owner's key is the default and serves the "age-r" row as it stands; the passphrase
        // rows replace it.
        AgeFile::Unlock unlock = ownerKey();
        QString chosen;
        QString output;
        if (how == u"ours-key"_s) {
            QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
            chosen = DatabaseBackup::BackupFileName(backupFolder, stamp);
            unlock = {*AgeFile::IdentitiesFromText(QString::fromLatin1(contents(keyFile())), nullptr), {}};
        } else if (how == u"ours-passphrase"_s) {
            const QByteArray database = contents(fixture->databaseFile());
            QVERIFY(DatabaseBackup::RunPassphraseBackup(backupFolder, stamp, u"交接 口令"_s));
            chosen = DatabaseBackup::LastBackupFile();
            // The passphrase line of an age header ends with the scrypt work factor, here 18 for
            // 2^18 rounds.
            QVERIFY(contents(chosen).contains(" 18\n"));
            unlock = {{}, u"交接 口令"_s};
            if (AgeTool::Available()) {
                const QString out = fixture->programFolder() + u"/out.db"_s;
                QVERIFY2(AgeTool::Run({u"-d"_s, u"-o"_s, out, chosen}, {u"交接 口令"_s}, &output),
                         qPrintable(output));
                QCOMPARE(contents(out), database);
            }
        } else {
            const QString plain = plainCopy(u"plain.bak"_s);
            chosen = fixture->programFolder() + u"/theirs.age"_s;
            const bool passphrase = how == u"age-p"_s;
            // age asks for a new passphrase twice when encrypting, so two answers are supplied;
            // decrypting above takes one.
            QVERIFY2(AgeTool::Run(passphrase ? QStringList{u"-p"_s, u"-o"_s, chosen, plain}
                                             : QStringList{u"-r"_s, keys.recipient, u"-o"_s, chosen, plain},
                                  passphrase ? QStringList{u"pass"_s, u"pass"_s} : QStringList(), &output),
                     qPrintable(output));
            if (passphrase)
                unlock = {{}, u"pass"_s};
        }
        // Room 101 is gone from the live data before the restore, so finding it afterwards, and
        // 202 no longer, proves the backup's contents came back.
        fixture->execRaw(
            u"DELETE FROM tb_Room; INSERT INTO tb_Room (RoomNo, Charge, Deposit) VALUES ('202', '1', '1')"_s);
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, later, unlock)), int(RestoreResult::Restored));
        QCOMPARE(rooms(), QStringList{u"101"_s});
        QCOMPARE(dataFolderLeftovers(), QStringList());
        // The data replaced was backed up first, encrypted like every other backup.
        QVERIFY(contents(DatabaseBackup::BackupFileName(backupFolder, later)).startsWith(AgeFile::kMagic));
    }

    // Each refusal happens before anything changes: the database keeps its bytes, no backup is taken,
    // and no decrypted copy stays behind.
    void refusedEncryptedFileChangesNothing_data() {
        // damage selects the branch that spoils the file or the unlock; reason is a fragment that
        // LastFailure() must contain, so a refusal for some other cause fails the row.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong key") << u"wrong key"_s << u"密钥不对"_s;
        QTest::newRow("no key given") << u"no key"_s << u"密钥不对"_s;
        QTest::newRow("flipped byte") << u"flip"_s << u"校验失败"_s;
        QTest::newRow("truncated") << u"truncate"_s << u"校验失败"_s;
        QTest::newRow("extra bytes") << u"extra"_s << u"无法解密备份"_s;
        QTest::newRow("cut at a chunk boundary") << u"boundary"_s << u"数据块边界"_s;
        QTest::newRow("wrong passphrase") << u"passphrase"_s << u"口令错误"_s;
        QTest::newRow("work factor over the cap") << u"costly"_s << u"logN = 23"_s;
        QTest::newRow("passphrase beside a key") << u"doubled"_s << u"并存"_s;
    }
    void refusedEncryptedFileChangesNothing() {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        // The file to restore is kept outside backupFolder, so any backup taken by a restore that
        // should have been refused would appear there alone.
        const QString elsewhere = fixture->programFolder() + u"/elsewhere"_s;
        const bool byPassphrase =
            damage == u"passphrase"_s || damage == u"costly"_s || damage == u"doubled"_s;
        QVERIFY(byPassphrase ? DatabaseBackup::RunPassphraseBackup(elsewhere, stamp, u"对的"_s)
                             : DatabaseBackup::RunBackup(elsewhere, stamp));
        const QString chosen = DatabaseBackup::LastBackupFile();
        QByteArray file = contents(chosen);
        AgeFile::Unlock unlock = byPassphrase ? AgeFile::Unlock{{}, u"对的"_s} : ownerKey();
        // Offset of the first byte after the header. Its last line is three dashes, a space, 43
        // base64 characters for a 32-byte MAC and a newline. With "\n---" found at 200, the
        // payload starts at 200 + 4 + 1 + 43 + 1 = 249.
        const qsizetype payload = file.indexOf("\n---") + 4 + 1 + 43 + 1;
        if (damage == u"wrong key"_s)
            unlock = {*AgeFile::IdentitiesFromText(AgeFile::GenerateKeyPair().secretKey, nullptr), {}};
        else if (damage == u"no key"_s)
            unlock = {};
        else if (damage == u"flip"_s)
            file[file.size() / 2] = static_cast<char>(file[file.size() / 2] ^ 0x10);
        else if (damage == u"truncate"_s)
            file.chop(1);
        else if (damage == u"boundary"_s) {
            // The payload is a 16-byte nonce followed by chunks of 65536 bytes, each with a
            // 16-byte tag. The file must be longer than its first chunk, or the cut below would
            // remove nothing.
            QVERIFY(file.size() > payload + 16 + 65536 + 16);
            // Keeps 65568 payload bytes, ending exactly after the first chunk's tag. That chunk
            // still authenticates; what gives the cut away is that no chunk marked as the last one
            // follows.
            file.truncate(payload + 16 + 65536 + 16);
        } else if (damage == u"passphrase"_s)
            unlock.passphrase = u"错的"_s;
        else if (damage == u"costly"_s)
            file.replace(" 18\n", " 23\n");
        else if (damage == u"doubled"_s) {
            // Encrypting an empty buffer to the owner's key gives a well-formed header from which
            // a key stanza can be borrowed.
            const AgeFile::Sender owner{keys.recipient, {}, 0};
            QBuffer plain, other;
            plain.open(QIODevice::ReadOnly);
            other.open(QIODevice::WriteOnly);
            QVERIFY(AgeFile::Encrypt(plain, other, owner, nullptr));
            // Takes what lies between the magic and the closing line, including the last newline.
            // With a 22-byte magic and "\n---" at 150, that is 129 bytes from offset 22.
            const QByteArray stanza = other.data().mid(
                AgeFile::kMagic.size(), other.data().indexOf("\n---") + 1 - AgeFile::kMagic.size());
            // Goes in at the start of the closing line, after the passphrase stanza. The age
            // format requires a passphrase stanza to be the only one.
            file.insert(file.indexOf("\n---") + 1, stanza);
        } else
            file.append("tail");
        writeFile(chosen, file);
        // Makes the live database differ from the backup, so a restore that went through would
        // show in the bytes. It has to happen before they are recorded.
        fixture->execRaw(u"INSERT INTO tb_Room (RoomNo, Charge, Deposit) VALUES ('303', '1', '1')"_s);
        const QByteArray before = contents(fixture->databaseFile());
        QCOMPARE(int(DatabaseBackup::RunRestore(chosen, later, unlock)), int(RestoreResult::Failed));
        QVERIFY2(DatabaseBackup::LastFailure().contains(reason), qPrintable(DatabaseBackup::LastFailure()));
        QCOMPARE(contents(fixture->databaseFile()), before);
        QCOMPARE(backups(), QStringList());
        QCOMPARE(dataFolderLeftovers(), QStringList());
    }

    // A database of about 100 MB: the stream keeps its bytes across all of its chunks.
    void largeDatabaseRoundTripsThroughAge() {
        if (!AgeTool::Available())
            QSKIP("the age tool is not installed");
        // One hundred blobs of 1,000,000 bytes pass 100 MB once page overhead is added, which is
        // some 1,500 chunks. Random data makes a lost or swapped chunk visible.
        fixture->execRaw(u"CREATE TABLE Filler (x BLOB); INSERT INTO Filler "
                         "SELECT randomblob(1000000) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                         "SELECT i + 1 FROM n WHERE i < 100) SELECT i FROM n)"_s);
        // Read before the backup, which adds a row of its own to the database.
        const QByteArray plain = contents(fixture->databaseFile());
        QVERIFY(DatabaseBackup::RunBackup(backupFolder, stamp));
        const QString out = fixture->programFolder() + u"/out.db"_s;
        QString output;
        QVERIFY2(AgeTool::Run({u"-d"_s, u"-i"_s, keyFile(), u"-o"_s, out, DatabaseBackup::LastBackupFile()},
                              {}, &output),
                 qPrintable(output));
        QVERIFY(plain.size() > 100'000'000);
        QVERIFY(contents(out) == plain);
    }

    // Four changes are tried: a valid key by an operator, a malformed one by the administrator, a
    // valid one, and an empty one that clears the setting. The first two must leave the old key in
    // place and no row in the trail.
    void changingTheKeyIsAnAdministratorsActWithATrailRow() {
        const AgeFile::KeyPair next = AgeFile::GenerateKeyPair();
        GlobalHelper::CurrentPower = u"操作员"_s;
        QVERIFY(!DatabaseBackup::ChangeBackupRecipient(next.recipient));
        QCOMPARE(DatabaseBackup::BackupRecipient(), keys.recipient);
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        QVERIFY(!DatabaseBackup::ChangeBackupRecipient(u"age1qqqq"_s));
        QVERIFY(DatabaseBackup::ChangeBackupRecipient(next.recipient));
        QCOMPARE(DatabaseBackup::BackupRecipient(), next.recipient);
        QVERIFY(DatabaseBackup::ChangeBackupRecipient(QString()));
        QCOMPARE(DatabaseBackup::BackupRecipient(), QString());
        const QStringList rows =
            fixture->queryRaw(u"SELECT Operation || '|' || OldValue || '|' || NewValue FROM tb_AuditLog "
                              "WHERE Operation = '%1' ORDER BY ID"_s.arg(AuditTrail::kBackupKey));
        // Only the two accepted changes count. The size is compared first because the lines below
        // index both rows.
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].contains(keys.recipient) && rows[0].contains(next.recipient));
        // NewValue comes last in the joined text, so the row ends with the JSON of the cleared
        // key.
        QVERIFY(rows[1].endsWith(u"{\"Recipient\":\"\"}"_s));
    }
};

QTEST_MAIN(TestEncryptedBackup)
#include "tst_encryptedbackup.moc"
