// Drop-down boxes and grids filled from statements and folders.
#include "app/ListWidgets.h"

#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/LayerError.h"
#include "data/SearchFileHelper.h"
#include "widgets/StringGrid.h"

#include <QComboBox>

namespace ADOHelper {

// The box is cleared only after GetQuery returns, so a throwing statement leaves the old items
// standing, while a throw in the row loop leaves the box empty. A result of 0 can mean no rows as
// well as a failure.
int BindComboBox1(QComboBox* box, const QString& statement, const QString& column, const QString& kind) {
    return Guarded(QStringLiteral("BindComboBox1"), 0, [&] {
        ResultSet query;
        GetQuery(query, statement, kind);
        query.first();
        box->clear();
        QStringList items;
        items.reserve(query.recordCount());
        for (; !query.eof(); query.next())
            items << query.fieldAsString(column);
        box->addItems(items);
        box->setCurrentIndex(0);
        return query.recordCount();
    });
}

void SetComboBoxItemIndex(QComboBox* box, const QString& text) {
    Guarded(QStringLiteral("SetComboBoxItemIndex"), false, [&] {
        // Thrown inside the lambda, so a missing box goes through Guarded like other errors.
        if (!box)
            throw EAppError(QStringLiteral("下拉框不存在。"));
        // Dropping the selection first makes the choice below a change of index even for the item
        // already selected, so currentIndexChanged is emitted.
        box->setCurrentIndex(-1);
        const int count = box->count();
        for (int i = 0; i < count; ++i) {
            if (box->itemText(i) == text) {
                box->setCurrentIndex(i);
                return true;
            }
        }
        // No item matched: with the items A and B and the text C, A is selected.
        if (count > 0)
            box->setCurrentIndex(0);
        return true;
    });
}

} // namespace ADOHelper

namespace SearchFileHelper {

void SearchFilesToComboBox(const QString& folder, QComboBox* box, bool stripExtension,
                           const QString& extension) {
    box->clear();
    box->addItems(SearchFiles(folder, stripExtension, extension));
}

void SearchFilesToGrid(const QString& folder, StringGrid* grid, bool stripExtension,
                       const QString& extension) {
    const QStringList names = SearchFiles(folder, stripExtension, extension);
    QVector<QStringList> rows;
    rows.reserve(names.size());
    // Numbers start at 1: the names a and b become {1, a} and {2, b}.
    for (int i = 0; i < names.size(); ++i)
        rows.append({QString::number(i + 1), names[i]});
    grid->setRows(std::move(rows));
}

} // namespace SearchFileHelper
