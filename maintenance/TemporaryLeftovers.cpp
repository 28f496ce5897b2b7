#include "maintenance/TemporaryLeftovers.h"

#include "core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TemporaryLeftovers {
namespace {

// flock on the folder itself: no lock file to leave behind, and SQLite's own locks (fcntl locks on the
// database files) are untouched by it.
int openFolder(const QString& folder) {
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool remove(const QString& path) {
    const QFileInfo entry(path);
    return entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
}

void removeLeftovers(const QString& folder, const QStringList& patterns) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (remove(path))
            qCInfo(lcBackup).noquote() << "已删除中断的备份或还原留下的临时文件：" << path;
        else
            qCWarning(lcBackup).noquote() << "无法删除中断的备份或还原留下的临时文件：" << path;
    }
}

} // namespace

FolderWork::FolderWork(const QString& folder, const QStringList& patterns) : m_fd(openFolder(folder)) {
    if (m_fd < 0)
        return; // a missing folder holds no leftovers, and its work fails on its own
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        removeLeftovers(folder, patterns);
    // Waits only while another program is cleaning up, which takes moments.
    ::flock(m_fd, LOCK_SH);
}

FolderWork::~FolderWork() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void RemoveAtStart(const QString& dataFolder, const QString& backupFolder) {
    const FolderWork data(dataFolder, kDataFolderPatterns);
    const FolderWork backups(backupFolder, kBackupFolderPatterns);
}

} // namespace TemporaryLeftovers
