#pragma once
// The backup of the command line (lanting-receipt --backup, run nightly by a timer): one backup of the
// configured database, file or server, without windows or login, encrypted like every backup, and the
// pruning of its own older backups beyond [Backup] Keep. Backups made otherwise are never removed.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ScheduledBackup {

struct Outcome {
    bool done = false;
    QString file;        // the backup written
    QString failure;     // why not, when not done
    QStringList removed; // older backups of the command line removed after it
};

// Backs up into folder (the configured backup folder when empty), then prunes that folder.
Outcome Run(const QString& folder, const QDateTime& when);

// Whether name (a file name without folder) is one of the command line's own backups.
bool IsScheduledBackupName(const QString& name);

// Removes the command line's backups in folder beyond the newest keep (keep 0 or less removes none);
// returns the removed files' paths.
QStringList Prune(const QString& folder, int keep);

} // namespace ScheduledBackup
