// The menu command that moves this desk's embedded database onto the server: administrators only, the
// server must be selected, one confirmation, then the copy with its progress dialog and the counts in the
// closing message. Needs the throwaway server of scripts/with-postgres; skips without it.
#include "app/GlobalHelper.h"
#include "data/Settings.h"
#include "maintenance/ServerCopy.h"
#include "shell/TfrmMain.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/ServerTestCase.h"
#include "tests/support/TestFixture.h"

#include <QAction>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// Runs the copy against two stores: prepare puts one receipt with one guest into the embedded one
// through program, and database reads what arrived on the server. The first test goes through the
// main window's menu, the second calls the command directly with one condition spoiled per row.
// The dialog script answers the confirmation and records the messages, so each test checks both
// what was said and what was stored.
class TestServerCopy : public ServerTestCase {
    Q_OBJECT

public:
    TestServerCopy() : ServerTestCase({.withEmbeddedFile = true, .noMessages = false}) {}

protected:
    void prepare() override {
        program->execRaw(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, Total) values"
                         " ('A1', '2016-08-28 09:05:07', 360);"
                         "insert into tb_ReceiptDetail([index], ReceiptNO, Name) values(1, 'A1', '张三');"_s);
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    }

private slots:

    void administratorCopiesFromTheMenu() {
        TfrmMain window;
        window.findChild<QAction*>(u"mniCopyToServer"_s)->trigger();
        QCOMPARE(script->messages.size(), 2); // the confirmation, then the outcome
        QVERIFY2(script->messages[1].text.contains(u"行数核对无误"_s),
                 qPrintable(script->texts().join(u'|')));
        QVERIFY(script->messages[1].text.contains(u"tb_ReceiptMain 1 行"_s));
        // Reads the row itself, since the message only reports counts; the Chinese name must
        // arrive unchanged.
        QCOMPARE(database->queryRaw(u"select Name from tb_ReceiptDetail"_s), QStringList{u"张三"_s});
    }

    // Each row spoils a single condition, so the one message can be traced to it. For "declined"
    // that message is the confirmation itself.
    void refusedOrDeclined_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ordinary user")
            << GlobalHelper::kPowerOrdinary << u"PostgreSQL"_s << true << u"只有管理员"_s;
        QTest::newRow("no server selected")
            << GlobalHelper::kPowerAdministrator << u"SQLite"_s << true << u"DatabaseEngine=PostgreSQL"_s;
        QTest::newRow("declined") << GlobalHelper::kPowerAdministrator << u"PostgreSQL"_s << false
                                  << u"复制到服务器"_s;
    }
    void refusedOrDeclined() {
        QFETCH(QString, power);
        QFETCH(QString, engine);
        QFETCH(bool, confirm);
        QFETCH(QString, expected);
        GlobalHelper::CurrentPower = power;
        Settings::Write(Settings::DatabaseEngine, engine);
        // The two refusal rows queue a yes, so a command that got past its check would go on to
        // copy and fail the test.
        script->confirmAnswers.enqueue(confirm);
        ServerCopy::CopyToServerCommand(nullptr);
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(expected), qPrintable(script->messages[0].text));
        // The embedded file holds one receipt from prepare, so 0 here means nothing was copied.
        QCOMPARE(database->queryRaw(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
    }
};

QTEST_MAIN(TestServerCopy)
#include "tst_servercopy.moc"
