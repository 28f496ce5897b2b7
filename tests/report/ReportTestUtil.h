#pragma once
// Small helpers shared by the report tests: inline templates and the shipped template folder.
#include "report/Fr3Format.h"
#include "report/PreparedReport.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdlib>

namespace reporttest {

// A template of one page (A4 portrait, 10 mm margins unless pageAttrs says otherwise).
inline QByteArray
Fr3(const QString& pageBody,
    const QString& pageAttrs = QStringLiteral("PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" "
                                              "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\"")) {
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n<TfrxReportPage Name=\"Page1\" ") +
            pageAttrs + QStringLiteral(">\n") + pageBody +
            QStringLiteral("\n</TfrxReportPage>\n</TfrxReport>\n"))
        .toUtf8();
}

inline QString TemplateFolder() {
    return QString::fromLocal8Bit(std::getenv("LANTING_SOURCE_DIR")) + QStringLiteral("/Data/Template");
}

inline QStringList ShippedTemplateNames() {
    return {QStringLiteral("三等分（固定行数）"), QStringLiteral("三等分（自适应行数）"),
            QStringLiteral("二等分（固定行数）"), QStringLiteral("二等分（自适应行数）"),
            QStringLiteral("A4纸张（固定行数）"), QStringLiteral("A4纸张（自适应行数）"),
            QStringLiteral("三等分无明细")};
}

inline QString TemplatePath(const QString& name) {
    return TemplateFolder() + QLatin1Char('/') + name + QStringLiteral(".fr3");
}

// Pairs of text items on a page whose boxes overlap by more than half a pixel each way.
inline QStringList OverlappingTexts(const report::PreparedPage& page) {
    QStringList result;
    const auto& items = page.items;
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].type != report::ItemType::Text)
            continue;
        for (int j = i + 1; j < items.size(); ++j) {
            if (items[j].type != report::ItemType::Text)
                continue;
            const QRectF r = items[i].rect.intersected(items[j].rect);
            if (r.width() > 0.5 && r.height() > 0.5)
                result.append(items[i].objectName + QStringLiteral(" / ") + items[j].objectName);
        }
    }
    return result;
}

} // namespace reporttest
