/*
 * Writes and reads the rows of tb_AuditLog. For a database change, ExecRecorded takes a snapshot
 * of the affected rows, runs the statement, takes a second snapshot and inserts the log row, all
 * in one transaction; Append inserts a finished entry in a transaction of its own. Both build
 * their SQL through InsertStatement. Read turns a filter into conditions and returns entries,
 * while Users and Actions supply the distinct values to filter by.
 */
#include "data/AuditTrail.h"

#include "values/SystemFormats.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace AuditTrail {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;
using ADOHelper::Quoted;

QString InsertStatement(const Entry& entry) {
    const QString time =
        entry.time.isEmpty() ? QDateTime::currentDateTime().toString(SystemFormats::kDateTime) : entry.time;
    // The six values are filled in by a single arg call, so a "%1" inside a user's text stays as
    // it is. Chained calls would replace it.
    return JoinLines({QStringLiteral(" insert into tb_AuditLog (LogTime, UserName, Operation, Target, "
                                     "OldValue, NewValue) "),
                      QStringLiteral(" values (%1, %2, %3, %4, %5, %6)")
                          .arg(Quoted(time), Quoted(entry.user), Quoted(entry.action), Quoted(entry.object),
                               Quoted(entry.before), Quoted(entry.after))});
}

// QJsonObject sorts its keys, so the order of the fields is not kept, and of two fields with the
// same name the last one wins.
QString Compact(const QList<QPair<QString, QString>>& fields) {
    QJsonObject object;
    for (const auto& field : fields)
        object.insert(field.first, field.second);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Needs a table with an ID column, which fixes the order of the array. Values are matched to names
// by position, and each is stored as a JSON string.
QString Snapshot(ADOHelper::Transaction& transaction, const Rows& rows) {
    ResultSet found;
    transaction.Query(found, QStringLiteral(" select %1 from %2 where %3 order by ID")
                                 .arg(rows.columns.join(QStringLiteral(", ")), rows.table, rows.where));
    QJsonArray all;
    for (int r = 0; r < found.recordCount(); ++r) {
        QJsonObject object;
        for (int c = 0; c < rows.columns.size(); ++c)
            object.insert(rows.columns[c], found.valueAt(r, c));
        all.append(object);
    }
    if (all.isEmpty())
        return QString();
    // One row gives {"a":"1"}, two give [{"a":"1"},{"a":"2"}], so a reader of the text has to
    // accept both shapes.
    const QJsonDocument document =
        all.size() == 1 ? QJsonDocument(all.first().toObject()) : QJsonDocument(all);
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// The same condition picks the rows before and after the statement, so it must still match them
// once they are changed; an ID does. After a delete it finds nothing and the after text is empty.
bool ExecRecorded(const QString& functionName, const QString& statement, const Rows& rows, Entry entry) {
    return ADOHelper::RunInTransaction(functionName, kAccess, [&](ADOHelper::Transaction& transaction) {
        // A rerun after another writer's lock starts from the values as they are then.
        Entry row = entry;
        // For added rows the caller's own before text is kept.
        if (!rows.added)
            row.before = Snapshot(transaction, rows);
        // Like the plain write: a statement that changes no row fails quietly, and leaves no row here.
        if (transaction.Exec(statement) == 0)
            return false;
        // Read behind the statement but inside its transaction, so it shows the new values before
        // they are committed.
        row.after = Snapshot(transaction, rows);
        transaction.Exec(InsertStatement(row));
        return true;
    });
}

bool Append(const Entry& entry) {
    // Index 0 marks the insert as one that must change a row; otherwise the call fails.
    return ADOHelper::ExecTransaction({InsertStatement(entry)}, kAccess, {0});
}

namespace {

QString dayStart(const QDate& day) {
    return Quoted(day.toString(SystemFormats::kShortDate) + QStringLiteral(" 00:00:00"));
}

// The column name goes into the SQL unquoted, so it must be a fixed name, as both callers pass.
QStringList distinct(const QString& column) {
    ResultSet rows;
    ADOHelper::GetQuery(
        rows,
        QStringLiteral(" select distinct %1 from tb_AuditLog where %1 is not null order by %1").arg(column),
        kAccess);
    QStringList values;
    for (int r = 0; r < rows.recordCount(); ++r)
        values << rows.valueAt(r, 0);
    return values;
}

} // namespace

QVector<Entry> Read(const Filter& filter) {
    // The condition that is always true lets each filter below start with "and", whichever of them
    // are set.
    QStringList where{QStringLiteral(" where 1 = 1 ")};
    if (filter.from.isValid())
        where << QStringLiteral(" and LogTime >= ") + dayStart(filter.from);
    // The end is the start of the next day, exclusive: with 31 March as the last day, 23:59:59 on
    // that day still passes.
    if (filter.to.isValid())
        where << QStringLiteral(" and LogTime < ") + dayStart(filter.to.addDays(1));
    // Both sides are lowered, the column by the engine and the value here, so they have to follow
    // the same rule.
    if (!filter.user.isEmpty())
        where << QStringLiteral(" and LCase(UserName) = ") + Quoted(ADOHelper::JetLower(filter.user));
    if (!filter.action.isEmpty())
        where << QStringLiteral(" and Operation = ") + Quoted(filter.action);
    ResultSet rows;
    // Times are kept to the second, so ID settles the order of rows written within the same one.
    ADOHelper::GetQuery(rows,
                        JoinLines(QStringList{QStringLiteral(" select LogTime, UserName, Operation, Target, "
                                                             "OldValue, NewValue from tb_AuditLog ")} +
                                  where + QStringList{QStringLiteral(" order by LogTime desc, ID desc ")}),
                        kAccess);
    QVector<Entry> entries;
    entries.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r)
        entries.append({rows.valueAt(r, 0), rows.valueAt(r, 1), rows.valueAt(r, 2), rows.valueAt(r, 3),
                        rows.valueAt(r, 4), rows.valueAt(r, 5)});
    return entries;
}

QStringList Users() {
    return distinct(QStringLiteral("UserName"));
}

QStringList Actions() {
    return distinct(QStringLiteral("Operation"));
}

} // namespace AuditTrail
