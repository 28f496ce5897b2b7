// The embedded engine: the database file through SQLite's C API, with Jet's LCase and UCase added.
#include "data/AppPaths.h"
#include "data/EngineConnection.h"
#include "data/JetSql.h"
#include "data/SqlText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace ADOHelper::Engine {
namespace {

constexpr int kBusyTimeoutMs = 3000;
// A connection is used by one call at a time on its thread, so it needs no locking of its own.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

// The connection test: the file can be read and begins as every SQLite database does. That is all an
// open asks of the file (SQLite itself reads nothing before the first statement), and it runs before
// every statement, so it is done with one open and one read. Through SQLite's own file layer: a close
// of a descriptor of our own would drop every lock this process holds on the file (POSIX locks belong
// to the process), such as another thread's write lock, where SQLite keeps its descriptor until the
// locks are gone.
bool looksLikeSqliteFile(const QString& path) {
    static constexpr char kHeader[] = "SQLite format 3";
    char head[sizeof kHeader] = {};
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return false;
    std::vector<char> room(size_t(vfs->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(room.data());
    // SQLite's file layer may read parameters after the name: the names it hands over end in NULs.
    const QByteArray name = QFile::encodeName(path) + QByteArray(4, '\0');
    int opened = 0;
    if (vfs->xOpen(vfs, name.constData(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &opened) !=
        SQLITE_OK) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        return false;
    }
    const int read = file->pMethods->xRead(file, head, int(sizeof head), 0);
    file->pMethods->xClose(file);
    return read == SQLITE_OK && memcmp(head, kHeader, sizeof head) == 0;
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

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const QString& path) : m_path(path) {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, kOpenFlags, nullptr);
        if (rc != SQLITE_OK)
            throw EDatabaseError(QStringLiteral("无法打开数据库文件“%1”：%2").arg(path, errorText()));
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(kFileCacheKiB);
        sqlite3_exec(m_db, cache.constData(), nullptr, nullptr, nullptr); // a smaller cache only costs time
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
        const int code = m_db ? sqlite3_errcode(m_db) & 0xFF : SQLITE_NOMEM;
        if (code == SQLITE_BUSY)
            throw EDatabaseBusy(errorText());
        // A read-only file, folder (no journal can be made) or file system: said as such, with what
        // cannot be written, instead of SQLite's "attempt to write a readonly database".
        // (A file renamed or deleted under the connection is another matter.)
        const bool moved = m_db && sqlite3_extended_errcode(m_db) == SQLITE_READONLY_DBMOVED;
        if ((code == SQLITE_READONLY && !moved) || code == SQLITE_CANTOPEN) {
            const QString problem = AppPaths::DataWriteProblem(m_path);
            if (code == SQLITE_READONLY || !problem.isEmpty())
                throw EDatabaseError(AppPaths::ReadOnlyDataMessage(problem.isEmpty() ? m_path : problem));
        }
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
        if (!needsOwnTransaction(stmt))
            return stepAll(stmt, translated, rows);
        beginWrite();
        try {
            const int changed = stepAll(stmt, translated, rows);
            exec("COMMIT");
            return changed;
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Steps through the statement, filling rows when asked; the number of rows it changed.
    int stepAll(sqlite3_stmt* stmt, const JetSql::Translated& translated, ResultSet* rows) {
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

    // A write outside a transaction gets one of its own, so that it too is checked against a replaced
    // file once it holds the write lock.
    bool needsOwnTransaction(sqlite3_stmt* stmt) const {
        if (sqlite3_stmt_readonly(stmt) || !sqlite3_get_autocommit(m_db))
            return false;
        const QByteArray first = QByteArray(sqlite3_sql(stmt)).trimmed().left(8).toUpper();
        // These refuse to run inside a transaction, or change how the file is kept.
        return !first.startsWith("VACUUM") && !first.startsWith("PRAGMA") && !first.startsWith("ATTACH") &&
               !first.startsWith("DETACH");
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
    // A restore elsewhere holds the write lock until its file is renamed over this one; the lock then
    // granted is on the old, deleted file, so the write is refused as busy and tried again on a new
    // connection, which opens the new file.
    void beginWrite() override {
        exec("BEGIN IMMEDIATE");
        if (fileReplaced()) {
            rollback();
            throw EDatabaseBusy(QStringLiteral("数据库文件已被替换（另一台电脑还原了数据）。"));
        }
    }
    bool fileReplaced() override {
        int moved = 0;
        return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
    }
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
    QString m_path;
};

} // namespace

std::unique_ptr<Connection> OpenSqlite(const QString& path) {
    return std::make_unique<SqliteConnection>(path);
}

bool LooksLikeSqliteFile(const QString& path) {
    return looksLikeSqliteFile(path);
}

} // namespace ADOHelper::Engine
