#include "maintenance/DatabaseBackup.h"

#include "app/DesktopLaunch.h"
#include "app/GlobalHelper.h"
#include "core/Dialogs.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/Settings.h"
#include "maintenance/ServerBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>
#include <optional>
#include <sqlite3.h>

namespace DatabaseBackup {
namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
// A desk that is committing holds its lock for moments; the backup waits for it as long as a write
// waits for a busy database.
constexpr int kBusyRetryMs = 10000;
constexpr int kBusyPauseMs = 50;

const QStringList& receiptTables() {
    static const QStringList tables{QStringLiteral("tb_User"),          QStringLiteral("tb_Room"),
                                    QStringLiteral("tb_Remark"),        QStringLiteral("tb_ReceiptMain"),
                                    QStringLiteral("tb_ReceiptDetail"), QStringLiteral("tb_PrintSetting")};
    return tables;
}

// The tool's words when the server's backup or restore failed; empty for the embedded file.
thread_local QString failureDetail;

std::optional<QString>& folderSlot() {
    static std::optional<QString> folder;
    return folder;
}

class Database {
public:
    Database(const QString& file, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        if (m_db)
            sqlite3_busy_timeout(m_db, 3000);
    }
    ~Database() { sqlite3_close_v2(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return m_db; }

    // First column of every row; nullopt when the statement fails (not a database, for example).
    std::optional<QStringList> column(const char* sql) const {
        if (!m_db)
            return std::nullopt;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return std::nullopt;
        }
        QStringList values;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return values;
    }

    bool isIntact() const {
        const auto result = column("PRAGMA integrity_check");
        return result && *result == QStringList{QStringLiteral("ok")};
    }

private:
    sqlite3* m_db = nullptr;
};

// SQLite's online backup: the copy is taken under a read lock, so it is one consistent state of the
// database however the file changes meanwhile.
bool copyDatabase(const QString& sourceFile, const QString& targetFile) {
    Database source(sourceFile, SQLITE_OPEN_READONLY);
    Database target(targetFile, SQLITE_OPEN_READWRITE);
    if (!source.handle() || !target.handle())
        return false;
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        return false;
    int rc = SQLITE_OK;
    for (int waited = 0; waited <= kBusyRetryMs; waited += kBusyPauseMs) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(kBusyPauseMs);
    }
    const int finished = sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE && finished == SQLITE_OK && target.isIntact();
}

} // namespace

QString BackupFileName(const QString& folder, const QDateTime& when) {
    return folder + QStringLiteral("/Data_") + when.toString(kBackupStampPattern) + QStringLiteral(".bak");
}

void LoadBackupFolder() {
    folderSlot() = AppPaths::LocalizeWindowsDefault(Settings::Read(Settings::DatabaseBackupPath));
}

QString BackupFolder() {
    if (!folderSlot())
        LoadBackupFolder();
    return *folderSlot();
}

void ChooseBackupFolder(const QString& folder) {
    folderSlot() = folder;
    Settings::Write(Settings::DatabaseBackupPath, folder);
}

bool BackupDatabaseFile(const QString& databaseFile, const QString& target) {
    if (!QFileInfo::exists(databaseFile) || QFileInfo::exists(target))
        return false;
    // Created owner-only before a byte of the guests' data goes in.
    QTemporaryFile temporary(QFileInfo(target).absolutePath() + QStringLiteral("/.Data_XXXXXX.tmp"));
    if (!temporary.open() || !temporary.setPermissions(kOwnerOnly))
        return false;
    if (!copyDatabase(databaseFile, temporary.fileName()))
        return false;
    // The rename never replaces a file: a backup that appeared meanwhile under that name stays.
    if (!temporary.rename(target))
        return false;
    temporary.setAutoRemove(false); // the renamed file would otherwise go with the object
    return true;
}

bool RunBackup(const QString& folder, const QDateTime& when) {
    failureDetail.clear();
    if (!QDir(folder).exists() && !QDir().mkdir(folder))
        return false;
    const QString target = BackupFileName(folder, when);
    if (!ADOHelper::UsesServer())
        return BackupDatabaseFile(AppPaths::DatabaseFile(), target);
    const bool done = ServerBackup::BackupTo(target);
    failureDetail = ServerBackup::LastFailure();
    return done;
}

bool IsReceiptDatabase(const QString& file) {
    if (!QFileInfo(file).isFile())
        return false;
    const Database db(file, SQLITE_OPEN_READONLY);
    if (!db.isIntact())
        return false;
    const auto tables = db.column("SELECT name FROM sqlite_master WHERE type = 'table'");
    if (!tables)
        return false;
    for (const QString& table : receiptTables())
        if (!tables->contains(table, Qt::CaseInsensitive))
            return false;
    return true;
}

namespace {
// Written beside the database and renamed over it: the database file is either the old one or the
// whole new one, never a half-written mix.
bool replaceDatabaseFile(const QString& chosenFile, const QString& databaseFile) {
    QFile source(chosenFile);
    QSaveFile target(databaseFile);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    target.setPermissions(kOwnerOnly);
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty())
        if (target.write(chunk) != chunk.size())
            return false;
    if (source.error() != QFile::NoError || !target.commit())
        return false;
    return QFile::setPermissions(databaseFile, kOwnerOnly);
}

// The same order as for the file: the archive is checked, the server's current data is backed up, and
// only then is anything replaced.
RestoreResult restoreOnServer(const QString& chosen, const QDateTime& when) {
    if (!ServerBackup::IsReceiptArchive(chosen)) {
        failureDetail = ServerBackup::LastFailure();
        return RestoreResult::Failed;
    }
    if (!RunBackup(BackupFolder(), when))
        return RestoreResult::Failed;
    const bool restored = ServerBackup::RestoreFrom(chosen);
    failureDetail = ServerBackup::LastFailure();
    return restored ? RestoreResult::Restored : RestoreResult::Failed;
}
} // namespace

RestoreResult RunRestore(const QString& chosenFile, const QDateTime& when) {
    if (!GlobalHelper::IsAdministrator())
        return RestoreResult::NotAdministrator;
    const QString chosen = chosenFile.trimmed();
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return RestoreResult::NoFile;
    failureDetail.clear();
    if (ADOHelper::UsesServer())
        return restoreOnServer(chosen, when);
    if (!IsReceiptDatabase(chosen))
        return RestoreResult::Failed;
    // The current data is kept as a backup like any other before it is replaced.
    const QString databaseFile = AppPaths::DatabaseFile();
    if (QFileInfo::exists(databaseFile) && !RunBackup(BackupFolder(), when))
        return RestoreResult::Failed;
    return replaceDatabaseFile(chosen, databaseFile) ? RestoreResult::Restored : RestoreResult::Failed;
}

QString FailureNote() {
    return failureDetail.isEmpty() ? QString() : QStringLiteral("\n") + failureDetail;
}

void OpenBackupFolder() {
    const QString folder = BackupFolder();
    if (QDir(folder).exists())
        DesktopLaunch::OpenFolder(folder);
    else
        Dialogs::ShowTipMsg(QStringLiteral("尚未备份，目录不存在！"));
}

} // namespace DatabaseBackup
