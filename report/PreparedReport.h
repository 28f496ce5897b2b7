#pragma once
// The pages a report run produces: display lists of positioned items, in pixels at 96 dpi with the
// origin at the paper's top-left corner. Painting, printing, PDF export and the tests all read these.
#include "report/HtmlText.h"
#include "report/ReportModel.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace report {

enum class ItemType { Text, Picture, Line, Shape, Barcode };

struct DisplayItem {
    ItemType type = ItemType::Text;
    QString objectName; // the template object it was made from
    QString bandName;   // the band it was printed in (empty for page objects)
    QRectF rect;        // the object's box on the page

    // Text: the lines that fit, already broken; drawn from textTop below rect.top(), one every
    // lineAdvance, each fontHeight high, inside rect less gapX on both sides.
    QStringList lines;
    QList<bool> lineEndsParagraph; // haBlock justifies every line except a paragraph's last
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    double gapX = 0;
    double textTop = 0;
    double fontHeight = 0;
    double lineAdvance = 0;
    // A memo with HTML: the styled stretches of each line, positions counted within the line.
    QList<QList<TextRun>> lineRuns;
    // A shrink-to-fit text cut with "…" in its box: the whole of it, for the preview's tooltip.
    QString fullText;

    FrameSpec frame;
    qint64 fillColor = kColorNone;

    // Picture
    QImage image;
    bool center = false;
    bool stretched = true;
    bool keepAspectRatio = true;

    // Line: from p1 to p2, drawn with the frame's width, colour and style.
    QPointF p1, p2;

    // Shape
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 0;

    // Barcode: the bar type and the data it encodes; a 1D code prints the data under its bars in
    // `font` when showText is set.
    QString barType;
    QString barcodeData;
    bool showText = false;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct PreparedPage {
    double widthMm = 210, heightMm = 297; // as printed; landscape pages are wider than high
    Orientation orientation = Orientation::Portrait;
    int run = 0;             // the build that made the page (0 for the first)
    int pageInRun = 0;       // counted from 0 within its run
    double usedBottomPx = 0; // where the last run's body ended (for continuing on the same paper)
    double footerTopPx = 0;  // where the page footer area begins
    QList<DisplayItem> items;

    double widthPx() const { return MmToPx(widthMm); }
    double heightPx() const { return MmToPx(heightMm); }
};

struct PreparedReport {
    QList<PreparedPage> pages;
    int copies = 1;
    int runs = 0;

    void clear() {
        pages.clear();
        runs = 0;
    }
    bool isEmpty() const { return pages.isEmpty(); }
    int pageCount() const { return int(pages.size()); }

    // Inspection helpers: the text items of a page in display order, the item made from an object.
    QStringList texts(int page) const;
    const DisplayItem* findItem(int page, const QString& objectName, int occurrence = 0) const;
    QList<const DisplayItem*> itemsOf(int page, const QString& objectName) const;
};

} // namespace report
