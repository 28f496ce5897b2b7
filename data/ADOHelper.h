#pragma once
// The only road to the database. Statements arrive as complete texts in the Jet dialect. Each thread
// keeps one connection between calls: reused while it fits (the same file, not replaced since; the same
// server, its link not seen broken), else closed and a new one opened. The connection test before each
// call passes on a kept connection that fits; TryConnect always opens a new one.
// No function throws: errors are shown in the layer's three-line message and a failure result returned.
#include "data/ResultSet.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;

namespace ADOHelper {

inline const QString kAccess = QStringLiteral("access");
// The PostgreSQL server of section "postgresql"; "access" goes there too when section Main's
// DatabaseEngine names it.
inline const QString kPostgreSql = QStringLiteral("postgresql");

QString GetConnString(const QString& kind);
bool TryConnect(int timeoutSeconds, const QString& kind);
void GetQuery(ResultSet& query, const QString& statement, const QString& kind);
bool Exists(const QString& table, const QString& column, const QString& value, bool ignoreCase);
bool ExecSql(const QString& statement, const QString& kind);
bool ExecInsert(const QString& statement, const QString& kind);
bool ExecUpdate(const QString& statement, const QString& kind);
bool ExecDelete(const QString& statement, const QString& kind);
int BindComboBox1(QComboBox* box, const QString& statement, const QString& column, const QString& kind);
void SetComboBoxItemIndex(QComboBox* box, const QString& text);
QString DecryptString(const QString& source, const QString& key);
// The text DecryptString turns back into plain, starting from firstOffset (0-255); nothing when plain
// is empty or it or the key holds a character the cipher cannot carry (it works on single bytes:
// U+0001 to U+00FF).
std::optional<QString> EncryptString(const QString& plain, const QString& key, int firstOffset);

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

// Whether Config.ini points the program at the PostgreSQL server instead of the embedded file.
bool UsesServer();

// The server's connection values from section "postgresql", trimmed, the password deciphered with the
// configured key (empty when none is set).
struct ServerSettings {
    QString host, port, database, user, password;
};
ServerSettings ReadServerSettings();

// Runs one statement without any message; for upkeep whose failure changes nothing for the clerk.
bool ExecQuietly(const QString& statement);

// Jet's LCase: every letter lowered, full-width and accented ones included.
QString JetLower(const QString& text);

// The quoting rule: enclose in single quotes, double every single quote inside.
QString Quoted(const QString& value);
// Lines joined with CR LF after each line, the last one too.
QString JoinLines(const QStringList& lines);

// Shows the layer's three-line error message.
void ShowLayerError(const QString& functionName, const QString& className, const QString& message);

} // namespace ADOHelper
