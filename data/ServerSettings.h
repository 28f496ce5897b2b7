#pragma once
// Where the database is: the embedded file or a server, and the connection string of each kind, read
// from Config.ini at every call so that a changed setting is seen by the next statement.
#include <QString>

namespace ADOHelper {

inline const QString kAccess = QStringLiteral("access");
// The PostgreSQL server of section "postgresql"; "access" goes there too when section Main's
// DatabaseEngine names it.
inline const QString kPostgreSql = QStringLiteral("postgresql");

// A statement waits this long for the server to answer the connection before it reports.
inline constexpr int kServerConnectSeconds = 3;

// The connection string of a kind; empty (after the layer's message naming "GetConnString") on failure.
QString GetConnString(const QString& kind);

// Whether Config.ini points the program at the PostgreSQL server instead of the embedded file.
bool UsesServer();
// Whether statements of this kind go to the server.
bool IsServerKind(const QString& kind);

// The server's connection values from section "postgresql", trimmed, the password deciphered with the
// configured key (empty when none is set).
struct ServerSettings {
    QString host, port, database, user, password;
};
ServerSettings ReadServerSettings();
// The libpq connection string of the configured server with the given connect time-out.
QString PostgreSqlConnString(int timeoutSeconds);

// The database file behind a connection string; throws EDatabaseError for a kind without an engine here.
QString DatabaseFileOf(const QString& connString);
// Where the connection goes, for the messages: the server's address or the database file.
QString DatabaseName(const QString& kind);

} // namespace ADOHelper
