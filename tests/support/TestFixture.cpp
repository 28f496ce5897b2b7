#include "TestFixture.h"

#include "data/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>
#include <stdexcept>

namespace {

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(dst).path());
        QFile::copy(src, dst);
        QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

void execOn(const QString& dbFile, const QString& sql, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbFile.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open fixture database");
    }
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("fixture SQL failed: " + message);
}

} // namespace

QString TestFixture::WriteLanguageFile(const QString& name, const QString& body) {
    QDir().mkpath(AppPaths::LanguageFolder());
    QFile file(QDir(AppPaths::LanguageFolder()).filePath(name + QStringLiteral(".ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body.toUtf8()) < 0)
        return {};
    return file.fileName();
}

QString TestFixture::sourceDir() {
    return QStringLiteral(LANTING_SOURCE_DIR);
}

TestFixture::TestFixture(bool withDatabase) : m_previousFolder(AppPaths::ProgramFolder()) {
    copyTree(sourceDir() + QStringLiteral("/Data"), dataFolder());
    QDir().mkpath(dataFolder() + QStringLiteral("/Template"));
    QDir().mkpath(dataFolder() + QStringLiteral("/Language"));
    if (withDatabase) {
        QFile schema(sourceDir() + QStringLiteral("/data/schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            throw std::runtime_error("schema.sql not found");
        execOn(databaseFile(), QString::fromUtf8(schema.readAll()),
               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    }
    AppPaths::SetProgramFolder(m_dir.path());
}

TestFixture::~TestFixture() {
    AppPaths::SetProgramFolder(m_previousFolder);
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
    execOn(databaseFile(), sql, SQLITE_OPEN_READWRITE);
}

QStringList TestFixture::queryRaw(const QString& sql) const {
    QStringList values;
    sqlite3* db = nullptr;
    sqlite3_open_v2(databaseFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            values << (text ? QString::fromUtf8(text) : QString());
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}
