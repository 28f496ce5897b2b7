#pragma once
// A temporary program folder for one test: Data/ with the shipped Config.ini, Language/ and
// Template/ files, and a Data.mdb made from schema.sql. AppPaths points at it while the fixture lives,
// and so do HOME and the XDG_* folders (homeFolder()), so that nothing the program left in a user's
// home, such as the default backup folder, reaches a test, and no test leaves anything there.
// With LANTING_TEST_ENGINE=PostgreSQL in the environment the database is a fresh one on the test
// server instead (PgTestDatabase), Config.ini points at it and execRaw/queryRaw run there, so the same
// tests check both engines.
#include <QString>
#include <QTemporaryDir>
#include <memory>

class PgTestDatabase;

// In initTestCase of a test that runs on either engine: skips the whole program when the server was
// asked for but scripts/with-postgres did not start one.
#define LANTING_REQUIRE_TEST_ENGINE()                                                                        \
    do {                                                                                                     \
        if (!TestFixture::EngineAvailable())                                                                 \
            QSKIP(qPrintable(TestFixture::EngineSkipReason()));                                              \
    } while (false)

// In a test that checks something only the embedded file has; `reason` says what.
#define LANTING_EMBEDDED_ONLY(reason)                                                                        \
    do {                                                                                                     \
        if (TestFixture::OnServer())                                                                         \
            QSKIP("embedded file only: " reason);                                                            \
    } while (false)

class TestFixture {
public:
    // withDatabase=false leaves Data.mdb out (the "missing database" case).
    explicit TestFixture(bool withDatabase = true);
    ~TestFixture();

    QString programFolder() const { return m_dir.path(); }
    QString dataFolder() const;
    QString databaseFile() const;
    QString configFile() const;
    QString homeFolder() const;

    // Runs SQL directly on the fixture database (setting up rows behind the layer's back); a failure
    // fails the running test, as one of queryRaw does.
    void execRaw(const QString& sql) const;
    // The same for SQL the database should refuse: the engine's reason, empty when it ran.
    QString execRawFailure(const QString& sql) const;
    // Makes the database refuse every `event` (insert, update, delete) on `table`, or only the rows
    // whose NEW values meet `condition`: a save that fails half-way.
    void refuseRows(const QString& event, const QString& table, const QString& condition = {}) const;
    // First column of every row of a query run directly on the fixture database.
    QStringList queryRaw(const QString& sql) const;

    // The server database under test; nothing on the embedded file.
    const PgTestDatabase* serverDatabase() const { return m_server.get(); }

    static QString sourceDir();
    // A file's permission bits (0600), -1 when it is missing.
    static int ModeOf(const QString& path);

    // True when LANTING_TEST_ENGINE asks for the PostgreSQL server.
    static bool OnServer();
    static bool EngineAvailable();
    static QString EngineSkipReason();
    // The statement text for the engine under test, where the two dialects differ.
    static QString ForEngine(const QString& sqlite, const QString& postgresql);
    // A collation that tells letter cases apart.
    static QString BinaryCollation();
    // A numeric column as its storage kind and value to one decimal, "real 360.0" on both engines.
    static QString TypedNumber(const QString& column);

    // Writes Data/Language/<name>.ini with `body` (UTF-8) in the current program folder; its path, or
    // "" when it cannot be written.
    static QString WriteLanguageFile(const QString& name, const QString& body);

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
    QList<QPair<QByteArray, QByteArray>> m_previousEnvironment; // name, value; a null value: was unset
    std::unique_ptr<PgTestDatabase> m_server;
};
