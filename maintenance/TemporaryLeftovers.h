#pragma once
// Temporary files of a backup or restore that was interrupted (the program killed, the machine off):
// removed before the next backup or restore in that folder and at start, while no program is at work
// there. A program at work holds a shared lock on the folder; the clean-up takes it exclusively or
// leaves the folder alone.
#include <QString>

namespace TemporaryLeftovers {

// The temporary names a restore uses beside the database (the candidate and its journal).
inline const QString kRestorePattern = QStringLiteral(".Data_*.restore*");
// The temporary names a backup uses in the backup folder (the copy and its journal).
inline const QString kBackupPattern = QStringLiteral(".Data_*.tmp*");

// Held while this program has temporary files of pattern in folder. Taking it first removes the
// leftovers of pattern there when no other program holds it, each with a log line.
class FolderWork {
public:
    FolderWork(const QString& folder, const QString& pattern);
    ~FolderWork();
    FolderWork(const FolderWork&) = delete;
    FolderWork& operator=(const FolderWork&) = delete;

private:
    int m_fd = -1;
};

// At start: the leftovers beside the database and in the backup folder.
void RemoveAtStart(const QString& dataFolder, const QString& backupFolder);

} // namespace TemporaryLeftovers
