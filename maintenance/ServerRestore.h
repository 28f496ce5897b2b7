#pragma once
// The backup store of the server: every statement a restore runs on the server is built here. A restore
// on the server never runs the archive: pg_restore only lists its contents and prints its
// rows as text, without connecting. The listing may name nothing the program's schema lacks (no
// trigger, view, function or table of its own), the rows must fit the live tables' columns, and they
// are then written into the live tables through bound values in one transaction, which also checks
// that an active administrator can log in afterwards. A refused archive changes nothing.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace ServerRestore {

// A restore holds this advisory lock of its database from before its backup until its rows are
// replaced: a second restore started meanwhile is told so instead of meeting the first one's rows.
inline constexpr long long kRestoreLockKey = 0x4c54'5253'5452; // "LTRSTR"
inline const QString kAnotherRestore = QStringLiteral("另一台电脑正在还原数据，请稍后再试");

class Session;
// Takes the restore's lock on a session of its own, which keeps it until this object goes; the rows
// are replaced on that session too.
class RestoreLock {
public:
    RestoreLock();
    ~RestoreLock();
    RestoreLock(const RestoreLock&) = delete;
    RestoreLock& operator=(const RestoreLock&) = delete;
    // Whether the lock is held; otherwise failure() says why (another restore, no server).
    bool held() const { return m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

    // Opens the restore's transaction and keeps every other desk from writing to the program's tables
    // until it ends (reading stays free, so pg_dump backs them up meanwhile): a save either ends before
    // the backup, which then holds it, or waits for the restored rows. Desks still writing after
    // ten seconds make it fail. False with failure() set.
    bool excludeWriters();
    Session& session() { return *m_session; }

private:
    std::unique_ptr<Session> m_session;
    QString m_failure;
};

// One table's rows from the archive: its columns (lowered) and each row's values, nullopt for NULL.
struct TableRows {
    QStringList columns;
    QList<QList<std::optional<QString>>> rows;
};
using ArchiveRows = QHash<QString, TableRows>; // by lowered table name

// Reads and checks the archive; nullopt with reason set when it is refused.
std::optional<ArchiveRows> Read(const QString& archive, QString* reason);

// Replaces the live tables' rows with the archive's, all or nothing, in the transaction lock opened
// (excludeWriters), and runs trailRows (the backup's and the restore's rows of the audit trail) in it;
// the live trail keeps its rows and the archive's are never written. False with reason set.
bool Replace(RestoreLock& lock, const ArchiveRows& archive, const QStringList& trailRows, QString* reason);

// Parses pg_restore's text output: the COPY blocks of public tables. nullopt with reason set for
// anything else than settings, comments and COPY blocks.
std::optional<ArchiveRows> ParseData(const QByteArray& text, QString* reason);

} // namespace ServerRestore
