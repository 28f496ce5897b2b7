/*
 * Brings a SQLite file or a PostgreSQL database to the structure version this program is built
 * for, and creates new SQLite files. Both engines pass a version reader and a step runner to
 * upgrade, which wraps the common course in upgradeSteps and adds the notice about renumbered
 * receipts. Every step runs in its own transaction together with the new version number, so a
 * failure keeps the steps already stored and undoes only the failing one. Since several desks may
 * start at once, the first version reading is provisional and each step reads it again under a
 * lock. In the helpers that return a QString reason, an empty string means success.
 */
#include "data/SchemaUpgrade.h"

#include "core/Logging.h"
#include "data/AppPaths.h"
#include "data/ReceiptRenumbering.h"
#include "data/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

// The steps are compiled into this library; a static library's resources need registering by hand.
static void registerSteps() {
    // The static local makes the registration happen once, even with several threads.
    // Q_INIT_RESOURCE does not work inside a namespace, so this function has to stay at global
    // scope.
    static const bool registered = [] {
        Q_INIT_RESOURCE(migrations);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace SchemaUpgrade {
namespace {

// A desk waiting for another one's step gives up with an error after ten seconds.
constexpr int kBusyTimeoutMs = 10000;

QString tooNew(const QString& where, int version) {
    return QStringLiteral("数据库“%1”的结构版本是 %2，比本程序能使用的版本 %3 新，本程序不能打开它。\n"
                          "请安装新版的澜汀收据。")
        .arg(where)
        .arg(version)
        .arg(ProgramVersion());
}

QString stepFailed(int step, const QString& reason) {
    return QStringLiteral(
               "数据库结构升级到第 %1 版时失败：%2\n这一步的改动已全部撤回，升级前的备份在备份目录中。")
        .arg(step)
        .arg(reason);
}

const QString kBackupFailed = QStringLiteral("升级数据库结构之前的备份没有成功，数据库未作任何改动。");

// The step that makes receipt numbers unique renumbers the receipts that share one first, in its own
// transaction.
constexpr int kUniqueNumberStep = 1;

QString renumberedNotice(const QList<ReceiptRenumbering::Change>& changes) {
    return QStringLiteral("数据库中有重复的收据编号。升级时，同一编号较早存入的收据保留原编号，其余收据改为"
                          "以下新编号（能分辨出的客人信息随收据一起改，其余留在保留原编号的收据上；升级前的"
                          "备份在备份目录中）：\n") +
           ReceiptRenumbering::Describe(changes).join(QLatin1Char('\n'));
}

// One log line listing every new number, written when the step's transaction is stored.
void logRenumbered(const QString& where, const QList<ReceiptRenumbering::Change>& changes) {
    if (!changes.isEmpty())
        qCInfo(lcData).noquote() << "schema upgrade of" << where << "renumbered receipts sharing a number:"
                                 << ReceiptRenumbering::Describe(changes).join(QStringLiteral(", "));
}

// The common course of both engines: read the version, refuse a newer one, back up, run the steps.
// runStep(n, text) runs step n in its own transaction and returns why it failed, or nothing.
template <class ReadVersion, class RunStep>
Outcome upgradeSteps(const QString& where, const QString& engine, ReadVersion&& readVersion,
                     RunStep&& runStep, const Backup& backup) {
    // kind is left as constructed when the backup or a step fails; Upgraded is set only after the
    // last step.
    Outcome outcome;
    QString failure;
    outcome.from = readVersion(&failure);
    // Starts equal to from and advances with each finished step, so after a failure it tells how
    // far the database got.
    outcome.to = outcome.from;
    if (outcome.from < 0) {
        outcome.kind = Outcome::Unreachable;
        outcome.message = failure;
        return outcome;
    }
    if (outcome.from > ProgramVersion()) {
        outcome.kind = Outcome::TooNew;
        outcome.message = tooNew(where, outcome.from);
        return outcome;
    }
    // Returns before the backup, so an ordinary start with a current database makes none.
    if (outcome.from == ProgramVersion()) {
        outcome.kind = Outcome::Current;
        return outcome;
    }
    // An empty backup function means that none is wanted, as for a file that is just being
    // created.
    if (backup && !backup()) {
        outcome.message = kBackupFailed;
        return outcome;
    }
    const QStringList steps = Steps(engine);
    // Step n is the text at index n - 1. From version 1 to 3, steps 2 and 3 run, at indexes 1 and
    // 2. ProgramVersion counts the sqlite folder, so the other engine's folder must hold as many
    // steps, or at() would run past its list.
    for (int step = outcome.from + 1; step <= ProgramVersion(); ++step) {
        failure = runStep(step, steps.at(step - 1));
        if (!failure.isEmpty()) {
            outcome.message = stepFailed(step, failure);
            return outcome;
        }
        outcome.to = step;
    }
    outcome.kind = Outcome::Upgraded;
    return outcome;
}

template <class ReadVersion, class RunStep>
Outcome upgrade(const QString& where, const QString& engine, ReadVersion&& readVersion, RunStep&& runStep,
                const Backup& backup, const QList<ReceiptRenumbering::Change>& renumbered) {
    // The caller's runStep fills the list behind renumbered during this call, so it is empty
    // before and must be passed by reference, not as a copy.
    Outcome outcome = upgradeSteps(where, engine, readVersion, runStep, backup);
    if (renumbered.isEmpty())
        return outcome;
    outcome.renumbered = ReceiptRenumbering::Describe(renumbered);
    const QString notice = renumberedNotice(renumbered);
    // The renumbering step may be stored although a later one failed; the notice is then added to
    // the failure text instead of replacing it.
    outcome.message = outcome.message.isEmpty() ? notice : outcome.message + QStringLiteral("\n\n") + notice;
    return outcome;
}

// --- the embedded file

// Opened with the upgrade's longer busy wait: desks that start together take turns at the steps.
std::unique_ptr<SqliteFile> openSqlite(const QString& file, int flags, QString* failure) {
    // On failure the result is null and *failure is set; callers rely on the two going together.
    auto db = std::make_unique<SqliteFile>(file, flags);
    if (!db->isOpen()) {
        *failure = QStringLiteral("无法打开数据库文件“%1”：%2").arg(file, db->errorText());
        return nullptr;
    }
    sqlite3_busy_timeout(db->handle(), kBusyTimeoutMs);
    return db;
}

// Empty when the statements ran, otherwise SQLite's words.
QString sqliteExec(const SqliteFile& db, const QString& sql) {
    if (db.exec(sql))
        return {};
    const QString message = db.errorText();
    // A failure without words still needs a text here, because an empty return would pass for
    // success.
    return message.isEmpty() ? QStringLiteral("未知错误") : message;
}

// A SQLite file whose version was never set reads as 0, so all steps apply to it. On failure the
// result is -1 and *failure gives the reason; on success *failure is untouched.
int userVersion(const SqliteFile& db, QString* failure) {
    const auto version = db.column(QStringLiteral("PRAGMA user_version"));
    if (version && !version->isEmpty())
        return version->first().toInt();
    *failure = QStringLiteral("无法读取数据库的结构版本：%1").arg(db.errorText());
    return -1;
}

ReceiptRenumbering::Run sqliteRun(const SqliteFile& db) {
    // Holds db by reference, so the returned function must not outlive it.
    return [&db](const QString& sql, QString* failure) {
        auto rows = db.rows(sql);
        if (!rows)
            *failure = db.errorText();
        return rows;
    };
}

// Another desk may have run the step meanwhile: the version is read again under the write lock.
QString runSqliteStep(const SqliteFile& db, int step, const QString& text,
                      QList<ReceiptRenumbering::Change>* renumbered) {
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take it only at the first write,
    // and another desk could run the step between the version check and that write.
    QString failure = sqliteExec(db, QStringLiteral("BEGIN IMMEDIATE"));
    if (!failure.isEmpty())
        return failure;
    const int version = userVersion(db, &failure);
    // When another desk was faster, failure is still empty and the step counts as done, without
    // any changes to report. With a negative version, failure carries the reason.
    if (version < 0 || version >= step) {
        sqliteExec(db, QStringLiteral("ROLLBACK"));
        return failure;
    }
    QList<ReceiptRenumbering::Change> changes;
    // Comes before the step's text, which could not make the numbers unique while duplicates
    // remain.
    if (step == kUniqueNumberStep)
        failure = ReceiptRenumbering::RenumberDuplicates(sqliteRun(db), &changes);
    if (failure.isEmpty())
        failure = sqliteExec(db, text);
    // SQLite keeps user_version in the database file under the same transaction, so version and
    // structure are stored or undone together.
    if (failure.isEmpty())
        failure = sqliteExec(db, QStringLiteral("PRAGMA user_version = %1").arg(step));
    if (failure.isEmpty())
        failure = sqliteExec(db, QStringLiteral("COMMIT"));
    // The first reason is kept and the result of ROLLBACK ignored. The changes reach the caller
    // only past this point, so numbers that were rolled back are never announced.
    if (!failure.isEmpty()) {
        sqliteExec(db, QStringLiteral("ROLLBACK"));
        return failure;
    }
    *renumbered += changes;
    return failure;
}

// Shared by the upgrade of an existing file and the creation of a new one. renumbered lives here
// because runStep writes it and upgrade reads it afterwards.
Outcome upgradeSqliteFile(const SqliteFile& db, const QString& file, const Backup& backup) {
    QList<ReceiptRenumbering::Change> renumbered;
    const auto runStep = [&](int step, const QString& text) {
        const QString failure = runSqliteStep(db, step, text, &renumbered);
        // The list stays filled after its step; without the check on the step number, each later
        // step would log it again.
        if (failure.isEmpty() && step == kUniqueNumberStep)
            logRenumbered(file, renumbered);
        return failure;
    };
    return upgrade(
        file, QStringLiteral("sqlite"), [&](QString* failure) { return userVersion(db, failure); }, runStep,
        backup, renumbered);
}

// --- the server

struct PgFinish {
    // libpq wants PQfinish even for a connection that failed, which the unique_ptr ensures on
    // every return.
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct PgClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgClear>;

// The first value of the statement's result, or why it failed.
QString pgExec(PGconn* conn, const QString& sql, QString* value = nullptr) {
    // PQexec accepts several statements in one string, which lets a whole step text pass through
    // here; the result is that of the last one executed. If no result comes back at all,
    // PQresultStatus reports a null one as a fatal error.
    const PgResult result(PQexec(conn, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return message.isEmpty() ? QStringLiteral("未知错误") : message;
    }
    // A result without rows sets *value to an empty string, while a failure leaves it as it was.
    if (value)
        *value = PQntuples(result.get()) > 0 ? QString::fromUtf8(PQgetvalue(result.get(), 0, 0)) : QString();
    return {};
}

// Every row of the statement's result as texts, or nullopt with why it failed.
std::optional<QList<QStringList>> pgRows(PGconn* conn, const QString& sql, QString* failure) {
    const PgResult result(PQexec(conn, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        *failure = message.isEmpty() ? QStringLiteral("未知错误") : message;
        return std::nullopt;
    }
    // A statement that returns no rows gives an empty list, not nullopt, as RenumberDuplicates
    // expects of its updates. NULL arrives as an empty text.
    QList<QStringList> rows;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        QStringList row;
        for (int c = 0; c < PQnfields(result.get()); ++c)
            row << QString::fromUtf8(PQgetvalue(result.get(), r, c));
        rows << row;
    }
    return rows;
}

// Zero while the table is missing: databases laid out before versions were kept.
int serverVersion(PGconn* conn, QString* failure) {
    // Two statements: the server resolves every table of a statement before it runs any part of it.
    QString exists;
    // Stays "0" when the table is missing, since the second statement is then skipped.
    QString value = QStringLiteral("0");
    *failure = pgExec(conn, QStringLiteral("SELECT to_regclass('tb_schemaversion') IS NOT NULL"), &exists);
    // PostgreSQL sends a true boolean as the text "t". The name is looked up in lower case because
    // the server folds unquoted names that way.
    if (failure->isEmpty() && exists == QLatin1String("t"))
        *failure =
            pgExec(conn, QStringLiteral("SELECT coalesce(max(Version), 0) FROM tb_SchemaVersion"), &value);
    if (!failure->isEmpty()) {
        *failure = QStringLiteral("无法读取数据库的结构版本：%1").arg(*failure);
        return -1;
    }
    return value.toInt();
}

// Desks that start together take turns: the lock is held until the step's transaction ends.
QString runServerStep(PGconn* conn, int step, const QString& text,
                      QList<ReceiptRenumbering::Change>* renumbered) {
    // The order matters: the lock belongs to the transaction begun before it, and creating the
    // table under the lock keeps two desks from doing so at once. Single, as a primary key that
    // must be true, limits the table to one row.
    const QStringList before = {
        QStringLiteral("BEGIN"),
        QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('lanting-receipt schema upgrade'))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tb_SchemaVersion (Single BOOLEAN PRIMARY KEY DEFAULT TRUE "
                       "CHECK (Single), Version INTEGER NOT NULL)")};
    QString failure;
    for (const QString& sql : before)
        if (failure.isEmpty())
            failure = pgExec(conn, sql);
    // Read only after the lock is held, so a step that another desk has just stored is seen. In
    // that case both blocks below are skipped and the transaction commits without running the
    // step.
    const int version = failure.isEmpty() ? serverVersion(conn, &failure) : -1;
    QList<ReceiptRenumbering::Change> changes;
    if (failure.isEmpty() && version < step && step == kUniqueNumberStep)
        failure = ReceiptRenumbering::RenumberDuplicates(
            [conn](const QString& sql, QString* why) { return pgRows(conn, sql, why); }, &changes);
    if (failure.isEmpty() && version < step) {
        // The old version row has to go before the new one comes in, because the table admits a
        // single row. The loop stops executing at the first failure.
        for (const QString& sql :
             {text, QStringLiteral("DELETE FROM tb_SchemaVersion"),
              QStringLiteral("INSERT INTO tb_SchemaVersion (Version) VALUES (%1)").arg(step)})
            if (failure.isEmpty())
                failure = pgExec(conn, sql);
    }
    if (failure.isEmpty())
        failure = pgExec(conn, QStringLiteral("COMMIT"));
    // After an error the server refuses further statements until the transaction ends, so ROLLBACK
    // is needed before the connection can be used again.
    if (!failure.isEmpty()) {
        pgExec(conn, QStringLiteral("ROLLBACK"));
        return failure;
    }
    *renumbered += changes;
    return failure;
}

} // namespace

// The position in the sorted list is the step's number, so file names must sort as text in step
// order: "10.sql" would come before "2.sql", whereas "02.sql" and "10.sql" sort properly.
// Inserting a file in the middle would renumber the steps after it.
QStringList Steps(const QString& engine) {
    registerSteps();
    QStringList steps;
    const QDir folder(QStringLiteral(":/migrations/") + engine);
    for (const QString& name : folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            steps << QString::fromUtf8(file.readAll());
    }
    return steps;
}

int ProgramVersion() {
    // Counted once and kept for the life of the process. Adding a step file raises the version by
    // one, with no constant to maintain.
    static const int version = int(Steps(QStringLiteral("sqlite")).size());
    return version;
}

// Opens read-only and changes nothing. A file that cannot be opened and a version that cannot be
// read both give -1, and the reason is dropped.
int SqliteVersion(const QString& file) {
    QString failure;
    const auto db = openSqlite(file, SQLITE_OPEN_READONLY, &failure);
    return db ? userVersion(*db, &failure) : -1;
}

Outcome UpgradeSqlite(const QString& file, const Backup& backup) {
    QString failure;
    // Without SQLITE_OPEN_CREATE, SQLite is asked not to make a missing file, so a wrong path is
    // reported as unreachable instead of yielding an empty database.
    const auto db = openSqlite(file, SQLITE_OPEN_READWRITE, &failure);
    if (!db) {
        Outcome outcome;
        outcome.kind = Outcome::Unreachable;
        outcome.message = failure;
        return outcome;
    }
    return upgradeSqliteFile(*db, file, backup);
}

Outcome UpgradeServer(const QString& conninfo, const Backup& backup) {
    const std::unique_ptr<PGconn, PgFinish> conn(PQconnectdb(conninfo.toUtf8().constData()));
    // PQconnectdb reports a failed attempt through the status, and the connection object still
    // holds the message read below.
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        Outcome outcome;
        outcome.kind = Outcome::Unreachable;
        outcome.message = QStringLiteral("无法连接数据库服务器：%1")
                              .arg(QString::fromUtf8(PQerrorMessage(conn.get())).trimmed());
        return outcome;
    }
    // The renumbering quotes receipt numbers as the program does: backslashes are plain characters.
    const QString literals = pgExec(conn.get(), QStringLiteral("SET standard_conforming_strings = on"));
    if (!literals.isEmpty()) {
        Outcome outcome;
        outcome.kind = Outcome::Unreachable;
        outcome.message = QStringLiteral("无法设置数据库服务器的会话：%1").arg(literals);
        return outcome;
    }
    // Appears in messages and in the log, so it is put together from host, port and database name;
    // conninfo itself can contain a password.
    const QString where =
        QStringLiteral("%1:%2/%3")
            .arg(QString::fromUtf8(PQhost(conn.get())), QString::fromUtf8(PQport(conn.get())),
                 QString::fromUtf8(PQdb(conn.get())));
    QList<ReceiptRenumbering::Change> renumbered;
    // Works like its counterpart for SQLite files: the log line is written only after the step has
    // been committed, and only for the renumbering step.
    const auto runStep = [&](int step, const QString& text) {
        const QString failure = runServerStep(conn.get(), step, text, &renumbered);
        if (failure.isEmpty() && step == kUniqueNumberStep)
            logRenumbered(where, renumbered);
        return failure;
    };
    return upgrade(
        where, QStringLiteral("postgresql"),
        [&](QString* failure) { return serverVersion(conn.get(), failure); }, runStep, backup, renumbered);
}

QString CreateSqliteDatabase(const QString& file, const QString& schemaFile) {
    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly))
        return QStringLiteral("找不到数据库结构文件“%1”").arg(schemaFile);
    // Checked before anything is written, so an existing database is never touched.
    if (QFileInfo::exists(file))
        return QStringLiteral("数据库文件“%1”已经存在").arg(file);
    // Made under a temporary name and owner-only before a row goes in; renamed only when complete.
    const QString partial = file + QStringLiteral(".new");
    // Clears what an interrupted earlier attempt may have left; otherwise the schema would run on
    // top of its tables.
    QFile::remove(partial);
    QString failure;
    {
        // The enclosing block closes the database before the file is renamed or removed below.
        const auto db = openSqlite(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &failure);
        if (db && !AppPaths::MakeOwnerOnly(partial))
            failure = QStringLiteral("无法设置“%1”的权限").arg(partial);
        // If opening failed, failure is set, so db is not dereferenced here or further down.
        if (failure.isEmpty())
            failure = sqliteExec(*db, QString::fromUtf8(schema.readAll()));
        // A schema text that lags behind the steps is brought up to date here.
        if (failure.isEmpty()) {
            // The schema text must set user_version to the step it corresponds to. If it left the
            // version at 0, all steps would run on top of it.
            const Outcome outcome = upgradeSqliteFile(*db, partial, {});
            if (!outcome.usable())
                failure = outcome.message;
        }
    }
    // QFile::rename does not overwrite, so a file that has appeared under the final name in the
    // meantime is kept and the creation fails.
    if (failure.isEmpty() && !QFile::rename(partial, file))
        failure = QStringLiteral("无法创建数据库文件“%1”").arg(file);
    if (!failure.isEmpty()) {
        // A failed attempt leaves nothing under either name that it made itself, and the call can
        // be repeated.
        QFile::remove(partial);
        return QStringLiteral("无法从“%1”创建数据库：%2").arg(schemaFile, failure);
    }
    return {};
}

} // namespace SchemaUpgrade
