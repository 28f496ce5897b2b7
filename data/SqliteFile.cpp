#include "data/SqliteFile.h"

#include <QFile>

namespace {
// A desk that is committing holds its lock for moments.
constexpr int kBusyTimeoutMs = 3000;
} // namespace

SqliteFile::SqliteFile(const QString& file, int flags, Trust trust) {
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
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

std::optional<QList<QStringList>> SqliteFile::rows(const QString& sql) const {
    if (!m_db)
        return std::nullopt;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    QList<QStringList> result;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        result << row;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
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
    return result && *result == QStringList{QStringLiteral("ok")};
}
