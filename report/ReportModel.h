#pragma once
// The template model of our report engine: report → pages → bands → objects, as a tree of plain
// values. Copying a Report copies the whole tree (pictures are implicitly shared), which is what
// the designer's undo needs. Geometry is in pixels at 96 dpi, paper sizes and margins in mm.
// Whatever the .fr3 reader does not understand is kept here verbatim so that saving writes it back.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cmath>
#include <optional>

namespace report {

inline constexpr double kPxPerMm = 96.0 / 25.4; // 3.77953 pixels at 96 dpi per millimetre

inline double MmToPx(double mm) {
    return mm * kPxPerMm;
}
inline double PxToMm(double px) {
    return px / kPxPerMm;
}

// Attributes kept verbatim, in file order.
using Attributes = QList<QPair<QString, QString>>;
// The value of the attribute `name`; empty when there is none.
QString AttributeValue(const Attributes& attributes, const QString& name);
// A Boolean attribute ("True"/"False", any case); `absent` when there is none.
bool AttributeFlag(const Attributes& attributes, const QString& name, bool absent = false);

// An element the reader does not model, kept with everything inside it.
struct XmlElement {
    QString name;
    Attributes attributes;
    QString text; // character data directly inside the element, before its first child
    QString tail; // character data after this element, up to its next sibling or its parent's end
    QList<XmlElement> children;
    // Number of modelled siblings written before this element, so saving keeps its place.
    int anchor = 0;
    bool operator==(const XmlElement& other) const; // compares the whole subtree
};

// Colours are kept as the file writes them: decimal BGR, with the platform's special values.
inline constexpr qint64 kColorNone = 0x1FFFFFFF; // "no colour" (transparent)
inline constexpr qint64 kColorBlack = 0;
inline constexpr qint64 kColorWhite = 0xFFFFFF;
// A colour as a file writes it: decimal, $hex or a Delphi name (clRed); false when it is none.
bool ColorFromText(const QString& text, qint64* color);
// A number as a template writes it, with "." or "," (a comma locale's designer) as the decimal
// separator; false when it is none or not finite.
bool NumberFromText(const QString& text, double* value);

enum FontStyle { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };
inline constexpr int kFontStyleMask = kFontBold | kFontItalic | kFontUnderline | kFontStrikeOut;

struct FontSpec {
    QString name = QStringLiteral("Arial");
    int height = -13; // negative: character height in pixels at 96 dpi (10 pt)
    int style = 0;    // FontStyle bits
    qint64 color = kColorBlack;
    // Size in points, as the designer shows it.
    double pointSize() const { return std::abs(height) * 72.0 / 96.0; }
    void setPointSize(double pt) { height = -qRound(pt * 96.0 / 72.0); }
    bool operator==(const FontSpec&) const = default;
};

enum FrameSide { kFrameLeft = 1, kFrameRight = 2, kFrameTop = 4, kFrameBottom = 8, kFrameAll = 15 };

enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot, Double };

// One side's own colour, width or style; what a side leaves unset it takes from the whole frame.
struct FrameLineSpec {
    std::optional<double> width;
    std::optional<qint64> color;
    std::optional<LineStyle> style;
    bool isEmpty() const { return !width && !color && !style; }
    bool operator==(const FrameLineSpec&) const = default;
};

// The line a side is drawn with, overrides applied.
struct FrameLine {
    double width = 1;
    qint64 color = kColorBlack;
    LineStyle style = LineStyle::Solid;
};

enum FrameSideIndex { kSideLeft, kSideTop, kSideRight, kSideBottom, kSideCount };

struct FrameSpec {
    int sides = 0; // FrameSide bits
    double width = 1;
    qint64 color = kColorBlack;
    LineStyle style = LineStyle::Solid;
    std::array<FrameLineSpec, kSideCount> lines; // per side, in the order of FrameSideIndex
    // The side's bit in `sides`, and the line it is drawn with.
    static int sideBit(FrameSideIndex side) {
        constexpr int bits[kSideCount] = {kFrameLeft, kFrameTop, kFrameRight, kFrameBottom};
        return bits[side];
    }
    FrameLine line(FrameSideIndex side) const {
        const FrameLineSpec& own = lines[side];
        return {own.width.value_or(width), own.color.value_or(color), own.style.value_or(style)};
    }
    bool operator==(const FrameSpec&) const = default;
};

enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Center, Bottom };
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class ShiftMode { Always, Never, WhenOverlapped };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };
enum class DisplayKind { Text, Numeric, DateTime, Boolean };

struct DisplayFormat {
    DisplayKind kind = DisplayKind::Text;
    QString formatStr;
    bool operator==(const DisplayFormat&) const = default;
};

// A picture as stored in the template (header + image bytes) plus the decoded image for drawing.
struct PictureData {
    QByteArray propData; // the stored bytes, written back unchanged
    QImage image;        // null when empty or not an image we can decode
    bool isEmpty() const { return propData.isEmpty(); }
    // Two pictures are the same when their stored bytes are.
    bool operator==(const PictureData& other) const { return propData == other.propData; }
};

enum class ObjectKind { Memo, Picture, Line, Shape, Barcode };

// A memo's conditional look: when `condition` holds (<Value> stands for the memo's printed text),
// the text takes the font colour and style and the box the fill given here.
struct Highlight {
    QString condition;
    std::optional<qint64> fontColor;
    std::optional<int> fontStyle; // FontStyle bits
    std::optional<qint64> fillColor;
};

// One drawable object of a band (or of the page itself).
struct ReportObject {
    ObjectKind kind = ObjectKind::Memo;
    QString elementName; // the .fr3 element, e.g. TfrxMemoView or TfrxSysMemoView
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    FontSpec font;
    bool parentFont = true;
    FrameSpec frame;
    qint64 fillColor = kColorNone;
    bool fillAsColorAttribute = false; // written as "Color" rather than "Fill.BackColor"
    StretchMode stretchMode = StretchMode::DontStretch;
    ShiftMode shiftMode = ShiftMode::Always;

    // memo
    QString text;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool shrinkToFit = false; // smaller characters rather than lost ones when the text is too long
    double gapX = 2, gapY = 1;
    double lineSpacing = 2;
    bool allowExpressions = true;
    bool allowHtml = false; // <b>, <i>, <u>, <font color=…> and <br> in the text are drawn, not printed
    DisplayFormat displayFormat;
    QString dataSetName; // memo bound to a field: printed when the text is empty
    QString dataField;

    // picture
    PictureData picture;
    bool center = false;
    bool stretched = true;
    bool keepAspectRatio = true;

    // line
    bool diagonal = false;

    // shape
    ShapeKind shape = ShapeKind::Rectangle;
    double curve = 0;

    // barcode (TfrxBarCodeView, or TfrxBarcode2DView for QR codes); its data is `expression`
    // evaluated, else `text` expanded
    QString barType = QStringLiteral("bcCode128");
    QString expression;
    bool showText = true; // the data printed under a 1D code

    Attributes extraAttributes;
    QList<XmlElement> extraElements;

    // The highlights the file gives, as Highlight.* attributes or TfrxHighlight elements, read from
    // the kept attributes and elements so that saving writes them back unchanged.
    QList<Highlight> highlights() const;
    // A barcode's HexData (its data as hex-encoded bytes: UTF-8, or UTF-16LE as some designers
    // store it), decoded; empty when it has none.
    QString hexData() const;

    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const ReportObject&) const = default;

    static ReportObject makeMemo(const QString& name, double left, double top, double width, double height,
                                 const QString& text = {});
    static ReportObject makePicture(const QString& name, double left, double top, double width,
                                    double height);
    static ReportObject makeLine(const QString& name, double left, double top, double width, double height);
    static ReportObject makeShape(const QString& name, double left, double top, double width, double height);
    // A barcode of the given type; a 2D type is written as TfrxBarcode2DView.
    static ReportObject makeBarcode(const QString& name, double left, double top, double width, double height,
                                    const QString& barType, const QString& expression);
};

enum class BandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    Header,
    GroupHeader,
    MasterData,
    DetailData,
    SubdetailData,
    GroupFooter,
    Footer,
    ColumnFooter,
    PageFooter,
    ReportSummary,
    Child,
    Overlay,
};

// The .fr3 element of a band kind, and back (false when the name is no band).
QString BandElementName(BandKind kind);
bool BandKindFromElement(const QString& element, BandKind* kind);
bool IsDataBand(BandKind kind);

enum class ToNRowsMode { Count, AddToCount, TillPageEnds };

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    FontSpec font;
    bool parentFont = true;
    QString dataSetName;
    int rowCount = 1; // empty rows printed by a data band without a data set
    bool stretched = false;
    bool startNewPage = false;
    QString child; // name of the child band printed after this one
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool reprintOnNewPage = false;
    QString condition; // group header
    int toNRows = 0;   // child: pad the data band above to this many rows
    ToNRowsMode toNRowsMode = ToNRowsMode::Count;
    int columns = 0;        // data band: rows side by side in this many columns (0 or 1: one)
    double columnWidth = 0; // distance between columns in pixels; 0: the band's width / columns

    QList<ReportObject> objects;
    Attributes extraAttributes;
    QList<XmlElement> extraElements;

    // A data band's Filter: the condition a row must meet to be printed (empty: every row). Kept
    // with the attributes as read.
    QString filter() const;
    // A group header's ResetPageNumbers: the group starting on a new page numbers its pages from 1
    // and [TotalPages#] counts its pages only. Kept with the attributes as read.
    bool resetsPageNumbers() const;

    double bottom() const { return top + height; }
    int indexOfObject(const QString& objectName) const;
    bool operator==(const Band&) const = default;
};

enum class Orientation { Portrait, Landscape };

struct Page {
    QString name;
    double paperWidth = 210, paperHeight = 297; // mm, as printed (already swapped when landscape)
    double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10;
    Orientation orientation = Orientation::Portrait;
    bool titleBeforeHeader = true;
    bool resetPageNumbers = false; // [Page#] starts at 1 again on this template page
    FontSpec font;

    QList<Band> bands;           // in file order; the builder orders them by Top
    QList<ReportObject> objects; // objects placed on the page itself
    Attributes extraAttributes;
    QList<XmlElement> extraElements;

    // Printable width and height inside the margins, in pixels.
    double contentWidthPx() const { return MmToPx(paperWidth - leftMargin - rightMargin); }
    double contentHeightPx() const { return MmToPx(paperHeight - topMargin - bottomMargin); }
    // Changes the orientation, swapping the paper's sides.
    void setOrientation(Orientation o);
    // Indexes of the bands in the order they print (by Top, file order for equal Tops).
    QList<int> bandOrder() const;
    int indexOfBand(const QString& bandName) const;
    bool operator==(const Page&) const = default;
};

// The root of a template.
struct Report {
    QList<Page> pages;
    int copies = 1; // PrintOptions.Copies
    Attributes extraAttributes;
    QList<XmlElement> extraElements;

    bool isEmpty() const { return pages.isEmpty(); }
    // The report variables of the template's Variables element as name and expression, in file
    // order; category headings (names starting with a blank) are left out. The element itself is
    // kept as read, so saving writes it back unchanged.
    QList<QPair<QString, QString>> variables() const;
    // Looks an object up by name over all pages and bands; nullptr when none has it. The non-const
    // lookups detach the way to the item, so an edit through them never reaches a copy.
    ReportObject* findObject(const QString& objectName);
    const ReportObject* findObject(const QString& objectName) const;
    Band* findBand(const QString& bandName);
    const Band* findBand(const QString& bandName) const;
    // Every name in use (pages, bands, objects).
    QStringList names() const;
    // prefix + the smallest number ≥ 1 that makes a name no component of the report has.
    QString uniqueName(const QString& prefix) const;

    // Editing helpers for the designer; each keeps names unique and returns the new item.
    // addBand/addObject rename the item when its name is empty or taken.
    Band& addBand(int pageIndex, Band band);
    bool removeBand(const QString& bandName);
    ReportObject& addObject(const QString& bandName, ReportObject object);
    bool removeObject(const QString& objectName);
    // Renames a band, object or page; false when the new name is empty or taken. Bands naming a
    // renamed child band follow it.
    bool rename(const QString& oldName, const QString& newName);
    // Moves an object into another band; its Left/Top stay relative to the band it is in.
    bool moveObjectToBand(const QString& objectName, const QString& bandName);

    bool operator==(const Report&) const = default;

    // A new report of one empty A4 portrait page with 10 mm margins.
    static Report newBlank();

private:
    struct Location;
    Location locateObject(const QString& objectName) const;
    Location locateBand(const QString& bandName) const;
};

// Defaults of the prefix used for unnamed objects and bands.
QString DefaultNamePrefix(ObjectKind kind);
QString DefaultNamePrefix(BandKind kind);

} // namespace report
