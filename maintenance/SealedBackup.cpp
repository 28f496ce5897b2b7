#include "maintenance/SealedBackup.h"

#include "data/SqliteFile.h"

#include <QIODevice>

namespace SealedBackup {
namespace {

// The database file as SQLite itself reads it. Another descriptor opened on the file and closed again
// would drop this process's locks on it (POSIX advisory locks belong to the process), letting a writer in.
class DatabaseFileReader : public QIODevice {
public:
    DatabaseFileReader(sqlite3_file* file, qint64 size) : m_file(file), m_size(size) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 size = std::min(maxSize, m_size - m_at);
        if (size <= 0)
            return 0;
        if (m_file->pMethods->xRead(m_file, data, static_cast<int>(size), m_at) != SQLITE_OK)
            return -1;
        m_at += size;
        return size;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    sqlite3_file* m_file;
    qint64 m_size;
    qint64 m_at = 0;
};

} // namespace

Result SealDatabaseFile(const QString& databaseFile, QIODevice& out, const AgeFile::Sender& sender,
                        int busyWaitMs, QString* reason) {
    const SqliteFile source(databaseFile, SQLITE_OPEN_READONLY);
    if (!source.isOpen()) {
        *reason = QStringLiteral("无法打开数据库文件：%1").arg(source.errorText());
        return Result::Failed;
    }
    sqlite3_busy_timeout(source.handle(), busyWaitMs);
    // From the first read to the end of the transaction the shared lock keeps every writer from
    // changing the file: the bytes encrypted are the bytes checked.
    const auto mode = source.exec(QStringLiteral("BEGIN"))
                          ? source.column(QStringLiteral("PRAGMA journal_mode"))
                          : std::nullopt;
    if (!mode) {
        *reason = QStringLiteral("无法读取数据库文件：%1").arg(source.errorText());
        return Result::Failed;
    }
    if (mode->value(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return Result::NotPossible;
    if (!source.isIntact()) {
        *reason = QStringLiteral("数据库未通过完整性检查，未备份：%1").arg(source.errorText());
        return Result::Failed;
    }
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(source.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        *reason = QStringLiteral("无法读取数据库文件：%1").arg(source.errorText());
        return Result::Failed;
    }
    DatabaseFileReader reader(file, size);
    reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!AgeFile::Encrypt(reader, out, sender, reason))
        return Result::Failed;
    source.exec(QStringLiteral("COMMIT"));
    return Result::Sealed;
}

} // namespace SealedBackup
