/*
 * Builds a fresh database from the rows of a chosen backup, so that nothing but values passes from
 * the one to the other. Build makes a temporary file beside the database and has fill run the
 * stages over two open connections: integrity check, the program's own schema, object and column
 * comparison, row copy, ID range, passwords, administrator. Each stage relies on the ones before
 * it, and the first failure puts its message in reason and ends the run. CarryTrail is a separate
 * later step on the finished file, which adds the audit trail of the database about to be
 * replaced. The remaining functions are rules about tables, columns, IDs and passwords that these
 * stages apply.
 */
#include "maintenance/RestoreCandidate.h"

#include "app/GlobalHelper.h"
#include "app/LoginUserStore.h"
#include "data/PasswordHash.h"
#include "data/SqliteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

// Q_INIT_RESOURCE names a function of the global namespace; the schema is linked in from a static
// library, so it is registered by hand.
static void initSchemaResource() {
    Q_INIT_RESOURCE(schema);
}

namespace RestoreCandidate {
namespace {

// Inside a quoted SQL identifier a double quote is written twice, so a"b becomes "a""b". The copy
// of name is needed because replace changes the string it is called on.
QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString kindName(const QString& type) {
    if (type == QLatin1String("trigger"))
        return QStringLiteral("触发器");
    if (type == QLatin1String("view"))
        return QStringLiteral("视图");
    if (type == QLatin1String("index"))
        return QStringLiteral("索引");
    // Any other type is reported as a table.
    return QStringLiteral("数据表");
}

// The schema the program itself lays out, from the copy of schema.sql built into it.
bool layOutSchema(const SqliteFile& fresh, QString* reason) {
    // The path below resolves only once the resource is registered.
    initSchemaResource();
    QFile schema(QStringLiteral(":/schema/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("无法读取本程序的数据库结构。");
        return false;
    }
    if (!fresh.exec(QString::fromUtf8(schema.readAll()))) {
        *reason = QStringLiteral("无法建立新的数据库：%1").arg(fresh.errorText());
        return false;
    }
    return true;
}

struct SchemaObject {
    QString type, name, sql;
    // SQLite compares names without regard to case, so the name is lowered: a table stored as
    // TB_User gives "table tb_user". checkObjects builds the same text by hand for its lookup, so
    // the two must change together.
    QString key() const { return type + QLatin1Char(' ') + name.toLower(); }
};

// Every object of a schema; SQLite's own tables (the AUTOINCREMENT counters, statistics) hold no code
// and are left out.
std::optional<QList<SchemaObject>> objectsOf(const SqliteFile& db) {
    // Indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints have a NULL sql, which
    // coalesce turns into empty text. They are of type index, so the filter below keeps them and
    // they are compared like the others.
    const auto rows = db.rows(QStringLiteral("SELECT type, name, coalesce(sql, '') FROM sqlite_master"));
    if (!rows)
        return std::nullopt;
    QList<SchemaObject> objects;
    for (const QStringList& row : *rows)
        if (!(row[0] == QLatin1String("table") &&
              row[1].startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)))
            objects.append({row[0], row[1], row[2]});
    return objects;
}

// Everything the file holds must be something the program's schema creates, and every table of that
// schema must be there as an ordinary table.
bool checkObjects(const SqliteFile& source, const SqliteFile& fresh, const QStringList& tables,
                  QString* reason) {
    const auto found = objectsOf(source);
    const auto expected = objectsOf(fresh);
    if (!found || !expected) {
        *reason = kNotOurs + QStringLiteral("不是完好的 SQLite 数据库（%1）").arg(source.errorText());
        return false;
    }
    // Objects are matched by type and name only, not by their SQL. The test runs one way: an index
    // or trigger the backup lacks is no reason to refuse it, since the new database gets its own
    // from the schema.
    QSet<QString> known;
    for (const SchemaObject& object : *expected)
        known.insert(object.key());
    QHash<QString, QString> tableSql;
    for (const SchemaObject& object : *found) {
        if (!known.contains(object.key())) {
            *reason = kNotOurs + QStringLiteral("多出%1 %2").arg(kindName(object.type), object.name);
            return false;
        }
        tableSql.insert(object.key(), object.sql);
    }
    for (const QString& table : tables) {
        // A missing table yields the empty default of value(), which the next test reports as
        // missing.
        const QString sql = tableSql.value(QStringLiteral("table ") + table.toLower());
        if (sql.isEmpty()) {
            *reason = kNotOurs + QStringLiteral("缺少数据表 %1").arg(table);
            return false;
        }
        // sqlite_master lists a virtual table with type table too, so only its SQL tells it apart.
        // simplified() reduces line breaks and repeated blanks to one blank before the comparison.
        if (sql.simplified().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive)) {
            *reason = kNotOurs + QStringLiteral("数据表 %1 不是普通数据表").arg(table);
            return false;
        }
    }
    return true;
}

// Name (lowered) → declared type of each stored column; a generated or hidden column counts as a
// column the schema does not have.
std::optional<QHash<QString, QString>> columnsOf(const SqliteFile& db, const QString& table,
                                                 QStringList* order = nullptr) {
    // In a row of table_xinfo, field 1 is the name, 2 the declared type and 6 the hidden flag,
    // which is 0 for an ordinary column. table_info would leave the hidden ones out.
    const auto rows = db.rows(QStringLiteral("PRAGMA table_xinfo(%1)").arg(quotedName(table)));
    if (!rows)
        return std::nullopt;
    QHash<QString, QString> columns;
    for (const QStringList& row : *rows) {
        // The suffix makes the name one the schema does not have, so checkColumns refuses the
        // table whether the column is extra or stands in for an expected one.
        const QString name = row[6] == QLatin1String("0") ? row[1] : row[1] + QStringLiteral("（计算列）");
        columns.insert(name.toLower(), row[2].toUpper());
        if (order)
            *order << row[1];
    }
    return columns;
}

// On success columns holds the schema's column names, in schema order, less those an old backup
// may lack; copyRows builds both of its statements from that list. A tb_ReceiptMain without Days
// passes with Days dropped from the list, while a column missing from tb_Room is refused.
bool checkColumns(const SqliteFile& source, const SqliteFile& fresh, const QString& table,
                  QStringList* columns, QString* reason) {
    const auto expected = columnsOf(fresh, table, columns);
    const auto found = columnsOf(source, table);
    auto refuse = [&](const QString& what) {
        *reason = kNotOurs + QStringLiteral("数据表 %1 的列与本程序不符（%2）").arg(table, what);
        return false;
    };
    if (!expected || !found)
        return refuse(source.errorText());
    // A column the backup is too old to have is left to its default, not copied.
    columns->removeIf(
        [&](const QString& name) { return !found->contains(name.toLower()) && MayLackColumn(table, name); });
    for (const QString& name : *columns) {
        const QString lowered = name.toLower();
        if (!found->contains(lowered))
            return refuse(QStringLiteral("缺少列 %1").arg(name));
        if (found->value(lowered) != expected->value(lowered))
            return refuse(QStringLiteral("列 %1 的类型为 %2").arg(name, found->value(lowered)));
    }
    // The loop above finds missing and retyped columns; this opposite direction finds those the
    // schema does not know.
    for (auto it = found->cbegin(); it != found->cend(); ++it)
        if (!expected->contains(it.key()))
            return refuse(QStringLiteral("多出列 %1").arg(it.key()));
    return true;
}

// Owns one prepared statement. When preparing fails, get() returns null, so callers test it before
// use. It must be destroyed before its connection closes, which holds here because each one is a
// local of a function that borrows or outlives the connection.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    // sqlite3_finalize does nothing for a null pointer, so a failed statement needs no special
    // case.
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The rows are data: each value is read from the file and bound into the fresh table's insert, where
// the program's own constraints (dates, the unique receipt number) judge it.
bool copyRows(const SqliteFile& source, const SqliteFile& fresh, const QString& table,
              const QStringList& columns, QString* reason) {
    // For columns A and B of table T this gives SELECT "A","B" FROM "T" and INSERT INTO "T"
    // ("A","B") VALUES (?,?). Naming the columns on both sides keeps values in place even if the
    // backup stores its columns in another order.
    QStringList names, marks;
    for (const QString& column : columns) {
        names << quotedName(column);
        marks << QStringLiteral("?");
    }
    const Statement read(source.handle(),
                         QStringLiteral("SELECT %1 FROM %2").arg(names.join(u','), quotedName(table)));
    const Statement write(fresh.handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(quotedName(table), names.join(u','), marks.join(u',')));
    auto refuse = [&](const SqliteFile& db) {
        *reason = QStringLiteral("备份中的数据无法写入（数据表 %1：%2）").arg(table, db.errorText());
        return false;
    };
    if (!read.get())
        return refuse(source);
    if (!write.get())
        return refuse(fresh);
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
        // Result columns count from 0 and parameters from 1. sqlite3_bind_value keeps the storage
        // class, so integers, blobs and NULL arrive without a detour through text.
        for (int c = 0; c < int(columns.size()); ++c)
            sqlite3_bind_value(write.get(), c + 1, sqlite3_column_value(read.get(), c));
        if (sqlite3_step(write.get()) != SQLITE_DONE)
            return refuse(fresh);
        // A statement must be reset before it can take the next row. Its old bindings stay, but
        // the loop binds every parameter anew.
        sqlite3_reset(write.get());
    }
    // The loop also ends when reading fails. Only SQLITE_DONE means that the last row was reached;
    // anything else would pass off a partial table as a full copy.
    return rc == SQLITE_DONE || refuse(source);
}

// Rewrites PWD for the users whose stored value StoredPassword converts. All users are read into
// memory first, so no SELECT is open on tb_User while it is updated.
bool hashPasswords(const SqliteFile& fresh, QString* reason) {
    const auto users =
        fresh.rows(QStringLiteral("SELECT ID, coalesce(PWD, ''), coalesce(UserName, '') FROM tb_User"));
    if (!users) {
        *reason = fresh.errorText();
        return false;
    }
    const Statement update(fresh.handle(), QStringLiteral("UPDATE tb_User SET PWD = ? WHERE ID = ?"));
    for (const QStringList& user : *users) {
        const auto password = StoredPassword(user[1], user[2], reason);
        if (!password || !update.get())
            return false;
        // StoredPassword returns a hash of the program's own form unchanged, and such a row needs
        // no write.
        if (*password == user[1])
            continue;
        const QByteArray hash = password->toLatin1();
        // SQLITE_TRANSIENT makes SQLite take its own copy: the binding outlives the reset below,
        // whereas hash ends with this pass of the loop.
        sqlite3_bind_text(update.get(), 1, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update.get(), 2, user[0].toLongLong());
        const int rc = sqlite3_step(update.get());
        sqlite3_reset(update.get());
        if (rc != SQLITE_DONE) {
            *reason = fresh.errorText();
            return false;
        }
    }
    return true;
}

// After the passwords are hashed every stored password is one login verifies, so an active
// administrator whose name the login list offers is one who can log in. The name is judged as stored:
// bytes that are no UTF-8 would show as U+FFFD, which nobody can type.
bool hasAdministrator(const SqliteFile& fresh) {
    const Statement names(fresh.handle(), QStringLiteral("SELECT CAST(UserName AS BLOB) FROM tb_User "
                                                         "WHERE Power = ? AND Status = ?"));
    if (!names.get())
        return false;
    const QByteArray power = GlobalHelper::kPowerAdministrator.toUtf8();
    const QByteArray active = GlobalHelper::kStatusActive.toUtf8();
    sqlite3_bind_text(names.get(), 1, power.constData(), int(power.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(names.get(), 2, active.constData(), int(active.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(names.get()) == SQLITE_ROW) {
        // The view points into memory that SQLite owns until the next step, so it must not be kept
        // beyond this pass.
        const QByteArrayView name(static_cast<const char*>(sqlite3_column_blob(names.get(), 0)),
                                  sqlite3_column_bytes(names.get(), 0));
        if (LoginUserStore::IsLoginName(name))
            return true;
    }
    return false;
}

// Every table's IDs must leave room for the rows saved after the restore, and stay exact wherever an
// ID passes through a double.
bool checkIds(const SqliteFile& fresh, const QString& table, QString* reason) {
    // One offending row is enough to refuse the table. Both ends are allowed: 1 and kLargestId
    // pass, 0 and kLargestId + 1 do not. A failed query gives no list at all, while an empty list
    // means that every ID is in range.
    const auto outside = fresh.column(QStringLiteral("SELECT ID FROM %1 WHERE ID < 1 OR ID > %2 LIMIT 1")
                                          .arg(quotedName(table))
                                          .arg(kLargestId));
    if (!outside) {
        *reason = fresh.errorText();
        return false;
    }
    if (outside->isEmpty())
        return true;
    *reason = IdOutOfRange(table, outside->first());
    return false;
}

// Runs all checks and the copy; fresh must be an empty database. From the BEGIN below to the
// COMMIT at the end everything is one transaction, and a return in between leaves it open, to be
// dropped with the connection and the temporary file.
bool fill(const SqliteFile& source, const SqliteFile& fresh, QString* reason) {
    // Both files are read through whole (integrity checks, the copy): a cache that holds a hotel's
    // database saves reading its pages again and again.
    source.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    // A negative cache_size counts KiB, so each connection may use 64 MiB.
    fresh.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    if (!source.isIntact()) {
        *reason = kNotOurs + QStringLiteral("不是完好的 SQLite 数据库（%1）").arg(source.errorText());
        return false;
    }
    // The schema has to be laid out first, because checkObjects and checkColumns measure the
    // backup against what fresh then contains.
    if (!layOutSchema(fresh, reason) || !checkObjects(source, fresh, ReceiptTables(), reason))
        return false;
    // The schema's fixed rows give way to the backup's own.
    if (!fresh.exec(QStringLiteral(
            "BEGIN; DELETE FROM tb_User; DELETE FROM tb_PrintSetting; DELETE FROM sqlite_sequence;"))) {
        *reason = fresh.errorText();
        return false;
    }
    // With sqlite_sequence emptied, copying rows with their IDs into an AUTOINCREMENT table sets
    // its counter to the largest ID copied. checkIds can only run after the copy, as it queries
    // fresh, not the backup.
    for (const QString& table : ReceiptTables()) {
        QStringList columns;
        if (!checkColumns(source, fresh, table, &columns, reason) ||
            !copyRows(source, fresh, table, columns, reason) ||
            (columns.contains(QStringLiteral("ID"), Qt::CaseInsensitive) && !checkIds(fresh, table, reason)))
            return false;
    }
    if (!hashPasswords(fresh, reason))
        return false;
    // RunRestore and ChangeBackupRecipient answer only to an administrator, so a database without
    // a usable one could not be replaced again from within the program.
    if (!hasAdministrator(fresh)) {
        *reason = kNoAdministrator;
        return false;
    }
    // The integrity check comes after the COMMIT, so that it covers the final contents.
    if (!fresh.exec(QStringLiteral("COMMIT")) || !fresh.isIntact()) {
        *reason = QStringLiteral("无法写入新的数据库：%1").arg(fresh.errorText());
        return false;
    }
    return true;
}

} // namespace

// Returns what PWD should hold: the program's own hash as it is, or the hash of a password stored
// as plain text. An empty result means refusal, with reason set.
std::optional<QString> StoredPassword(const QString& stored, const QString& user, QString* reason) {
    if (PasswordHash::IsOwnHash(stored))
        return stored;
    // An own hash has already returned, so this is one in a foreign form. Treated as plain text it
    // would be hashed again, and the hash string itself would become the password.
    if (stored.startsWith(QLatin1String("$argon2"))) {
        *reason = kNotOurs + QStringLiteral("用户 %1 的密码不是本程序的格式，无法验证").arg(user);
        return std::nullopt;
    }
    // Blanks around a plain password are dropped before hashing, so " abcd " becomes the hash of
    // "abcd".
    const QString hash = PasswordHash::Hash(stored.trimmed());
    if (hash.isEmpty()) {
        *reason = QStringLiteral("无法转换用户 %1 的密码。").arg(user);
        return std::nullopt;
    }
    return hash;
}

// The limit is a parameter so that the message can name a bound other than the default, which
// checkIds uses.
QString IdOutOfRange(const QString& table, const QString& id, long long largest) {
    return QStringLiteral("备份中数据表 %1 的编号 %2 超出范围（应在 1 到 %3 之间），还原后将无法再保存，"
                          "未还原。")
        .arg(table, id)
        .arg(largest);
}

// fill copies the tables in this order, and checkObjects and HasReceiptTables demand every one, so
// a table added here makes backups without it unusable. tb_AuditLog is not listed: its rows come
// from the current database through CarryTrail, not from the backup.
const QStringList& ReceiptTables() {
    static const QStringList tables{QStringLiteral("tb_User"),          QStringLiteral("tb_Room"),
                                    QStringLiteral("tb_Remark"),        QStringLiteral("tb_ReceiptMain"),
                                    QStringLiteral("tb_ReceiptDetail"), QStringLiteral("tb_PrintSetting")};
    return tables;
}

// A column added to one of the tables later needs its pair here, or checkColumns refuses every
// backup taken before it existed. Table and column must match together, without regard to case:
// tb_receiptmain with days is true, tb_Room with Days is false.
bool MayLackColumn(const QString& table, const QString& column) {
    // Step 005: the receipt's room charge and number of days.
    static const QList<QPair<QString, QString>> later{
        {QStringLiteral("tb_ReceiptMain"), QStringLiteral("Charge")},
        {QStringLiteral("tb_ReceiptMain"), QStringLiteral("Days")},
        // Step 006: how the receipt was paid, and why it was voided.
        {QStringLiteral("tb_ReceiptMain"), QStringLiteral("Payment")},
        {QStringLiteral("tb_ReceiptMain"), QStringLiteral("VoidReason")}};
    return std::any_of(later.begin(), later.end(), [&](const QPair<QString, QString>& known) {
        return known.first.compare(table, Qt::CaseInsensitive) == 0 &&
               known.second.compare(column, Qt::CaseInsensitive) == 0;
    });
}

// Looks at table names only. A file that passes here can still be refused by Build for its
// columns, extra objects or rows.
bool HasReceiptTables(const SqliteFile& db) {
    const auto tables = db.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!tables)
        return false;
    for (const QString& table : ReceiptTables())
        if (!tables->contains(table, Qt::CaseInsensitive))
            return false;
    return true;
}

// Needs the finished file from Build. restoreRow may hold several statements joined by semicolons,
// without one at the end; restoreFile passes the row of the backup followed by that of the
// restore.
bool CarryTrail(const QString& candidateFile, const QString& databaseFile, const QString& restoreRow,
                QString* reason) {
    const SqliteFile fresh(candidateFile, SQLITE_OPEN_READWRITE);
    auto refuse = [&] {
        *reason = QStringLiteral("无法把操作日志写入还原的数据库：%1").arg(fresh.errorText());
        return false;
    };
    // Stays empty when there is no current database, and then only restoreRow is written.
    QString copy;
    if (QFileInfo::exists(databaseFile)) {
        // The path is bound as a parameter, so a quote in a folder name needs no escaping. The
        // current database is only read here: restoreFile holds its write lock, which lets readers
        // in but would block a write.
        const Statement attach(fresh.handle(), QStringLiteral("ATTACH DATABASE ? AS current"));
        if (!attach.get())
            return refuse();
        const QByteArray name = QFile::encodeName(databaseFile);
        sqlite3_bind_text(attach.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(attach.get()) != SQLITE_DONE)
            return refuse();
        const QString columns =
            QStringLiteral("ID, LogTime, UserName, Operation, Target, OldValue, NewValue");
        // main is the new file and current the attached one. The rows keep their IDs, so the new
        // file's trail must not already contain them.
        copy = QStringLiteral(
                   "INSERT INTO main.tb_AuditLog (%1) SELECT %1 FROM current.tb_AuditLog ORDER BY ID;")
                   .arg(columns);
    }
    // One transaction holds the old trail and the new rows, so neither is stored without the
    // other.
    if (!fresh.exec(QStringLiteral("BEGIN;") + copy + restoreRow + QStringLiteral(";COMMIT;"))) {
        fresh.exec(QStringLiteral("ROLLBACK"));
        return refuse();
    }
    return true;
}

// Returns null with reason set on failure. databaseFile is not opened; it only gives the folder,
// which must be the same so that swapIn can later rename the result over it. The file is deleted
// with the returned object unless the caller turns auto-remove off, as swapIn does after the
// rename.
std::unique_ptr<QTemporaryFile> Build(const QString& chosenFile, const QString& databaseFile,
                                      QString* reason) {
    // Created owner-only before a byte of the guests' data goes in.
    auto candidate = std::make_unique<QTemporaryFile>(QFileInfo(databaseFile).absolutePath() +
                                                      QStringLiteral("/.Data_XXXXXX.restore"));
    if (!candidate->open() || !candidate->setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        *reason = QStringLiteral("无法在数据目录中创建临时文件：%1").arg(candidate->errorString());
        return nullptr;
    }
    // Closing keeps the file and its name. SQLite opens it by that name and takes a file of zero
    // length as a new, empty database.
    candidate->close();
    {
        // The block closes both connections before the candidate is handed over, so the caller can
        // open, change and rename the file with none of them left on it.
        const SqliteFile source(chosenFile, SQLITE_OPEN_READONLY, SqliteFile::Trust::Untrusted);
        const SqliteFile fresh(candidate->fileName(), SQLITE_OPEN_READWRITE);
        // The connections close first on this return too; then the candidate is destroyed and
        // takes the half-filled file with it.
        if (!fill(source, fresh, reason))
            return nullptr;
    }
    return candidate;
}

} // namespace RestoreCandidate
