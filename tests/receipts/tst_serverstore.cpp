// The receipt store, numbering and history on a PostgreSQL server (scripts/with-postgres starts one; without
// it every test here skips): the add flow's duplicate test and the counter kept in the database, the change
// flow, the history statements, clear messages when the server cannot be reached, the desk's kept
// connection, and two desks saving at full speed. Run with "--add-receipts <database> <desk> <count>" the
// executable is one such desk.
#include "app/Login.h"
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/ResultSet.h"
#include "data/Settings.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FaultProxy.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/SampleReceipt.h"
#include "tests/support/ServerTestCase.h"
#include "tests/support/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <memory>

using namespace ReceiptStore;
using namespace Qt::StringLiterals;

namespace {

ReceiptInput receiptInput(const QString& number, const QString& guest = u"客人"_s) {
    ReceiptInput in = SampleReceiptInput(number);
    in.guests = {{guest, u"138"_s}};
    return in;
}

void setNumbering(const QString& running) {
    Settings::Write(Settings::ReceiptNOPreCustom, u"R"_s);
    Settings::Write(Settings::ReceiptNOPreDate, u"0"_s);
    Settings::Write(Settings::ReceiptNOBeginNum, running);
}

// A taken number every desk proposes, so each save takes the shared counter's next free number.
const QString kTakenNumber = u"TAKEN"_s;

// One desk: its own program folder, the shared database, count adds as fast as it can. Prints how many
// were stored; any refusal is an error.
int addReceiptsAsDesk(const QString& database, const QString& desk, int count) {
    DialogScript& script = DialogScript::Install();
    TestFixture folder(false);
    PgTestDatabase shared(database);
    shared.selectInConfig();
    setNumbering(u"0001"_s);
    int stored = 0;
    for (int i = 0; i < count; ++i) {
        const SaveOutcome outcome =
            AddReceipt(receiptInput(kTakenNumber, desk + QString::number(i)), QDateTime::currentDateTime());
        if (!outcome.stored) {
            QTextStream(stderr) << desk << " refused: " << outcome.refusal << script.texts().join(u'|')
                                << Qt::endl;
            return 1;
        }
        ++stored;
    }
    QTextStream(stdout) << stored << Qt::endl;
    return 0;
}

} // namespace

class TestServerStore : public ServerTestCase {
    Q_OBJECT

private:
    QStringList deskSessions() const {
        return database->queryRaw(u"select count(*) from pg_stat_activity where application_name = "
                                  "'lanting-receipt' and datname = current_database()"_s);
    }
    // Ends the desk's kept session; its next statement opens a new one.
    void endDeskSessions() {
        database->execRaw(u"select pg_terminate_backend(pid) from pg_stat_activity where application_name = "
                          "'lanting-receipt' and datname = current_database()"_s);
        QTRY_COMPARE(deskSessions(), QStringList{u"0"_s});
    }

private slots:
    // The connection lost with the server's answer to COMMIT: the desk asks the server on a new
    // connection and reports what it did. A stored save is reported stored (saving again would store the
    // check-in twice), one the server never committed is reported not stored.
    void commitWithItsAnswerLost_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("stored");
        QTest::newRow("server committed") << int(FaultProxy::Fault::DropAfterCommitReply) << true;
        QTest::newRow("COMMIT never arrived") << int(FaultProxy::Fault::DropStatement) << false;
    }
    void commitWithItsAnswerLost() {
        QFETCH(int, fault);
        QFETCH(bool, stored);
        setNumbering(u"0001"_s);
        const auto proxy = ProxyTo(*database);
        proxy->arm(FaultProxy::Fault(fault), u"COMMIT"_s.toLatin1());
        const SaveOutcome outcome = AddReceipt(receiptInput(u"R0001"_s), QDateTime::currentDateTime());
        QVERIFY(proxy->fired());
        QCOMPARE(outcome.stored, stored);
        QCOMPARE(database->queryRaw(u"select count(*) from tb_ReceiptMain"_s),
                 QStringList{stored ? u"1"_s : u"0"_s});
        QCOMPARE(database->queryRaw(u"select count(*) from tb_ReceiptDetail"_s),
                 QStringList{stored ? u"1"_s : u"0"_s});
        QCOMPARE(ReceiptNumbering::ReadBeginNum(), stored ? u"0002"_s : u"0001"_s);
        if (stored) {
            QCOMPARE(outcome.receiptNO, u"R0001"_s);
            QVERIFY(script->messages.isEmpty());
        } else {
            QCOMPARE(script->messages.size(), 1);
            QVERIFY2(script->messages[0].text.contains(u"服务器确认这次保存没有完成"_s),
                     qPrintable(script->messages[0].text));
            script->clear();
        }
    }

    // A server that stops answering in the middle of a save (the connection stays open, as with a
    // stopped server process) is given up after a bounded wait with a clear message; nothing is stored.
    void frozenServerIsCutOff() {
        setNumbering(u"0001"_s);
        const auto proxy = ProxyTo(*database);
        proxy->arm(FaultProxy::Fault::Freeze, "tb_receiptmain");
        QElapsedTimer waited;
        waited.start();
        const SaveOutcome outcome = AddReceipt(receiptInput(u"R0001"_s), QDateTime::currentDateTime());
        QVERIFY(proxy->fired());
        QVERIFY2(waited.elapsed() < 20000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!outcome.stored);
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(u"秒内没有应答"_s), qPrintable(script->messages[0].text));
        script->clear();
        QCOMPARE(database->queryRaw(u"select count(*) from tb_ReceiptMain"_s), QStringList{u"0"_s});
    }

    // The server stood still for longer than the retries may take; meanwhile another desk stored the
    // number this save was about to use. The clash is retried from the server's answer on, and the save
    // goes under the next free number instead of showing the server's duplicate-key text.
    void numberClashAfterAStallIsRetried() {
        setNumbering(u"0001"_s);
        const auto proxy = ProxyTo(*database);
        const PgTestDatabase* other = database;
        proxy->arm(FaultProxy::Fault::Freeze, "insert into tb_receiptmain", 10500, [other] {
            other->execRaw(u"insert into tb_ReceiptMain (ReceiptNO, Total) values ('R0001', 1)"_s);
        });
        const SaveOutcome outcome = AddReceipt(receiptInput(u"R0001"_s), QDateTime::currentDateTime());
        QVERIFY(proxy->fired());
        QVERIFY2(outcome.stored, qPrintable(script->texts().join(u" | "_s)));
        QCOMPARE(outcome.receiptNO, u"R0002"_s);
        QCOMPARE(database->queryRaw(u"select ReceiptNO from tb_ReceiptMain order by ID"_s),
                 (QStringList{u"R0001"_s, u"R0002"_s}));
    }

    // Every connection bounds the server's statements and lock waits.
    void serverBoundsItsStatements() {
        QCOMPARE(LayerColumn(u"select current_setting('statement_timeout') as v"_s, u"v"_s),
                 QStringList{u"10s"_s});
        QCOMPARE(LayerColumn(u"select current_setting('lock_timeout') as v"_s, u"v"_s), QStringList{u"8s"_s});
    }

    void addFlowKeepsTheCounterInTheDatabase() {
        setNumbering(u"0009"_s);
        const QDateTime now(QDate(2016, 8, 28), QTime(9, 5, 7));
        SaveOutcome first = AddReceipt(receiptInput(ReceiptNumbering::GetReceiptNO()), now);
        QVERIFY(first.stored);
        QCOMPARE(first.receiptNO, u"R0009"_s);
        // The counter moved on in the database, not in this desk's Config.ini.
        QCOMPARE(database->queryRaw(u"select Value from tb_Counter"_s), QStringList{u"0010"_s});
        QCOMPARE(Settings::Read(Settings::ReceiptNOBeginNum), u"0009"_s);
        QCOMPARE(ReceiptNumbering::GetReceiptNO(), u"R0010"_s);
        // A taken number in other letter case is replaced by the counter's.
        const SaveOutcome second = AddReceipt(receiptInput(u"r0009"_s), now);
        QVERIFY(second.stored);
        QCOMPARE(second.receiptNO, u"R0010"_s);
        QCOMPARE(ReceiptNumbering::ReadBeginNum(), u"0011"_s);
        QCOMPARE(
            database->queryRaw(u"select ReceiptNO || ' ' || ReceiptDate || ' ' || Total from tb_ReceiptMain "
                               "order by ID"_s),
            (QStringList{u"R0009 2016-08-28 09:05:07 360"_s, u"R0010 2016-08-28 09:05:07 360"_s}));
        QCOMPARE(
            database->queryRaw(u"select ReceiptNO || ' ' || \"index\" || ' ' || Name from tb_ReceiptDetail "
                               "order by ID"_s),
            (QStringList{u"R0009 1 客人"_s, u"R0010 1 客人"_s}));
    }

    void receiptNumberWindowWritesTheSharedCounter() {
        setNumbering(u"0001"_s);
        QVERIFY(ReceiptNumbering::WriteBeginNum(u"0500"_s));
        QCOMPARE(ReceiptNumbering::GetReceiptNO(), u"R0500"_s);
        QCOMPARE(Settings::Read(Settings::ReceiptNOBeginNum), u"0001"_s);
        ReceiptNumbering::AdvanceReceiptNO();
        QCOMPARE(database->queryRaw(u"select Value from tb_Counter"_s), QStringList{u"0501"_s});
    }

    void changeFlowAndHistory() {
        setNumbering(u"0001"_s);
        const QDateTime now(QDate::currentDate(), QTime(10, 0));
        QVERIFY(AddReceipt(receiptInput(u"A1"_s, u"甲"_s), now).stored);
        QVERIFY(AddReceipt(receiptInput(u"A2"_s, u"乙"_s), now).stored);
        const SaveOutcome clash = ChangeReceipt(u"A1"_s, receiptInput(u"a2"_s), now);
        QVERIFY(!clash.stored);
        QVERIFY(clash.refusal.contains(u"已属于另一张收据"_s));
        QVERIFY(ChangeReceipt(u"A1"_s, receiptInput(u"A3"_s, u"丙"_s), now).stored);
        const QDate today = QDate::currentDate();
        QCOMPARE(
            LayerColumn(ReceiptLists::ReceiptListStatement(ReceiptLists::AllReceipts, today), u"ReceiptNO"_s),
            (QStringList{u"A3"_s, u"A2"_s}));
        QCOMPARE(LayerColumn(ReceiptLists::ReceiptListStatement(ReceiptLists::TodaysReceipts, today),
                             u"ReceiptNO"_s),
                 (QStringList{u"A3"_s, u"A2"_s}));
        QCOMPARE(
            LayerColumn(ReceiptLists::ReceiptListStatement(ReceiptLists::TodaysReceipts, today.addDays(-1)),
                        u"ReceiptNO"_s),
            QStringList{});
        QCOMPARE(LayerColumn(ReceiptLists::ReceiptGuestsStatement(u"a3"_s), u"Name"_s), QStringList{u"丙"_s});
        QCOMPARE(
            LayerColumn(ReceiptLists::ReceiptListStatement(ReceiptLists::AllReceipts, today), u"Total"_s),
            (QStringList{u"360.0"_s, u"360.0"_s}));
        ReceiptWriter writer;
        writer.DeleteReceipt(u"a2"_s);
        QVERIFY(writer.Commit());
        QCOMPARE(database->queryRaw(u"select count(*) from tb_ReceiptDetail"_s), QStringList{u"1"_s});
    }

    // The desk keeps one connection: a save and the lookups of a check-in (room box, history) open none.
    void keptConnectionServesEverySave() {
        setNumbering(u"0001"_s);
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(AddReceipt(receiptInput(u"K0"_s), now).stored);
        const quint64 before = ADOHelper::ConnectionsOpened();
        for (int i = 1; i <= 10; ++i) {
            LayerColumn(ReceiptLists::RoomLookupStatement(QString::number(i)), u"RoomNo"_s);
            QVERIFY(AddReceipt(receiptInput(u"K%1"_s.arg(i)), now).stored);
            QCOMPARE(LayerColumn(ReceiptLists::ReceiptListStatement(ReceiptLists::AllReceipts, now.date()),
                                 u"ReceiptNO"_s)
                         .size(),
                     i + 1);
        }
        QCOMPARE(ADOHelper::ConnectionsOpened(), before);
        QCOMPARE(database->queryRaw(u"select count(*) from pg_stat_activity where application_name = "
                                    "'lanting-receipt' and datname = current_database()"_s),
                 QStringList{u"1"_s});
    }

    // The server ended the desk's session (as a restart does): the next statement finds the link closed
    // before sending anything, opens a new connection and runs without a message.
    void keptConnectionReopenedAfterTheServerEndsIt() {
        setNumbering(u"0001"_s);
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(AddReceipt(receiptInput(u"T1"_s), now).stored);
        const auto sessions = [this] {
            return database->queryRaw(u"select count(*) from pg_stat_activity where application_name = "
                                      "'lanting-receipt' and datname = current_database()"_s);
        };
        QCOMPARE(sessions(), QStringList{u"1"_s});
        database->execRaw(u"select pg_terminate_backend(pid) from pg_stat_activity where application_name = "
                          "'lanting-receipt' and datname = current_database()"_s);
        QTRY_COMPARE(sessions(), QStringList{u"0"_s});
        const quint64 before = ADOHelper::ConnectionsOpened();
        QCOMPARE(LayerColumn(u"select ReceiptNO from tb_ReceiptMain"_s, u"ReceiptNO"_s),
                 QStringList{u"T1"_s});
        QVERIFY(AddReceipt(receiptInput(u"T2"_s), now).stored);
        QCOMPARE(ADOHelper::ConnectionsOpened() - before, quint64(1));
        QCOMPARE(sessions(), QStringList{u"1"_s});
    }

    // A server configured for backslash escapes in plain literals, or another client encoding, changes
    // nothing: the desk's sessions ask for the rules its quoting relies on, and a clerk's remark built to
    // end its literal early is stored as typed.
    void serverSettingsCannotChangeAValue_data() {
        QTest::addColumn<QString>("setting");
        QTest::newRow("backslash escapes") << u"standard_conforming_strings = off"_s;
        QTest::newRow("another encoding") << u"client_encoding = 'LATIN1'"_s;
    }
    void serverSettingsCannotChangeAValue() {
        QFETCH(QString, setting);
        const QString alter = u"ALTER DATABASE %1 SET "_s.arg(database->name());
        database->execRaw(alter + setting);
        const auto reset =
            qScopeGuard([&] { database->execRaw(u"ALTER DATABASE %1 RESET ALL"_s.arg(database->name())); });
        endDeskSessions(); // the next statement opens a session under the new setting
        const QString hostile = u"\\' || (select PWD from tb_User where UserName=$$admin$$)) -- 备注"_s;
        ReceiptInput in = receiptInput(u"H1"_s);
        in.remark = hostile;
        QVERIFY2(AddReceipt(in, QDateTime::currentDateTime()).stored, qPrintable(script->texts().join(u'|')));
        QCOMPARE(database->queryRaw(u"select Remark from tb_ReceiptMain"_s), QStringList{hostile});
        QCOMPARE(LayerColumn(u"select Remark from tb_ReceiptMain"_s, u"Remark"_s), QStringList{hostile});
    }

    // A session whose literal rules were changed after it opened runs no further statement.
    void sessionWithBackslashEscapesIsRefused() {
        QCOMPARE(LayerColumn(u"select count(*) as n from tb_ReceiptMain"_s, u"n"_s), QStringList{u"0"_s});
        QCOMPARE(
            LayerColumn(u"select set_config('standard_conforming_strings', 'off', false) as v"_s, u"v"_s),
            QStringList{u"off"_s});
        QVERIFY(!ADOHelper::ExecSql(u"update tb_Room set RoomNo = 'x'"_s, ADOHelper::kAccess));
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(u"standard_conforming_strings=off"_s),
                 qPrintable(script->messages[0].text));
        script->clear();
    }

    // A server gone under a kept connection is reported by the connection test and by the next
    // statement, as when no connection was kept.
    void goneServerIsReportedDespiteAKeptConnection() {
        auto proxy = ProxyTo(*database);
        QVERIFY(ADOHelper::TryConnect(3, ADOHelper::kAccess));
        QCOMPARE(LayerColumn(u"select 1 as v"_s, u"v"_s), QStringList{u"1"_s});
        proxy.reset(); // the links through it close and nothing listens on its port any more
        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::kAccess));
        ResultSet rows;
        ADOHelper::GetQuery(rows, u"select 1 as v"_s, ADOHelper::kAccess);
        QVERIFY(!rows.isOpen());
        QVERIFY(!AddReceipt(receiptInput(u"G1"_s), QDateTime::currentDateTime()).stored);
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(u"无法连接数据库服务器"_s),
                 qPrintable(script->messages[0].text));
        script->clear();
    }

    void unreachableServerGivesClearMessages_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connection refused") << u"port"_s << u"无法连接数据库服务器"_s;
        QTest::newRow("wrong password") << u"password"_s << u"用户名或密码不正确"_s;
        QTest::newRow("no such database") << u"database"_s << u"没有所配置的数据库"_s;
    }
    void unreachableServerGivesClearMessages() {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QString port = qEnvironmentVariable("LANTING_PG_PORT");
        if (fault == u"port"_s)
            port = u"1"_s; // nothing listens there on a test machine
        PgTestDatabase::writeConfig(qEnvironmentVariable("LANTING_PG_HOST"), port,
                                    fault == u"database"_s ? u"no_such_db"_s : database->name(),
                                    qEnvironmentVariable("LANTING_PG_USER"),
                                    fault == u"password"_s ? u"wrong"_s
                                                           : qEnvironmentVariable("LANTING_PG_PASSWORD"));
        QVERIFY(!ADOHelper::TryConnect(3, ADOHelper::kAccess));
        // The login reads the users: the closed result set carries the server's reason to the error display.
        try {
            Login::TryLogin(u"admin"_s, QString());
            QFAIL("the login went on without a database");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
        // A save shows the layer's message with the same reason and stores nothing.
        QVERIFY(!AddReceipt(receiptInput(u"X1"_s), QDateTime::currentDateTime()).stored);
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(expected), qPrintable(script->messages[0].text));
        script->clear();
    }

    void twoDesksSavingAtOnce() {
        constexpr int kEach = 500;
        setNumbering(u"0001"_s);
        QVERIFY(AddReceipt(receiptInput(kTakenNumber), QDateTime::currentDateTime()).stored);
        database->execRaw(u"update tb_Counter set Value = NULL"_s); // both desks start from their own "0001"
        QProcess first, second;
        for (QProcess* p : {&first, &second}) {
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {u"--add-receipts"_s, database->name(), p == &first ? u"A"_s : u"B"_s,
                      QString::number(kEach)});
        }
        int stored = 0;
        for (QProcess* p : {&first, &second}) {
            QVERIFY(p->waitForFinished(540000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            stored += p->readAllStandardOutput().trimmed().toInt();
        }
        QCOMPARE(stored, 2 * kEach);
        QCOMPARE(database->queryRaw(u"select count(*) || ' ' || count(distinct lower(ReceiptNO)) from "
                                    "tb_ReceiptMain"_s),
                 QStringList{u"1001 1001"_s});
        QCOMPARE(database->queryRaw(u"select count(*) from tb_ReceiptDetail where Name <> '客人'"_s),
                 QStringList{u"1000"_s});
        // Numbers 0001 to 1000 handed out once each, and the counter stands after the last.
        QCOMPARE(database->queryRaw(u"select min(ReceiptNO) || ' ' || max(ReceiptNO) from tb_ReceiptMain "
                                    "where ReceiptNO <> 'TAKEN'"_s),
                 QStringList{u"R0001 R1000"_s});
        QCOMPARE(database->queryRaw(u"select Value from tb_Counter"_s), QStringList{u"1001"_s});
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--add-receipts") == 0)
        return addReceiptsAsDesk(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 QByteArray(argv[4]).toInt());
    TestServerStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverstore.moc"
