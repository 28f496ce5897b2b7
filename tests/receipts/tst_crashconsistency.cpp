// Saves that are killed or crowded: this program runs itself as a child that stores receipts in a loop,
// while the test kills it with SIGKILL at random points (fixed seed) or runs two of them at once on one
// database. After each kill the database must be whole, every receipt must have its guests and no number
// may be stored twice; two desks saving at full speed must both get every save stored.
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptStore.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SampleReceipt.h"
#include "tests/support/TestFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <sqlite3.h>

using namespace ReceiptStore;
using namespace Qt::StringLiterals;

namespace {

constexpr char kStoreLoop[] = "--store-loop";         // program folder: stores until killed
constexpr char kStoreNumbered[] = "--store-numbered"; // program folder, prefix, count: then exits

ReceiptInput receiptInput(const QString& number) {
    ReceiptInput in = SampleReceiptInput(number);
    in.guests = {{u"张伟"_s, u"13800000000"_s, u"110101199001011234"_s, u"京A12345"_s, u"北京"_s, u"否"_s},
                 {u"李娜"_s, {}, {}, {}, {}, u"是"_s}};
    return in;
}

// One save as the add flow makes it: the counter's number, a taken one passed over, the rows in one
// transaction, then the counter moves on.
bool storeNextReceipt() {
    return AddReceipt(receiptInput(ReceiptNumbering::GetReceiptNO()), QDateTime::currentDateTime()).stored;
}

// A save under a number of its own, so that only the waiting for the other desk is at stake.
bool storeNumbered(const QString& number) {
    const Receipt receipt = CollectReceipt(receiptInput(number), QDateTime::currentDateTime());
    QStringList statements{MainInsertStatement(receipt)};
    for (const Guest& guest : receipt.guests)
        statements << GuestInsertStatement(receipt.receiptNO, guest);
    return ADOHelper::ExecTransaction(statements, ADOHelper::kAccess, {});
}

int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    AppPaths::SetProgramFolder(QString::fromLocal8Bit(argv[2]));
    DialogScript& script = DialogScript::Install();
    auto refused = [&script] {
        std::fprintf(stderr, "refused: %s\n", qPrintable(script.texts().join(u" | ")));
        return 2;
    };
    try { // an exception must end the child with a code, not look like the kill
        if (qstrcmp(argv[1], kStoreLoop) == 0) {
            for (;;) {
                if (!storeNextReceipt())
                    return refused();
                std::fputc('.', stdout); // one mark per stored receipt
                std::fflush(stdout);
            }
        }
        const QString prefix = QString::fromLocal8Bit(argv[3]);
        const int count = QByteArray(argv[4]).toInt();
        for (int i = 1; i <= count; ++i)
            if (!storeNumbered(prefix + QString::number(i)))
                return refused();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 3;
    }
}

// First column of every row, on a connection that may write: a killed save leaves a journal to roll back.
QStringList query(const QString& database, const char* sql) {
    QStringList values;
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            values << (text ? QString::fromUtf8(text) : QString());
        }
    else
        values << u"error: "_s + QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

int countOf(const QString& database, const char* sql) {
    return query(database, sql).value(0).toInt();
}

} // namespace

class TestCrashConsistency : public QObject {
    Q_OBJECT

    void verifyConsistent(const QString& database, const QString& when) {
        QCOMPARE(query(database, "PRAGMA integrity_check"), QStringList{u"ok"_s});
        QVERIFY2(countOf(database, "select count(*) from tb_ReceiptMain m where (select count(*) from "
                                   "tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO) <> 2") == 0,
                 qPrintable(when + u": a receipt without all of its guests"_s));
        QVERIFY2(countOf(database, "select count(*) from tb_ReceiptDetail d where not exists (select 1 from "
                                   "tb_ReceiptMain m where m.ReceiptNO = d.ReceiptNO)") == 0,
                 qPrintable(when + u": guests without their receipt"_s));
        QVERIFY2(countOf(database, "select count(*) from (select lower(ReceiptNO) from tb_ReceiptMain "
                                   "group by lower(ReceiptNO) having count(*) > 1)") == 0,
                 qPrintable(when + u": a number stored twice"_s));
    }

private slots:
    void killedSavesLeaveConsistentData() {
        TestFixture fixture;
        QRandomGenerator random(20161213);
        constexpr int kKills = 25;
        int killedWhileRunning = 0;
        for (int kill = 1; kill <= kKills; ++kill) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kStoreLoop), fixture.programFolder()});
            QVERIFY(child.waitForStarted());
            // Killed after its first save, somewhere in the saves that follow.
            QVERIFY(child.waitForReadyRead(60000));
            QThread::msleep(random.bounded(150));
            if (child.state() == QProcess::Running) {
                ++killedWhileRunning;
                child.kill(); // SIGKILL
            }
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit); // it never stops on its own
            verifyConsistent(fixture.databaseFile(), u"after kill %1"_s.arg(kill));
        }
        QCOMPARE(killedWhileRunning, kKills);
        // The kills must have met saves, not just start-ups.
        QVERIFY(countOf(fixture.databaseFile(), "select count(*) from tb_ReceiptMain") > kKills);
    }

    void twoDesksSavingAtOnceStoreEverything() {
        TestFixture fixture;
        constexpr int kEach = 500;
        QProcess desks[2];
        for (int i = 0; i < 2; ++i) {
            desks[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            desks[i].start(QCoreApplication::applicationFilePath(),
                           {QString::fromLatin1(kStoreNumbered), fixture.programFolder(),
                            u"D%1-"_s.arg(i + 1), QString::number(kEach)});
        }
        for (QProcess& desk : desks) {
            QVERIFY(desk.waitForFinished(300000));
            QCOMPARE(desk.exitStatus(), QProcess::NormalExit);
            QCOMPARE(desk.exitCode(), 0); // no save refused
        }
        QCOMPARE(countOf(fixture.databaseFile(), "select count(*) from tb_ReceiptMain"), 2 * kEach);
        verifyConsistent(fixture.databaseFile(), u"two desks"_s);
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 &&
        (qstrcmp(argv[1], kStoreLoop) == 0 || (argc >= 5 && qstrcmp(argv[1], kStoreNumbered) == 0)))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestCrashConsistency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashconsistency.moc"
