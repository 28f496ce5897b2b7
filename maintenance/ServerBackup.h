#pragma once
// Backup of the PostgreSQL server database with the server's own tools: pg_dump writes a custom-format
// archive, pg_restore lists one and prints its rows (ServerRestore writes them back). The tools run as child
// processes with an argument list; the password reaches them only through the child's PGPASSWORD, so it
// is never on a command line, in a process list or in a message.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ServerBackup {

// One run of a tool: what is started and the environment it is started with.
struct ToolCommand {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// The commands for the server of section "postgresql"; file is the archive written or read.
ToolCommand DumpCommand(const QString& file);
ToolCommand ListCommand(const QString& file);
// The archive's rows as text (COPY blocks), without connecting anywhere.
ToolCommand DataCommand(const QString& file);

// Runs the tool to its end; false with LastFailure() set when it cannot start, times out or fails.
// standardOutput receives what it printed.
bool RunTool(const ToolCommand& run, QByteArray* standardOutput = nullptr);

// Dumps the server database into target (which must not exist yet), through an owner-only temporary
// file beside it that is checked with pg_restore --list before it takes the name.
bool BackupTo(const QString& target);

// Whether pg_restore reads file as an archive holding the program's six tables.
bool IsReceiptArchive(const QString& file);

// Why the last backup or restore on this thread failed, the tool's own words included; empty after success.
QString LastFailure();

} // namespace ServerBackup
