#pragma once
// A fresh database on the throwaway PostgreSQL server that scripts/with-postgres starts, made from
// schema-postgresql.sql and dropped again at the end, and the Config.ini keys that point a test
// program folder at it. Without the server's variables Available() is false and tests skip.
#include "TestFixture.h"

#include <QString>
#include <QStringList>

class PgTestDatabase {
public:
    static bool Available();
    static QString SkipReason();

    // This process's test database, emptied and laid out anew from the schema.
    PgTestDatabase();
    // A database another process prepared, as it is.
    explicit PgTestDatabase(const QString& existingName);
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    QString name() const { return m_name; }
    // Writes DatabaseEngine and section postgresql into the current program folder's Config.ini.
    void selectInConfig() const;
    // The same for another database name, user or password (connection failures).
    static void writeConfig(const QString& host, const QString& port, const QString& database,
                            const QString& user, const QString& password);

    // Runs SQL straight on this database (setting up rows behind the layer's back); a failure fails the
    // running test.
    void execRaw(const QString& sql) const;
    // The server's reason for refusing sql, empty when it ran.
    QString execRawFailure(const QString& sql) const;
    // The first column of every row.
    QStringList queryRaw(const QString& sql) const;

private:
    QString m_name;
};

// A temporary program folder (with or without its own embedded file) whose Config.ini points at this
// process's server database, laid out anew.
struct ServerFixture {
    explicit ServerFixture(bool withEmbeddedFile = false);
    TestFixture program;
    PgTestDatabase database;
};

// One column of a statement run through the database layer, row by row.
QStringList LayerColumn(const QString& statement, const QString& field);
