/*
 * Turns prepared pages of display items into drawing calls on a QPainter, for preview, PDF export
 * and printing alike. PaintPage scales the painter and hands each item to the painter function for
 * its type; those functions share the colour, pen, fill and frame helpers and work in units of 96
 * per inch. ExportPdf and PrintReport set each page's layout before starting that page, then call
 * PaintPage with their device's resolution divided by 96. After the PDF is closed, ExportPdf reads
 * it back and corrects its text maps in place, so that searching and copying find the ordinary
 * ideographs.
 */
#include "report/ReportPainter.h"

#include "report/Barcode.h"
#include "report/ReportError.h"
#include "report/ReportFonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <cmath>

namespace report {

// Colours are stored with red in the lowest byte: 0x0000FF gives red 255, and 0xFF0000 gives blue
// 255. kColorNone yields an invalid QColor, and callers test isValid() to choose between drawing
// nothing and falling back to black.
QColor ToQColor(qint64 stored) {
    if (stored == kColorNone)
        return {};
    if (stored < 0) {
        // System colours: 0xFF0000nn written as a negative number.
        switch (stored + 0x1000000) {
        case 5:  // window
        case 14: // highlight text
            return Qt::white;
        case 15: // button face
            return QColor(0xF0, 0xF0, 0xF0);
        case 16: // button shadow
            return QColor(0xA0, 0xA0, 0xA0);
        default:
            return Qt::black;
        }
    }
    const quint32 v = quint32(stored) & 0xFFFFFF;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

namespace {

// Double has no pen style of its own and comes out solid; paintFrame makes the pair by drawing
// that solid line twice.
Qt::PenStyle penStyle(LineStyle style) {
    switch (style) {
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    case LineStyle::DashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

// Returns a NoPen pen when the line has no colour or no positive width, and callers skip drawing
// on that style. Zero must not reach QPen as a width, because Qt would then draw a hairline one
// device pixel wide.
QPen linePen(const FrameLine& line) {
    const QColor color = ToQColor(line.color);
    if (!color.isValid() || line.width <= 0)
        return QPen(Qt::NoPen);
    // Flat caps end a line exactly at its end points, so paintFrame can add the overlap at the
    // corners itself.
    return QPen(color, std::max(0.01, line.width), penStyle(line.style), Qt::FlatCap, Qt::MiterJoin);
}

QPen framePen(const FrameSpec& frame) {
    return linePen(FrameLine{frame.width, frame.color, frame.style});
}

// Each side is drawn with its own colour, width and style. A double side is two lines of its
// width, one width apart, centred on the box edge.
void paintFrame(QPainter& p, const DisplayItem& item) {
    if (item.frame.sides == 0)
        return;
    for (int i = 0; i < kSideCount; ++i) {
        const auto side = FrameSideIndex(i);
        if (!(item.frame.sides & FrameSpec::sideBit(side)))
            continue;
        const FrameLine line = item.frame.line(side);
        const QPen pen = linePen(line);
        if (pen.style() == Qt::NoPen)
            continue;
        p.setPen(pen);
        const bool twice = line.style == LineStyle::Double;
        // Offsets are measured inwards from the box edge, negative ones going outwards. For a
        // double line of width 2 they are -2 and 2: the strokes cover -3 to -1 and 1 to 3, which
        // leaves a gap of 2 over the edge.
        for (const double d : twice ? QList<double>{-line.width, line.width} : QList<double>{0}) {
            const QRectF r = item.rect.adjusted(d, d, -d, -d);
            // Sides meet at the corners without gaps: each line runs half a pen width past its ends.
            const double h = line.width / 2;
            switch (side) {
            case kSideTop:
                p.drawLine(QPointF(r.left() - h, r.top()), QPointF(r.right() + h, r.top()));
                break;
            case kSideBottom:
                p.drawLine(QPointF(r.left() - h, r.bottom()), QPointF(r.right() + h, r.bottom()));
                break;
            case kSideLeft:
                p.drawLine(QPointF(r.left(), r.top() - h), QPointF(r.left(), r.bottom() + h));
                break;
            default:
                p.drawLine(QPointF(r.right(), r.top() - h), QPointF(r.right(), r.bottom() + h));
                break;
            }
        }
    }
}

// An item without a fill colour leaves whatever was painted below it visible. Callers fill first
// and draw the frame last, so content never covers the frame.
void paintFill(QPainter& p, const DisplayItem& item) {
    const QColor fill = ToQColor(item.fillColor);
    if (fill.isValid())
        p.fillRect(item.rect, fill);
}

// One line of an HTML text: its pieces side by side, each in its run's style and colour.
void paintRichLine(QPainter& p, const QString& line, const QList<TextRun>& runs, const QFont& font,
                   const QColor& color, const QRectF& lineRect, Qt::Alignment align) {
    // Widths are measured while the pieces are collected, because the start position for right and
    // centre alignment depends on the total.
    struct Piece {
        QString text;
        QFont font;
        QColor color;
        double width;
    };
    QList<Piece> pieces;
    // Appends the characters from "from" up to but not including "to". Empty stretches are
    // dropped, so adjacent runs or a run at the start of the line produce no piece between them.
    // Styles are added to a copy of the base font and do not carry over to the next piece.
    auto add = [&](int from, int to, int style, const QColor& runColor) {
        if (to <= from)
            return;
        QFont f = font;
        if (style & kFontBold)
            f.setBold(true);
        if (style & kFontItalic)
            f.setItalic(true);
        if (style & kFontUnderline)
            f.setUnderline(true);
        const QString text = line.mid(from, to - from);
        pieces.append(
            {text, f, runColor.isValid() ? runColor : color, MeasureMetrics(f).horizontalAdvance(text)});
    };
    // Runs must be in ascending order and must not overlap; text between them takes the base
    // style. With 10 characters and one run at start 3, length 4, the pieces are 0 to 3, 3 to 7
    // and 7 to 10.
    int at = 0;
    for (const TextRun& run : runs) {
        add(at, run.start, 0, QColor());
        add(run.start, run.start + run.length, run.style, run.color);
        at = run.start + run.length;
    }
    add(at, int(line.size()), 0, QColor());
    double total = 0;
    for (const Piece& piece : pieces)
        total += piece.width;
    double x = lineRect.left();
    if (total <= lineRect.width()) { // an overlong line starts at the left, like a plain one
        if (align & Qt::AlignRight)
            x = lineRect.right() - total;
        else if (align & Qt::AlignHCenter)
            x = lineRect.left() + (lineRect.width() - total) / 2;
    }
    for (const Piece& piece : pieces) {
        p.setFont(piece.font);
        p.setPen(piece.color);
        p.drawText(QRectF(x, lineRect.top(), piece.width + 1, lineRect.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, piece.text);
        // Advances by the measured width, not by the extra unit given to the drawing rectangle, so
        // pieces join without gaps.
        x += piece.width;
    }
    // paintText takes the colour of the next rich line from the painter's pen and draws plain
    // lines with the current font, so both must be put back here.
    p.setFont(font);
    p.setPen(color);
}

// Draws the already broken lines of an item; no wrapping happens here. Fill and frame are painted
// even when there are no lines.
void paintText(QPainter& p, const DisplayItem& item) {
    paintFill(p, item);
    if (!item.lines.isEmpty()) {
        QFont font = MakeQFont(item.font);
        QColor color = ToQColor(item.font.color);
        p.setPen(color.isValid() ? color : QColor(Qt::black));
        p.setFont(font);
        p.save();
        // Clip sideways to the box; lines that overhang vertically by a little stay visible.
        p.setClipRect(item.rect.adjusted(-1, -item.fontHeight, 1, item.fontHeight), Qt::IntersectClip);
        const QRectF r = item.rect;
        // Stays at zero when the two side gaps together are wider than the box.
        const double width = std::max(0.0, r.width() - 2 * item.gapX);
        Qt::Alignment align = Qt::AlignLeft;
        if (item.hAlign == HAlign::Right)
            align = Qt::AlignRight;
        else if (item.hAlign == HAlign::Center)
            align = Qt::AlignHCenter;
        for (int i = 0; i < item.lines.size(); ++i) {
            const QString& line = item.lines[i];
            // Positions come from the index, so a skipped empty line still takes up its height.
            if (line.isEmpty())
                continue;
            // With textTop 2 and lineAdvance 15, the line at index 2 starts 32 below the top of
            // the box.
            const QRectF lineRect(r.left() + item.gapX, r.top() + item.textTop + i * item.lineAdvance, width,
                                  item.fontHeight);
            // Lines with styled runs are not justified: in a Block item align is still AlignLeft,
            // so they start at the left.
            if (i < item.lineRuns.size() && !item.lineRuns[i].isEmpty()) {
                paintRichLine(p, line, item.lineRuns[i], font, p.pen().color(), lineRect, align);
                continue;
            }
            // The last line of a paragraph keeps its natural spacing, as does a line with no entry
            // in lineEndsParagraph. Requiring more than one character also keeps the division
            // below from dividing by zero.
            const bool justify = item.hAlign == HAlign::Block && line.size() > 1 &&
                                 i < item.lineEndsParagraph.size() && !item.lineEndsParagraph[i];
            if (justify) {
                const double natural = MeasureMetrics(font).horizontalAdvance(line);
                // The spare width is shared among the gaps between characters: a line of 11
                // characters measuring 180 in a width of 200 gets 20 / 10 = 2 per gap. A line that
                // already fills the width falls through to the plain drawing below.
                const double extra = (width - natural) / double(line.size() - 1);
                if (extra > 0) {
                    QFont spaced = font;
                    spaced.setLetterSpacing(QFont::AbsoluteSpacing, extra);
                    p.setFont(spaced);
                    p.drawText(lineRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                               line);
                    p.setFont(font);
                    continue;
                }
            }
            // A line wider than its box starts at the box's left edge: what is lost is its end,
            // never both ends of a centred or the start of a right-aligned text.
            const bool overlong =
                item.hAlign != HAlign::Left && MeasureMetrics(font).horizontalAdvance(line) > width;
            p.drawText(lineRect,
                       (overlong ? Qt::AlignLeft : align) | Qt::AlignTop | Qt::TextSingleLine |
                           Qt::TextDontClip,
                       line);
        }
        p.restore();
    }
    paintFrame(p, item);
}

void paintPicture(QPainter& p, const DisplayItem& item) {
    paintFill(p, item);
    if (!item.image.isNull() && !item.rect.isEmpty()) {
        const QRectF box = item.rect;
        QSizeF size = item.image.size(); // one image pixel per 96 dpi pixel when not stretched
        if (item.stretched) {
            // Keeping the ratio fits the whole image inside the box: 200 x 100 in a box of 100 x
            // 100 becomes 100 x 50.
            size = item.keepAspectRatio ? size.scaled(box.size(), Qt::KeepAspectRatio) : box.size();
        }
        QPointF at = box.topLeft();
        // An image larger than the box gets a start point outside it, and the clip then cuts the
        // same amount from opposite sides. Without centring, the right and bottom are cut.
        if (item.center)
            at = box.center() - QPointF(size.width() / 2, size.height() / 2);
        p.save();
        p.setClipRect(box, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(at, size), item.image);
        p.restore();
    }
    paintFrame(p, item);
}

// A retail code as its standard lays it out, stretched to fill the box: guard bars reaching down
// between the digit groups, the digits in the object's font family at the size the layout gives.
void paintRetailSymbol(QPainter& p, const DisplayItem& item, const BarcodeSymbol& symbol) {
    const QRectF box = item.rect;
    const double sx = box.width() / symbol.size.width();
    const double sy = box.height() / symbol.size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF& r : symbol.bars)
        p.drawRect(
            QRectF(box.left() + r.left() * sx, box.top() + r.top() * sy, r.width() * sx, r.height() * sy));
    FontSpec digitFont = item.font;
    const QColor color = ToQColor(item.font.color);
    p.setPen(color.isValid() ? color : QColor(Qt::black));
    for (const BarcodeSymbol::Digits& d : symbol.digits) {
        // The smaller scale keeps digits from outgrowing the tighter direction: size 10 with
        // scales 1.5 and 2 gives a height of -15. The lower limit of 1 keeps the height from
        // rounding to 0 in a tiny box.
        digitFont.height = -std::max(1, int(std::lround(d.size * std::min(sx, sy))));
        const QFont font = MakeQFont(digitFont);
        p.setFont(font);
        const double width = MeasureMetrics(font).horizontalAdvance(d.text);
        // The layout's x is the middle of the digit group, hence half the measured width is taken
        // off; its y is the text baseline.
        p.drawText(QPointF(box.left() + d.at.x() * sx - width / 2, box.top() + d.at.y() * sy), d.text);
    }
}

// The symbol fills the box: a QR code as the largest square centred in it, a 1D code across the
// whole width with its data in a line of text below the bars. What cannot be encoded shows its
// reason in red, so a wrong template is seen in the preview rather than printing a blank.
void paintBarcode(QPainter& p, const DisplayItem& item) {
    paintFill(p, item);
    const QRectF box = item.rect;
    const BarcodeSymbol symbol = EncodeBarcode(item.barType, item.barcodeData, item.showText);
    p.save();
    // The clip is one unit larger than the box so that edges falling just outside it are not
    // shaved off. Each way out below restores the painter before painting the frame, since the
    // frame reaches outside the box.
    p.setClipRect(box.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    if (!symbol.isValid()) {
        QFont font = MakeQFont(FontSpec{kSansFamily, -10, 0, 0});
        p.setFont(font);
        p.setPen(QColor(0xC0, 0, 0));
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("条码：") + symbol.error);
        p.restore();
        paintFrame(p, item);
        return;
    }
    if (!symbol.digits.isEmpty()) {
        paintRetailSymbol(p, item, symbol);
        p.restore();
        paintFrame(p, item);
        return;
    }
    QRectF bars = box;
    const bool text = item.showText && !symbol.twoDimensional;
    QFont font = MakeQFont(item.font);
    // Stays 0 when no text is shown, so the bars of a 1D code then take the full height.
    const double textHeight = text ? MeasureMetrics(font).height() : 0;
    if (symbol.twoDimensional) {
        const double side = std::min(box.width(), box.height());
        bars = QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    } else {
        // The text line is taken off the bottom: a box 50 high with text 14 high leaves 36 for the
        // bars. In a box lower than its text the bars still keep a height of 1.
        bars.setHeight(std::max(1.0, box.height() - textHeight));
    }
    const double sx = bars.width() / symbol.size.width();
    // A 1D symbol has no vertical scale: below, its bars ignore their own top and height and span
    // the whole bar area.
    const double sy = symbol.twoDimensional ? bars.height() / symbol.size.height() : 1.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QRectF& r : symbol.bars) {
        const QRectF mapped =
            symbol.twoDimensional
                ? QRectF(bars.left() + r.left() * sx, bars.top() + r.top() * sy, r.width() * sx,
                         r.height() * sy)
                : QRectF(bars.left() + r.left() * sx, bars.top(), r.width() * sx, bars.height());
        p.drawRect(mapped);
    }
    if (text) {
        p.setFont(font);
        const QColor color = ToQColor(item.font.color);
        p.setPen(color.isValid() ? color : QColor(Qt::black));
        // The text is the item's data as given, centred under the bars across the full box width.
        p.drawText(QRectF(box.left(), bars.bottom(), box.width(), textHeight),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, item.barcodeData);
    }
    p.restore();
    paintFrame(p, item);
}

// Runs between the item's two points rather than along its rect, using the frame's common width,
// colour and style.
void paintLine(QPainter& p, const DisplayItem& item) {
    QPen pen = framePen(item.frame);
    if (pen.style() == Qt::NoPen)
        return;
    // Horizontal and vertical lines are drawn without antialiasing, which keeps their edges sharp;
    // slanted ones need it to avoid visible steps.
    const bool slanted = item.p1.x() != item.p2.x() && item.p1.y() != item.p2.y();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, slanted);
    p.setPen(pen);
    p.drawLine(item.p1, item.p2);
    p.restore();
}

// Outline and fill are independent: with a NoPen pen a closed shape is still filled, and without a
// fill colour it is only outlined. The two diagonals are plain lines, so the brush has no effect
// on them.
void paintShape(QPainter& p, const DisplayItem& item) {
    const QRectF r = item.rect;
    const QColor fill = ToQColor(item.fillColor);
    QPen pen = framePen(item.frame);
    p.save();
    p.setPen(pen);
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    switch (item.shape) {
    case ShapeKind::Rectangle:
        p.drawRect(r);
        break;
    case ShapeKind::RoundRectangle: {
        p.setRenderHint(QPainter::Antialiasing, true);
        // A curve of 3 gives a radius of 12. Without a positive curve the radius is an eighth of
        // the shorter side, so 5 for a box of 80 x 40.
        const double radius = item.curve > 0 ? item.curve * 4 : std::min(r.width(), r.height()) / 8;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case ShapeKind::Ellipse:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawEllipse(r);
        break;
    case ShapeKind::Triangle: {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF points[] = {QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()};
        p.drawPolygon(points, 3);
        break;
    }
    case ShapeKind::Diamond: {
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF points[] = {QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                  QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())};
        p.drawPolygon(points, 4);
        break;
    }
    case ShapeKind::Diagonal1:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case ShapeKind::Diagonal2:
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    p.restore();
}

// CJK fonts give a radical code point (⼈ U+2F08, ⻋ U+2ECB) and its ideograph (人, 车) the same
// glyph, and Qt's PDF writer maps each glyph back to the lowest code point that has it: the PDF
// would say "⼊住⽇期" where we wrote "入住日期", and a search for "入住" would fail. We map the
// radicals back to the ideograph sharing their glyph in the CJK font.
const QHash<char16_t, char16_t>& radicalToIdeograph() {
    // Built on first use and kept for the life of the program, because it looks up the glyphs of
    // over twenty thousand characters.
    static const QHash<char16_t, char16_t> map = [] {
        QHash<char16_t, char16_t> result;
        const QRawFont raw = QRawFont::fromFont(MakeQFont(FontSpec{kSansFamily, -16, 0, 0}));
        QString ideographs;
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            ideographs.append(QChar(c));
        QHash<quint32, char16_t> byGlyph;
        if (raw.isValid()) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
            // Glyph 0 stands for a character the font lacks; letting it in would make all missing
            // characters appear to share one glyph. When several ideographs share a glyph, the
            // lowest code point is kept.
            for (int i = 0; i < glyphs.size(); ++i)
                if (glyphs[i] != 0 && !byGlyph.contains(glyphs[i]))
                    byGlyph.insert(glyphs[i], ideographs[i].unicode());
        }
        // Covers the two Unicode blocks of CJK radicals, the supplement and the Kangxi radicals.
        for (char16_t r = 0x2E80; r <= 0x2FDF; ++r) {
            const QString radical(QChar{r});
            if (raw.isValid()) {
                const QList<quint32> glyph = raw.glyphIndexesForString(radical);
                if (!glyph.isEmpty() && byGlyph.contains(glyph.first())) {
                    result.insert(r, byGlyph.value(glyph.first()));
                    continue;
                }
            }
            // Used when the font is unavailable or has no ideograph with the radical's glyph:
            // compatibility normalization turns U+2F08 into U+4EBA. A radical without such a
            // mapping folds to itself, lies below 0x3400 and stays out of the map.
            const QString folded = radical.normalized(QString::NormalizationForm_KC);
            if (folded.size() == 1 && folded[0].unicode() >= 0x3400)
                result.insert(r, folded[0].unicode());
        }
        return result;
    }();
    return map;
}

// Rewrites radical code points in the ToUnicode maps of a PDF written by Qt. The maps are plain
// text and every code keeps its four hex digits, so no offset in the file changes.
void fixToUnicodeMaps(QByteArray& pdf) {
    static const QRegularExpression hex4(QStringLiteral("<([0-9A-Fa-f]{4})>"));
    // Replaces exactly four bytes with four, for example 2F08 with 4EBA, so offsets already
    // collected for the line stay valid. Codes outside the radical blocks and the control range
    // below are left alone.
    auto remap = [](QByteArray& bytes, qsizetype at) { // at: first hex digit of a destination code
        bool ok = false;
        const auto code = char16_t(bytes.mid(at, 4).toUShort(&ok, 16));
        if (ok && code >= 0x0009 && code <= 0x000D) { // the space glyph is also the tab's
            bytes.replace(at, 4, "0020");
            return;
        }
        if (!ok || code < 0x2E80 || code > 0x2FDF)
            return;
        const auto it = radicalToIdeograph().constFind(code);
        if (it != radicalToIdeograph().constEnd())
            bytes.replace(at, 4, QByteArray::number(*it, 16).toUpper().rightJustified(4, '0'));
    };
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = pdf.indexOf("begincmap", from);
        if (begin < 0)
            return;
        const qsizetype end = pdf.indexOf("endcmap", begin);
        if (end < 0)
            return;
        qsizetype lineStart = begin;
        while (lineStart < end) {
            qsizetype lineEnd = pdf.indexOf('\n', lineStart);
            // The last line of a section is cut off at "endcmap", so nothing beyond the map is
            // scanned.
            if (lineEnd < 0 || lineEnd > end)
                lineEnd = end;
            // The line is a copy used for finding codes; changes go to pdf itself, which is why
            // lineStart is added to each offset.
            const QByteArray line = pdf.mid(lineStart, lineEnd - lineStart);
            const qsizetype bracket = line.indexOf('[');
            QList<qsizetype> codes; // offsets of the hex digits of every <XXXX> on the line
            const QString text = QString::fromLatin1(line);
            for (auto m = hex4.globalMatch(text); m.hasNext();)
                codes.append(m.next().capturedStart(1));
            if (bracket >= 0) {
                // "<first> <last> [<dst> <dst> …]": every code after the bracket is a destination.
                for (qsizetype c : codes)
                    if (c > bracket)
                        remap(pdf, lineStart + c);
            } else if (codes.size() == 2) {
                remap(pdf, lineStart + codes[1]); // bfchar "<src> <dst>"
            } else if (codes.size() == 3 && line.mid(codes[0], 4) == line.mid(codes[1], 4)) {
                remap(pdf, lineStart + codes[2]); // a range of one code
            }
            lineStart = lineEnd + 1;
        }
        from = end;
    }
}

} // namespace

// The size is given in portrait form and the orientation turns it: a page of 297 x 210 mm becomes
// 210 x 297 with Landscape. A square page counts as portrait. ExactMatch keeps custom sizes from
// snapping to a standard format, and zero margins put the origin at the corner of the paper.
QPageLayout PageLayoutFor(const PreparedPage& page) {
    const bool landscape = page.widthMm > page.heightMm;
    const QSizeF portrait =
        landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Scale is device dots per page unit, such as 1200 / 96 = 12.5 for the PDF. The painter's state is
// saved and restored around the page, so the scale does not build up from page to page and a clip
// set by the caller still holds.
void PaintPage(QPainter& painter, const PreparedPage& page, double scale) {
    painter.save();
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(0, 0, page.widthPx(), page.heightPx()), Qt::IntersectClip);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Items are painted in list order, so later ones cover earlier ones.
    for (const DisplayItem& item : page.items) {
        switch (item.type) {
        case ItemType::Text:
            paintText(painter, item);
            break;
        case ItemType::Picture:
            paintPicture(painter, item);
            break;
        case ItemType::Line:
            paintLine(painter, item);
            break;
        case ItemType::Shape:
            paintShape(painter, item);
            break;
        case ItemType::Barcode:
            paintBarcode(painter, item);
            break;
        }
    }
    painter.restore();
}

// Failures are reported by throwing EReportError. The title falls back to the file name without
// its last extension.
void ExportPdf(const PreparedReport& report, const QString& path, const QString& title) {
    if (report.pages.isEmpty())
        throw EReportError(QStringLiteral("没有可导出的页面。"));
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw EReportError(QStringLiteral("无法写入 PDF 文件：目录不存在（%1）").arg(path));
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("澜汀收据"));
    writer.setTitle(title.isEmpty() ? info.completeBaseName() : title);
    // The first page's layout has to be set before begin(), which opens that page; each later
    // layout is set before its newPage().
    writer.setPageLayout(PageLayoutFor(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EReportError(QStringLiteral("无法写入 PDF 文件：%1").arg(path));
    const double scale = writer.resolution() / 96.0;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(PageLayoutFor(report.pages[i]));
            writer.newPage();
        }
        PaintPage(painter, report.pages[i], scale);
    }
    // The writer completes the file only in end(), so this must succeed before the file is read
    // back below.
    if (!painter.end())
        throw EReportError(QStringLiteral("PDF 文件写入失败：%1").arg(path));
    QFile file(path);
    // This step only improves text search and copying; if the file cannot be reopened, the PDF
    // stays as Qt wrote it.
    if (file.open(QIODevice::ReadWrite)) {
        QByteArray pdf = file.readAll();
        const QByteArray before = pdf;
        fixToUnicodeMaps(pdf);
        // A PDF locates its objects by byte offsets, so the result is written back only if its
        // length is unchanged. Equal length also means that writing from the start replaces the
        // whole content.
        if (pdf != before && pdf.size() == before.size()) {
            file.seek(0);
            file.write(pdf);
        }
    }
}

// Page numbers are one-based and inclusive. A positive fromPage takes precedence over the range
// set in the printer, and without either all pages are printed. An empty report returns quietly
// here, whereas ExportPdf throws.
void PrintReport(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage) {
    if (report.pages.isEmpty())
        return;
    const int count = int(report.pages.size());
    int from = 1, to = count;
    if (fromPage > 0) {
        from = fromPage;
        // An end of 0 means up to the last page: fromPage 3 and toPage 0 in a report of 5 pages
        // prints 3 to 5.
        to = toPage > 0 ? toPage : count;
    } else if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = printer.toPage() > 0 ? printer.toPage() : count;
    }
    // Of 6 pages, a request for 4 to 9 prints 4 to 6, while 8 to 9 becomes 8 to 6 and returns
    // before a print job is begun.
    from = std::max(1, from);
    to = std::min(count, to);
    if (from > to)
        return;
    // Full page mode puts the origin at the corner of the paper instead of the printable area,
    // matching the coordinates of the prepared pages.
    printer.setFullPage(true);
    printer.setPageLayout(PageLayoutFor(report.pages[from - 1]));
    // A printer that cannot make copies itself (no CUPS, PDF output) gets the pages again.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("无法开始打印：打印机不可用。"));
    bool first = true;
    // The copy loop is the outer one, so repeated copies come out collated: pages 1, 2, 1, 2
    // rather than 1, 1, 2, 2.
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = from; i <= to; ++i) {
            const PreparedPage& page = report.pages[i - 1];
            // begin() has already opened the first page. The flag spans all copies, so the second
            // copy starts on a new page with the layout of its own first page.
            if (!first) {
                printer.setPageLayout(PageLayoutFor(page));
                printer.newPage();
            }
            first = false;
            PaintPage(painter, page, printer.resolution() / 96.0);
        }
    }
    painter.end();
}

} // namespace report
