/*
 * Implements lookup, editing and text parsing for the report tree. Items are linked by name: find
 * and edit methods take one, and a band refers to its child band by one, so renaming or removing a
 * band also updates those references. locateObject and locateBand yield only indexes, which the
 * non-const finders follow again through detaching access. Returned pointers and references lead
 * into the lists and hold only until those lists next change. Highlights, filters, hex data and
 * variables are decoded from the kept attributes and elements on each call, so nothing has to be
 * kept in step with them.
 */
#include "report/ReportModel.h"

#include <QLocale>

#include <QSet>
#include <algorithm>

namespace report {

namespace {

// One row ties a band kind to its element name in the file and to the stem of its generated names.
struct BandName {
    BandKind kind;
    const char* element;
    const char* prefix;
};

// The one table behind BandElementName, BandKindFromElement and DefaultNamePrefix. A kind without
// a row would get an empty element name and the prefix "Band", and its element would not be
// recognised as a band.
constexpr BandName kBandNames[] = {
    {BandKind::ReportTitle, "TfrxReportTitle", "ReportTitle"},
    {BandKind::PageHeader, "TfrxPageHeader", "PageHeader"},
    {BandKind::ColumnHeader, "TfrxColumnHeader", "ColumnHeader"},
    {BandKind::Header, "TfrxHeader", "Header"},
    {BandKind::GroupHeader, "TfrxGroupHeader", "GroupHeader"},
    {BandKind::MasterData, "TfrxMasterData", "MasterData"},
    {BandKind::DetailData, "TfrxDetailData", "DetailData"},
    {BandKind::SubdetailData, "TfrxSubdetailData", "SubdetailData"},
    {BandKind::GroupFooter, "TfrxGroupFooter", "GroupFooter"},
    {BandKind::Footer, "TfrxFooter", "Footer"},
    {BandKind::ColumnFooter, "TfrxColumnFooter", "ColumnFooter"},
    {BandKind::PageFooter, "TfrxPageFooter", "PageFooter"},
    {BandKind::ReportSummary, "TfrxReportSummary", "ReportSummary"},
    {BandKind::Child, "TfrxChild", "Child"},
    {BandKind::Overlay, "TfrxOverlay", "Overlay"},
};

template <class Fn> void forEachObject(Report& report, Fn&& fn) {
    for (Page& page : report.pages) {
        for (ReportObject& object : page.objects)
            fn(object);
        for (Band& band : page.bands)
            for (ReportObject& object : band.objects)
                fn(object);
    }
}

} // namespace

// Attributes and children are compared in order, so the same attributes in another sequence count
// as a difference, as does a different anchor. Comparing the child counts first keeps the index in
// the loop below within both lists.
bool XmlElement::operator==(const XmlElement& other) const {
    if (name != other.name || attributes != other.attributes || text != other.text || tail != other.tail ||
        anchor != other.anchor || children.size() != other.children.size())
        return false;
    for (qsizetype i = 0; i < children.size(); ++i)
        if (!(children[i] == other.children[i]))
            return false;
    return true;
}

QString BandElementName(BandKind kind) {
    for (const BandName& b : kBandNames)
        if (b.kind == kind)
            return QString::fromLatin1(b.element);
    return {};
}

// The match is exact, including case. On false, *kind is left untouched, so the caller must test
// the result before using it.
bool BandKindFromElement(const QString& element, BandKind* kind) {
    for (const BandName& b : kBandNames) {
        if (element == QLatin1String(b.element)) {
            *kind = b.kind;
            return true;
        }
    }
    return false;
}

bool IsDataBand(BandKind kind) {
    return kind == BandKind::MasterData || kind == BandKind::DetailData || kind == BandKind::SubdetailData;
}

QString DefaultNamePrefix(BandKind kind) {
    for (const BandName& b : kBandNames)
        if (b.kind == kind)
            return QString::fromLatin1(b.prefix);
    return QStringLiteral("Band");
}

QString DefaultNamePrefix(ObjectKind kind) {
    // There is no default case, so a compiler can warn when a new ObjectKind is not handled. The
    // return after the switch serves only values outside the enumeration.
    switch (kind) {
    case ObjectKind::Memo:
        return QStringLiteral("Memo");
    case ObjectKind::Picture:
        return QStringLiteral("Picture");
    case ObjectKind::Line:
        return QStringLiteral("Line");
    case ObjectKind::Shape:
        return QStringLiteral("Shape");
    case ObjectKind::Barcode:
        return QStringLiteral("Barcode");
    }
    return QStringLiteral("Object");
}

namespace {
// Fills in what the make functions have in common; every other field keeps its default from the
// struct, for instance a memo's word wrap or a picture's stretching.
ReportObject makeObject(ObjectKind kind, const char* element, const QString& name, double left, double top,
                        double width, double height) {
    ReportObject o;
    o.kind = kind;
    o.elementName = QString::fromLatin1(element);
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    return o;
}
} // namespace

ReportObject ReportObject::makeMemo(const QString& name, double left, double top, double width, double height,
                                    const QString& text) {
    ReportObject o = makeObject(ObjectKind::Memo, "TfrxMemoView", name, left, top, width, height);
    o.text = text;
    return o;
}

ReportObject ReportObject::makePicture(const QString& name, double left, double top, double width,
                                       double height) {
    return makeObject(ObjectKind::Picture, "TfrxPictureView", name, left, top, width, height);
}

ReportObject ReportObject::makeLine(const QString& name, double left, double top, double width,
                                    double height) {
    return makeObject(ObjectKind::Line, "TfrxLineView", name, left, top, width, height);
}

ReportObject ReportObject::makeShape(const QString& name, double left, double top, double width,
                                     double height) {
    return makeObject(ObjectKind::Shape, "TfrxShapeView", name, left, top, width, height);
}

ReportObject ReportObject::makeBarcode(const QString& name, double left, double top, double width,
                                       double height, const QString& barType, const QString& expression) {
    // The 2D types are recognised in any case; every other type name, known or not, becomes a 1D
    // barcode element. The choice also decides showText, which is turned off for 2D codes.
    const bool qr = barType.compare(QLatin1String("bcCodeQR"), Qt::CaseInsensitive) == 0 ||
                    barType.compare(QLatin1String("bcCodePDF417"), Qt::CaseInsensitive) == 0 ||
                    barType.compare(QLatin1String("bcCodeDataMatrix"), Qt::CaseInsensitive) == 0;
    ReportObject o = makeObject(ObjectKind::Barcode, qr ? "TfrxBarcode2DView" : "TfrxBarCodeView", name, left,
                                top, width, height);
    o.barType = barType;
    o.expression = expression;
    o.showText = !qr;
    return o;
}

int Band::indexOfObject(const QString& objectName) const {
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i].name == objectName)
            return i;
    return -1;
}

// The early return makes repeated calls harmless: portrait 210 x 297 becomes 297 x 210 once, and a
// second call with Landscape does not swap it back. The margins stay with their sides. Assigning
// the orientation field directly would leave the paper size unswapped.
void Page::setOrientation(Orientation o) {
    if (o == orientation)
        return;
    orientation = o;
    std::swap(paperWidth, paperHeight);
}

QList<int> Page::bandOrder() const {
    QList<int> order;
    order.reserve(bands.size());
    for (int i = 0; i < bands.size(); ++i)
        order.append(i);
    // Sorts indexes rather than bands, so the file order in the list survives for saving. The sort
    // must be stable to keep file order for equal tops: tops of 100, 20 and 100 give the order 1,
    // 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return bands[a].top < bands[b].top; });
    return order;
}

int Page::indexOfBand(const QString& bandName) const {
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].name == bandName)
            return i;
    return -1;
}

// Where a named item lives: page, band (-1 for the page's own objects) and index in the list.
struct Report::Location {
    // A page of -1 means not found, and callers test it before using the other two. For a band's
    // location, index stays -1.
    int page = -1;
    int band = -1;
    int index = -1;
};

Report::Location Report::locateObject(const QString& objectName) const {
    // Unnamed items hold an empty name, so without this test an empty search would return the
    // first of them as if it had been asked for.
    if (objectName.isEmpty())
        return {};
    for (int p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        // Objects in bands are searched before the page's own, so if a loaded template repeats a
        // name on a page, the one in a band is found.
        for (int b = 0; b < page.bands.size(); ++b)
            if (const int i = page.bands[b].indexOfObject(objectName); i >= 0)
                return {p, b, i};
        for (int i = 0; i < page.objects.size(); ++i)
            if (page.objects[i].name == objectName)
                return {p, -1, i};
    }
    return {};
}

Report::Location Report::locateBand(const QString& bandName) const {
    if (bandName.isEmpty())
        return {};
    for (int p = 0; p < pages.size(); ++p)
        if (const int b = pages[p].indexOfBand(bandName); b >= 0)
            return {p, b, -1};
    return {};
}

// The lists are implicitly shared with every copy of the report: reaching the item through their
// non-const operator[] detaches each level on the way, so an edit through the pointer stays in
// this report.
ReportObject* Report::findObject(const QString& objectName) {
    const Location at = locateObject(objectName);
    if (at.page < 0)
        return nullptr;
    Page& page = pages[at.page];
    return at.band < 0 ? &page.objects[at.index] : &page.bands[at.band].objects[at.index];
}

// Reads through const access only, so lists shared with copies of the report stay shared. Prefer
// this overload when nothing is to be changed.
const ReportObject* Report::findObject(const QString& objectName) const {
    const Location at = locateObject(objectName);
    if (at.page < 0)
        return nullptr;
    const Page& page = pages[at.page];
    return at.band < 0 ? &page.objects[at.index] : &page.bands[at.band].objects[at.index];
}

Band* Report::findBand(const QString& bandName) {
    const Location at = locateBand(bandName);
    return at.page < 0 ? nullptr : &pages[at.page].bands[at.band];
}

const Band* Report::findBand(const QString& bandName) const {
    const Location at = locateBand(bandName);
    return at.page < 0 ? nullptr : &pages[at.page].bands[at.band];
}

// The list follows the tree and is not filtered: unnamed items add empty strings, and repeated
// names appear repeatedly.
QStringList Report::names() const {
    QStringList result;
    for (const Page& page : pages) {
        result.append(page.name);
        for (const Band& band : page.bands) {
            result.append(band.name);
            for (const ReportObject& object : band.objects)
                result.append(object.name);
        }
        for (const ReportObject& object : page.objects)
            result.append(object.name);
    }
    return result;
}

// Fills the first gap rather than continuing after the highest number: with Memo1 and Memo3 in
// use, the prefix "Memo" gives Memo2. The loop ends because only finitely many names are taken.
QString Report::uniqueName(const QString& prefix) const {
    const QStringList used = names();
    const QSet<QString> taken(used.begin(), used.end());
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

Band& Report::addBand(int pageIndex, Band band) {
    // The page must exist before the clamp, whose upper bound would otherwise be -1, below its
    // lower bound. With two pages, an index of 5 becomes 1 and an index of -1 becomes 0.
    if (pages.isEmpty())
        pages.append(newBlank().pages.first());
    pageIndex = std::clamp(pageIndex, 0, int(pages.size()) - 1);
    const QStringList used = names();
    QSet<QString> taken(used.begin(), used.end());
    // Each accepted name is entered into the set at once, so names inside the incoming band are
    // checked against each other too. If it brings two objects called Memo1 and that name is free,
    // the first keeps it and the second gets the first free Memo number.
    auto claim = [&taken](QString& name, const QString& prefix) {
        if (name.isEmpty() || taken.contains(name)) {
            int n = 1;
            while (taken.contains(prefix + QString::number(n)))
                ++n;
            name = prefix + QString::number(n);
        }
        taken.insert(name);
    };
    claim(band.name, DefaultNamePrefix(band.kind));
    for (ReportObject& object : band.objects)
        claim(object.name, DefaultNamePrefix(object.kind));
    Page& page = pages[pageIndex];
    // A band without a width gets the printable width of its page: on portrait A4 with 10 mm
    // margins that is 190 mm, about 718 pixels.
    if (band.width <= 0)
        band.width = page.contentWidthPx();
    page.bands.append(std::move(band));
    return page.bands.last();
}

// The band's objects go with it. The search ends at the first page that has the band.
bool Report::removeBand(const QString& bandName) {
    for (Page& page : pages) {
        const int index = page.indexOfBand(bandName);
        if (index < 0)
            continue;
        page.bands.removeAt(index);
        // A band that named the removed one as its child no longer has one.
        for (Band& band : page.bands)
            if (band.child == bandName)
                band.child.clear();
        return true;
    }
    return false;
}

ReportObject& Report::addObject(const QString& bandName, ReportObject object) {
    // The const reference selects the const lookups, so merely testing whether a name is taken
    // does not detach lists shared with a copy.
    const Report& self = *this;
    if (object.name.isEmpty() || self.findObject(object.name) || self.findBand(object.name))
        object.name = uniqueName(DefaultNamePrefix(object.kind));
    if (Band* band = findBand(bandName)) {
        band->objects.append(std::move(object));
        return band->objects.last();
    }
    // Reached when no band has the given name, an empty one included: the object is then placed on
    // the first page itself, which is created if the report has none.
    if (pages.isEmpty())
        pages.append(newBlank().pages.first());
    pages.first().objects.append(std::move(object));
    return pages.first().objects.last();
}

bool Report::removeObject(const QString& objectName) {
    bool removed = false;
    for (Page& page : pages) {
        for (Band& band : page.bands) {
            const int index = band.indexOfObject(objectName);
            if (index >= 0) {
                band.objects.removeAt(index);
                removed = true;
            }
        }
        // Runs backwards so that a removal shifts only entries already checked.
        for (int i = page.objects.size() - 1; i >= 0; --i) {
            if (page.objects[i].name == objectName) {
                page.objects.removeAt(i);
                removed = true;
            }
        }
    }
    return removed;
}

bool Report::rename(const QString& oldName, const QString& newName) {
    // Renaming an item to its own current name also returns false, since that name is in use.
    if (newName.isEmpty() || oldName.isEmpty() || names().contains(newName))
        return false;
    if (ReportObject* object = findObject(oldName)) {
        object->name = newName;
        return true;
    }
    // Objects are tried first, then bands, then pages. Only a band's name is referred to
    // elsewhere, through child, so only this branch has references to update, and it does so on
    // every page.
    if (Band* band = findBand(oldName)) {
        band->name = newName;
        for (Page& page : pages)
            for (Band& other : page.bands)
                if (other.child == oldName)
                    other.child = newName;
        return true;
    }
    for (Page& page : pages) {
        if (page.name == oldName) {
            page.name = newName;
            return true;
        }
    }
    return false;
}

bool Report::moveObjectToBand(const QString& objectName, const QString& bandName) {
    Band* target = findBand(bandName);
    const ReportObject* source = findObject(objectName);
    if (!target || !source)
        return false;
    // An object already in the target band keeps its place in the list; a moved one goes to the
    // end.
    if (target->indexOfObject(objectName) >= 0)
        return true;
    // The copy must be taken before the removal, because source points into the list that
    // removeObject changes. The target is looked up again afterwards for the same reason: the
    // pointer from before the edit is not relied on.
    ReportObject copy = *source;
    removeObject(objectName);
    target = findBand(bandName);
    target->objects.append(std::move(copy));
    return true;
}

// The paper size and margins are the defaults of Page. The page has no bands yet; addBand and
// addObject also take their first page from here when the report is empty.
Report Report::newBlank() {
    Report report;
    Page page;
    page.name = QStringLiteral("Page1");
    report.pages.append(page);
    return report;
}

// Delphi colour names that templates written by hand sometimes carry.
namespace {

struct NamedColor {
    const char* name;
    qint64 value;
};
// Values are in BGR order, with red in the lowest byte: clRed is 0x0000FF and clBlue is 0xFF0000.
// An entry added in RGB order would show red and blue exchanged.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},  {"clWhite", 0xFFFFFF}, {"clRed", 0x0000FF},    {"clGreen", 0x008000},
    {"clBlue", 0xFF0000},   {"clGray", 0x808080},  {"clSilver", 0xC0C0C0}, {"clNone", kColorNone},
    {"clYellow", 0x00FFFF}, {"clNavy", 0x800000},  {"clMaroon", 0x000080}, {"clWindow", -16777211},
};

// Reads one highlight from attributes named prefix + "Condition", prefix + "Font.Color", ….
Highlight highlightFrom(const Attributes& attributes, const QString& prefix) {
    Highlight h;
    // The two switches are only noted in the loop and applied after it, because ApplyFont or
    // ApplyFill may come before or after the values it governs.
    bool applyFont = true, applyFill = true;
    for (const auto& [key, value] : attributes) {
        if (!key.startsWith(prefix))
            continue;
        // With an empty prefix, as for TfrxHighlight elements, this is the whole attribute name.
        // Names that match no branch, and colours that cannot be read, are skipped and leave their
        // field unset.
        const QStringView name = QStringView(key).mid(prefix.size());
        qint64 color = 0;
        if (name == QLatin1String("Condition"))
            h.condition = value;
        else if (name == QLatin1String("Font.Color") && ColorFromText(value, &color))
            h.fontColor = color;
        else if (name == QLatin1String("Font.Style"))
            h.fontStyle = value.trimmed().toInt() & kFontStyleMask;
        else if ((name == QLatin1String("Color") || name == QLatin1String("Fill.BackColor")) &&
                 ColorFromText(value, &color) && color != kColorNone)
            h.fillColor = color;
        else if (name == QLatin1String("ApplyFont"))
            applyFont = value.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
        else if (name == QLatin1String("ApplyFill"))
            applyFill = value.compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
    }
    if (!applyFont) {
        h.fontColor.reset();
        h.fontStyle.reset();
    }
    if (!applyFill)
        h.fillColor.reset();
    return h;
}

} // namespace

// The first match counts and case matters. A missing attribute and an empty one give the same
// result; use AttributeFlag's absent value where a flag's absence has a meaning of its own.
QString AttributeValue(const Attributes& attributes, const QString& name) {
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value;
    return {};
}

bool AttributeFlag(const Attributes& attributes, const QString& name, bool absent) {
    // An attribute that is present decides by itself: anything but "True" is false, even an empty
    // value or "1", and even when absent is true.
    for (const auto& [key, value] : attributes)
        if (key == name)
            return value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return absent;
}

// After the comma is replaced, "1,5" reads as 1.5, while "1,234.5" turns into "1.234.5" and is
// refused, so thousands separators are not accepted. On false, *value is untouched.
bool NumberFromText(const QString& text, double* value) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool ColorFromText(const QString& text, qint64* color) {
    const QString t = text.trimmed();
    for (const NamedColor& c : kNamedColors)
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            *color = c.value;
            return true;
        }
    bool ok = false;
    const qint64 v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    // The range takes in both signed and unsigned 32-bit notation, since files may hold negative
    // colour values. "$FF" gives 255; a longer number or a malformed one returns false and leaves
    // *color alone.
    if (!ok || v < -0x80000000LL || v > 0xFFFFFFFFLL)
        return false;
    *color = v;
    return true;
}

// Trimmed so that a filter of blanks counts as no filter.
QString Band::filter() const {
    return AttributeValue(extraAttributes, QStringLiteral("Filter")).trimmed();
}

bool Band::resetsPageNumbers() const {
    return AttributeFlag(extraAttributes, QStringLiteral("ResetPageNumbers"));
}

QString ReportObject::hexData() const {
    const QByteArray hex = AttributeValue(extraAttributes, QStringLiteral("HexData")).trimmed().toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // UTF-8 barcode data never holds a NUL byte; UTF-16LE holds one in every ASCII character.
    const bool utf16 = bytes.size() % 2 == 0 && (bytes.startsWith("\xFF\xFE") || bytes.contains('\0'));
    if (!utf16)
        return QString::fromUtf8(bytes);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // Neither a byte order mark nor closing NULs belong to the data, and either would otherwise be
    // encoded into the barcode.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// The object's own Highlight.* attributes come first, then the elements in file order. Entries
// without a condition are dropped, as nothing would say when they apply.
QList<Highlight> ReportObject::highlights() const {
    QList<Highlight> result;
    const Highlight own = highlightFrom(extraAttributes, QStringLiteral("Highlight."));
    if (!own.condition.trimmed().isEmpty())
        result.append(own);
    for (const XmlElement& element : extraElements) {
        if (element.name != QLatin1String("TfrxHighlight"))
            continue;
        const Highlight h = highlightFrom(element.attributes, QString());
        if (!h.condition.trimmed().isEmpty())
            result.append(h);
    }
    return result;
}

QList<QPair<QString, QString>> Report::variables() const {
    QList<QPair<QString, QString>> result;
    for (const XmlElement& element : extraElements) {
        if (element.name != QLatin1String("Variables"))
            continue;
        for (const XmlElement& item : element.children) {
            QString name, value;
            for (const auto& [key, text] : item.attributes) {
                if (key == QLatin1String("Name"))
                    name = text;
                else if (key == QLatin1String("Value"))
                    value = text;
            }
            // Only the front character is tested: " Hotel" is a category and is left out, "Hotel"
            // is kept even when its value is empty.
            if (!name.isEmpty() && !name.front().isSpace())
                result.append({name, value});
        }
    }
    return result;
}

} // namespace report
