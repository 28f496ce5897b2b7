// The nightly backup's systemd user units: systemd itself accepts them, the service runs the program's
// --backup, and the timer is only installed, never enabled by the package.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestBackupTimer : public QObject {
    Q_OBJECT

    static QString packaging(const QString& name) {
        return qEnvironmentVariable("LANTING_SOURCE_DIR") + u"/packaging/"_s + name;
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void unitsSayWhatTheyDo() {
        const QByteArray service = contents(packaging(u"lanting-receipt-backup.service.in"_s));
        const QByteArray timer = contents(packaging(u"lanting-receipt-backup.timer"_s));
        QVERIFY(service.contains("\nExecStart=@LANTING_BACKUP_EXECUTABLE@ --backup\n"));
        QVERIFY(service.contains("\nType=oneshot\n"));
        QVERIFY(service.contains("\nUMask=0077\n"));
        QVERIFY(timer.contains("\nOnCalendar="));
        QVERIFY(timer.contains("\nPersistent=true\n"));
        QVERIFY(timer.contains("\n[Install]\nWantedBy=timers.target\n"));
        // Installed under the name the README tells the user to enable.
        QVERIFY(contents(packaging(u"CMakeLists.txt"_s)).contains("lanting-receipt-backup.timer"));
    }

    void systemdAcceptsTheUnits() {
        const QString analyze = QStandardPaths::findExecutable(u"systemd-analyze"_s);
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray service = contents(packaging(u"lanting-receipt-backup.service.in"_s));
        // verify wants the command to exist: the program just built stands in for the installed one.
        service.replace("@LANTING_BACKUP_EXECUTABLE@", QFile::encodeName(QStringLiteral(LANTING_EXECUTABLE)));
        QFile out(dir.filePath(u"lanting-receipt-backup.service"_s));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(service);
        out.close();
        QVERIFY(QFile::copy(packaging(u"lanting-receipt-backup.timer"_s),
                            dir.filePath(u"lanting-receipt-backup.timer"_s)));
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {u"verify"_s, u"--man=no"_s, dir.filePath(u"lanting-receipt-backup.timer"_s),
                               dir.filePath(u"lanting-receipt-backup.service"_s)});
        QVERIFY(verify.waitForFinished(60000));
        const QString output = QString::fromUtf8(verify.readAll());
        QVERIFY2(verify.exitCode() == 0 && output.trimmed().isEmpty(), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestBackupTimer)
#include "tst_backuptimer.moc"
