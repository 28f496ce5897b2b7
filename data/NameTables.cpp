// Statements of the ID/Name tables and of a table's newest rows.
#include "data/NameTables.h"

#include "data/ADOHelper.h"

namespace MyHelper {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;

// Newest first means highest ID first, so it relies on IDs growing with each insert.
QString NameGridStatement(const QString& table) {
    return JoinLines({QStringLiteral(" select * "), QStringLiteral(" from ") + table,
                      QStringLiteral(" order by ID desc ")});
}

// The limit applies to the sorted rows: with ids 1 to 100 the statement yields 100 down to 71.
QString TopRowsStatement(const QString& table) {
    return JoinLines({QStringLiteral(" select top 30 * "), QStringLiteral(" from ") + table,
                      QStringLiteral(" order by id desc ")});
}

// Only Name is given a value; the ID is left to the database.
bool InsertName(const QString& table, const QString& quotedName) {
    return ADOHelper::ExecInsert(
        JoinLines({QStringLiteral(" insert into ") + table + QStringLiteral("(Name)"),
                   QStringLiteral(" values(") + quotedName + QStringLiteral(")")}),
        kAccess);
}

// For tb_Remark, 7 and 'x' this sets Name='x' where ID is 7.
bool UpdateName(const QString& table, const QString& id, const QString& quotedName) {
    return ADOHelper::ExecUpdate(
        JoinLines({QStringLiteral(" update ") + table, QStringLiteral(" set   Name=") + quotedName,
                   QStringLiteral(" where ID  =") + id}),
        kAccess);
}

// The where clause alone limits what is deleted, so id must be one bare number.
bool DeleteById(const QString& table, const QString& id) {
    return ADOHelper::ExecDelete(
        JoinLines({QStringLiteral(" delete from ") + table, QStringLiteral(" where ID =") + id}), kAccess);
}

} // namespace MyHelper
