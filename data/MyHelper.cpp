/*
 * Runs the list statements through ADOHelper with kAccess and puts the resulting rows into grids
 * and drop-down lists; two more functions list the template folder's files in the same kinds of
 * widget. Table, field, ID and name texts are joined into the SQL as they arrive, so names must
 * come already quoted and IDs as bare numbers. Inserting, updating or deleting touches no widget:
 * the caller binds the grid again to show the change.
 */
#include "data/MyHelper.h"

#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/SearchFileHelper.h"
#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QGroupBox>

namespace MyHelper {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;

void BindGrid(const QString& statement, const QStringList& fields, StringGrid* grid, QGroupBox* groupBox) {
    ResultSet query;
    ADOHelper::GetQuery(query, statement, kAccess);
    QVector<QStringList> rows;
    // recordCount() throws on a result set that is not open, so in that case the grid and the
    // title keep what they showed before.
    rows.reserve(query.recordCount());
    for (query.first(); !query.eof(); query.next()) {
        // The size is read before the row is appended, so the first row gets 1. This column is a
        // position in the list, not the record's ID.
        QStringList row{QString::number(rows.size() + 1)};
        for (const QString& field : fields)
            row << query.fieldAsString(field);
        rows.append(std::move(row));
    }
    // The title must be set before the rows are moved into the grid below, as the moved-from
    // vector's size can no longer be relied on.
    if (groupBox)
        groupBox->setTitle(QStringLiteral("记录总数: ") + QString::number(rows.size()));
    grid->setRows(std::move(rows));
}

void BindNameGrid(const QString& table, StringGrid* grid, QGroupBox* groupBox) {
    BindGrid(JoinLines({QStringLiteral(" select * "), QStringLiteral(" from ") + table,
                        QStringLiteral(" order by ID desc ")}),
             {QStringLiteral("ID"), QStringLiteral("Name")}, grid, groupBox);
}

bool InsertName(const QString& table, const QString& quotedName) {
    return ADOHelper::ExecInsert(
        JoinLines({QStringLiteral(" insert into ") + table + QStringLiteral("(Name)"),
                   QStringLiteral(" values(") + quotedName + QStringLiteral(")")}),
        kAccess);
}

bool UpdateName(const QString& table, const QString& id, const QString& quotedName) {
    return ADOHelper::ExecUpdate(
        JoinLines({QStringLiteral(" update ") + table, QStringLiteral(" set   Name=") + quotedName,
                   QStringLiteral(" where ID  =") + id}),
        kAccess);
}

bool DeleteById(const QString& table, const QString& id) {
    return ADOHelper::ExecDelete(
        JoinLines({QStringLiteral(" delete from ") + table, QStringLiteral(" where ID =") + id}), kAccess);
}

// The descending order decides which 30 rows are taken, so the highest ids are the ones listed.
void BindTopComboBox(const QString& table, const QString& field, QComboBox* box) {
    ADOHelper::BindComboBox1(box,
                             JoinLines({QStringLiteral(" select top 30 * "), QStringLiteral(" from ") + table,
                                        QStringLiteral(" order by id desc ")}),
                             field, kAccess);
}

void BindNameComboBox(const QString& table, QComboBox* box) {
    BindTopComboBox(table, QStringLiteral("Name"), box);
}

void LoadTemplateComboBox(QComboBox* box) {
    SearchFileHelper::SearchFilesToComboBox(AppPaths::TemplateFolder(), box, true, kTemplateExtension);
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

void LoadTemplateGrid(StringGrid* grid) {
    SearchFileHelper::SearchFilesToGrid(AppPaths::TemplateFolder(), grid, true, kTemplateExtension);
}

} // namespace MyHelper
