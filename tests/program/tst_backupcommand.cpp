// lanting-receipt --backup: one backup without a display or a login, encrypted when the owner's key is
// set, its path printed, a reason and a non-zero exit on failure, and the pruning of its own backups only.
#include "data/Settings.h"
#include "maintenance/AgeFile.h"
#include "maintenance/ScheduledBackup.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Runs the built program as a separate process against a fixture's data folder and judges it by
// its exit code, its two output streams and the files it leaves in the backup folder. init() gives
// each test a fresh fixture and a folder path, cleanup() drops the fixture. A test hands that path
// over on the command line or through the stored settings, and backup() returns the outcome as a
// Run. The last test calls the pruning function directly, without a process.
class TestBackupCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFixture> fixture;
    // Only a path after init(): the folder does not exist yet. Tests that need files in it create
    // it first; in the others the program has to create it.
    QString folder;

    // An exitCode of -1 stands for a run that crashed, never started or passed the time limit.
    struct Run {
        int exitCode;
        QString out, err;
    };
    Run backup(const QStringList& extra) const {
        QProcess program;
        // setProcessEnvironment() replaces the whole environment, so it starts from a copy of the
        // current one and loses only the three names below.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No display of any kind: the timer runs without a session.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        program.setProcessEnvironment(environment);
        // With {folder} the arguments are --data-dir, the data folder, --backup, folder; with {}
        // the last one is absent and the stored setting decides.
        program.start(QStringLiteral(LANTING_EXECUTABLE),
                      QStringList{u"--data-dir"_s, fixture->dataFolder(), u"--backup"_s} + extra);
        // The limit is two minutes. On this early return QProcess's destructor kills a program
        // that is still running.
        if (!program.waitForFinished(120000))
            return {-1, {}, u"did not finish"_s};
        // exitCode() means nothing after a crash, so a crash is mapped to -1 and cannot pass for
        // success.
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardOutput()),
                QString::fromUtf8(program.readAllStandardError())};
    }
    // An unreadable file gives an empty array, which then fails the caller's check of the first
    // bytes.
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void touch(const QString& file) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

private slots:
    void init() {
        DialogScript::Install();
        fixture = std::make_unique<TestFixture>();
        // The Chinese name sends non-ASCII text through the command line, the settings and the
        // printed path, so an encoding slip shows as a path mismatch.
        folder = fixture->programFolder() + u"/夜间备份"_s;
        fixture->execRaw(u"INSERT INTO tb_Room (RoomNo, Charge, Deposit) VALUES ('101', '120', '100')"_s);
    }
    // Destroys the old fixture before the next init(). Otherwise make_unique would build the new
    // one while the old still exists.
    void cleanup() { fixture.reset(); }

    void plainWithoutARecipient() {
        const Run run = backup({folder});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The whole of the standard output is taken as the path, so any further printed line
        // breaks the checks below.
        const QString file = run.out.trimmed();
        QCOMPARE(QFileInfo(file).absolutePath(), folder);
        QVERIFY(ScheduledBackup::IsScheduledBackupName(QFileInfo(file).fileName()));
        QVERIFY(file.endsWith(u"_scheduled.bak"_s));
        QVERIFY(contents(file).startsWith("SQLite format 3"));
    }

    // Without a folder on the command line the configured one is used; with the owner's recipient the
    // backup is encrypted and opens with the owner's key.
    void encryptedIntoTheConfiguredFolder() {
        const AgeFile::KeyPair keys = AgeFile::GenerateKeyPair();
        QVERIFY(Settings::Write(Settings::BackupRecipient, keys.recipient));
        QVERIFY(Settings::Write(Settings::DatabaseBackupPath, folder));
        const Run run = backup({});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString file = run.out.trimmed();
        QCOMPARE(QFileInfo(file).absolutePath(), folder);
        QVERIFY(file.endsWith(u"_scheduled.bak.age"_s));
        // Exactly one file may remain, hidden ones included: no unencrypted copy or temporary file
        // beside the result.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString reason;
        QVERIFY2(
            AgeFile::Decrypt(in, out, {*AgeFile::IdentitiesFromText(keys.secretKey, nullptr), {}}, &reason),
            qPrintable(reason));
        QVERIFY(out.data().startsWith("SQLite format 3"));
    }

    void failureExitsWithTheReason_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing parent") << u"/no/such/parent/备份"_s << u"无法创建备份目录"_s;
        QTest::newRow("read-only folder") << u"read-only"_s << u"备份目录只读"_s;
    }
    void failureExitsWithTheReason() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        // The row holds a marker because the _data function runs before init(), when this run's
        // folder is not yet known.
        if (where == u"read-only"_s) {
            if (geteuid() == 0)
                QSKIP("the folder stays writable for this user (root)");
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            where = folder;
        }
        const Run run = backup({where});
        // Comes before the checks because a failing one returns at once and would leave the folder
        // unwritable. In the missing-parent row there is no folder and the call does nothing.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(run.exitCode != 0);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    }

    // Only the command's own backups beyond Keep go, the oldest first; others' files all stay.
    void keepsItsNewestOwnBackupsOnly() {
        QVERIFY(Settings::Write(Settings::BackupKeep, 2));
        QVERIFY(QDir().mkdir(folder));
        // Near misses of the command's own names: two lack _scheduled, one lacks the timestamp,
        // one has a further suffix.
        const QStringList others{u"Data_2020_01_01_00：00：00.bak"_s, u"Data_2020_01_01_00：00：01.bak.age"_s,
                                 u"notes_scheduled.bak"_s, u"Data_2020_01_01_00：00：02_scheduled.bak.old"_s};
        const QStringList own{u"Data_2021_05_01_23：00：00_scheduled.bak"_s,
                              u"Data_2021_05_02_23：00：00_scheduled.bak.age"_s,
                              u"Data_2021_05_03_23：00：00_scheduled.bak.age"_s};
        for (const QString& name : others + own)
            touch(folder + u"/"_s + name);
        const Run run = backup({folder});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QStringList expected = others;
        // The new backup counts towards the limit of 2: of three old ones and the new one, the
        // first two go. Six files remain with the four others.
        expected << own.last() << QFileInfo(run.out.trimmed()).fileName();
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    void keepZeroRemovesNothing() {
        QVERIFY(QDir().mkdir(folder));
        touch(folder + u"/Data_2021_05_01_23：00：00_scheduled.bak"_s);
        // Zero means no limit, not that no backup is kept.
        QCOMPARE(ScheduledBackup::Prune(folder, 0), QStringList());
        QCOMPARE(ScheduledBackup::Prune(folder, 1), QStringList());
        touch(folder + u"/Data_2021_05_02_23：00：00_scheduled.bak"_s);
        // Two backups with a limit of 1 leave one to remove, the older, and it is reported by its
        // full path.
        QCOMPARE(ScheduledBackup::Prune(folder, 1),
                 QStringList{folder + u"/Data_2021_05_01_23：00：00_scheduled.bak"_s});
    }
};

QTEST_GUILESS_MAIN(TestBackupCommand)
#include "tst_backupcommand.moc"
