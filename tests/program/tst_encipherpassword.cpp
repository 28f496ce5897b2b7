// The tool that writes the server password for Config.ini: what it prints deciphers to the password
// with the program folder's own key, and a password the cipher cannot carry is refused, not mangled.
#include "data/ADOHelper.h"
#include "data/Settings.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the password tool as a separate process and judges it by its exit code, its output and its
// error text. encipher() makes the run for the tests: the folder goes in as the argument, the
// password on standard input. The round trip closes in this process, where the output is
// deciphered with the key Settings reads. Refusals must end with exit code 1 and a message on
// standard error.
class TestEncipherPassword : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode;
        QString out, err;
    };
    static Run encipher(const QString& folder, const QByteArray& input) {
        QProcess tool;
        tool.start(QStringLiteral(ENCIPHER_PASSWORD_TOOL), {folder});
        tool.write(input);
        // Closing standard input marks the end of the password. The row "abc" has no line end, so
        // nothing else tells the tool that the input is over.
        tool.closeWriteChannel();
        // A tool that cannot start or runs past 30 seconds gives -1, which matches neither the 0
        // nor the 1 the tests expect.
        if (!tool.waitForFinished(30000))
            return {-1, {}, u"did not finish"_s};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(tool.readAllStandardError())};
    }

private slots:
    void init() { DialogScript::Install(); }

    void printsWhatDeciphersToThePassword_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");
        QTest::newRow("shipped key") << QString() << QByteArray("Front-Desk 7!\n") << u"Front-Desk 7!"_s;
        QTest::newRow("own key, CR LF") << u"hotel-key"_s << QByteArray("s3cr'et\r\n") << u"s3cr'et"_s;
        QTest::newRow("no line end") << u"k"_s << QByteArray("abc") << u"abc"_s;
    }
    void printsWhatDeciphersToThePassword() {
        QFETCH(QString, key);
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        TestFixture fixture;
        // An empty key leaves the fixture's own key in place. A new one must be written before the
        // run, because the tool is another process and finds it through the folder.
        if (!key.isEmpty())
            QVERIFY(Settings::Write(Settings::DecryptKey, key));
        const Run run = encipher(fixture.programFolder(), input);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.out.contains(password), qPrintable(run.out));
        QCOMPARE(ADOHelper::DecryptString(run.out, Settings::Read(Settings::DecryptKey)), password);
    }

    void refusesWhatTheCipherCannotCarry_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("Chinese") << QByteArray("前台密码\n");
        // With the line end taken off nothing is left, and an empty password is refused like one
        // the cipher cannot carry.
        QTest::newRow("empty") << QByteArray("\n");
    }
    void refusesWhatTheCipherCannotCarry() {
        QFETCH(QByteArray, input);
        TestFixture fixture;
        const Run run = encipher(fixture.programFolder(), input);
        QCOMPARE(run.exitCode, 1);
        // A refusal leaves standard output empty, so no half result can be taken for an enciphered
        // password.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(u"无法加密"_s), qPrintable(run.err));
    }

    void refusesAFolderWithoutConfig() {
        const Run run = encipher(u"/no/such/program/folder"_s, "abc\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"找不到配置文件"_s), qPrintable(run.err));
    }
};

QTEST_MAIN(TestEncipherPassword)
#include "tst_encipherpassword.moc"
