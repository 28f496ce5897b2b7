// Connection strings of every kind and the server's settings.
#include "data/ServerSettings.h"

#include "core/AppErrors.h"
#include "data/AppPaths.h"
#include "data/EngineConnection.h"
#include "data/LayerError.h"
#include "data/PasswordCipher.h"
#include "data/Settings.h"

namespace ADOHelper {
namespace {

const QString kJetProvider = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;");

QString decryptKey() {
    return Settings::Read(Settings::DecryptKey);
}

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

} // namespace

QString GetConnString(const QString& kind) {
    return Guarded(QStringLiteral("GetConnString"), QString(), [&]() -> QString {
        if (kind == QLatin1String("access"))
            return kJetProvider + QStringLiteral("Data Source=") + AppPaths::DatabaseFile() +
                   QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=\"") +
                   Settings::Read(Settings::DatabasePassword) + QStringLiteral("\";");
        const QString lowered = kind.toLower();
        if (lowered == QLatin1String("mssql") || lowered == QLatin1String("sybase_oledb") ||
            lowered == QLatin1String("sybase_odbc"))
            return serverConnString(lowered);
        if (lowered == kPostgreSql)
            return PostgreSqlConnString(kServerConnectSeconds);
        return QString();
    });
}

bool UsesServer() {
    return Settings::Read(Settings::DatabaseEngine).trimmed().compare(kPostgreSql, Qt::CaseInsensitive) == 0;
}

bool IsServerKind(const QString& kind) {
    return kind.toLower() == kPostgreSql || (kind == kAccess && UsesServer());
}

ServerSettings ReadServerSettings() {
    const QString enciphered = Settings::Read(Settings::PgPassword);
    return {Settings::Read(Settings::PgHost).trimmed(), Settings::Read(Settings::PgPort).trimmed(),
            Settings::Read(Settings::PgDatabase).trimmed(), Settings::Read(Settings::PgUserID).trimmed(),
            enciphered.trimmed().isEmpty() ? QString() : DecryptString(enciphered, decryptKey())};
}

QString PostgreSqlConnString(int timeoutSeconds) {
    const ServerSettings server = ReadServerSettings();
    // Doubles come back with 15 significant digits, as the embedded file writes them (the server's
    // default is the shortest exact text, which shows 0.1 + 0.2 as 0.30000000000000004). The server
    // bounds its statements and lock waits; keepalives and the TCP user time-out notice a server or
    // network that went away without closing the connection. The quoting of values relies on plain
    // backslashes in string literals and on UTF-8 text: both are asked for here, above whatever the
    // server's or the database's configuration says.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5 connect_timeout=%6 "
                          "application_name='lanting-receipt' keepalives=1 keepalives_idle=5 "
                          "keepalives_interval=2 keepalives_count=3 tcp_user_timeout=10000 "
                          "client_encoding=UTF8 "
                          "options='-c extra_float_digits=0 -c statement_timeout=%7s -c lock_timeout=%8s "
                          "-c standard_conforming_strings=on'")
        .arg(conninfoValue(server.host), conninfoValue(server.port), conninfoValue(server.database),
             conninfoValue(server.user), conninfoValue(server.password),
             QString::number(std::max(timeoutSeconds, 2)), // libpq treats 1 as 2 anyway
             QString::number(Engine::kServerStatementSeconds),
             QString::number(Engine::kServerLockWaitSeconds));
}

// The path is taken from AppPaths, never read back out of the string: a folder name may hold ';' or '='.
QString DatabaseFileOf(const QString& connString) {
    if (!connString.startsWith(kJetProvider))
        throw EDatabaseError(connString.isEmpty() ? QStringLiteral("连接字符串为空：不支持的数据库类型。")
                                                  : QStringLiteral("此数据库类型的驱动程序不可用。"));
    return AppPaths::DatabaseFile();
}

QString DatabaseName(const QString& kind) {
    if (!IsServerKind(kind))
        return AppPaths::DatabaseFile();
    const ServerSettings server = ReadServerSettings();
    return QStringLiteral("%1:%2/%3").arg(server.host, server.port, server.database);
}

} // namespace ADOHelper
