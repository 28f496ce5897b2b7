#pragma once
// The store of the ID/Name tables (tb_Remark) and of the newest rows of a table: every statement of
// the list helpers is built here; app/MyHelper.h puts the rows into grids and drop-down lists.
#include "data/AuditTrail.h"

#include <QString>

namespace MyHelper {

// All rows, newest first.
QString NameGridStatement(const QString& table);
// At most the 30 newest rows.
QString TopRowsStatement(const QString& table);

// name arrives quoted, ID as the bare number; true when a row changed.
bool InsertName(const QString& table, const QString& quotedName);
bool UpdateName(const QString& table, const QString& id, const QString& quotedName);
bool DeleteById(const QString& table, const QString& id);

// The same, each with its row in the audit trail (entry: user, action and object; the row's ID and Name
// before and after are added), written in the change's transaction.
bool InsertName(const QString& table, const QString& quotedName, const AuditTrail::Entry& entry);
bool UpdateName(const QString& table, const QString& id, const QString& quotedName,
                const AuditTrail::Entry& entry);
bool DeleteById(const QString& table, const QString& id, const AuditTrail::Entry& entry);

} // namespace MyHelper
