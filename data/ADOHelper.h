#pragma once
// The only road to the database. Statements arrive as complete texts in the Jet dialect. Each thread
// keeps one connection between calls: reused while it fits (the same file, not replaced since; the same
// server, its link not seen broken), else closed and a new one opened. The connection test before each
// call passes on a kept connection that fits; TryConnect always opens a new one.
// No function throws: errors are shown in the layer's three-line message and a failure result returned.
// The connection strings, the password cipher and the quoting rule have units of their own, included
// here because every caller of the layer reaches them as ADOHelper's; the functions that fill drop-down
// boxes live with the windows (app/ListWidgets.h).
#include "data/PasswordCipher.h"
#include "data/ResultSet.h"
#include "data/ServerSettings.h"
#include "data/SqlText.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace ADOHelper {

bool TryConnect(int timeoutSeconds, const QString& kind);
void GetQuery(ResultSet& query, const QString& statement, const QString& kind);
bool Exists(const QString& table, const QString& column, const QString& value, bool ignoreCase);
bool ExecSql(const QString& statement, const QString& kind);
bool ExecInsert(const QString& statement, const QString& kind);
bool ExecUpdate(const QString& statement, const QString& kind);
bool ExecDelete(const QString& statement, const QString& kind);

// Runs the statements in one transaction on one connection: all of them are stored or none.
// A statement that fails, or one listed in mustChangeRows that changes no row, rolls everything
// back. Shows the layer's message naming "ExecTransaction" on failure.
bool ExecTransaction(const QStringList& statements, const QString& kind,
                     const QList<int>& mustChangeRows = {});

// One write transaction open on one connection: what the body reads it writes under, and no other
// program writes to the database in between.
class Transaction {
public:
    virtual ~Transaction() = default;
    // Runs one statement and returns the rows it changed; throws EDatabaseError on failure.
    virtual int Exec(const QString& statement) = 0;
    // Whether a row holds value (a plain value, quoted here) in column, letter case disregarded as LCase
    // disregards it.
    virtual bool ExistsIgnoringCase(const QString& table, const QString& column, const QString& value) = 0;
    // Reads rows inside the transaction; throws EDatabaseError on failure.
    virtual void Query(ResultSet& rows, const QString& statement) = 0;
};

// Runs body inside BEGIN IMMEDIATE. The body returns true to commit and false to roll back without a
// message; a throw rolls back and shows the layer's message naming functionName. True when committed.
bool RunInTransaction(const QString& functionName, const QString& kind,
                      const std::function<bool(Transaction&)>& body);

// How many connections the layer has opened in this process.
quint64 ConnectionsOpened();
// Closes every thread's kept connection to the embedded file (waiting for a call in progress to end),
// for a restore that is about to rename another file over it; the next call opens the new file.
void CloseFileConnections();
// handler is called once, on the thread that noticed, when a kept connection finds that another
// program renamed a file over the embedded database (a restore at another desk): that call and every
// one after use the new file. An empty handler stops the notice. Setting one starts afresh: told
// again, and a replacement of this program's own (ReplacingFileHere) is over.
void SetFileReplacedHandler(std::function<void()> handler);
// This program's own restore is replacing the file (true until it ends, false again when it failed):
// no notice for it.
void ReplacingFileHere(bool replacing);

// Runs one statement without any message; for upkeep whose failure changes nothing for the clerk.
bool ExecQuietly(const QString& statement);
// Reads rows without any message; false when they could not be read. For work off the window thread
// that the window thread may be waiting for: a message would wait for the window thread in turn.
bool QueryQuietly(ResultSet& rows, const QString& statement);

} // namespace ADOHelper
