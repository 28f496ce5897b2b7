/*
 * Turns statements and the template folder into filled grids and drop-downs. BindNameGrid goes
 * through BindGrid, which lets query errors reach its caller, while the table drop-downs go
 * through the guarded ADOHelper::BindComboBox1. The template helpers list file names instead of
 * rows.
 */
#include "app/MyHelper.h"

#include "app/ListWidgets.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QGroupBox>

namespace MyHelper {

void BindGrid(const QString& statement, const QStringList& fields, StringGrid* grid, QGroupBox* groupBox) {
    ResultSet query;
    ADOHelper::GetQuery(query, statement, ADOHelper::kAccess);
    QVector<QStringList> rows;
    rows.reserve(query.recordCount());
    for (query.first(); !query.eof(); query.next()) {
        // rows.size() does not count this row yet, so the third row gets 2 + 1 = 3 in column 0 and
        // its fields follow from column 1.
        QStringList row{QString::number(rows.size() + 1)};
        for (const QString& field : fields)
            row << query.fieldAsString(field);
        rows.append(std::move(row));
    }
    if (groupBox)
        groupBox->setTitle(QStringLiteral("记录总数: ") + QString::number(rows.size()));
    // Comes after the caption, which still needs the row count that the move gives away.
    grid->setRows(std::move(rows));
}

void BindNameGrid(const QString& table, StringGrid* grid, QGroupBox* groupBox) {
    BindGrid(NameGridStatement(table), {QStringLiteral("ID"), QStringLiteral("Name")}, grid, groupBox);
}

void BindTopComboBox(const QString& table, const QString& field, QComboBox* box) {
    ADOHelper::BindComboBox1(box, TopRowsStatement(table), field, ADOHelper::kAccess);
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
