#include "maintenance/DatabaseBackup.h"

#include "app/DesktopLaunch.h"
#include "app/GlobalHelper.h"
#include "core/Dialogs.h"
#include "core/Logging.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/AuditTrail.h"
#include "data/Settings.h"
#include "data/SqliteFile.h"
#include "maintenance/RestoreCandidate.h"
#include "maintenance/SealedBackup.h"
#include "maintenance/ServerBackup.h"
#include "maintenance/ServerRestore.h"
#include "maintenance/TemporaryLeftovers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <filesystem>
#include <functional>
#include <optional>

namespace DatabaseBackup {
namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
// A desk that is committing holds its lock for moments; the backup waits for it as long as a write
// waits for a busy database.
constexpr int kBusyRetryMs = 10000;

// Why the last backup or restore on this thread failed, in words for the window's message line.
thread_local QString failureDetail;
thread_local QString lastBackupFile;

bool fail(const QString& reason) {
    failureDetail = reason;
    return false;
}

std::optional<QString>& folderSlot() {
    static std::optional<QString> folder;
    return folder;
}

// SQLite's online backup: the copy is taken under a read lock, so it is one consistent state of the
// database however the file changes meanwhile.
bool copyDatabase(const QString& sourceFile, const QString& targetFile) {
    const SqliteFile source(sourceFile, SQLITE_OPEN_READONLY);
    const SqliteFile target(targetFile, SQLITE_OPEN_READWRITE);
    if (const auto failure = source.backupTo(target, kBusyRetryMs))
        return fail(*failure);
    return target.isIntact() || fail(QStringLiteral("备份副本未通过完整性检查。"));
}

} // namespace

namespace {
QString stampedName(const QString& folder, const QDateTime& when, const QString& suffix) {
    return folder + QStringLiteral("/Data_") + when.toString(kBackupStampPattern) + suffix;
}
QString encryptedSuffix() {
    return BackupRecipient().isEmpty() ? QString() : QStringLiteral(".age");
}
} // namespace

QString BackupFileName(const QString& folder, const QDateTime& when) {
    return stampedName(folder, when, QStringLiteral(".bak") + encryptedSuffix());
}

QString ScheduledBackupFileName(const QString& folder, const QDateTime& when) {
    return stampedName(folder, when, QStringLiteral("_scheduled.bak") + encryptedSuffix());
}

QString BackupRecipient() {
    return Settings::Read(Settings::BackupRecipient).trimmed();
}

bool ChangeBackupRecipient(const QString& recipient) {
    failureDetail.clear();
    if (!GlobalHelper::IsAdministrator())
        return fail(QStringLiteral("只有管理员才能更改备份密钥。"));
    const QString next = recipient.trimmed();
    if (!next.isEmpty() && !AgeFile::IsRecipient(next))
        return fail(QStringLiteral("不是有效的备份公钥（age1…）：%1").arg(next));
    const QString before = BackupRecipient();
    if (!Settings::Write(Settings::BackupRecipient, next))
        return fail(QStringLiteral("无法写入配置文件。"));
    const auto json = [](const QString& value) {
        return AuditTrail::Compact({{QStringLiteral("Recipient"), value}});
    };
    if (!ADOHelper::ExecQuietly(
            AuditTrail::InsertStatement({QString(), GlobalHelper::CurrentUserName, AuditTrail::kBackupKey,
                                         QStringLiteral("Config.ini"), json(before), json(next)})))
        qCWarning(lcBackup).noquote() << "备份密钥已更改，但操作日志未能记下";
    qCInfo(lcBackup).noquote() << "备份密钥已更改："
                               << (next.isEmpty() ? QStringLiteral("（不加密）") : next);
    return true;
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

namespace {
// A backup reaches its folder, which may be a stick, whole or not at all: write fills an owner-only
// temporary file beside target, which is then renamed. The rename never replaces a file: a backup that
// appeared meanwhile under that name stays.
bool writeThroughTemporary(const QString& target, const std::function<bool(QTemporaryFile&)>& write) {
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("备份文件已存在：%1").arg(target));
    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo(folder).isWritable())
        return fail(QStringLiteral("备份目录只读，无法写入：%1").arg(folder));
    const TemporaryLeftovers::FolderWork work(folder, TemporaryLeftovers::kBackupFolderPatterns);
    // Created owner-only before a byte of the guests' data goes in.
    QTemporaryFile temporary(folder + QStringLiteral("/.Data_XXXXXX.tmp"));
    if (!temporary.open() || !temporary.setPermissions(kOwnerOnly))
        return fail(QStringLiteral("无法在备份目录中创建文件：%1").arg(temporary.errorString()));
    if (!write(temporary))
        return false;
    if (!temporary.rename(target))
        return fail(QStringLiteral("无法命名备份文件：%1").arg(temporary.errorString()));
    temporary.setAutoRemove(false); // the renamed file would otherwise go with the object
    return true;
}
} // namespace

bool BackupDatabaseFile(const QString& databaseFile, const QString& target) {
    failureDetail.clear();
    if (!QFileInfo::exists(databaseFile))
        return fail(QStringLiteral("数据库文件不存在：%1").arg(databaseFile));
    return writeThroughTemporary(
        target, [&](QTemporaryFile& temporary) { return copyDatabase(databaseFile, temporary.fileName()); });
}

namespace {
// The folder the clerk typed or picked, made when missing; a relative name would land wherever the
// program happened to start, so only a full path is taken.
bool usableFolder(const QString& folder) {
    if (folder.trimmed().isEmpty())
        return fail(QStringLiteral("请填写备份目录。"));
    if (QDir::isRelativePath(folder))
        return fail(QStringLiteral("备份目录须是完整路径（以 / 开头）：%1").arg(folder));
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return fail(QStringLiteral("备份目录处已有同名文件，不是目录：%1").arg(folder));
    // Created owner-only: the backups hold the guests' data.
    if (!info.exists() && !QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return fail(QStringLiteral("无法创建备份目录（上级目录不存在或只读）：%1").arg(folder));
    return true;
}

bool plainBackup(const QString& target) {
    if (!ADOHelper::UsesServer())
        return BackupDatabaseFile(AppPaths::DatabaseFile(), target);
    const bool done = ServerBackup::BackupTo(target);
    failureDetail = ServerBackup::LastFailure();
    return done;
}

// The server's archive (and a database whose write-ahead log holds part of it) is taken and checked in
// a private folder inside the data folder, beside the database, and removed as soon as it is encrypted.
bool sealCopy(QIODevice& sealed, const AgeFile::Sender& sender) {
    QTemporaryDir scratch(AppPaths::DataFolder() + QStringLiteral("/.backup-XXXXXX"));
    if (!scratch.isValid())
        return fail(QStringLiteral("无法在数据目录中创建临时目录：%1").arg(scratch.errorString()));
    const QString plain = scratch.filePath(QStringLiteral("Data.bak"));
    if (!plainBackup(plain))
        return false;
    QFile source(plain);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取备份副本：%1").arg(source.errorString()));
    QString reason;
    return AgeFile::Encrypt(source, sealed, sender, &reason) ||
           fail(QStringLiteral("无法加密备份：") + reason);
}

bool seal(QIODevice& sealed, const AgeFile::Sender& sender) {
    if (!ADOHelper::UsesServer()) {
        QString reason;
        const QString databaseFile = AppPaths::DatabaseFile();
        if (!QFileInfo::exists(databaseFile))
            return fail(QStringLiteral("数据库文件不存在：%1").arg(databaseFile));
        switch (SealedBackup::SealDatabaseFile(databaseFile, sealed, sender, kBusyRetryMs, &reason)) {
        case SealedBackup::Result::Sealed:
            return true;
        case SealedBackup::Result::Failed:
            return fail(QStringLiteral("无法加密备份：") + reason);
        case SealedBackup::Result::NotPossible:
            break;
        }
    }
    return sealCopy(sealed, sender);
}

// The backup folder, which may be a stick, only ever receives the ciphertext.
bool encryptedBackup(const QString& target, const AgeFile::Sender& sender) {
    // A private copy, if one is needed, lives in the data folder: held there so no other program's
    // clean-up takes it, and what a cut-off backup or restore left there goes first.
    const TemporaryLeftovers::FolderWork scratchWork(AppPaths::DataFolder(),
                                                     TemporaryLeftovers::kDataFolderPatterns);
    return writeThroughTemporary(target, [&](QTemporaryFile& sealed) {
        return seal(sealed, sender) &&
               (sealed.flush() || fail(QStringLiteral("无法写入备份文件：%1").arg(sealed.errorString())));
    });
}

// Encrypted for sender when it names a recipient or a passphrase; otherwise the plain copy.
bool backUp(const QString& folder, const QString& target, const AgeFile::Sender& sender) {
    failureDetail.clear();
    if (!usableFolder(folder))
        return false;
    if (sender.recipient.isEmpty() && sender.passphrase.isEmpty())
        return plainBackup(target);
    return encryptedBackup(target, sender);
}

AuditTrail::Entry entryOf(const QString& action, const QString& file) {
    return {QString(), GlobalHelper::CurrentUserName, action, file, QString(), QString()};
}

// target is a file in folder.
bool backUpAndLog(const QString& folder, const QString& target, const AgeFile::Sender& sender,
                  bool recorded) {
    lastBackupFile.clear();
    const bool done = backUp(folder, target, sender);
    if (!done) {
        qCWarning(lcBackup).noquote() << "备份失败：" << failureDetail;
        return false;
    }
    lastBackupFile = target;
    // The backup is a copy, not a change of the database: its row follows it on its own, and quietly,
    // because the backup at closing must show nothing and a missing row does not undo a good backup.
    if (recorded &&
        !ADOHelper::ExecQuietly(AuditTrail::InsertStatement(entryOf(AuditTrail::kBackup, target))))
        qCWarning(lcBackup).noquote() << "备份完成，但操作日志未能记下这次备份";
    qCInfo(lcBackup).noquote() << "备份完成：" << target;
    return true;
}

// The recipient is read once, so that the name and the encryption always agree.
bool ownerBackup(const QString& folder, const QDateTime& when, const QString& suffix, bool recorded) {
    const QString recipient = BackupRecipient();
    const QString target =
        stampedName(folder, when, suffix + (recipient.isEmpty() ? QString() : QStringLiteral(".age")));
    return backUpAndLog(folder, target, {recipient, QString(), AgeFile::kPassphraseLogN}, recorded);
}
} // namespace

bool RunBackup(const QString& folder, const QDateTime& when) {
    return ownerBackup(folder, when, QStringLiteral(".bak"), true);
}

bool RunBackupBeforeUpgrade(const QString& folder, const QDateTime& when) {
    return ownerBackup(folder, when, QStringLiteral(".bak"), false);
}

bool RunPassphraseBackup(const QString& folder, const QDateTime& when, const QString& passphrase) {
    if (passphrase.isEmpty()) {
        failureDetail = QStringLiteral("口令不能为空。");
        return false;
    }
    const QString target = stampedName(folder, when, QStringLiteral(".bak.age"));
    return backUpAndLog(folder, target, {QString(), passphrase, AgeFile::kPassphraseLogN}, true);
}

bool RunScheduledBackup(const QString& folder, const QDateTime& when) {
    return ownerBackup(folder, when, QStringLiteral("_scheduled.bak"), true);
}

QString LastBackupFile() {
    return lastBackupFile;
}

void RecordClosingFailure(const QString& reason) {
    qCWarning(lcBackup).noquote() << "关闭程序时的自动备份失败：" << reason;
    Settings::Write(Settings::LastAutoBackupFailure, reason.simplified());
}

QString TakeClosingFailure() {
    const QString failure = Settings::Read(Settings::LastAutoBackupFailure);
    if (!failure.isEmpty())
        Settings::Write(Settings::LastAutoBackupFailure, QString());
    return failure;
}

bool IsReceiptDatabase(const QString& file) {
    if (!QFileInfo(file).isFile())
        return false;
    const SqliteFile db(file, SQLITE_OPEN_READONLY, SqliteFile::Trust::Untrusted);
    return db.isIntact() && RestoreCandidate::HasReceiptTables(db);
}

namespace {
// The checked copy is renamed over the database: the database file is either the old one or the whole
// new one. A journal or WAL left beside the old file belongs to it and must not be played into the new;
// it goes while the write lock keeps every other program from writing, before another program's
// connection to the new file may start a journal of its own under the same name.
bool swapIn(QTemporaryFile& candidate, const QString& databaseFile) {
    // No connection of this program stays on the old file: the next statement opens the new one.
    ADOHelper::CloseFileConnections();
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(databaseFile + QLatin1String(suffix));
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(candidate.fileName()).toStdString(),
                            QFile::encodeName(databaseFile).toStdString(), error);
    if (error)
        return fail(QStringLiteral("无法替换数据库文件：%1").arg(QString::fromLocal8Bit(error.message())));
    candidate.setAutoRemove(false);
    return true;
}

// The database's write lock, taken before the current data is backed up and let go of only after the
// checked copy has been renamed over the file: a save of another program either lands before it (and
// is in that backup) or waits and then finds the new file. Writers that save without pause release the
// lock for moments only, so it is asked for in 1 ms steps.
class WriteLock {
public:
    explicit WriteLock(const QString& databaseFile) : m_db(databaseFile, SQLITE_OPEN_READWRITE) {}
    ~WriteLock() {
        if (m_held)
            m_db.exec(QStringLiteral("ROLLBACK"));
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool take() {
        if (!m_db.isOpen())
            return fail(QStringLiteral("无法打开数据库文件：%1").arg(m_db.errorText()));
        QDeadlineTimer deadline(kBusyRetryMs);
        sqlite3_busy_handler(m_db.handle(), waitOneMillisecond, &deadline);
        m_held = m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        sqlite3_busy_handler(m_db.handle(), nullptr, nullptr);
        if (!m_held && (sqlite3_errcode(m_db.handle()) & 0xFF) == SQLITE_BUSY)
            return fail(QStringLiteral("其他电脑正在保存数据，暂时无法还原，请稍后再试。"));
        if (!m_held)
            return fail(QStringLiteral("无法锁定数据库文件：%1").arg(m_db.errorText()));
        int moved = 0;
        sqlite3_file_control(m_db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved);
        return !moved || fail(QStringLiteral("数据库文件刚被另一台电脑替换（还原），请稍后再试。"));
    }

private:
    static int waitOneMillisecond(void* deadline, int) {
        if (static_cast<QDeadlineTimer*>(deadline)->hasExpired())
            return 0;
        sqlite3_sleep(1);
        return 1;
    }
    SqliteFile m_db;
    bool m_held = false;
};

// source is the file read: the chosen one, or its decrypted copy.
RestoreResult restoreFile(const QString& source, const QString& chosen, const QDateTime& when) {
    const QString databaseFile = AppPaths::DatabaseFile();
    const TemporaryLeftovers::FolderWork work(QFileInfo(databaseFile).absolutePath(),
                                              TemporaryLeftovers::kDataFolderPatterns);
    QString reason;
    const auto candidate = RestoreCandidate::Build(source, databaseFile, &reason);
    if (!candidate) {
        fail(reason);
        return RestoreResult::Failed;
    }
    // The current data is kept as a backup like any other before it is replaced, under the write lock.
    // Its row of the trail goes into the new database with the restore's: the lock keeps this program
    // from writing it into the current one as well.
    std::optional<WriteLock> lock;
    QString trailRows = AuditTrail::InsertStatement(entryOf(AuditTrail::kRestore, chosen));
    if (QFileInfo::exists(databaseFile)) {
        if (!lock.emplace(databaseFile).take())
            return RestoreResult::Failed;
        if (!ownerBackup(BackupFolder(), when, QStringLiteral(".bak"), false)) {
            fail(QStringLiteral("无法先备份当前数据：") + failureDetail);
            return RestoreResult::Failed;
        }
        trailRows = AuditTrail::InsertStatement(entryOf(AuditTrail::kBackup, lastBackupFile)) +
                    QStringLiteral(";") + trailRows;
    }
    // The trail is carried over only now, so that the backup's own row goes with it.
    if (!RestoreCandidate::CarryTrail(candidate->fileName(), databaseFile, trailRows, &reason)) {
        fail(reason);
        return RestoreResult::Failed;
    }
    ADOHelper::ReplacingFileHere(true);
    if (swapIn(*candidate, databaseFile))
        return RestoreResult::Restored;
    ADOHelper::ReplacingFileHere(false);
    return RestoreResult::Failed;
}

// The same order as for the file: the archive is read and checked, the server's current data is backed
// up, and only then are the rows replaced, in one transaction.
RestoreResult restoreOnServer(const QString& source, const QString& chosen, const QDateTime& when) {
    ServerRestore::RestoreLock lock;
    if (!lock.held()) {
        fail(lock.failure());
        return RestoreResult::Failed;
    }
    QString reason;
    const auto rows = ServerRestore::Read(source, &reason);
    if (!rows) {
        fail(reason);
        return RestoreResult::Failed;
    }
    // As on the file, no other desk writes from before the backup until the rows are replaced, and the
    // backup's row of the trail goes in with the restore's.
    if (!lock.excludeWriters()) {
        fail(lock.failure());
        return RestoreResult::Failed;
    }
    if (!ownerBackup(BackupFolder(), when, QStringLiteral(".bak"), false)) {
        fail(QStringLiteral("无法先备份当前数据：") + failureDetail);
        return RestoreResult::Failed;
    }
    const QStringList trailRows{AuditTrail::InsertStatement(entryOf(AuditTrail::kBackup, lastBackupFile)),
                                AuditTrail::InsertStatement(entryOf(AuditTrail::kRestore, chosen))};
    if (!ServerRestore::Replace(lock, *rows, trailRows, &reason)) {
        fail(reason);
        return RestoreResult::Failed;
    }
    return RestoreResult::Restored;
}

// The whole file is decrypted and authenticated before anything is checked or changed; the plaintext
// stays in a private folder inside the data folder and goes with scratch.
bool decrypt(const QString& chosen, const AgeFile::Unlock& unlock, const QTemporaryDir& scratch,
             QString* plain) {
    if (!scratch.isValid())
        return fail(QStringLiteral("无法在数据目录中创建临时目录：%1").arg(scratch.errorString()));
    *plain = scratch.filePath(QStringLiteral("Data.bak"));
    QFile in(chosen);
    QFile out(*plain);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取备份文件：%1").arg(in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !out.setPermissions(kOwnerOnly))
        return fail(QStringLiteral("无法在数据目录中创建文件：%1").arg(out.errorString()));
    QString reason;
    if (!AgeFile::Decrypt(in, out, unlock, &reason) || !out.flush())
        return fail(QStringLiteral("无法解密备份：") + (reason.isEmpty() ? out.errorString() : reason));
    return true;
}
} // namespace

bool IsEncryptedBackup(const QString& file) {
    return AgeFile::IsAgeFile(file.trimmed());
}

RestoreResult RunRestore(const QString& chosenFile, const QDateTime& when, const AgeFile::Unlock& unlock) {
    if (!GlobalHelper::IsAdministrator())
        return RestoreResult::NotAdministrator;
    const QString chosen = chosenFile.trimmed();
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return RestoreResult::NoFile;
    failureDetail.clear();
    // Declared before the scratch folder, so that it is held for as long as the plaintext lies there.
    std::optional<TemporaryLeftovers::FolderWork> scratchWork;
    std::optional<QTemporaryDir> scratch;
    QString source = chosen;
    if (AgeFile::IsAgeFile(chosen)) {
        scratchWork.emplace(AppPaths::DataFolder(), TemporaryLeftovers::kDataFolderPatterns);
        scratch.emplace(AppPaths::DataFolder() + QStringLiteral("/.restore-XXXXXX"));
        if (!decrypt(chosen, unlock, *scratch, &source)) {
            qCWarning(lcBackup).noquote() << "还原数据失败：" << chosen << failureDetail;
            return RestoreResult::Failed;
        }
    }
    const RestoreResult result =
        ADOHelper::UsesServer() ? restoreOnServer(source, chosen, when) : restoreFile(source, chosen, when);
    if (result == RestoreResult::Restored)
        qCInfo(lcBackup).noquote() << "已从备份还原数据：" << chosen;
    else
        qCWarning(lcBackup).noquote() << "还原数据失败：" << chosen << failureDetail;
    return result;
}

QString LastFailure() {
    return failureDetail;
}

QString FailureNote(const QString& reason) {
    return reason.isEmpty() ? QString() : QStringLiteral("\n") + reason;
}

void OpenBackupFolder() {
    const QString folder = BackupFolder();
    if (QDir(folder).exists())
        DesktopLaunch::OpenFolder(folder);
    else
        Dialogs::ShowTipMsg(QStringLiteral("尚未备份，目录不存在！"));
}

} // namespace DatabaseBackup
