/*
 * Runs statements and whole-database copies over one SQLite connection. Reads pass through
 * forEachRow, which prepares, steps and finalizes; rows and literalRows turn what it delivers into
 * strings, and column and isIntact build on rows. Failures come back as false, nullopt or a
 * message. After a failed open the handle is null and every query or copy reports failure.
 */
#include "data/SqliteFile.h"

#include "data/SqlText.h"

#include <QFile>

namespace {
// A desk that is committing holds its lock for moments.
constexpr int kBusyTimeoutMs = 3000;
constexpr int kBackupBusyPauseMs = 50;

QString literal(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        // Seventeen significant digits bring any finite double back unchanged: 0.1 becomes
        // 0.10000000000000001, while 360.0 becomes 360.
        return QString::number(sqlite3_column_double(stmt, c), 'g', 17);
    default:
        return ADOHelper::Quoted(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c)));
    }
}
} // namespace

SqliteFile::SqliteFile(const QString& file, int flags, Trust trust) {
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. SQLite usually
        // supplies a handle even when opening fails, and that one must be closed too.
        m_openFailure = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (trust == Trust::Untrusted) {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
}

SqliteFile::~SqliteFile() {
    sqlite3_close_v2(m_db);
}

QString SqliteFile::errorText() const {
    if (m_db)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    return m_openFailure.isEmpty() ? QStringLiteral("无法打开文件") : m_openFailure;
}

bool SqliteFile::forEachRow(const QString& sql, const std::function<void(sqlite3_stmt*)>& row,
                            QStringList* names) const {
    if (!m_db)
        return false;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    // Names are gathered before the first step, so a result without rows still has its columns. A
    // null names skips the loop.
    for (int c = 0; names && c < sqlite3_column_count(stmt); ++c)
        *names << QString::fromUtf8(sqlite3_column_name(stmt, c));
    int rc;
    // Rows reach the callback before the outcome is known. A failure midway has already delivered
    // some, so rows and literalRows drop theirs and return nullopt.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

std::optional<QList<QStringList>> SqliteFile::rows(const QString& sql) const {
    QList<QStringList> result;
    const bool done = forEachRow(sql, [&](sqlite3_stmt* stmt) {
        QStringList row;
        // A NULL becomes a null QString, which isEmpty() cannot tell from an empty text;
        // literalRows keeps the two apart.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        result << row;
    });
    if (!done)
        return std::nullopt;
    return result;
}

std::optional<SqliteFile::LiteralRows> SqliteFile::literalRows(const QString& sql) const {
    LiteralRows result;
    const bool done = forEachRow(
        sql,
        [&](sqlite3_stmt* stmt) {
            const int columns = sqlite3_column_count(stmt);
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << literal(stmt, c);
            result.rows << row;
        },
        &result.columns);
    if (!done)
        return std::nullopt;
    return result;
}

std::optional<QStringList> SqliteFile::column(const QString& sql) const {
    const auto all = rows(sql);
    if (!all)
        return std::nullopt;
    QStringList values;
    for (const QStringList& row : *all)
        values << row.value(0);
    return values;
}

bool SqliteFile::exec(const QString& sql) const {
    return m_db && sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteFile::isIntact() const {
    const auto result = column(QStringLiteral("PRAGMA integrity_check"));
    // The check answers with the single row "ok" or with rows describing problems, so the whole
    // list is compared. A check that could not run counts as not intact.
    return result && *result == QStringList{QStringLiteral("ok")};
}

std::optional<QString> SqliteFile::backupTo(const SqliteFile& target, int busyWaitMs) const {
    if (!m_db || !target.m_db)
        return QStringLiteral("无法打开数据库文件：%1").arg(errorText());
    sqlite3_backup* backup = sqlite3_backup_init(target.m_db, "main", m_db, "main");
    if (!backup)
        return QStringLiteral("无法复制数据库：%1").arg(target.errorText());
    int rc = SQLITE_OK;
    // With busyWaitMs at 100 the step is tried at 0, 50 and 100, three times at most. Time spent
    // inside a step is not counted.
    for (int waited = 0; waited <= busyWaitMs; waited += kBackupBusyPauseMs) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(kBackupBusyPauseMs);
    }
    // Finishing releases the backup after a failure too. It does not report a step that stayed
    // busy, so rc is checked as well.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK)
        return QStringLiteral("复制数据库失败：%1")
            .arg(QString::fromUtf8(sqlite3_errstr(rc == SQLITE_DONE ? finished : rc)));
    return std::nullopt;
}
