#pragma once
// Moving a hotel onto the server: every row of the embedded database file copied into an empty server
// database in one transaction, identities carried over, the running receipt number handed to the shared
// counter, and the rows counted again on the server before the copy is committed. The file is only read.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace ServerMigration {

struct CopyResult {
    bool copied = false;
    QString message;                   // for the clerk: what was copied, or why nothing was
    QList<QPair<QString, int>> counts; // rows per table, as counted on the server
};

// Copies databaseFile into the server that serverConnString (ADOHelper::GetConnString of "postgresql")
// reaches, and makes runningNumber the shared receipt counter. progress(done, total) follows the rows.
// Reads no setting, so it may run on a thread of its own. Refused, with nothing changed, when the server
// database holds more than its fixed rows. auditRow, when given, is the copy's row of the server's audit
// trail (AuditTrail::InsertStatement), written in the copy's transaction.
CopyResult CopyEmbeddedToServer(const QString& databaseFile, const QString& serverConnString,
                                const QString& runningNumber,
                                const std::function<void(int, int)>& progress = {},
                                const QString& auditRow = {});

} // namespace ServerMigration
