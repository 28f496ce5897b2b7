/*
 * Each tool run goes through two steps: a ToolCommand is put together, with server settings and
 * password only if the tool connects, and RunTool starts it and waits for its end. BackupTo chains
 * them: dump into a temporary file, list that archive to check its tables, then rename it to the
 * target. Failures travel as false plus a message in one per-thread string, which must be read
 * before the next operation on that thread overwrites it.
 */
#include "maintenance/ServerBackup.h"

#include "data/ADOHelper.h"
#include "maintenance/TemporaryLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace ServerBackup {
namespace {

// A hotel's database dumps or restores in seconds; a tool still running after this waits on a lock held
// by another desk or on a server that stopped answering, and is ended rather than left hanging.
constexpr int kToolTimeoutMs = 10 * 60 * 1000;
constexpr int kConnectTimeoutSeconds = 10;

thread_local QString lastFailure;

ToolCommand command(const QString& tool, const QStringList& toolArguments, bool connects) {
    ToolCommand run;
    run.program = QStandardPaths::findExecutable(tool);
    if (run.program.isEmpty())
        run.program = tool; // the start then fails and names the tool
    run.arguments = toolArguments;
    run.environment = QProcessEnvironment::systemEnvironment();
    // Variables of the desk's own session must not point the tool at another server or database.
    for (const QString& name : run.environment.keys())
        if (name.startsWith(QLatin1String("PG")))
            run.environment.remove(name);
    // Reading an archive needs no server, so such a command leaves before the settings are read
    // and its environment carries no password.
    if (!connects)
        return run;
    const ADOHelper::ServerSettings server = ADOHelper::ReadServerSettings();
    // With --no-password the tool fails when a password is missing or refused instead of waiting
    // for input nobody can give.
    run.arguments << QStringLiteral("--host=") + server.host << QStringLiteral("--port=") + server.port
                  << QStringLiteral("--username=") + server.user << QStringLiteral("--no-password")
                  << QStringLiteral("--dbname=") + server.database;
    run.environment.insert(QStringLiteral("PGPASSWORD"), server.password);
    run.environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(kConnectTimeoutSeconds));
    run.environment.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("lanting-receipt-backup"));
    return run;
}

// Returns false in every case, so a caller can record the message and leave in one statement.
bool fail(const QString& message) {
    lastFailure = message;
    return false;
}

} // namespace

bool RunTool(const ToolCommand& run, QByteArray* standardOutput) {
    QProcess process;
    process.setProgram(run.program);
    process.setArguments(run.arguments);
    process.setProcessEnvironment(run.environment);
    const QString tool = QFileInfo(run.program).fileName();
    process.start();
    if (!process.waitForStarted())
        return fail(QStringLiteral("无法启动 %1：%2").arg(tool, process.errorString()));
    // While waiting, QProcess keeps draining both output pipes into memory, so a long listing
    // cannot block the child on a full pipe.
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        // Waits for the killed child to end before the QProcess is destroyed.
        process.waitForFinished();
        return fail(QStringLiteral("%1 超时未完成，已终止。").arg(tool));
    }
    // Handed over before the exit status is checked: after a failure it may hold partial output,
    // so callers go by the return value.
    if (standardOutput)
        *standardOutput = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    const QString secret = run.environment.value(QStringLiteral("PGPASSWORD"));
    // Replacing an empty string would insert the asterisks throughout the text, hence the check
    // for commands without a password.
    if (!secret.isEmpty())
        detail.replace(secret, QStringLiteral("******"));
    return fail(QStringLiteral("%1 失败：%2").arg(tool, detail.isEmpty() ? process.errorString() : detail));
}

ToolCommand DumpCommand(const QString& file) {
    return command(QStringLiteral("pg_dump"),
                   {QStringLiteral("--format=custom"), QStringLiteral("--file=") + file}, true);
}

ToolCommand ListCommand(const QString& file) {
    return command(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, false);
}

// The file name "-" sends the rows to standard output, where RunTool collects them whole in
// memory.
ToolCommand DataCommand(const QString& file) {
    return command(QStringLiteral("pg_restore"),
                   {QStringLiteral("--data-only"), QStringLiteral("--file=-"), file}, false);
}

bool IsReceiptArchive(const QString& file) {
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("备份文件不存在：%1").arg(file));
    QByteArray listing;
    if (!RunTool(ListCommand(file), &listing))
        return false;
    static const char* const tables[] = {"tb_User",        "tb_Room",          "tb_Remark",
                                         "tb_ReceiptMain", "tb_ReceiptDetail", "tb_PrintSetting"};
    const QString text = QString::fromUtf8(listing);
    // An unquoted name matches in any case, since PostgreSQL folds it to lower case (tb_User is
    // listed as tb_user); a quoted one must match exactly. The spaces around the name keep a
    // longer table name from counting.
    for (const char* table : tables)
        if (!text.contains(QStringLiteral(" TABLE public %1 ").arg(QLatin1String(table)),
                           Qt::CaseInsensitive) &&
            !text.contains(QStringLiteral(" TABLE public \"%1\" ").arg(QLatin1String(table))))
            return fail(QStringLiteral("备份文件中没有数据表 %1。").arg(QLatin1String(table)));
    return true;
}

bool BackupTo(const QString& target) {
    lastFailure.clear();
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("备份文件已存在：%1").arg(target));
    // Declared before the temporary file, so it is destroyed after it and still stands while a
    // failed dump is being deleted.
    const TemporaryLeftovers::FolderWork work(QFileInfo(target).absolutePath(),
                                              TemporaryLeftovers::kBackupFolderPatterns);
    // Created owner-only before pg_dump writes a byte of the guests' data into it.
    QTemporaryFile temporary(QFileInfo(target).absolutePath() + QStringLiteral("/.Data_XXXXXX.tmp"));
    if (!temporary.open() || !temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return fail(QStringLiteral("无法在备份目录中创建文件：%1").arg(temporary.errorString()));
    // Closing keeps the file and its name; pg_dump then opens it by that name. Every early return
    // below lets the destructor delete it.
    temporary.close();
    if (!RunTool(DumpCommand(temporary.fileName())) || !IsReceiptArchive(temporary.fileName()))
        return false;
    // The rename never replaces a file: a backup that appeared meanwhile under that name stays.
    if (!temporary.rename(target))
        return fail(QStringLiteral("无法命名备份文件：%1").arg(temporary.errorString()));
    // After the rename the object refers to the target, so leaving auto-removal on would delete
    // the finished backup on return.
    temporary.setAutoRemove(false);
    return true;
}

QString LastFailure() {
    return lastFailure;
}

} // namespace ServerBackup
