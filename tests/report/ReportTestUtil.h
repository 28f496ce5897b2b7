#pragma once
// Small helpers shared by the report tests: inline templates and the shipped template folder.
#include "report/Fr3Format.h"
#include "report/PageBuilder.h"
#include "report/PreparedReport.h"

#include <QByteArray>
#include <QDateTime>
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
    return QString::fromLocal8Bit(std::getenv("LANTING_SOURCE_DIR")) + QStringLiteral("/shipped/Template");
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

inline const double kTop = report::MmToPx(10); // the fixtures' top and left margins
inline const QDateTime kNow(QDate(2024, 5, 1), QTime(14, 32, 10));

// One run of the template `xml` over `data`, dated kNow.
inline report::PreparedReport build(const QByteArray& xml, const report::DataSources& data = {},
                                    report::AppendMode mode = report::AppendMode::Replace,
                                    report::PreparedReport prepared = {}) {
    report::BuildOptions options;
    options.append = mode;
    options.now = kNow;
    report::BuildPages(report::ReadFr3(xml), data, prepared, options);
    return prepared;
}

// A memo of the given box and text (escaped) with `extra` attributes.
inline QString memo(const QString& name, const QString& text, double top = 0, double height = 20,
                    const QString& extra = {}, double width = 200) {
    return QStringLiteral("<TfrxMemoView Name=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"%4\" %5 Text=\"%6\"/>")
        .arg(name)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(extra, text.toHtmlEscaped());
}

// A band element 718 px wide with its attributes and objects.
inline QString bandXml(const QString& element, const QString& name, double top, double height,
                       const QString& attrs, const QString& objects) {
    return QStringLiteral("<%1 Name=\"%2\" Top=\"%3\" Height=\"%4\" Width=\"718\" %5>%6</%1>")
        .arg(element, name)
        .arg(top)
        .arg(height)
        .arg(attrs, objects);
}

// Positions as text to a thousandth of a pixel, so that sums of fractions compare equal.
inline QStringList tops(const report::PreparedReport& r, int page, const QString& object) {
    QStringList result;
    for (const report::DisplayItem* item : r.itemsOf(page, object))
        result.append(QString::number(item->rect.top(), 'f', 3));
    return result;
}

inline QStringList ys(const QList<double>& values) {
    QStringList result;
    for (double v : values)
        result.append(QString::number(v, 'f', 3));
    return result;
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
