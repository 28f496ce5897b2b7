/*
 * Copies six tables from the SQLite file to the PostgreSQL server. The file is read completely
 * into memory as SQL literals and closed before the server is contacted. Then one server
 * transaction checks that the target is empty, clears the fixed rows, inserts the tables, sets the
 * receipt counter, compares the row counts and adds the audit row. An error inside it rolls the
 * transaction back, and the outer handlers turn the exception into the result's message.
 */
#include "data/ServerMigration.h"

#include "data/ADOHelper.h"
#include "data/EngineConnection.h"
#include "data/Settings.h"
#include "data/SqliteFile.h"

#include <QVector>

namespace ServerMigration {
namespace {

// In the order the tables are copied; the fixed rows of the last two are replaced by the file's.
const char* const kDataTables[] = {"tb_Room", "tb_Remark", "tb_ReceiptMain", "tb_ReceiptDetail"};
// Copied before the data tables. A new server database may already hold one row in each of these.
const char* const kFixedTables[] = {"tb_User", "tb_PrintSetting"};
constexpr int kRowsPerInsert = 200;

struct Table {
    QString name;
    QStringList columns;
    QVector<QStringList> rows; // each value already a literal: NULL, a number or a quoted text
};

// A table of the file with each value already a literal.
Table readTable(const SqliteFile& file, const QString& name) {
    // The columns come from the file itself, so the server's table must have each of them under
    // the same name.
    auto read = file.literalRows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(name));
    if (!read)
        throw EDatabaseError(QStringLiteral("无法读取表 %1：%2").arg(name, file.errorText()));
    Table table{name, {}, std::move(read->rows)};
    for (const QString& column : read->columns)
        table.columns << QStringLiteral("[%1]").arg(column);
    return table;
}

int countRows(ADOHelper::Engine::Connection& server, const QString& table) {
    ResultSet rows;
    server.run(QStringLiteral(" select count(*) as n from ") + table, &rows);
    rows.first();
    return rows.fieldAsInteger(QStringLiteral("n"));
}

// Runs inside the copy's transaction and before the first delete. One row in tb_User passes, two
// refuse the copy.
void refuseUnlessEmpty(ADOHelper::Engine::Connection& server) {
    for (const char* table : kDataTables)
        if (countRows(server, QLatin1String(table)) > 0)
            throw EDatabaseError(QStringLiteral("服务器上的数据库不是空的（%1 已有数据），未复制任何数据。")
                                     .arg(QLatin1String(table)));
    for (const char* table : kFixedTables)
        if (countRows(server, QLatin1String(table)) > 1)
            throw EDatabaseError(QStringLiteral("服务器上的数据库不是空的（%1 已有数据），未复制任何数据。")
                                     .arg(QLatin1String(table)));
}

// done runs on across the tables, so progress covers the whole copy; it counts rows sent, not yet
// committed. The table needs an id column for the sequence call at the end: with a highest id of
// 41 the next new row gets 42, and an empty table starts at 1.
void insertRows(ADOHelper::Engine::Connection& server, const Table& table, int& done, int total,
                const std::function<void(int, int)>& progress) {
    const QString head =
        QStringLiteral(" insert into %1 (%2) values ").arg(table.name, table.columns.join(u','));
    // 450 rows go out as 200, 200 and 50. An empty table sends no insert, which would be invalid
    // without values.
    for (qsizetype from = 0; from < table.rows.size(); from += kRowsPerInsert) {
        QStringList values;
        const qsizetype to = std::min(from + kRowsPerInsert, table.rows.size());
        for (qsizetype r = from; r < to; ++r)
            values << QLatin1Char('(') + table.rows[r].join(u',') + QLatin1Char(')');
        server.run(head + values.join(u','), nullptr);
        done += int(to - from);
        if (progress)
            progress(done, total);
    }
    // New rows added later on the server take identities after the copied ones.
    server.run(
        QStringLiteral(" select setval(pg_get_serial_sequence('%1', 'id'), (select coalesce(max(id), 0) "
                       "+ 1 from %1), false)")
            .arg(table.name.toLower()),
        nullptr);
}

} // namespace

CopyResult CopyEmbeddedToServer(const QString& databaseFile, const QString& serverConnString,
                                const QString& runningNumber, const std::function<void(int, int)>& progress,
                                const QString& auditRow) {
    CopyResult result;
    try {
        QList<Table> tables;
        {
            // Lives only in this block, so the file is closed during the slower work on the
            // server.
            const SqliteFile file(databaseFile, SQLITE_OPEN_READONLY);
            if (!file.isOpen())
                throw EDatabaseError(
                    QStringLiteral("无法打开数据库文件“%1”：%2").arg(databaseFile, file.errorText()));
            for (const char* name : kFixedTables)
                tables << readTable(file, QLatin1String(name));
            for (const char* name : kDataTables)
                tables << readTable(file, QLatin1String(name));
        }
        int total = 0;
        for (const Table& table : tables)
            total += int(table.rows.size());

        if (serverConnString.isEmpty())
            throw EDatabaseError(QStringLiteral("没有服务器的连接信息，未复制任何数据。"));
        const auto server = ADOHelper::Engine::OpenPostgreSql(serverConnString);
        server->beginWrite();
        // Starts once the transaction is open; a failed connection goes straight to the outer
        // handlers with nothing to roll back.
        try {
            refuseUnlessEmpty(*server);
            // The file's rows bring their own identities, which could clash with those of the
            // fixed rows.
            for (const char* table : kFixedTables)
                server->run(QStringLiteral(" delete from ") + QLatin1String(table), nullptr);
            int done = 0;
            for (const Table& table : tables)
                insertRows(*server, table, done, total, progress);
            server->run(QStringLiteral(" update tb_Counter set Value=%1 where Name=%2")
                            .arg(ADOHelper::Quoted(runningNumber),
                                 ADOHelper::Quoted(Settings::ReceiptNOBeginNum.name)),
                        nullptr);
            for (const Table& table : tables) {
                // The count sees the transaction's own inserts, so a difference is found while
                // everything can still be undone.
                const int counted = countRows(*server, table.name);
                if (counted != table.rows.size())
                    throw EDatabaseError(
                        QStringLiteral("复制后核对行数不符：%1 在文件中 %2 行，在服务器上 %3 行，"
                                       "复制已撤销。")
                            .arg(table.name)
                            .arg(table.rows.size())
                            .arg(counted));
                result.counts << qMakePair(table.name, counted);
            }
            if (!auditRow.isEmpty())
                server->run(auditRow, nullptr);
            server->commit();
        } catch (...) {
            // Catches every type, so an exception thrown by progress also undoes the copy before
            // it travels on.
            server->rollback();
            throw;
        }
        QStringList parts;
        for (const auto& count : result.counts)
            parts << QStringLiteral("%1 %2 行").arg(count.first).arg(count.second);
        // Set after the commit has returned, so true means that the rows are on the server.
        result.copied = true;
        result.message =
            QStringLiteral("已将本机数据库复制到服务器，行数核对无误：") + parts.join(QStringLiteral("，"));
    } catch (const EAppError& e) {
        // Tables counted before the error may already be listed, though their rows were rolled
        // back.
        result.counts.clear();
        result.message = e.message();
    } catch (const std::exception& e) {
        result.counts.clear();
        result.message = QString::fromLocal8Bit(e.what());
    }
    return result;
}

} // namespace ServerMigration
