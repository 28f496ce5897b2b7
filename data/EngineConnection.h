#pragma once
// What the database layer needs of one open connection, whichever engine is behind it: the embedded
// SQLite file or a PostgreSQL server. Internal to data/: callers only ever see ADOHelper.
#include "core/AppErrors.h"
#include "data/ResultSet.h"

#include <QString>
#include <memory>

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
};

// A PostgreSQL connection from a libpq connection string; throws EDatabaseError with a clear message
// when the server cannot be reached or refuses the login.
std::unique_ptr<Connection> OpenPostgreSql(const QString& conninfo);

} // namespace ADOHelper::Engine
