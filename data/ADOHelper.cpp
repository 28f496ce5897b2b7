// The connection, statement and transaction unit: kept connections, the connection test, the retry
// of writes that meet another writer, and the transactions.
#include "data/ADOHelper.h"

#include "core/AppErrors.h"
#include "data/AppPaths.h"
#include "data/EngineConnection.h"
#include "data/KeptConnection.h"
#include "data/LayerError.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>

namespace ADOHelper {
namespace {

// A write that finds another desk writing tries again for this long in all before it reports.
constexpr qint64 kWriteRetryMs = 10000;
constexpr int kFirstRetryPauseMs = 1;
constexpr int kLongestRetryPauseMs = 50;

using Engine::EDatabaseBusy;
using Engine::EDatabaseDuplicate;

// The reason the last connection test on this thread failed, for the message of the statement after it.
thread_local QString lastConnectFailure;

std::atomic<quint64> connectionsOpened{0};

// The notice of a file another program replaced: told once, never for this program's own restore.
std::mutex replacedMutex;
std::function<void()> replacedHandler;
bool replacedTold = false;
bool replacingHere = false;

// A kept connection found its file replaced: by another program's restore when a file is at the path
// again (a deleted file is the connection test's to report) and this program is not replacing it.
void noticeReplacedFile(const QString& path) {
    if (!Engine::IdentifyFile(path))
        return;
    std::function<void()> handler;
    {
        const std::lock_guard lock(replacedMutex);
        if (replacingHere || replacedTold || !replacedHandler)
            return;
        replacedTold = true;
        handler = replacedHandler;
    }
    handler();
}

// One call's connection test and the connection its statements run on: the thread's kept connection
// when it still fits (same file, not replaced since; same server, link not seen broken), else a new one
// that is kept for the calls after. Where they go is read from the settings once per call. Every
// caller passes "access", which is the embedded file unless Config.ini selects the server.
class CallConnection {
public:
    explicit CallConnection(const QString& kind, const QString& testedKind = kAccess)
        : m_kind(kind), m_testedKind(testedKind), m_testsServer(IsServerKind(testedKind)),
          m_server(kind == testedKind ? m_testsServer : IsServerKind(kind)),
          m_kept(Engine::KeptConnection::Borrow()) {}
    ~CallConnection() {
        Engine::KeptConnection& slot = this->slot();
        if (slot.connection) {
            slot.connection->endCall();
            // The call's own writes changed the file's size and time: they are no replacement. A file
            // renamed over the connection's during the call is, and the connection goes with the old one.
            if (!slot.onServer && slot.connection->fileReplaced()) {
                slot.connection.reset();
                noticeReplacedFile(slot.target);
            } else if (!slot.onServer) {
                slot.file = Engine::IdentifyFile(slot.target);
            }
        }
        if (m_kept)
            m_kept->giveBack();
    }
    CallConnection(const CallConnection&) = delete;
    CallConnection& operator=(const CallConnection&) = delete;

    // The connection test (of the configured database, for the statements); on failure
    // lastConnectFailure says why when there is more to say than that the file is missing or no database.
    // A kept connection that still fits passes it; fresh asks for a new connection regardless, as the
    // test a clerk runs by hand does.
    bool test(int timeoutSeconds, bool fresh = false) {
        lastConnectFailure.clear();
        if (!m_testsServer) { // of the other kinds only the Jet one has an engine here
            if (m_testedKind != kAccess)
                return false;
            const QString file = AppPaths::DatabaseFile();
            return (!fresh && !m_server && fits(file)) || Engine::LooksLikeSqliteFile(file);
        }
        if (!fresh && m_server && fits(serverTarget()))
            return true;
        try {
            auto connection = Engine::OpenPostgreSql(PostgreSqlConnString(timeoutSeconds));
            ++connectionsOpened;
            if (m_server)
                keep(std::move(connection), serverTarget());
            return true;
        } catch (const EAppError& e) {
            lastConnectFailure = e.message();
            return false;
        }
    }

    bool onServer() const { return m_server; }

    Engine::Connection& open() {
        const QString target = m_server ? serverTarget() : filePath();
        m_reused = fits(target);
        if (m_reused)
            return *slot().connection;
        slot().connection.reset(); // closed before its successor opens
        std::unique_ptr<Engine::Connection> connection;
        if (m_server)
            connection = Engine::OpenPostgreSql(PostgreSqlConnString(kServerConnectSeconds));
        else
            connection = Engine::OpenSqlite(target);
        ++connectionsOpened;
        keep(std::move(connection), target);
        return *slot().connection;
    }

    // Whether the last open() gave a connection kept from an earlier call.
    bool reused() const { return m_reused; }
    // The connection broke: the next open() makes a new one.
    void drop() { slot().connection.reset(); }

private:
    Engine::KeptConnection& slot() { return m_kept ? *m_kept : m_own; }

    QString filePath() const {
        return m_kind == kAccess ? AppPaths::DatabaseFile() : DatabaseFileOf(GetConnString(m_kind));
    }
    static QString serverTarget() { return PostgreSqlConnString(kServerConnectSeconds); }

    bool fits(const QString& target) {
        Engine::KeptConnection& slot = this->slot();
        if (!slot.connection || slot.onServer != m_server || slot.target != target)
            return false;
        // A file renamed or copied over the one the connection has open is opened anew.
        if (!m_server) {
            if (slot.connection->fileReplaced()) {
                noticeReplacedFile(target);
                return false;
            }
            const auto file = Engine::IdentifyFile(target);
            if (!file || file != slot.file)
                return false;
        }
        return slot.connection->usable();
    }

    void keep(std::unique_ptr<Engine::Connection> connection, const QString& target) {
        Engine::KeptConnection& slot = this->slot();
        slot.connection = std::move(connection);
        slot.target = target;
        slot.onServer = m_server;
        slot.file = m_server ? std::nullopt : Engine::IdentifyFile(target);
    }

    QString m_kind, m_testedKind;
    bool m_testsServer, m_server;
    bool m_reused = false;
    Engine::KeptConnection* m_kept;
    Engine::KeptConnection m_own; // for a call made inside another call on the same thread
};

// Runs use on the call's connection. A kept connection whose link turns out broken as a statement is
// sent (so nothing reached the server) is replaced by a new one, once; a statement that may have
// reached the server is never sent again here.
template <class F> auto onConnection(CallConnection& call, F&& use) {
    for (bool again = true;; again = false) {
        Engine::Connection& connection = call.open();
        try {
            return use(connection);
        } catch (const Engine::ELinkBrokenBeforeSend&) {
            if (!again || !call.reused())
                throw;
            call.drop();
        }
    }
}

// A duplicate key met while a transaction re-runs its own duplicate test is tried again this often.
constexpr int kDuplicateReruns = 20;
// An attempt on the server that took this long met a stalled server rather than another desk; the
// retries then count from its end, at most kMostStalls times.
constexpr qint64 kStallMs = 2000;
constexpr int kMostStalls = 3;
const QString kNumberClashMessage =
    QStringLiteral("其他前台一直在同时保存，这张收据多次与它们的收据撞号，没有保存。请再保存一次。");

// The retry deadline counts from the last answer after a stall: a save that waited out a frozen server
// is not refused for the time the server stood still.
void restartAfterStall(const CallConnection& call, const QElapsedTimer& attempt, QDeadlineTimer& deadline,
                       int& stalls) {
    if (call.onServer() && attempt.elapsed() >= kStallMs && stalls < kMostStalls) {
        ++stalls;
        deadline.setRemainingTime(kWriteRetryMs);
    }
}

// Runs one write on the call's connection. While another desk holds the database the write waits,
// and a write refused as busy (which then changed nothing) is tried again after a short, growing
// pause, until kWriteRetryMs have passed; only then does the busy error reach the caller. With
// rerunOnDuplicate a unique-index refusal is tried again too: the write's own test sees the row that a
// concurrent writer stored first.
template <class F>
bool writeRetryingWhileBusy(CallConnection& call, F&& write, bool rerunOnDuplicate = false) {
    QDeadlineTimer deadline(kWriteRetryMs);
    int pauseMs = kFirstRetryPauseMs;
    int duplicates = 0;
    int stalls = 0;
    for (;;) {
        QElapsedTimer attempt;
        attempt.start();
        try {
            // A rerun keeps the connection (the failed transaction was rolled back): on the server,
            // connecting again would put this desk behind the desk it just lost to, every time.
            return onConnection(call, [&](Engine::Connection& connection) {
                connection.waitForLocksUntil(&deadline);
                return write(connection);
            });
        } catch (const EDatabaseBusy&) {
            restartAfterStall(call, attempt, deadline, stalls);
            // SQLite answers busy without waiting where waiting could deadlock; the server refuses a
            // transaction that would not be serialisable. Both changed nothing and are retried here.
            if (deadline.remainingTime() <= pauseMs)
                throw;
        } catch (const EDatabaseDuplicate& duplicate) {
            if (!rerunOnDuplicate)
                throw EDatabaseError(duplicate.message());
            restartAfterStall(call, attempt, deadline, stalls);
            // Each rerun follows another writer's success. On the file writers take turns, so a few
            // reruns settle it. On the server two desks saving without pause can meet on the next number
            // again and again, and the one refused would lose every time if it paused first: there the
            // rerun starts at once and goes on until the deadline.
            if (call.onServer()) {
                if (deadline.hasExpired())
                    throw EDatabaseError(kNumberClashMessage);
                continue;
            }
            if (++duplicates > kDuplicateReruns)
                throw EDatabaseError(kNumberClashMessage);
        }
        QThread::msleep(pauseMs);
        pauseMs = std::min(pauseMs * 2, kLongestRetryPauseMs);
    }
}

bool hasSingleQuote(const QString& value) {
    return value.contains(u'\'');
}

// The where clause that finds value in column; with ignoreCase both sides are lowered alike.
QString existsStatement(const QString& table, const QString& column, const QString& literal,
                        bool ignoreCase) {
    const QString where = ignoreCase
                              ? QStringLiteral(" where LCase(") + column + QStringLiteral(") = ") + literal
                              : QStringLiteral(" where ") + column + QStringLiteral(" = ") + literal;
    return JoinLines({QStringLiteral(" select ") + column, QStringLiteral(" from ") + table, where});
}

class OpenTransaction : public Transaction {
public:
    explicit OpenTransaction(Engine::Connection& connection) : m_connection(connection) {}
    int Exec(const QString& statement) override { return m_connection.run(statement, nullptr); }
    bool ExistsIgnoringCase(const QString& table, const QString& column, const QString& value) override {
        ResultSet rows;
        m_connection.run(existsStatement(table, column, Quoted(JetLower(value)), true), &rows);
        return rows.recordCount() > 0;
    }
    void Query(ResultSet& rows, const QString& statement) override { m_connection.run(statement, &rows); }

private:
    Engine::Connection& m_connection;
};

} // namespace

quint64 ConnectionsOpened() {
    return connectionsOpened.load();
}

void CloseFileConnections() {
    Engine::CloseKeptFileConnections();
}

void SetFileReplacedHandler(std::function<void()> handler) {
    const std::lock_guard lock(replacedMutex);
    replacedHandler = std::move(handler);
    replacedTold = false;
    replacingHere = false; // a watch starts afresh
}

void ReplacingFileHere(bool replacing) {
    const std::lock_guard lock(replacedMutex);
    replacingHere = replacing;
}

bool TryConnect(int timeoutSeconds, const QString& kind) {
    // Opening a local file does not wait (a lock is waited for by the statement); the server gets the
    // time-out, so a desk whose server is gone reports instead of hanging.
    return CallConnection(kind, kind).test(timeoutSeconds, true);
}

namespace {

// The connection test's failure as the statement's message.
QString connectFailure(const QString& kind) {
    return !lastConnectFailure.isEmpty()
               ? lastConnectFailure
               : QStringLiteral("无法连接数据库“%1”：文件不存在、无法读取或不是本程序的数据库。")
                     .arg(DatabaseName(kind));
}

void runQuery(CallConnection& call, ResultSet& query, const QString& statement) {
    Guarded(QStringLiteral("GetQuery"), false, [&] {
        onConnection(call, [&](Engine::Connection& connection) { return connection.run(statement, &query); });
        return true;
    });
    if (!query.isOpen())
        query.close(QStringLiteral("查询未能执行，结果集未打开。"));
}

} // namespace

void GetQuery(ResultSet& query, const QString& statement, const QString& kind) {
    CallConnection call(kind);
    if (!call.test(3)) {
        query.close(connectFailure(kAccess));
        return;
    }
    runQuery(call, query, statement);
}

bool Exists(const QString& table, const QString& column, const QString& value, bool ignoreCase) {
    CallConnection call(kAccess);
    if (!call.test(3))
        return false;
    return Guarded(QStringLiteral("Exists"), false, [&] {
        QString literal = ignoreCase ? JetLower(value) : value;
        if (!hasSingleQuote(literal))
            literal = Quoted(literal);
        ResultSet query;
        runQuery(call, query, existsStatement(table, column, literal, ignoreCase));
        return query.recordCount() > 0;
    });
}

bool ExecSql(const QString& statement, const QString& kind) {
    CallConnection call(kind);
    if (!call.test(3))
        return false;
    return Guarded(QStringLiteral("ExecSql"), false, [&] {
        return writeRetryingWhileBusy(
            call, [&](Engine::Connection& connection) { return connection.run(statement, nullptr) > 0; });
    });
}

bool ExecInsert(const QString& statement, const QString& kind) {
    return ExecSql(statement, kind);
}
bool ExecUpdate(const QString& statement, const QString& kind) {
    return ExecSql(statement, kind);
}
bool ExecDelete(const QString& statement, const QString& kind) {
    return ExecSql(statement, kind);
}

bool ExecTransaction(const QStringList& statements, const QString& kind, const QList<int>& mustChangeRows) {
    return RunInTransaction(QStringLiteral("ExecTransaction"), kind, [&](Transaction& transaction) {
        for (int i = 0; i < statements.size(); ++i) {
            const int changed = transaction.Exec(statements[i]);
            if (changed == 0 && mustChangeRows.contains(i))
                throw EDatabaseError(QStringLiteral("第 %1 条语句没有写入任何行，全部撤销。").arg(i + 1));
        }
        return true;
    });
}

namespace {

// How long a desk whose answer to COMMIT was lost keeps asking the server whether it was stored.
constexpr int kCommitCheckMs = 5000;
constexpr int kCommitCheckPauseMs = 200;

// The answer to COMMIT was lost: a fresh connection asks the server whether the transaction was
// stored. True when it was; otherwise throws what is known, never that a stored save failed.
bool committedAfterAll(CallConnection& call, const Engine::ECommitUnknown& lost) {
    const QDeadlineTimer deadline(kCommitCheckMs);
    for (;;) {
        std::optional<bool> stored;
        try {
            stored = call.open().transactionCommitted(lost.key());
        } catch (const EAppError&) {
            // the server cannot be reached yet; asked again until the deadline
        }
        if (stored && *stored)
            return true;
        if (stored)
            throw EDatabaseError(
                QStringLiteral("与数据库服务器的连接在提交时中断；服务器确认这次保存没有完成，"
                               "什么也没有保存。请再保存一次。"));
        if (deadline.hasExpired())
            throw EDatabaseError(
                QStringLiteral(
                    "与数据库服务器的连接在提交时中断，无法确认这次保存是否已完成。请在服务器恢复后"
                    "先查看收据列表，没有这张收据再重新保存。（%1）")
                    .arg(lost.message()));
        QThread::msleep(kCommitCheckPauseMs);
    }
}

} // namespace

bool RunInTransaction(const QString& functionName, const QString& kind,
                      const std::function<bool(Transaction&)>& body) {
    CallConnection call(kind);
    if (!call.test(3)) {
        ShowLayerError(functionName, QStringLiteral("EDatabaseError"),
                       !lastConnectFailure.isEmpty()
                           ? lastConnectFailure
                           : QStringLiteral("无法连接数据库“%1”。").arg(DatabaseName(kind)));
        return false;
    }
    return Guarded(functionName, false, [&] {
        return writeRetryingWhileBusy(
            call,
            [&](Engine::Connection& connection) {
                connection.beginWrite();
                // Past BEGIN the body may have done what a second run would do again (on the embedded file
                // the receipt counter lives in Config.ini), so there a busy answer is reported rather than
                // tried again; on the server everything the body did is rolled back with it.
                try {
                    OpenTransaction transaction(connection);
                    if (!body(transaction)) {
                        connection.rollback();
                        return false;
                    }
                    connection.commit();
                } catch (const Engine::ECommitUnknown& lost) {
                    return committedAfterAll(call, lost);
                } catch (const EDatabaseBusy& busy) {
                    connection.rollback();
                    if (connection.mayRerunTransaction())
                        throw;
                    throw EDatabaseError(busy.message());
                } catch (...) {
                    connection.rollback();
                    throw;
                }
                return true;
            },
            true);
    });
}

namespace {
bool runQuietly(const QString& statement, ResultSet* rows) {
    try {
        CallConnection call(kAccess);
        if (!call.test(3))
            return false;
        onConnection(call, [&](Engine::Connection& connection) { return connection.run(statement, rows); });
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

bool ExecQuietly(const QString& statement) {
    return runQuietly(statement, nullptr);
}

bool QueryQuietly(ResultSet& rows, const QString& statement) {
    return runQuietly(statement, &rows) && rows.isOpen();
}

} // namespace ADOHelper
