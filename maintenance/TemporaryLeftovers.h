#pragma once
// Temporary files and folders of a backup or restore that was interrupted (the program killed, the
// machine off):
// removed before the next backup or restore in that folder and at start, while no program is at work
// there. A program at work holds a shared lock on the folder; the clean-up takes it exclusively or
// leaves the folder alone.
#include <QString>
#include <QStringList>

namespace TemporaryLeftovers {

// The temporary names used beside the database: a restore's candidate and its journal, and the private
// folders in which an encrypted backup or restore holds its plaintext copy.
inline const QStringList kDataFolderPatterns{QStringLiteral(".Data_*.restore*"), QStringLiteral(".backup-*"),
                                             QStringLiteral(".restore-*")};
// The temporary names a backup uses in the backup folder (the copy and its journal).
inline const QStringList kBackupFolderPatterns{QStringLiteral(".Data_*.tmp*")};

// Held while this program has temporary files of patterns in folder. Taking it first removes the
// leftovers of patterns there when no other program holds it, each with a log line.
class FolderWork {
public:
    FolderWork(const QString& folder, const QStringList& patterns);
    ~FolderWork();
    FolderWork(const FolderWork&) = delete;
    FolderWork& operator=(const FolderWork&) = delete;

private:
    int m_fd = -1;
};

// At start: the leftovers beside the database and in the backup folder.
void RemoveAtStart(const QString& dataFolder, const QString& backupFolder);

} // namespace TemporaryLeftovers
