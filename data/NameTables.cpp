// Statements of the ID/Name tables and of a table's newest rows.
#include "data/NameTables.h"

#include "data/ADOHelper.h"

namespace MyHelper {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;

QString NameGridStatement(const QString& table) {
    return JoinLines({QStringLiteral(" select * "), QStringLiteral(" from ") + table,
                      QStringLiteral(" order by ID desc ")});
}

// The descending order is what makes the 30 rows the newest ones: "top" counts after sorting, so
// without it they could be any 30. "top N" is Jet's form, which JetSql rewrites for the database
// in use.
QString TopRowsStatement(const QString& table) {
    return JoinLines({QStringLiteral(" select top 30 * "), QStringLiteral(" from ") + table,
                      QStringLiteral(" order by id desc ")});
}

namespace {
// Leaves ID out, so the table itself has to number the new row. With tb_Remark and 'abc' the text
// reads insert into tb_Remark(Name) values('abc'); the quotes come from the caller.
QString insertStatement(const QString& table, const QString& quotedName) {
    return JoinLines({QStringLiteral(" insert into ") + table + QStringLiteral("(Name)"),
                      QStringLiteral(" values(") + quotedName + QStringLiteral(")")});
}
QString updateStatement(const QString& table, const QString& id, const QString& quotedName) {
    return JoinLines({QStringLiteral(" update ") + table, QStringLiteral(" set   Name=") + quotedName,
                      QStringLiteral(" where ID  =") + id});
}
// An empty id leaves the condition unfinished, so the statement fails to parse instead of deleting
// every row.
QString deleteStatement(const QString& table, const QString& id) {
    return JoinLines({QStringLiteral(" delete from ") + table, QStringLiteral(" where ID =") + id});
}
// The where text has to single out the same row as the statement it accompanies; only an insert
// passes added as true.
AuditTrail::Rows nameRows(const QString& table, const QString& where, bool added = false) {
    return {table, {QStringLiteral("ID"), QStringLiteral("Name")}, where, added};
}
} // namespace

bool InsertName(const QString& table, const QString& quotedName) {
    return ADOHelper::ExecInsert(insertStatement(table, quotedName), kAccess);
}

bool UpdateName(const QString& table, const QString& id, const QString& quotedName) {
    return ADOHelper::ExecUpdate(updateStatement(table, id, quotedName), kAccess);
}

bool DeleteById(const QString& table, const QString& id) {
    return ADOHelper::ExecDelete(deleteStatement(table, id), kAccess);
}

bool InsertName(const QString& table, const QString& quotedName, const AuditTrail::Entry& entry) {
    // The new ID is unknown until the insert has run, so the row is found as the table's highest
    // ID. This relies on new rows being numbered upwards.
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecInsert"), insertStatement(table, quotedName),
        nameRows(table, QStringLiteral("ID = (select max(ID) from %1)").arg(table), true), entry);
}

bool UpdateName(const QString& table, const QString& id, const QString& quotedName,
                const AuditTrail::Entry& entry) {
    // The update leaves ID alone, so one condition finds the row both before and after the change.
    return AuditTrail::ExecRecorded(QStringLiteral("ExecUpdate"), updateStatement(table, id, quotedName),
                                    nameRows(table, QStringLiteral("ID =") + id), entry);
}

bool DeleteById(const QString& table, const QString& id, const AuditTrail::Entry& entry) {
    // After the delete this condition matches nothing, so the old ID and Name can only be read
    // beforehand.
    return AuditTrail::ExecRecorded(QStringLiteral("ExecDelete"), deleteStatement(table, id),
                                    nameRows(table, QStringLiteral("ID =") + id), entry);
}

} // namespace MyHelper
