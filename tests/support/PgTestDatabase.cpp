/*
 * Creates one PostgreSQL database per test process, resets it for each default-constructed
 * PgTestDatabase and gives tests raw SQL on it. Raw statements go through run(), which opens a
 * connection of its own, so no session setting or open transaction carries over to the next call.
 * run() reports failure by throwing, and the members turn that into a failed test or a returned
 * text. Default-constructed objects share the one database, so making a second wipes the rows of
 * the first.
 */
#include "PgTestDatabase.h"

#include "data/ADOHelper.h"
#include "data/IniHelper.h"
#include "data/ResultSet.h"
#include "data/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

// One arg call fills in all five values, so a "%1" inside a password is not taken for a
// placeholder. The quotes let an empty password stand, which Available() permits.
QByteArray conninfo(const QString& database) {
    return QStringLiteral("host='%1' port='%2' user='%3' password='%4' dbname='%5' connect_timeout=5 "
                          "client_encoding=UTF8")
        .arg(env("LANTING_PG_HOST"), env("LANTING_PG_PORT"), env("LANTING_PG_USER"),
             env("LANTING_PG_PASSWORD"), database)
        .toUtf8();
}

// Runs sql (several statements allowed) on database; returns the first column of the last result.
QStringList run(const QString& database, const QString& sql) {
    PGconn* connection = PQconnectdb(conninfo(database).constData());
    if (PQstatus(connection) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish, which libpq
        // requires even after a failed connect.
        const std::string message = PQerrorMessage(connection);
        PQfinish(connection);
        throw std::runtime_error("test server: " + message);
    }
    // libpq runs a string of several statements as one transaction unless the string controls
    // transactions itself, so a failure in the third also undoes the first two.
    PGresult* result = PQexec(connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    QStringList values;
    // PQgetvalue gives an empty string for a null, so callers cannot tell null from empty text
    // here.
    if (status == PGRES_TUPLES_OK)
        for (int r = 0; r < PQntuples(result); ++r)
            values << QString::fromUtf8(PQgetvalue(result, r, 0));
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(connection);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error("test SQL failed: " + message);
    return values;
}

} // namespace

bool PgTestDatabase::Available() {
    return !env("LANTING_PG_HOST").isEmpty() && !env("LANTING_PG_PORT").isEmpty() &&
           !env("LANTING_PG_USER").isEmpty();
}

QString PgTestDatabase::SkipReason() {
    return QStringLiteral("no PostgreSQL test server: LANTING_PG_HOST/PORT/USER/PASSWORD are not set "
                          "(run the tests through scripts/with-postgres)");
}

namespace {

// One database per test process, created on first use and dropped when the process ends; each test
// gets it emptied and laid out anew from the schema, which is much quicker than a database of its own.
// Dropped while the application object goes away: later, at exit, libpq's TLS library is torn down.
QString processDatabase;

void dropProcessDatabase() {
    // An exception leaving this exit routine would end the process. The session is on postgres
    // because it cannot drop its own database, and FORCE ends connections still open on the test
    // one.
    try {
        run(QStringLiteral("postgres"),
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(processDatabase));
    } catch (...) {
    }
}

QString schemaText() {
    QFile schema(QStringLiteral(LANTING_SOURCE_DIR) + QStringLiteral("/data/schema-postgresql.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema-postgresql.sql not found");
    return QString::fromUtf8(schema.readAll());
}

} // namespace

PgTestDatabase::PgTestDatabase() {
    try {
        if (processDatabase.isEmpty()) {
            const QString name = QStringLiteral("lanting_test_%1").arg(QCoreApplication::applicationPid());
            // CREATE DATABASE is refused inside a transaction, so it is sent alone. Process 4242
            // gets lanting_test_4242, which keeps test programs running side by side apart.
            run(QStringLiteral("postgres"),
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(name));
            // Set only once the database exists: after a failure the next constructor tries again,
            // and the drop is registered once.
            processDatabase = name;
            qAddPostRoutine(dropProcessDatabase);
        }
        m_name = processDatabase;
        run(m_name, QStringLiteral("SET client_min_messages = warning; DROP SCHEMA public CASCADE; CREATE "
                                   "SCHEMA public;"));
        run(m_name, schemaText());
    } catch (const std::runtime_error& e) {
        QTest::qFail(e.what(), __FILE__, __LINE__);
    }
}

PgTestDatabase::PgTestDatabase(const QString& existingName) : m_name(existingName) {}

PgTestDatabase::~PgTestDatabase() = default;

void PgTestDatabase::writeConfig(const QString& host, const QString& port, const QString& database,
                                 const QString& user, const QString& password) {
    Settings::Write(Settings::DatabaseEngine, QStringLiteral("PostgreSQL"));
    Settings::Write(Settings::PgHost, host);
    Settings::Write(Settings::PgPort, port);
    Settings::Write(Settings::PgDatabase, database);
    Settings::Write(Settings::PgUserID, user);
    Settings::Write(
        Settings::PgPassword,
        ADOHelper::EncryptString(password, Settings::Read(Settings::DecryptKey), 0x4B).value_or(QString()));
}

void PgTestDatabase::selectInConfig() const {
    writeConfig(env("LANTING_PG_HOST"), env("LANTING_PG_PORT"), m_name, env("LANTING_PG_USER"),
                env("LANTING_PG_PASSWORD"));
}

// A failure fails the running test; thrown, it would escape the test function and end the program.
QStringList PgTestDatabase::queryRaw(const QString& sql) const {
    try {
        return run(m_name, sql);
    } catch (const std::runtime_error& e) {
        // qFail records the failure but does not leave the test function, so the caller goes on
        // with an empty list, the same as for no rows.
        QTest::qFail(e.what(), __FILE__, __LINE__);
        return {};
    }
}

void PgTestDatabase::execRaw(const QString& sql) const {
    queryRaw(sql);
}

QString PgTestDatabase::execRawFailure(const QString& sql) const {
    // A failed connection also gives a text, so a test that expects a refusal should look at the
    // wording too.
    try {
        run(m_name, sql);
        return {};
    } catch (const std::runtime_error& e) {
        return QString::fromUtf8(e.what());
    }
}

ServerFixture::ServerFixture(bool withEmbeddedFile) : program(withEmbeddedFile) {
    // The folder is already current here, because program is declared, and so constructed, before
    // database.
    database.selectInConfig();
}

QStringList LayerColumn(const QString& statement, const QString& field) {
    ResultSet rows;
    ADOHelper::GetQuery(rows, statement, ADOHelper::kAccess);
    QStringList values;
    for (rows.first(); !rows.eof(); rows.next())
        values << rows.fieldAsString(field);
    return values;
}
