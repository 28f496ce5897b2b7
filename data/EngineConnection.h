#pragma once
// What the database layer needs of one open connection, whichever engine is behind it: the embedded
// SQLite file or a PostgreSQL server. Internal to data/: callers only ever see ADOHelper.
#include "core/AppErrors.h"
#include "data/ResultSet.h"

#include <QString>
#include <memory>
#include <optional>

class QDeadlineTimer;

namespace ADOHelper::Engine {

// The engine refused a write for another writer's sake (busy file, serialisation failure, deadlock): it
// changed nothing and may be tried again.
class EDatabaseBusy : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A unique index refused a row that a concurrent writer stored first; a fresh run of the transaction
// sees that row in its own duplicate test.
class EDatabaseDuplicate : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The connection broke (or the server stopped answering) after COMMIT was sent: the transaction may be
// stored or not. key names it for transactionCommitted() on a fresh connection.
class ECommitUnknown : public EDatabaseError {
public:
    ECommitUnknown(const QString& message, QString key) : EDatabaseError(message), m_key(std::move(key)) {}
    const QString& key() const { return m_key; }

private:
    QString m_key;
};

// The link was found broken when a statement was to be sent: nothing of it reached the server, so it
// may be sent again on a new connection.
class ELinkBrokenBeforeSend : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Both engines take UTF-8, in which half a surrogate pair would silently become '?': a statement
// holding one is refused before it reaches the engine.
inline void RequireWellFormedText(const QString& statement) {
    if (!statement.isValidUtf16())
        throw EDatabaseError(QStringLiteral("语句中有无法保存的字符（不成对的 UTF-16 代理项），未执行。"));
}

// The server's own bounds, set for every connection: a statement ends after kServerStatementSeconds
// and a wait for another session's lock after kServerLockWaitSeconds, both within the desk's wait.
inline constexpr int kServerStatementSeconds = 10;
inline constexpr int kServerLockWaitSeconds = 8;

// The page cache of a connection to the embedded file, in KiB. A kept connection holds the pages it read
// until another program writes to the file; this room takes the receipt-number index of about a million
// receipts, which every count of the history list walks, so a count after a save reads no file.
inline constexpr int kFileCacheKiB = 32 * 1024;

class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement of the Jet dialect; fills rows when asked; returns the number of rows it changed.
    virtual int run(const QString& statement, ResultSet* rows) = 0;
    // Opens the write transaction under which a read decides what is written.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // Whether a transaction body may run again after a retryable failure: on the server every state the
    // body touches lives in the database, on the embedded file the receipt counter lives in Config.ini.
    virtual bool mayRerunTransaction() const = 0;
    // How long a write waits for another writer's lock before it is refused as busy.
    virtual void waitForLocksUntil(QDeadlineTimer*) {}
    // Whether a kept connection can take the next call without a round trip: no transaction left open
    // and, on the server, no sign that the link broke while it sat idle.
    virtual bool usable() = 0;
    // The call that used the connection is over: nothing of the call's may stay attached to it.
    virtual void endCall() {}
    // Whether the file the connection has open is no longer the one at its path (another file renamed
    // over it, or it was deleted): the connection must not be used again. Never on the server.
    virtual bool fileReplaced() { return false; }
    // Whether the transaction named by an ECommitUnknown's key was stored: true or false, or nothing
    // while the server cannot tell yet (the old session is still finishing it) or at all.
    virtual std::optional<bool> transactionCommitted(const QString&) { return std::nullopt; }
};

// A PostgreSQL connection from a libpq connection string; throws EDatabaseError with a clear message
// when the server cannot be reached or refuses the login.
std::unique_ptr<Connection> OpenPostgreSql(const QString& conninfo);

// A connection to the embedded database file; throws EDatabaseError when it cannot be opened.
std::unique_ptr<Connection> OpenSqlite(const QString& path);
// The embedded engine's connection test: the file can be read and begins as every SQLite database does.
bool LooksLikeSqliteFile(const QString& path);

} // namespace ADOHelper::Engine
