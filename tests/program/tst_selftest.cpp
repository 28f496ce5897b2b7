// The executable's --self-test as a script or package check runs it, without a display: it never
// waits for a person, every message goes to standard error and fails it within the time it promises,
// and a machine without a font for Chinese fails it too. Without a display an ordinary start says so.
#include "program/StartUp.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Run {
    int exitCode = -1;
    QString out, err;
    qint64 ms = 0;
};

// The program on the fixture's data folder, with no display in its environment.
Run runProgram(const TestFixture& fixture, const QStringList& arguments, const QString& fontConfig = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(u"HOME"_s, fixture.homeFolder());
    if (!fontConfig.isEmpty())
        environment.insert(u"FONTCONFIG_FILE"_s, fontConfig);
    QProcess program;
    program.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(LANTING_PROGRAM),
                  arguments + QStringList{u"--data-dir"_s, fixture.dataFolder()});
    Run run;
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        run.err = u"did not finish"_s;
        return run;
    }
    run.ms = clock.elapsed();
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// A loopback port that takes connections into its queue and never answers them; closed with the object.
class SilentPort {
public:
    SilentPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~SilentPort() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return m_port; } // 0 when none could be opened

private:
    int m_fd;
    int m_port = 0;
};

// A font configuration that knows only the DejaVu fonts: no family covers Chinese.
QString latinOnlyFonts(const TestFixture& fixture) {
    const QString file = fixture.homeFolder() + u"/fonts.conf"_s;
    QFile conf(file);
    if (!conf.open(QIODevice::WriteOnly))
        return {};
    conf.write(u"<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
               "<dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>%1/fc-cache</cachedir></fontconfig>"_s
                   .arg(fixture.homeFolder())
                   .toUtf8());
    return file;
}

} // namespace

class TestSelfTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (TestFixture::OnServer())
            QSKIP("the start-up checks do not depend on the engine");
    }

    void reportsTheLoginWindow() {
        TestFixture fixture;
        const Run run = runProgram(fixture, {u"--self-test"_s});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out, u"login window shown\n"_s);
        QVERIFY2(!run.err.contains(u"lanting-receipt:"_s), qPrintable(run.err));
    }

    void failsWithoutWaiting_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("said");
        QTest::newRow("newer database") << u"newer"_s << u"结构版本是 99"_s;
        QTest::newRow("no font for Chinese") << u"fonts"_s << u"没有能显示中文的字体"_s;
        QTest::newRow("unreadable database") << u"broken"_s << u"lanting-receipt: "_s;
        QTest::newRow("server that never answers") << u"silent server"_s << u"lanting-receipt: "_s;
    }
    void failsWithoutWaiting() {
        QFETCH(QString, setup);
        QFETCH(QString, said);
        TestFixture fixture;
        SilentPort silent;
        QString fonts;
        if (setup == "newer"_L1) {
            fixture.execRaw(u"PRAGMA user_version = 99"_s);
        } else if (setup == "fonts"_L1) {
            fonts = latinOnlyFonts(fixture);
            QVERIFY(!fonts.isEmpty());
        } else if (setup == "silent server"_L1) {
            // Connections wait in the listening socket's queue: nothing ever answers them.
            QVERIFY(silent.port() != 0);
            PgTestDatabase::writeConfig(u"127.0.0.1"_s, QString::number(silent.port()), u"lanting"_s,
                                        u"lanting"_s, u"pw"_s);
        } else {
            QFile database(fixture.databaseFile());
            QVERIFY(database.open(QIODevice::WriteOnly | QIODevice::Truncate));
            database.write(QByteArray(4096, 'x'));
        }
        const Run run = runProgram(fixture, {u"--self-test"_s}, fonts);
        QVERIFY2(run.exitCode == 1, qPrintable(u"%1: %2"_s.arg(run.exitCode).arg(run.err)));
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY2(run.ms < StartUp::kSelfTestSeconds * 1000, qPrintable(QString::number(run.ms)));
    }

    void noDisplayIsSaidInOneLine() {
        TestFixture fixture;
        const Run run = runProgram(fixture, {});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.count(u'\n'), 1);
        QVERIFY2(run.err.startsWith(u"lanting-receipt: "_s) && run.err.contains(u"DISPLAY"_s),
                 qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestSelfTest)
#include "tst_selftest.moc"
