// The tool that writes the server password for Config.ini: what it prints deciphers to the password
// with the program folder's own key, and a password the cipher cannot carry is refused, not mangled.
#include "data/ADOHelper.h"
#include "data/Settings.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the password tool as a separate process, feeds it a password on standard input and checks
// its exit code and both output streams. The accepted passwords make a round trip: the tool
// enciphers with the key in the program folder, and the test deciphers the output in its own
// process with the key read from the settings. The exit codes told apart are 0 for success, 1 for
// a refused password or folder and 2 for an unknown option.
class TestEncipherPassword : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode;
        QString out, err;
    };
    static Run encipher(const QString& folder, const QByteArray& input) { return runTool({folder}, input); }
    static Run runTool(const QStringList& arguments, const QByteArray& input) {
        QProcess tool;
        tool.start(QStringLiteral(ENCIPHER_PASSWORD_TOOL), arguments);
        tool.write(input);
        // Ends the input once the written bytes are sent. A password without a line end, such as
        // "abc", is complete only at this point.
        tool.closeWriteChannel();
        if (!tool.waitForFinished(30000))
            return {-1, {}, u"did not finish"_s};
        // Trimming drops the line end after the printed text, so run.out can go to DecryptString()
        // as it is.
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(tool.readAllStandardError())};
    }

private slots:
    void init() { DialogScript::Install(); }

    void printsWhatDeciphersToThePassword_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");
        // An empty key column leaves the fixture's own key setting untouched.
        QTest::newRow("shipped key") << QString() << QByteArray("Front-Desk 7!\n") << u"Front-Desk 7!"_s;
        // Both CR and LF have to go: a CR left over would come back as part of the password.
        QTest::newRow("own key, CR LF") << u"hotel-key"_s << QByteArray("s3cr'et\r\n") << u"s3cr'et"_s;
        QTest::newRow("no line end") << u"k"_s << QByteArray("abc") << u"abc"_s;
    }
    void printsWhatDeciphersToThePassword() {
        QFETCH(QString, key);
        QFETCH(QByteArray, input);
        QFETCH(QString, password);
        TestFixture fixture;
        if (!key.isEmpty())
            QVERIFY(Settings::Write(Settings::DecryptKey, key));
        // The key must be stored before this, because the tool runs on its own and takes it from
        // the folder.
        const Run run = encipher(fixture.programFolder(), input);
        QCOMPARE(run.exitCode, 0);
        // Shows that the output does not simply repeat the password, which the round trip alone
        // would not tell.
        QVERIFY2(!run.out.contains(password), qPrintable(run.out));
        QCOMPARE(ADOHelper::DecryptString(run.out, Settings::Read(Settings::DecryptKey)), password);
    }

    void refusesWhatTheCipherCannotCarry_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("Chinese") << QByteArray("前台密码\n");
        // Without its line end this is a password of no characters, refused in the same way as one
        // outside the cipher's range.
        QTest::newRow("empty") << QByteArray("\n");
    }
    void refusesWhatTheCipherCannotCarry() {
        QFETCH(QByteArray, input);
        TestFixture fixture;
        const Run run = encipher(fixture.programFolder(), input);
        QCOMPARE(run.exitCode, 1);
        // Nothing may be printed on refusal, or it could be copied into the configuration as a
        // result.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(u"无法加密"_s), qPrintable(run.err));
    }

    // The options answer without reading a password; an unknown one is no folder's name.
    void answersItsOptions_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0
                                << u"Usage: lanting-receipt-encipher-password"_s;
        QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << u"--version"_s;
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0
                                   << u"lanting-receipt-encipher-password " LANTING_TEST_VERSION ""_s;
        // Taken as a folder, this argument would end with 1 for the absent configuration; 2 proves
        // that it was recognised as an option.
        QTest::newRow("unknown option") << QStringList{u"--folder"_s} << 2 << QString();
    }
    void answersItsOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        const Run run = runTool(arguments, "secret\n");
        QCOMPARE(run.exitCode, exitCode);
        // An empty out column demands an empty standard output; any other value only has to occur
        // somewhere in it.
        QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.contains(out), qPrintable(run.out));
        QVERIFY2(exitCode == 0 || run.err.contains(u"用法"_s), qPrintable(run.err));
    }

    void refusesAFolderWithoutConfig() {
        // The password is a valid one, so the folder is the only cause left for the failure.
        const Run run = encipher(u"/no/such/program/folder"_s, "abc\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"找不到配置文件"_s), qPrintable(run.err));
    }
};

QTEST_MAIN(TestEncipherPassword)
#include "tst_encipherpassword.moc"
