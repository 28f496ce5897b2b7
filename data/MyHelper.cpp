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

void BindNameGrid(const QString& table, StringGrid* grid, QGroupBox* groupBox) {
    ResultSet query;
    ADOHelper::GetQuery(query,
                        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from ") + table,
                                   QStringLiteral(" order by ID desc ")}),
                        kAccess);
    QVector<QStringList> rows;
    rows.reserve(query.recordCount());
    for (query.first(); !query.eof(); query.next())
        rows.append({QString::number(rows.size() + 1), query.fieldAsString(QStringLiteral("ID")),
                     query.fieldAsString(QStringLiteral("Name"))});
    groupBox->setTitle(QStringLiteral("记录总数: ") + QString::number(rows.size()));
    grid->setRows(std::move(rows));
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
