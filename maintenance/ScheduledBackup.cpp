/*
 * Run makes one backup through DatabaseBackup and prunes the same folder only when that succeeded,
 * so a failing night never costs an older backup. Prune picks its files by name alone and takes
 * their age from the stamp in the name, not from file times. No state is kept here between calls;
 * the failure text or file name is fetched from DatabaseBackup right after the attempt.
 */
#include "maintenance/ScheduledBackup.h"

#include "core/Logging.h"
#include "data/Settings.h"
#include "maintenance/DatabaseBackup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace ScheduledBackup {

bool IsScheduledBackupName(const QString& name) {
    // The stamp's fixed width makes the names sort as their times do.
    static const QRegularExpression pattern(
        QStringLiteral("^Data_\\d{4}_\\d{2}_\\d{2}_\\d{2}：\\d{2}：\\d{2}_scheduled\\.bak(\\.age)?$"));
    return pattern.match(name).hasMatch();
}

QStringList Prune(const QString& folder, int keep) {
    QStringList removed;
    if (keep <= 0)
        return removed;
    QStringList own;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (IsScheduledBackupName(name))
            own << name;
    // Newest first: with keep 3 and five matching names, indexes 3 and 4, the two oldest, go.
    std::sort(own.begin(), own.end(), std::greater<>());
    for (qsizetype i = keep; i < own.size(); ++i) {
        const QString path = QDir(folder).filePath(own[i]);
        if (QFile::remove(path))
            removed << path;
        else
            qCWarning(lcBackup).noquote() << "无法删除旧的定时备份：" << path;
    }
    return removed;
}

Outcome Run(const QString& folder, const QDateTime& when) {
    Outcome outcome;
    const QString target = folder.isEmpty() ? DatabaseBackup::BackupFolder() : folder;
    outcome.done = DatabaseBackup::RunScheduledBackup(target, when);
    if (!outcome.done) {
        outcome.failure = DatabaseBackup::LastFailure();
        return outcome;
    }
    outcome.file = DatabaseBackup::LastBackupFile();
    outcome.removed = Prune(target, Settings::Read(Settings::BackupKeep));
    return outcome;
}

} // namespace ScheduledBackup
