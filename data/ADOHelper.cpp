#include "data/ADOHelper.h"

#include "core/AppErrors.h"
#include "core/Dialogs.h"
#include "core/Logging.h"
#include "data/AppPaths.h"
#include "data/EngineConnection.h"
#include "data/JetSql.h"
#include "data/KeptConnection.h"
#include "data/Settings.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ADOHelper {
namespace {

const QString kJetProvider = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;");
// DecryptString's key when none is given.
const QString kDefaultDecryptKey = QStringLiteral("qarnelvistowe");
constexpr int kBusyTimeoutMs = 3000;
// A write that finds another desk writing tries again for this long in all before it reports.
constexpr qint64 kWriteRetryMs = 10000;
constexpr int kFirstRetryPauseMs = 1;
constexpr int kLongestRetryPauseMs = 50;
// A connection is used by one call at a time on its thread, so it needs no locking of its own.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

QString databasePassword() {
    return Settings::Read(Settings::DatabasePassword);
}

QString decryptKey() {
    return Settings::Read(Settings::DecryptKey);
}

// The database file behind a connection string; only the Jet kind has an engine behind it here. The path
// is taken from AppPaths, never read back out of the string: a folder name may hold ';' or '='.
QString databasePathOf(const QString& connString) {
    if (!connString.startsWith(kJetProvider))
        throw EDatabaseError(connString.isEmpty() ? QStringLiteral("连接字符串为空：不支持的数据库类型。")
                                                  : QStringLiteral("此数据库类型的驱动程序不可用。"));
    return AppPaths::DatabaseFile();
}

// The connection test: the file can be read and begins as every SQLite database does. That is all an
// open asks of the file (SQLite itself reads nothing before the first statement), and it runs before
// every statement, so it is done with one open and one read.
bool looksLikeDatabaseFile(const QString& path) {
    static constexpr char kHeader[] = "SQLite format 3";
    char head[sizeof kHeader] = {};
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 got = file.read(head, sizeof head);
#endif
    return got == qint64(sizeof head) && memcmp(head, kHeader, sizeof head) == 0;
}

// Jet's LCase and UCase, over all letters (SQLite's own lower() knows ASCII only).
void changeCase(sqlite3_context* context, sqlite3_value* argument, bool lower) {
    if (sqlite3_value_type(argument) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argument)));
    const QByteArray changed = (lower ? JetLower(text) : text.toUpper()).toUtf8();
    sqlite3_result_text(context, changed.constData(), int(changed.size()), SQLITE_TRANSIENT);
}
void lcase(sqlite3_context* context, int, sqlite3_value** argv) {
    changeCase(context, argv[0], true);
}
void ucase(sqlite3_context* context, int, sqlite3_value** argv) {
    changeCase(context, argv[0], false);
}

using Engine::EDatabaseBusy;
using Engine::EDatabaseDuplicate;

class SqliteConnection : public Engine::Connection {
public:
    explicit SqliteConnection(const QString& path) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, kOpenFlags, nullptr);
        if (rc != SQLITE_OK)
            throw EDatabaseError(QStringLiteral("无法打开数据库文件“%1”：%2").arg(path, errorText()));
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(m_db, "LCase", 1, flags, nullptr, lcase, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "UCase", 1, flags, nullptr, ucase, nullptr, nullptr, nullptr);
    }
    ~SqliteConnection() override { sqlite3_close_v2(m_db); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    QString errorText() const {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("内存不足");
    }

    [[noreturn]] void fail() const {
        if (m_db && (sqlite3_errcode(m_db) & 0xFF) == SQLITE_BUSY)
            throw EDatabaseBusy(errorText());
        throw EDatabaseError(errorText());
    }

    // A write waits for another connection's lock in 1 ms steps until the deadline. SQLite's own
    // waits grow to 100 ms, and a desk that saves without pause takes the lock back in every gap that
    // long, so the other desk would wait in vain.
    void waitForLocksUntil(QDeadlineTimer* deadline) override {
        sqlite3_busy_handler(m_db, waitOneMillisecond, deadline);
    }

    // Runs one statement; fills rows when asked; returns the number of rows it changed.
    int run(const QString& statement, ResultSet* rows) override {
        Engine::RequireWellFormedText(statement);
        const JetSql::Translated translated = JetSql::Translate(statement);
        const QByteArray sql = translated.sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
            fail();
        Statement guard(stmt);
        if (tail && !QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";")
            throw EDatabaseError(QStringLiteral("一次只能执行一条语句。"));
        if (!stmt) // nothing but blanks or comments
            return 0;

        const int columns = sqlite3_column_count(stmt);
        const int visible = translated.hasRankColumn ? columns - 1 : columns;
        QVector<bool> dateTime(visible), real(visible);
        if (rows) {
            QStringList names;
            for (int c = 0; c < visible; ++c) {
                names << QString::fromUtf8(sqlite3_column_name(stmt, c));
                const char* declared = sqlite3_column_decltype(stmt, c);
                dateTime[c] = declared && qstricmp(declared, "DATETIME") == 0;
                real[c] = declared && qstricmp(declared, "REAL") == 0;
            }
            rows->beginFill(names);
        }
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail();
            if (!rows)
                continue;
            if (translated.hasRankColumn && sqlite3_column_int(stmt, visible) > translated.topN)
                break;
            for (int c = 0; c < visible; ++c) {
                if (real[c] && appendWholeReal(stmt, c, rows))
                    continue;
                // One call per cell for the text; only a missing text asks whether the value is NULL.
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                if (!text) { // NULL, an empty blob, or no memory left
                    if (sqlite3_errcode(m_db) == SQLITE_NOMEM)
                        throw EDatabaseError(errorText());
                    rows->appendCell("", sqlite3_column_type(stmt, c) == SQLITE_NULL ? -1 : 0);
                    continue;
                }
                int length = sqlite3_column_bytes(stmt, c);
                // A date-time with no time of day reads back as the date alone, as the Jet engine shows it.
                if (dateTime[c] && length == 19 && memcmp(text + 10, " 00:00:00", 9) == 0)
                    length = 10;
                rows->appendCell(text, length);
            }
        }
        if (rows)
            rows->endFill();
        return sqlite3_changes(m_db);
    }

    // A whole amount such as 360.0 is written as SQLite itself writes it ("360.0"), without its general
    // number formatting, which is the costliest step of reading a long list of amounts.
    static bool appendWholeReal(sqlite3_stmt* stmt, int column, ResultSet* rows) {
        if (sqlite3_column_type(stmt, column) != SQLITE_FLOAT)
            return false;
        const double value = sqlite3_column_double(stmt, column);
        if (!(std::fabs(value) < 1e15) || value != std::trunc(value) || (value == 0 && std::signbit(value)))
            return false;
        char text[24];
        char* end = std::to_chars(text, text + 18, static_cast<long long>(value)).ptr;
        *end++ = '.';
        *end++ = '0';
        rows->appendCell(text, int(end - text));
        return true;
    }

    void rollback() noexcept override { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }
    void beginWrite() override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    bool mayRerunTransaction() const override { return false; }
    bool usable() override { return sqlite3_get_autocommit(m_db) != 0; }
    // The busy handler points at the call's deadline, which is gone with the call.
    void endCall() override { sqlite3_busy_timeout(m_db, kBusyTimeoutMs); }

    void exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

private:
    static int waitOneMillisecond(void* deadline, int) {
        if (static_cast<QDeadlineTimer*>(deadline)->hasExpired())
            return 0;
        QThread::usleep(1000);
        return 1;
    }

    struct Statement {
        explicit Statement(sqlite3_stmt* s) : stmt(s) {}
        ~Statement() { sqlite3_finalize(stmt); }
        sqlite3_stmt* stmt;
    };
    sqlite3* m_db = nullptr;
};

// Runs a body that may throw; shows the layer's message naming the function and returns the fallback.
template <class F, class R> R guarded(const QString& functionName, R fallback, F&& body) {
    try {
        return body();
    } catch (const EAppError& e) {
        ShowLayerError(functionName, e.className(), e.message());
    } catch (const std::exception& e) {
        ShowLayerError(functionName, QStringLiteral("Exception"), QString::fromLocal8Bit(e.what()));
    }
    return fallback;
}

bool usesServer() {
    return Settings::Read(Settings::DatabaseEngine).trimmed().compare(kPostgreSql, Qt::CaseInsensitive) == 0;
}

bool isServerKind(const QString& kind) {
    return kind.toLower() == kPostgreSql || (kind == kAccess && usesServer());
}

// Where the connection goes, for the messages: the server's address or the database file.
QString databaseName(const QString& kind) {
    if (!isServerKind(kind))
        return AppPaths::DatabaseFile();
    const ServerSettings server = ReadServerSettings();
    return QStringLiteral("%1:%2/%3").arg(server.host, server.port, server.database);
}

QString postgreSqlConnString(int timeoutSeconds);

// A statement waits this long for the server to answer the connection before it reports.
constexpr int kServerConnectSeconds = 3;

// The reason the last connection test on this thread failed, for the message of the statement after it.
thread_local QString lastConnectFailure;

std::atomic<quint64> connectionsOpened{0};

// One call's connection test and the connection its statements run on: the thread's kept connection
// when it still fits (same file, not replaced since; same server, link not seen broken), else a new one
// that is kept for the calls after. Where they go is read from the settings once per call. Every
// caller passes "access", which is the embedded file unless Config.ini selects the server.
class CallConnection {
public:
    explicit CallConnection(const QString& kind, const QString& testedKind = kAccess)
        : m_kind(kind), m_testedKind(testedKind), m_testsServer(isServerKind(testedKind)),
          m_server(kind == testedKind ? m_testsServer : isServerKind(kind)),
          m_kept(Engine::KeptConnection::Borrow()) {}
    ~CallConnection() {
        Engine::KeptConnection& slot = this->slot();
        if (slot.connection) {
            slot.connection->endCall();
            // The call's own writes changed the file's size and time: they are no replacement.
            if (!slot.onServer)
                slot.file = Engine::IdentifyFile(slot.target);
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
            return (!fresh && !m_server && fits(file)) || looksLikeDatabaseFile(file);
        }
        if (!fresh && m_server && fits(serverTarget()))
            return true;
        try {
            auto connection = Engine::OpenPostgreSql(postgreSqlConnString(timeoutSeconds));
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
            connection = Engine::OpenPostgreSql(postgreSqlConnString(kServerConnectSeconds));
        else
            connection = std::make_unique<SqliteConnection>(target);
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
        return m_kind == kAccess ? AppPaths::DatabaseFile() : databasePathOf(GetConnString(m_kind));
    }
    static QString serverTarget() { return postgreSqlConnString(kServerConnectSeconds); }

    bool fits(const QString& target) {
        Engine::KeptConnection& slot = this->slot();
        if (!slot.connection || slot.onServer != m_server || slot.target != target)
            return false;
        // A file renamed or copied over the one the connection has open is opened anew.
        if (!m_server) {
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

QString serverConnString(const QString& lowered) {
    const QString source = Settings::Read(Settings::ServerValue(lowered, QStringLiteral("DataSource")));
    const QString database = Settings::Read(Settings::ServerValue(lowered, QStringLiteral("Database")));
    const QString user = Settings::Read(Settings::ServerValue(lowered, QStringLiteral("UserID")));
    const QString enciphered = Settings::Read(Settings::ServerValue(lowered, QStringLiteral("Password")));
    const QString password =
        enciphered.trimmed().isEmpty() ? QString() : DecryptString(enciphered, decryptKey());
    if (lowered == QLatin1String("mssql"))
        return QStringLiteral("Provider= SQLOLEDB.1; PassWord = ") + password +
               QStringLiteral(";Persist Security Info = True; User ID = ") + user +
               QStringLiteral("; Initial Catalog = ") + database + QStringLiteral("; Data Source = ") +
               source + QStringLiteral(";");
    if (lowered == QLatin1String("sybase_oledb"))
        return QStringLiteral("Provider=Sybase.ASEOLEDBProvider;Data Source=") + source +
               QStringLiteral(";Password=") + password + QStringLiteral(";User ID=") + user +
               QStringLiteral(";Connect Timeout=60;");
    return QStringLiteral("prodiver={Sybase ASE ODBC Driver};dsn=") + source + QStringLiteral(";uid=") +
           user + QStringLiteral(";pwd=") + password;
}

// One value of a libpq connection string: quoted, with quotes and backslashes escaped, so that a
// password holding blanks, quotes or "key=value" text stays one value.
QString conninfoValue(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString postgreSqlConnString(int timeoutSeconds) {
    const ServerSettings server = ReadServerSettings();
    // Doubles come back with 15 significant digits, as the embedded file writes them (the server's
    // default is the shortest exact text, which shows 0.1 + 0.2 as 0.30000000000000004). The server
    // bounds its statements and lock waits; keepalives and the TCP user time-out notice a server or
    // network that went away without closing the connection.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 connect_timeout=%6 "
                          "application_name='lanting-receipt' keepalives=1 keepalives_idle=5 "
                          "keepalives_interval=2 keepalives_count=3 tcp_user_timeout=10000 "
                          "options='-c extra_float_digits=0 -c statement_timeout=%7s -c lock_timeout=%8s'")
        .arg(conninfoValue(server.host), conninfoValue(server.port), conninfoValue(server.database),
             conninfoValue(server.user), conninfoValue(server.password),
             QString::number(std::max(timeoutSeconds, 2)), // libpq treats 1 as 2 anyway
             QString::number(Engine::kServerStatementSeconds),
             QString::number(Engine::kServerLockWaitSeconds));
}

int hexPair(const QString& source, qsizetype position) { // position counts from 1
    if (position + 1 > source.size())
        throw EConvertError(QStringLiteral("密文在第 %1 位缺少一对十六进制数字。").arg(position));
    const QString pair = source.mid(position - 1, 2);
    int value = 0;
    for (const QChar c : pair) {
        const int digit = c.isDigit() && c.unicode() < 128               ? c.unicode() - '0'
                          : (c.toLower() >= u'a' && c.toLower() <= u'f') ? c.toLower().unicode() - 'a' + 10
                                                                         : -1;
        if (digit < 0)
            throw EConvertError(QStringLiteral("“%1”不是有效的十六进制数。").arg(pair));
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString JetLower(const QString& text) {
    return text.toLower();
}

QString Quoted(const QString& value) {
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString JoinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void ShowLayerError(const QString& functionName, const QString& className, const QString& message) {
    qCWarning(lcData).noquote() << functionName << className << message;
    Dialogs::ShowPlainMsg(QStringLiteral("函数名：") + functionName + QStringLiteral("\r异常类名：") +
                          className + QStringLiteral("\r") + QStringLiteral("异常信息：") + message);
}

QString GetConnString(const QString& kind) {
    return guarded(QStringLiteral("GetConnString"), QString(), [&]() -> QString {
        if (kind == QLatin1String("access"))
            return kJetProvider + QStringLiteral("Data Source=") + AppPaths::DatabaseFile() +
                   QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=\"") +
                   databasePassword() + QStringLiteral("\";");
        const QString lowered = kind.toLower();
        if (lowered == QLatin1String("mssql") || lowered == QLatin1String("sybase_oledb") ||
            lowered == QLatin1String("sybase_odbc"))
            return serverConnString(lowered);
        if (lowered == kPostgreSql)
            return postgreSqlConnString(kServerConnectSeconds);
        return QString();
    });
}

bool UsesServer() {
    return usesServer();
}

quint64 ConnectionsOpened() {
    return connectionsOpened.load();
}

void CloseFileConnections() {
    Engine::CloseKeptFileConnections();
}

ServerSettings ReadServerSettings() {
    const QString enciphered = Settings::Read(Settings::PgPassword);
    return {Settings::Read(Settings::PgHost).trimmed(), Settings::Read(Settings::PgPort).trimmed(),
            Settings::Read(Settings::PgDatabase).trimmed(), Settings::Read(Settings::PgUserID).trimmed(),
            enciphered.trimmed().isEmpty() ? QString() : DecryptString(enciphered, decryptKey())};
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
                     .arg(databaseName(kind));
}

void runQuery(CallConnection& call, ResultSet& query, const QString& statement) {
    guarded(QStringLiteral("GetQuery"), false, [&] {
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
    return guarded(QStringLiteral("Exists"), false, [&] {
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
    return guarded(QStringLiteral("ExecSql"), false, [&] {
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
                           : QStringLiteral("无法连接数据库“%1”。").arg(databaseName(kind)));
        return false;
    }
    return guarded(functionName, false, [&] {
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

bool ExecQuietly(const QString& statement) {
    try {
        CallConnection call(kAccess);
        if (!call.test(3))
            return false;
        onConnection(call,
                     [&](Engine::Connection& connection) { return connection.run(statement, nullptr); });
        return true;
    } catch (...) {
        return false;
    }
}

int BindComboBox1(QComboBox* box, const QString& statement, const QString& column, const QString& kind) {
    return guarded(QStringLiteral("BindComboBox1"), 0, [&] {
        ResultSet query;
        GetQuery(query, statement, kind);
        query.first();
        box->clear();
        QStringList items;
        items.reserve(query.recordCount());
        for (; !query.eof(); query.next())
            items << query.fieldAsString(column);
        box->addItems(items);
        box->setCurrentIndex(0);
        return query.recordCount();
    });
}

void SetComboBoxItemIndex(QComboBox* box, const QString& text) {
    guarded(QStringLiteral("SetComboBoxItemIndex"), false, [&] {
        if (!box)
            throw EAppError(QStringLiteral("下拉框不存在。"));
        box->setCurrentIndex(-1);
        const int count = box->count();
        for (int i = 0; i < count; ++i) {
            if (box->itemText(i) == text) {
                box->setCurrentIndex(i);
                return true;
            }
        }
        if (count > 0)
            box->setCurrentIndex(0);
        return true;
    });
}

QString DecryptString(const QString& source, const QString& key) {
    return guarded(QStringLiteral("DecryptString"), QString(), [&] {
        const qsizetype keyLength = key.size();
        const QString usedKey = key.isEmpty() ? kDefaultDecryptKey : key;
        qsizetype keyPosition = 0;
        int offset = hexPair(source, 1);
        qsizetype sourcePosition = 3;
        QString result;
        do {
            const int code = hexPair(source, sourcePosition);
            keyPosition = keyPosition < keyLength ? keyPosition + 1 : 1;
            int t = code ^ usedKey.at(keyPosition - 1).unicode();
            t = t <= offset ? 255 + t - offset : t - offset;
            result += QChar(t);
            offset = code;
            sourcePosition += 2;
        } while (sourcePosition < source.size());
        return result;
    });
}

std::optional<QString> EncryptString(const QString& plain, const QString& key, int firstOffset) {
    if (plain.isEmpty() || firstOffset < 0 || firstOffset > 255)
        return std::nullopt;
    const QString usedKey = key.isEmpty() ? kDefaultDecryptKey : key;
    QString out = QStringLiteral("%1").arg(firstOffset, 2, 16, QLatin1Char('0')).toUpper();
    int offset = firstOffset;
    qsizetype keyPosition = 0;
    for (const QChar ch : plain) {
        const int c = ch.unicode();
        if (c < 1 || c > 255)
            return std::nullopt;
        keyPosition = keyPosition < key.size() ? keyPosition + 1 : 1;
        const int t = c + offset <= 255 ? c + offset : c - 255 + offset;
        const int keyCode = usedKey.at(keyPosition - 1).unicode();
        if (keyCode > 255)
            return std::nullopt;
        const int code = t ^ keyCode;
        out += QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
        offset = code;
    }
    return out;
}

} // namespace ADOHelper
