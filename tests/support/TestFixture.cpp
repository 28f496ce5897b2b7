/*
 * Gives a test its own program folder, home folders and database, and hides which engine holds the
 * data. The constructor redirects the environment, copies the shipped files and lays out either
 * Data.mdb or the process's PostgreSQL database; the destructor restores the previous folder and
 * variables. Both are process-wide, so fixtures that overlap must end in reverse order of
 * creation. Raw SQL follows m_server, set only when a fixture asks for a database on the server,
 * while the helpers that choose SQL text follow OnServer().
 */
#include "TestFixture.h"

#include "PgTestDatabase.h"

#include "data/AppPaths.h"
#include "data/SqliteFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    // Lists files only, so an empty source folder is not recreated. Paths are kept relative:
    // from/a/b.ini becomes to/a/b.ini.
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(dst).path());
        QFile::copy(src, dst);
        // QFile::copy carries the source's permissions over, so a read-only source tree would
        // leave files that the tests cannot write.
        QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A fixture statement that fails fails the running test; thrown, it would escape the test function and
// end the whole program. The connection waits for a lock as the program's do, so a statement of the
// window's own threads in progress delays it instead of failing it.
void fixtureFailed(const QString& what, const SqliteFile& db) {
    QTest::qFail(
        qPrintable(QStringLiteral("fixture SQL failed: %1 (%2)").arg(db.errorText(), what.left(200))),
        __FILE__, __LINE__);
}

void execOn(const QString& dbFile, const QString& sql, int flags) {
    // The caller chooses the flags. Only the constructor passes SQLITE_OPEN_CREATE, so raw SQL in
    // a fixture without a database fails instead of making an empty file.
    const SqliteFile db(dbFile, flags);
    if (!db.isOpen() || !db.exec(sql))
        fixtureFailed(sql, db);
}

// The variables a test's own home replaces, with their folders under it.
const QPair<const char*, const char*> kHomeVariables[] = {
    {"HOME", ""},
    {"XDG_DATA_HOME", "/.local/share"},
    {"XDG_CONFIG_HOME", "/.config"},
    {"XDG_CACHE_HOME", "/.cache"},
    {"XDG_STATE_HOME", "/.local/state"},
    {"XDG_RUNTIME_DIR", "/.runtime"},
};

} // namespace

int TestFixture::ModeOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type and keeps the permission and special bits: 0100600 becomes
    // 0600.
    return int(st.st_mode & 07777);
}

QString TestFixture::WriteLanguageFile(const QString& name, const QString& body) {
    QDir().mkpath(AppPaths::LanguageFolder());
    QFile file(QDir(AppPaths::LanguageFolder()).filePath(name + QStringLiteral(".ini")));
    // An empty result means that the file could not be opened or written; otherwise the caller
    // gets its full path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body.toUtf8()) < 0)
        return {};
    return file.fileName();
}

QString TestFixture::sourceDir() {
    return QStringLiteral(LANTING_SOURCE_DIR);
}

TestFixture::TestFixture(bool withDatabase) : m_previousFolder(AppPaths::ProgramFolder()) {
    for (const auto& [name, below] : kHomeVariables) {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. The destructor needs that difference to unset the first and restore the second.
        m_previousEnvironment.append({name, qgetenv(name)});
        const QString folder = homeFolder() + QString::fromLatin1(below);
        QDir().mkpath(folder);
        // Owner-only access, 0700, is what XDG_RUNTIME_DIR must have; the other folders get the
        // same.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
    copyTree(sourceDir() + QStringLiteral("/shipped"), dataFolder());
    // Made by hand because copyTree leaves out folders without files.
    QDir().mkpath(dataFolder() + QStringLiteral("/Template"));
    QDir().mkpath(dataFolder() + QStringLiteral("/Language"));
    if (withDatabase && OnServer()) {
        // Must come before selectInConfig, which writes to the Config.ini of the current program
        // folder; otherwise the previous folder's settings would be changed.
        AppPaths::SetProgramFolder(m_dir.path());
        m_server = std::make_unique<PgTestDatabase>();
        m_server->selectInConfig();
    } else if (withDatabase) {
        QFile schema(sourceDir() + QStringLiteral("/data/schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            QTest::qFail("schema.sql not found", __FILE__, __LINE__);
        execOn(databaseFile(), QString::fromUtf8(schema.readAll()),
               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    }
    AppPaths::SetProgramFolder(m_dir.path());
}

bool TestFixture::OnServer() {
    // Anything but PostgreSQL, an unset variable included, means SQLite.
    return qEnvironmentVariable("LANTING_TEST_ENGINE")
               .compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

bool TestFixture::EngineAvailable() {
    return !OnServer() || PgTestDatabase::Available();
}

QString TestFixture::EngineSkipReason() {
    return PgTestDatabase::SkipReason();
}

QString TestFixture::ForEngine(const QString& sqlite, const QString& postgresql) {
    return OnServer() ? postgresql : sqlite;
}

TestFixture::~TestFixture() {
    AppPaths::SetProgramFolder(m_previousFolder);
    for (const auto& [name, value] : m_previousEnvironment) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

QString TestFixture::homeFolder() const {
    return m_dir.path() + QStringLiteral("/home");
}

QString TestFixture::dataFolder() const {
    return m_dir.path() + QStringLiteral("/Data");
}
QString TestFixture::databaseFile() const {
    return dataFolder() + QStringLiteral("/Data.mdb");
}
QString TestFixture::configFile() const {
    return dataFolder() + QStringLiteral("/Config.ini");
}

void TestFixture::execRaw(const QString& sql) const {
    if (m_server)
        return m_server->execRaw(sql);
    execOn(databaseFile(), sql, SQLITE_OPEN_READWRITE);
}

QString TestFixture::execRawFailure(const QString& sql) const {
    if (m_server)
        return m_server->execRawFailure(sql);
    const SqliteFile db(databaseFile(), SQLITE_OPEN_READWRITE);
    // Empty means that the SQL ran; a file that cannot be opened gives its error text, as a
    // refused statement does.
    return db.isOpen() && db.exec(sql) ? QString() : db.errorText();
}

void TestFixture::refuseRows(const QString& event, const QString& table, const QString& condition) const {
    // The name comes from table and event, so a second call for the same pair in one database
    // fails because the trigger exists. An empty condition refuses every row.
    const QString name = QStringLiteral("refuse_%1_%2").arg(table, event);
    if (!OnServer()) {
        // SQLite takes the condition as a WHEN clause. ABORT undoes the refused statement but
        // leaves an open transaction usable.
        execRaw(QStringLiteral(
                    "CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, 'refused by test'); "
                    "END;")
                    .arg(name, event, table,
                         condition.isEmpty() ? QString() : QStringLiteral("WHEN ") + condition));
        return;
    }
    // Here the condition is tested inside a trigger function of the same name. The exception
    // leaves an open transaction failed until it is rolled back, unlike SQLite's ABORT, so code
    // under test may behave differently after the refusal.
    execRaw(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF %2 THEN "
                           "RAISE EXCEPTION 'refused by test'; END IF; RETURN NEW; END $$; "
                           "CREATE TRIGGER %1 BEFORE %3 ON %4 FOR EACH ROW EXECUTE FUNCTION %1();")
                .arg(name, condition.isEmpty() ? QStringLiteral("true") : condition, event, table));
}

QString TestFixture::BinaryCollation() {
    // Both compare text by its bytes. The quotes matter, since PostgreSQL folds an unquoted C to
    // lower case.
    return ForEngine(QStringLiteral("binary"), QStringLiteral("\"C\""));
}

QString TestFixture::TypedNumber(const QString& column) {
    // Gives type and value in one text, so that a test can expect the same on both engines: a
    // floating-point 360 reads "real 360.0" either way. PostgreSQL's two floating types are both
    // called real, and its value is rounded to one decimal, so this suits numbers with no more
    // than one.
    return ForEngine(
        QStringLiteral("typeof(%1) || ' ' || %1").arg(column),
        QStringLiteral("(case when pg_typeof(%1) in ('double precision'::regtype, 'real'::regtype) "
                       "then 'real' else pg_typeof(%1)::text end) || ' ' || %1::numeric(30, 1)")
            .arg(column));
}

QStringList TestFixture::queryRaw(const QString& sql) const {
    if (m_server)
        return m_server->queryRaw(sql);
    const SqliteFile db(databaseFile(), SQLITE_OPEN_READONLY);
    // No value means that the query failed, an empty list that it found no rows. The caller gets
    // an empty list for both, but only the first fails the test.
    const auto values = db.isOpen() ? db.column(sql) : std::nullopt;
    if (!values)
        fixtureFailed(sql, db);
    return values.value_or(QStringList());
}
