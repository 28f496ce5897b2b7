#pragma once
// The database's schema version and the numbered steps that bring an older database up to this
// program's. The embedded file keeps its version in PRAGMA user_version, a server database in the
// one-row table tb_SchemaVersion; a database without either is version 0. Each step lies in
// data/migrations/<engine>/NNN-<what>.sql (compiled in) and runs in one transaction of its own, after
// one backup taken before the first step. A database newer than the program is refused, never touched.
// Step 1 (one receipt per number) first renumbers receipts that share a number (ReceiptRenumbering)
// and reports them in Outcome::renumbered, the message and a log line.
#include <QString>
#include <QStringList>
#include <functional>

namespace SchemaUpgrade {

// The version the last step leads to; schema.sql and schema-postgresql.sql make databases of it.
int ProgramVersion();

struct Outcome {
    // Unreachable: the database could not be opened or its version read, nothing was changed.
    enum Kind { Current, Upgraded, TooNew, Failed, Unreachable };
    Kind kind = Failed;
    int from = 0;
    int to = 0;
    QString message; // for the clerk, empty when the database is current and nothing was renumbered
    // "old → new" for each receipt that shared its number with an earlier one and was renumbered.
    QStringList renumbered;
    bool usable() const { return kind == Current || kind == Upgraded; }
};

// Saves the database before the first step; false stops the upgrade with nothing changed.
using Backup = std::function<bool()>;

// The version of an embedded database file; -1 when it cannot be read.
int SqliteVersion(const QString& file);
Outcome UpgradeSqlite(const QString& file, const Backup& backup);
// The same on the server database that a libpq connection string reaches.
Outcome UpgradeServer(const QString& conninfo, const Backup& backup);

// Makes a new embedded database file (owner-only) from schemaFile and brings it to ProgramVersion(); a
// file of that name must not exist yet. An empty text on success, otherwise what went wrong; nothing
// is left behind on failure.
QString CreateSqliteDatabase(const QString& file, const QString& schemaFile);

// The steps of one engine ("sqlite" or "postgresql"), in order: the text of step n at index n - 1.
QStringList Steps(const QString& engine);

} // namespace SchemaUpgrade
