#include "data/SearchFileHelper.h"

#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QDir>

namespace SearchFileHelper {

QStringList SearchFiles(const QString& folder, bool stripExtension, const QString& extension) {
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            continue;
        const QString name = entry.fileName();
        const QString lastFour = name.right(4);
        if (!extension.isEmpty() && lastFour != extension)
            continue;
        if (stripExtension) {
            QString stripped = name;
            stripped.remove(stripped.indexOf(lastFour, 0, Qt::CaseInsensitive), lastFour.size());
            names << stripped;
        } else {
            names << name;
        }
    }
    return names;
}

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
    for (int i = 0; i < names.size(); ++i)
        rows.append({QString::number(i + 1), names[i]});
    grid->setRows(std::move(rows));
}

} // namespace SearchFileHelper
