// The PostgreSQL side of the database layer, through libpq. Statements are translated from the Jet
// dialect and sent one at a time with the extended protocol (which refuses a second statement in one
// text); results come back as text and fill the same result set the embedded file fills, in the same
// forms: a date-time at midnight as the date alone, a whole amount as "360.0".
#include "data/EngineConnection.h"
#include "data/JetSql.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>

namespace ADOHelper::Engine {
namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed across versions.
constexpr Oid kFloat8Oid = 701;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kTimestampOid = 1114;

// How long the desk waits for the server's answer to one statement. The server ends its own statements
// sooner (statement_timeout), so this wait runs out only when the server or the network is stuck, and
// a desk whose server froze reports instead of hanging.
constexpr int kAnswerWaitMs = 12000;

QString connectFailure(PGconn* connection) {
    const QString detail = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    const QString where = QStringLiteral("%1:%2").arg(QString::fromUtf8(PQhost(connection)),
                                                      QString::fromUtf8(PQport(connection)));
    if (detail.contains(QLatin1String("password authentication failed")) ||
        detail.contains(QLatin1String("no password supplied")))
        return QStringLiteral("数据库服务器“%1”拒绝登录：用户名或密码不正确。（%2）").arg(where, detail);
    if (detail.contains(QLatin1String("does not exist")))
        return QStringLiteral("数据库服务器“%1”上没有所配置的数据库或用户。（%2）").arg(where, detail);
    if (detail.contains(QLatin1String("timeout")))
        return QStringLiteral("连接数据库服务器“%1”超时：服务器没有响应。（%2）").arg(where, detail);
    return QStringLiteral("无法连接数据库服务器“%1”：服务器未运行或拒绝连接。（%2）").arg(where, detail);
}

class Result {
public:
    explicit Result(PGresult* result) : m_result(result) {}
    ~Result() { PQclear(m_result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return m_result; }

private:
    PGresult* m_result;
};

class PgConnection : public Connection {
public:
    explicit PgConnection(const QString& conninfo) : m_conn(PQconnectdb(conninfo.toUtf8().constData())) {
        if (!m_conn)
            throw EDatabaseError(QStringLiteral("内存不足，无法连接数据库服务器。"));
        if (PQstatus(m_conn) != CONNECTION_OK) {
            const QString message = connectFailure(m_conn);
            PQfinish(m_conn);
            throw EDatabaseError(message);
        }
        // The server's notices are not for the clerk; libpq would print them on stderr.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        try {
            PQsetClientEncoding(m_conn, "UTF8");
            exec("SET standard_conforming_strings = on");
            requireLiteralRules();
        } catch (...) {
            PQfinish(m_conn);
            throw;
        }
    }
    ~PgConnection() override { PQfinish(m_conn); }

    int run(const QString& statement, ResultSet* rows) override {
        RequireWellFormedText(statement);
        requireLiteralRules();
        const QByteArray sql = JetSql::TranslateForPostgreSql(statement).toUtf8();
        Result result(execute(sql.constData(), true));
        check(result.get());
        if (rows)
            fill(result.get(), rows);
        const char* changed = PQcmdTuples(result.get());
        return changed && *changed ? atoi(changed) : 0;
    }

    // The transaction's id is taken at once: should the answer to COMMIT be lost, a fresh connection
    // asks the server by this id whether it was stored.
    void beginWrite() override {
        m_transaction.clear();
        exec("BEGIN ISOLATION LEVEL SERIALIZABLE");
        Result id(execute("SELECT txid_current()", false));
        check(id.get());
        m_transaction = QString::fromLatin1(PQgetvalue(id.get(), 0, 0));
    }
    void commit() override {
        try {
            exec("COMMIT");
        } catch (const EDatabaseBusy&) {
            throw; // a serialisation failure at COMMIT: the server rolled back
        } catch (const EDatabaseError& e) {
            if (m_stalled || PQstatus(m_conn) != CONNECTION_OK)
                throw ECommitUnknown(e.message(), m_transaction);
            throw;
        }
    }
    void rollback() noexcept override {
        if (m_stalled || PQstatus(m_conn) != CONNECTION_OK)
            return;
        try {
            PQclear(execute("ROLLBACK", false));
        } catch (const EAppError&) {
            // the link broke: the server rolls the transaction back with the session
        }
    }
    bool mayRerunTransaction() const override { return true; }

    // A server that restarted or ended this session (pg_terminate_backend) said so and closed the link
    // while the connection sat idle: that is waiting on the socket, seen without a round trip.
    bool usable() override {
        if (m_stalled || PQstatus(m_conn) != CONNECTION_OK || PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            return false;
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        if (socket.fd < 0)
            return false;
        if (::poll(&socket, 1, 0) > 0) {
            if (!PQconsumeInput(m_conn))
                return false;
            while (PGnotify* note = PQnotifies(m_conn))
                PQfreemem(note);
        }
        return PQstatus(m_conn) == CONNECTION_OK;
    }

    std::optional<bool> transactionCommitted(const QString& key) override {
        bool number = false;
        key.toULongLong(&number);
        if (!number)
            return std::nullopt;
        Result status(execute(("SELECT txid_status(" + key.toLatin1() + ")").constData(), false));
        check(status.get());
        if (PQntuples(status.get()) != 1 || PQgetisnull(status.get(), 0, 0))
            return std::nullopt;
        const QByteArray answer = PQgetvalue(status.get(), 0, 0);
        if (answer == "committed")
            return true;
        if (answer == "aborted")
            return false;
        return std::nullopt; // "in progress"
    }

private:
    // Quoted values double their quotes and nothing else: with backslash escapes in plain literals
    // (standard_conforming_strings off) a remark ending in a backslash would end its literal early and
    // run the rest as a statement. The server reports both settings whenever they change.
    void requireLiteralRules() const {
        const char* literals = PQparameterStatus(m_conn, "standard_conforming_strings");
        const char* encoding = PQparameterStatus(m_conn, "client_encoding");
        if (!literals || qstrcmp(literals, "on") != 0 || !encoding || qstrcmp(encoding, "UTF8") != 0)
            throw EDatabaseError(
                QStringLiteral(
                    "数据库服务器的会话设置不安全（standard_conforming_strings=%1，client_encoding=%2），"
                    "为防止数据被篡改，不执行任何语句。请检查服务器的配置。")
                    .arg(QString::fromLatin1(literals ? literals : "?"),
                         QString::fromLatin1(encoding ? encoding : "?")));
    }

    void exec(const char* sql) {
        Result result(execute(sql, false));
        check(result.get());
    }

    // Sends one statement (through the extended protocol when extended, which refuses a second statement
    // in the text) and waits for its answer, at most kAnswerWaitMs; the wait takes no input of the
    // window's. Returns the error result when there is one, else the last; nullptr on a link that broke
    // after the statement was sent.
    PGresult* execute(const char* sql, bool extended) {
        if (m_stalled)
            throw EDatabaseError(stalledMessage());
        const int sent = extended ? PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0)
                                  : PQsendQuery(m_conn, sql);
        if (!sent)
            throw ELinkBrokenBeforeSend(QStringLiteral("与数据库服务器的连接中断：%1")
                                            .arg(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()));
        const QDeadlineTimer deadline(kAnswerWaitMs);
        PGresult* kept = nullptr;
        for (;;) {
            while (PQisBusy(m_conn)) {
                if (!waitForAnswer(deadline)) {
                    PQclear(kept);
                    m_stalled = true;
                    throw EDatabaseError(stalledMessage());
                }
                if (!PQconsumeInput(m_conn)) {
                    PQclear(kept);
                    return nullptr;
                }
            }
            PGresult* next = PQgetResult(m_conn);
            if (!next)
                return kept;
            const ExecStatusType status = PQresultStatus(next);
            const bool failed =
                status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY;
            if (kept && !failed && PQresultStatus(kept) != PGRES_COMMAND_OK &&
                PQresultStatus(kept) != PGRES_TUPLES_OK && PQresultStatus(kept) != PGRES_EMPTY_QUERY) {
                PQclear(next); // the first error is the one reported
                continue;
            }
            PQclear(kept);
            kept = next;
        }
    }

    bool waitForAnswer(const QDeadlineTimer& deadline) const {
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        if (socket.fd < 0)
            return true; // PQconsumeInput reports the broken link
        for (;;) {
            const qint64 left = deadline.remainingTime();
            if (left == 0)
                return false;
            const int ready = ::poll(&socket, 1, int(left));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return true;
        }
    }

    static QString stalledMessage() {
        return QStringLiteral("数据库服务器 %1 秒内没有应答：服务器停滞或网络中断，操作已中止。")
            .arg(kAnswerWaitMs / 1000);
    }

    void check(PGresult* result) const {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        if (status == PGRES_EMPTY_QUERY)
            return;
        const QString message =
            QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
        const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const QByteArray code = state ? QByteArray(state) : QByteArray();
        if (code == "40001" || code == "40P01")
            throw EDatabaseBusy(message);
        if (code == "23505")
            throw EDatabaseDuplicate(message);
        if (code == "55P03")
            throw EDatabaseError(
                QStringLiteral("另一台前台占用数据的时间过长，等待了 %1 秒，操作已中止，请稍后再试。（%2）")
                    .arg(kServerLockWaitSeconds)
                    .arg(message));
        if (code == "57014")
            throw EDatabaseError(QStringLiteral("数据库服务器上的语句超过 %1 秒没有完成，已被中止。（%2）")
                                     .arg(kServerStatementSeconds)
                                     .arg(message));
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw EDatabaseError(QStringLiteral("与数据库服务器的连接中断：%1").arg(message));
        throw EDatabaseError(message);
    }

    static void fill(PGresult* result, ResultSet* rows) {
        const int columns = PQnfields(result);
        QStringList names;
        QVector<Oid> types(columns);
        for (int c = 0; c < columns; ++c) {
            names << QString::fromUtf8(PQfname(result, c));
            types[c] = PQftype(result, c);
        }
        rows->beginFill(names);
        const int count = PQntuples(result);
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    rows->appendCell("", -1);
                    continue;
                }
                const char* text = PQgetvalue(result, r, c);
                int length = PQgetlength(result, r, c);
                if (types[c] == kTimestampOid && length == 19 && memcmp(text + 10, " 00:00:00", 9) == 0)
                    length = 10;
                if (types[c] == kFloat8Oid || types[c] == kFloat4Oid) {
                    const QByteArray number = asEmbeddedFileWritesIt(QByteArray::fromRawData(text, length));
                    rows->appendCell(number.constData(), int(number.size()));
                    continue;
                }
                rows->appendCell(text, length);
            }
        }
        rows->endFill();
    }

    // The server writes a double with 15 significant digits, as the embedded file does (the connection
    // asks for that), but a whole mantissa without its fraction: "360" and "1e+15" where the embedded
    // file writes "360.0" and "1.0e+15".
    static QByteArray asEmbeddedFileWritesIt(const QByteArray& number) {
        if (number.contains('.') || number.isEmpty())
            return number;
        const qsizetype exponent = number.indexOf('e');
        const QByteArray mantissa = exponent < 0 ? number : number.left(exponent);
        const qsizetype firstDigit = mantissa.startsWith('-') ? 1 : 0;
        if (firstDigit >= mantissa.size())
            return number;
        for (qsizetype i = firstDigit; i < mantissa.size(); ++i)
            if (mantissa[i] < '0' || mantissa[i] > '9')
                return number; // NaN, Infinity
        return mantissa + ".0" + (exponent < 0 ? QByteArray() : number.mid(exponent));
    }

    PGconn* m_conn;
    bool m_stalled = false; // the server stopped answering: the link is given up
    QString m_transaction;  // the open write transaction's id
};

} // namespace

std::unique_ptr<Connection> OpenPostgreSql(const QString& conninfo) {
    return std::make_unique<PgConnection>(conninfo);
}

} // namespace ADOHelper::Engine
