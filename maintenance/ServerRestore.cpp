/*
 * Turns a pg_dump archive into checked rows in memory and later swaps them into the live
 * PostgreSQL tables. Read does the first half: it has the archive's listing and its rows printed
 * as text, parses them, compares them with the live tables over a short session of its own and
 * hashes old passwords. Replace does the second half on the session that RestoreLock owns, so the
 * advisory lock, the table locks and the new rows share one connection. The order is RestoreLock,
 * then excludeWriters, which opens the transaction, then Replace, which commits it or rolls it
 * back. Failures come back as a false or empty result with the text in reason or failure().
 */
#include "maintenance/ServerRestore.h"

#include "app/GlobalHelper.h"
#include "app/LoginUserStore.h"
#include "data/ADOHelper.h"
#include "data/SchemaUpgrade.h"
#include "maintenance/RestoreCandidate.h"
#include "maintenance/ServerBackup.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <limits>

namespace ServerRestore {
namespace {

using RestoreCandidate::kNotOurs;

// The program's tables on the server: the six of every database and the shared receipt counter.
QStringList serverTables() {
    return RestoreCandidate::ReceiptTables() + QStringList{QStringLiteral("tb_Counter")};
}

// The archive's schema version is read, never restored: the live database keeps its own.
const QString kVersionTable = QStringLiteral("tb_schemaversion");
// An archive's audit trail is allowed and left where it is: the live trail is never replaced.
const QString kTrailTable = QStringLiteral("tb_auditlog");

// The word shown to the user for an entry type of the listing. VIEW and MATERIALIZED VIEW share
// the suffix test; a type without a word of its own, such as FK, is shown as it stands.
QString kindName(const QString& type) {
    if (type == QLatin1String("TRIGGER") || type == QLatin1String("EVENT TRIGGER"))
        return QStringLiteral("触发器");
    if (type.endsWith(QLatin1String("VIEW")))
        return QStringLiteral("视图");
    if (type == QLatin1String("TABLE") || type == QLatin1String("FOREIGN TABLE"))
        return QStringLiteral("数据表");
    if (type == QLatin1String("FUNCTION") || type == QLatin1String("PROCEDURE") ||
        type == QLatin1String("AGGREGATE"))
        return QStringLiteral("函数");
    return QStringLiteral("对象（%1）").arg(type);
}

// Every entry of the listing must be of a kind the program's schema has; tables and functions only the
// schema's own. Nothing of the archive's schema is run, but an archive that carries more is not ours.
bool checkListing(const QString& listing, QString* reason) {
    // An entry reads like "215; 1259 16385 TABLE public tb_user owner": the three numbers are
    // dropped and the rest is captured. Lines of another shape, such as the listing's own comments
    // that begin with a semicolon, don't match and are skipped.
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ (.*)$"));
    // These prefixes are tested before the named kinds below. Otherwise "TABLE DATA public tb_user
    // owner" would be taken for a TABLE called "DATA public tb_user" and refused.
    static const QStringList harmless{
        QStringLiteral("TABLE DATA "), QStringLiteral("SEQUENCE SET "), QStringLiteral("SEQUENCE OWNED BY "),
        QStringLiteral("SEQUENCE "),   QStringLiteral("CONSTRAINT "),   QStringLiteral("INDEX "),
        QStringLiteral("COLLATION "),  QStringLiteral("SCHEMA "),       QStringLiteral("COMMENT "),
        QStringLiteral("ACL "),        QStringLiteral("DEFAULT ACL "),  QStringLiteral("DEFAULT "),
        QStringLiteral("DATABASE "),   QStringLiteral("ENCODING "),     QStringLiteral("STDSTRINGS "),
        QStringLiteral("SEARCHPATH ")};
    // The last word, the owner, is cut off, so "TABLE public tb_user owner" gives the type TABLE
    // and the name "public tb_user". Names may hold spaces, as in "public instr(text, text)",
    // because only the final word is dropped.
    static const QRegularExpression named(
        QStringLiteral("^(EVENT TRIGGER|TRIGGER|MATERIALIZED VIEW|VIEW|FOREIGN TABLE|TABLE|FUNCTION|"
                       "PROCEDURE|AGGREGATE|RULE|POLICY|EXTENSION|TYPE|DOMAIN|OPERATOR|SERVER|"
                       "USER MAPPING|PUBLICATION|SUBSCRIPTION|CAST|LANGUAGE|CONVERSION|"
                       "TEXT SEARCH \\w+|ACCESS METHOD|STATISTICS|TRANSFORM) (.*) \\S+$"));
    QStringList tables;
    for (const QString& table : serverTables())
        tables << QStringLiteral("public ") + table.toLower();
    tables << QStringLiteral("public ") + kVersionTable << QStringLiteral("public ") + kTrailTable;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const auto item = entry.match(line.trimmed());
        if (!item.hasMatch())
            continue;
        const QString what = item.captured(1);
        if (std::any_of(harmless.begin(), harmless.end(),
                        [&](const QString& kind) { return what.startsWith(kind); }))
            continue;
        // A kind that neither list knows is still refused: its first word serves as the type and
        // the whole entry as the name.
        const auto object = named.match(what);
        const QString type = object.hasMatch() ? object.captured(1) : what.section(QLatin1Char(' '), 0, 0);
        const QString name = object.hasMatch() ? object.captured(2) : what;
        if (type == QLatin1String("TABLE") && tables.contains(name))
            continue;
        if (type == QLatin1String("FUNCTION") && name == QLatin1String("public instr(text, text)"))
            continue;
        *reason = kNotOurs + QStringLiteral("多出%1 %2").arg(kindName(type), name);
        return false;
    }
    return true;
}

// One field of COPY's text form: \N is NULL, backslash escapes as pg_dump writes them.
std::optional<QString> copyField(const QByteArray& field) {
    // Only a field that is exactly \N is NULL. The text \N itself arrives with its backslash
    // doubled and is decoded below; an empty field is an empty string, not NULL.
    if (field == "\\N")
        return std::nullopt;
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const char next = field[++i];
        switch (next) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        default:
            // Up to three octal digits make one byte: \101 is 1*64 + 0*8 + 1 = 65, the letter A.
            // The hexadecimal form below takes up to two digits, so \x41 gives the same byte.
            if (next >= '0' && next <= '7') {
                int value = next - '0';
                for (int k = 0; k < 2 && i + 1 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7';
                     ++k)
                    value = value * 8 + (field[++i] - '0');
                out += char(value);
            } else if (next == 'x' && i + 1 < field.size() && isxdigit(uchar(field[i + 1]))) {
                int value = 0;
                for (int k = 0; k < 2 && i + 1 < field.size() && isxdigit(uchar(field[i + 1])); ++k)
                    value = value * 16 + QByteArray(1, field[++i]).toInt(nullptr, 16);
                out += char(value);
            } else {
                out += next;
            }
        }
    }
    // Escapes can stand for single bytes of a longer UTF-8 character, so the text is decoded only
    // once all the bytes are together.
    return QString::fromUtf8(out);
}

} // namespace

// Walks the text line by line in two states: inside a COPY block each line is a row, outside it
// only blank lines, comments, settings and COPY headers are accepted. Splitting at raw newlines
// and tabs works because COPY writes those characters inside values as \n and \t.
std::optional<ArchiveRows> ParseData(const QByteArray& text, QString* reason) {
    static const QRegularExpression copyHeader(
        QStringLiteral("^COPY public\\.(\\w+) \\(([^)]*)\\) FROM stdin;$"));
    ArchiveRows archive;
    // Points into the hash while a block is open. It is reset at the block's end, before another
    // header can insert a table and move the entries.
    TableRows* current = nullptr;
    for (const QByteArray& line : text.split('\n')) {
        if (current) {
            if (line == "\\.") {
                current = nullptr;
                continue;
            }
            QList<std::optional<QString>> row;
            for (const QByteArray& field : line.split('\t'))
                row << copyField(field);
            if (row.size() != current->columns.size()) {
                *reason = kNotOurs + QStringLiteral("数据行的列数不符");
                return std::nullopt;
            }
            current->rows << row;
            continue;
        }
        const QString plain = QString::fromUtf8(line);
        // These lines are passed over without effect. The "SELECT pg_catalog.set" prefix also
        // covers setval, so the archive's sequence positions are not taken over; insertRows works
        // them out from the restored rows.
        if (plain.isEmpty() || plain.startsWith(QLatin1String("--")) ||
            plain.startsWith(QLatin1String("SET ")) ||
            plain.startsWith(QLatin1String("SELECT pg_catalog.set")) ||
            plain.startsWith(QLatin1String("\\restrict ")) ||
            plain.startsWith(QLatin1String("\\unrestrict ")))
            continue;
        const auto header = copyHeader.match(plain);
        if (!header.hasMatch()) {
            *reason = kNotOurs + QStringLiteral("数据中有语句“%1”").arg(plain.left(60));
            return std::nullopt;
        }
        // Table and column names are lowered, and quotes around columns removed, so that later
        // lookups such as "tb_user" and "pwd" work whatever case the archive uses.
        current = &archive[header.captured(1).toLower()];
        for (const QString& column : header.captured(2).split(QStringLiteral(", ")))
            current->columns << column.trimmed().remove(QLatin1Char('"')).toLower();
    }
    return archive;
}

// Owns one libpq connection from construction to destruction. It can't be copied, since two owners
// would both call PQfinish on the same connection. Session locks and an open transaction belong to
// the connection, so statements that depend on them must go through the same object.
class Session {
public:
    Session() : m_conn(PQconnectdb(ADOHelper::GetConnString(ADOHelper::kPostgreSql).toUtf8().constData())) {}
    ~Session() { PQfinish(m_conn); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool connected() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }
    QString errorText() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }

    // Runs sql with bound text values; the rows' first column, or nullopt on failure.
    std::optional<QStringList> run(const QString& sql, const QList<std::optional<QString>>& values = {}) {
        // Holds the bytes that the pointers below refer to, so it must live until PQexecParams
        // returns. A null pointer sends SQL NULL, while an empty string sends a pointer to an
        // empty text; the two stay distinct.
        QList<QByteArray> texts;
        std::vector<const char*> pointers;
        for (const auto& value : values)
            texts << (value ? value->toUtf8() : QByteArray());
        for (qsizetype i = 0; i < values.size(); ++i)
            pointers.push_back(values[i] ? texts[i].constData() : nullptr);
        // No parameter types are given, so the server infers them from the statement: the text 12
        // becomes a number when it goes into an integer column.
        PGresult* result = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                                        pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        std::optional<QStringList> column;
        // A statement without result rows yields an empty list, not nullopt, so callers test the
        // optional itself for success. A NULL in the first column comes back as an empty string.
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            column.emplace();
            for (int r = 0; r < PQntuples(result); ++r)
                *column << QString::fromUtf8(PQgetvalue(result, r, 0));
        }
        PQclear(result);
        return column;
    }

private:
    PGconn* m_conn;
};

RestoreLock::RestoreLock() : m_session(std::make_unique<Session>()) {
    if (!m_session->connected()) {
        m_failure = QStringLiteral("无法连接数据库服务器：%1").arg(m_session->errorText());
        return;
    }
    // The try form answers t or f at once instead of waiting. The lock belongs to the session
    // rather than to a transaction, so it outlasts the commit or rollback in Replace.
    const auto taken = m_session->run(QStringLiteral("select pg_try_advisory_lock($1::bigint)"),
                                      {QString::number(kRestoreLockKey)});
    if (!taken)
        m_failure = m_session->errorText();
    else if (taken->value(0) != QLatin1String("t"))
        m_failure = kAnotherRestore;
}

RestoreLock::~RestoreLock() = default; // the session's end lets go of the lock and rolls back

// A desk that is committing holds its locks for moments; the restore waits for them as long as a write
// waits for a busy database.
constexpr int kWriterWaitSeconds = 10;

// Exclusive mode conflicts with the locks that insert, update and delete take, but not with those
// of a plain select. The transaction stays open on success, and its locks last until Replace ends
// it.
bool RestoreLock::excludeWriters() {
    QStringList tables;
    for (const QString& table : serverTables() + QStringList{QStringLiteral("tb_AuditLog")})
        tables << table.toLower();
    // The order matters: "set local" holds only inside a transaction, so it must follow begin, and
    // the timeout must be set before the lock is asked for. The chain stops at the first statement
    // that fails.
    const bool locked =
        m_session->run(QStringLiteral("begin")) &&
        m_session->run(QStringLiteral("set local lock_timeout = '%1s'").arg(kWriterWaitSeconds)) &&
        m_session->run(
            QStringLiteral("lock table %1 in exclusive mode").arg(tables.join(QStringLiteral(", "))));
    if (!locked) {
        m_failure = QStringLiteral("其他电脑正在保存数据，暂时无法还原，请稍后再试。");
        m_session->run(QStringLiteral("rollback"));
    }
    return locked;
}

namespace {

// Doubles inner quotes, so a"b becomes "a""b". Identifiers can't be sent as bound values, and the
// column names originate in the archive's text.
QString quotedIdentifier(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Returns false without exception, so that callers can write "return condition || fail(...)" and
// set the reason only on the failing path.
bool fail(QString* reason, const QString& text) {
    *reason = text;
    return false;
}

// The archive's tables must be the program's and their columns the live tables', in any order.
bool checkColumns(Session& session, const QString& table, const TableRows& rows, QString* reason) {
    if (table == kVersionTable || table == kTrailTable)
        return true;
    if (!serverTables().contains(table, Qt::CaseInsensitive))
        return fail(reason, kNotOurs + QStringLiteral("多出数据表 %1").arg(table));
    // A table that the server lacks gives an empty list rather than an error; the comparison below
    // then refuses it, because the archive does name columns.
    const auto live =
        session.run(QStringLiteral("select lower(column_name) from information_schema.columns "
                                   "where table_schema = current_schema() and lower(table_name) = $1"),
                    {table});
    if (!live)
        return fail(reason, session.errorText());
    QStringList expected = *live, found = rows.columns;
    // An archive from before a step lacks the columns it added; they stay empty.
    expected.removeIf([&](const QString& column) {
        return !found.contains(column) && RestoreCandidate::MayLackColumn(table, column);
    });
    // Sorting makes the column order irrelevant, while a missing, extra or repeated column still
    // makes the lists differ.
    expected.sort();
    found.sort();
    if (expected != found)
        return fail(reason,
                    kNotOurs +
                        QStringLiteral("数据表 %1 的列与本程序不符（%2）").arg(table, found.join(u',')));
    return true;
}

// Passwords from before hashing are hashed here, and the users must include an active administrator
// who can log in: both are known before anything is backed up or replaced.
bool preparePasswords(TableRows& users, QString* reason) {
    // The positions are used without a test for -1, so this must run after checkColumns has
    // matched the user table with the live one, as Read does.
    const qsizetype password = users.columns.indexOf(QStringLiteral("pwd"));
    const qsizetype name = users.columns.indexOf(QStringLiteral("username"));
    const qsizetype power = users.columns.indexOf(QStringLiteral("power"));
    const qsizetype status = users.columns.indexOf(QStringLiteral("status"));
    bool administrator = false;
    // The loop goes on after an administrator is found, since each row's password has to be
    // replaced by its stored form. A NULL power or status never counts as an administrator's.
    for (auto& row : users.rows) {
        const QString user = row[name].value_or(QString());
        const auto stored = RestoreCandidate::StoredPassword(row[password].value_or(QString()), user, reason);
        if (!stored)
            return false;
        row[password] = *stored;
        administrator = administrator || (LoginUserStore::IsLoginName(user) &&
                                          row[power] == GlobalHelper::kPowerAdministrator &&
                                          row[status] == GlobalHelper::kStatusActive);
    }
    return administrator || fail(reason, RestoreCandidate::kNoAdministrator);
}

// An archive of a newer program may hold what this one cannot read back; an older one (or one from
// before the version table) has only columns the checks below compare with the live tables.
bool checkVersion(const TableRows& version, QString* reason) {
    // Without a version table Read passes an empty TableRows here, so the column isn't found and
    // the archive is let through to the column checks.
    const qsizetype column = version.columns.indexOf(QStringLiteral("version"));
    if (column < 0 || version.rows.isEmpty())
        return true;
    bool number = false;
    // Only the first row counts. If the program is at version 7, an archive at 7 or 6 passes and
    // one at 8 is refused, as is a value that isn't a number.
    const int archived = version.rows.first()[column].value_or(QString()).toInt(&number);
    if (number && archived <= SchemaUpgrade::ProgramVersion())
        return true;
    return fail(reason, QStringLiteral("备份来自较新版本的程序（数据库版本 %1，本程序 %2），无法还原。")
                            .arg(version.rows.first()[column].value_or(QString()))
                            .arg(SchemaUpgrade::ProgramVersion()));
}

// Writes the rows one statement at a time with their original IDs, then moves the identity on.
// Passing false to setval makes the given number the next one handed out: after a largest ID of 41
// it is 42, and for an empty table 0 + 1 = 1. It stops at the first error, as PostgreSQL takes no
// further work in a failed transaction.
bool insertRows(Session& session, const QString& table, const TableRows& rows, QString* reason) {
    QStringList names, marks;
    for (qsizetype c = 0; c < rows.columns.size(); ++c) {
        names << quotedIdentifier(rows.columns[c]);
        marks << QStringLiteral("$%1").arg(c + 1);
    }
    // The three texts are filled in by a single arg call, so a percent sign in a column name can't
    // be mistaken for a placeholder.
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(quotedIdentifier(table), names.join(u','), marks.join(u','));
    for (const auto& row : rows.rows)
        if (!session.run(insert, row))
            return fail(
                reason,
                QStringLiteral("备份中的数据无法写入（数据表 %1：%2）").arg(table, session.errorText()));
    // Identity columns go on after the highest restored number.
    if (rows.columns.contains(QStringLiteral("id")) &&
        !session.run(QStringLiteral("select setval(pg_get_serial_sequence($1, 'id'), "
                                    "coalesce((select max(id) from %1), 0) + 1, false)")
                         .arg(quotedIdentifier(table)),
                     {table}))
        return fail(reason, session.errorText());
    return true;
}

// Runs on the restore's own session and therefore sees the rows not yet committed. A failed query
// counts as no administrator, which makes the restore roll back.
bool hasAdministrator(Session& session) {
    const auto names = session.run(QStringLiteral("select UserName from tb_User where Power = $1 and "
                                                  "Status = $2 and UserName is not null"),
                                   {GlobalHelper::kPowerAdministrator, GlobalHelper::kStatusActive});
    return names && std::any_of(names->cbegin(), names->cend(),
                                [](const QString& name) { return LoginUserStore::IsLoginName(name); });
}

// Deletes and refills table by table inside the open transaction. It neither commits nor rolls
// back: Replace does that according to the result.
bool replaceIn(Session& session, const ArchiveRows& archive, QString* reason) {
    for (const QString& table : serverTables()) {
        const QString lowered = table.toLower();
        if (!archive.contains(lowered))
            continue; // an archive from before the shared counter keeps the live one
        if (!session.run(QStringLiteral("delete from %1").arg(quotedIdentifier(lowered))))
            return fail(reason, session.errorText());
        if (!insertRows(session, lowered, archive[lowered], reason))
            return false;
    }
    // The same test as before the backup, now on what the transaction would commit.
    return hasAdministrator(session) || fail(reason, RestoreCandidate::kNoAdministrator);
}

// IDs that leave room for later saves. The server's ID columns are 32-bit: the identity's next value
// after the largest restored ID must still fit.
constexpr long long kLargestServerId = std::numeric_limits<qint32>::max() - 1;

// Accepts IDs from 1 to 2147483646, one less than the 32-bit maximum, so the next number still
// fits. NULL, text and numbers too large even for 64 bits fail the conversion and are refused as
// well.
bool checkIds(const QString& table, const TableRows& rows, QString* reason) {
    const qsizetype id = rows.columns.indexOf(QStringLiteral("id"));
    if (id < 0 || table == kVersionTable || table == kTrailTable)
        return true;
    for (const auto& row : rows.rows) {
        bool number = false;
        const QString value = row[id].value_or(QString());
        const long long parsed = value.toLongLong(&number);
        if (!number || parsed < 1 || parsed > kLargestServerId)
            return fail(reason, RestoreCandidate::IdOutOfRange(table, value, kLargestServerId));
    }
    return true;
}

} // namespace

// Checks that need no server come first and the connection is opened only once they pass. The rows
// it returns are ready to write, with passwords already in their stored form.
std::optional<ArchiveRows> Read(const QString& archive, QString* reason) {
    QByteArray listing, data;
    if (!ServerBackup::RunTool(ServerBackup::ListCommand(archive), &listing) ||
        !ServerBackup::RunTool(ServerBackup::DataCommand(archive), &data)) {
        *reason = ServerBackup::LastFailure();
        return std::nullopt;
    }
    if (!checkListing(QString::fromUtf8(listing), reason))
        return std::nullopt;
    auto rows = ParseData(data, reason);
    if (!rows)
        return std::nullopt;
    if (!checkVersion(rows->value(kVersionTable), reason))
        return std::nullopt;
    for (const QString& table : RestoreCandidate::ReceiptTables())
        if (!rows->contains(table.toLower())) {
            *reason = kNotOurs + QStringLiteral("缺少数据表 %1").arg(table);
            return std::nullopt;
        }
    // This session only reads column names and ends with the function; it is not the one that
    // holds the restore's lock.
    Session session;
    if (!session.connected()) {
        *reason = QStringLiteral("无法连接数据库服务器：%1").arg(session.errorText());
        return std::nullopt;
    }
    for (auto it = rows->cbegin(); it != rows->cend(); ++it)
        if (!checkColumns(session, it.key(), *it, reason) || !checkIds(it.key(), *it, reason))
            return std::nullopt;
    // Comes last because it changes the rows and relies on the column check above.
    if (!preparePasswords((*rows)[QStringLiteral("tb_user")], reason))
        return std::nullopt;
    return rows;
}

// Needs a lock whose excludeWriters has succeeded: without that open transaction each statement
// would take effect on its own and the rollback would undo nothing.
bool Replace(RestoreLock& lock, const ArchiveRows& archive, const QStringList& trailRows, QString* reason) {
    Session& session = lock.session();
    bool replaced = replaceIn(session, archive, reason);
    // Each trail row is a complete SQL statement. After a failure the remaining ones are skipped,
    // and reason keeps the first error.
    for (const QString& row : trailRows)
        replaced = replaced && (session.run(row) || fail(reason, session.errorText()));
    // The failure has to be tested before commit, because PostgreSQL answers a commit of a failed
    // transaction by rolling back without an error, which would look like success here. The reason
    // was copied earlier, as the rollback replaces the connection's error text.
    if (!replaced) {
        session.run(QStringLiteral("rollback"));
        return false;
    }
    return session.run(QStringLiteral("commit")) || fail(reason, session.errorText());
}

} // namespace ServerRestore
