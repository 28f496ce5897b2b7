#include "data/SearchFileHelper.h"

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>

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
    // Ordered as the desktop's file lists order names: letters without regard to case, digit runs
    // by their value ("模板2" before "模板10"), Chinese by its reading.
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

} // namespace SearchFileHelper
