#include "report/PageBuilder.h"

#include "report/Barcode.h"
#include "report/Expression.h"
#include "report/Fr3Format.h"
#include "report/ReportError.h"
#include "report/ReportFonts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

namespace report {

namespace {

struct FontEntry {
    QFont font;
    QFontMetricsF metrics;
};

const FontEntry& fontEntry(const FontSpec& fontSpec) {
    static QHash<QString, FontEntry> cache;
    const QString key = fontSpec.name + QLatin1Char('|') + QString::number(fontSpec.height) +
                        QLatin1Char('|') + QString::number(fontSpec.style);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFont font = MakeQFont(fontSpec);
        it = cache.insert(key, FontEntry{font, MeasureMetrics(font)});
    }
    return *it;
}

QString rightTrimmed(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

} // namespace

TextLines LayoutTextLines(const QString& text, const FontSpec& font, double width, bool wordWrap,
                          double lineSpacing, int maxLines, bool breakInWords) {
    const FontEntry& entry = fontEntry(font);
    TextLines result;
    result.fontHeight = entry.metrics.height();
    result.lineAdvance = std::max(1.0, result.fontHeight + lineSpacing);
    const double wrapWidth = std::max(1.0, width);
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList paragraphs = text.split(breaks);
    for (const QString& paragraph : paragraphs) {
        if (result.lines.size() >= maxLines)
            break;
        if (!wordWrap || entry.metrics.horizontalAdvance(paragraph) <= wrapWidth) {
            result.lines.append(paragraph);
            result.endsParagraph.append(true);
            continue;
        }
        QTextLayout layout(paragraph, entry.font, MeasureDevice());
        QTextOption option;
        option.setWrapMode(breakInWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        while (result.lines.size() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(wrapWidth);
            result.lines.append(rightTrimmed(paragraph.mid(line.textStart(), line.textLength())));
            result.endsParagraph.append(false);
        }
        layout.endLayout();
        if (!result.endsParagraph.isEmpty())
            result.endsParagraph.last() = true;
    }
    return result;
}

namespace {

double WidestLine(const QStringList& lines, const FontSpec& font) {
    const QFontMetricsF& metrics = fontEntry(font).metrics;
    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

int LinesThatFit(const TextLines& text, double available) {
    // A line that overhangs the box by less than a fifth of its height is still drawn, and the
    // first line always is.
    const double room = available + text.fontHeight / 5 - text.fontHeight;
    const int fit = room < 0 ? 1 : int(std::floor(room / text.lineAdvance + 1e-6)) + 1;
    return std::max(1, std::min(fit, int(text.lines.size())));
}

// The largest size, from the object's own down to `floorPx`, at which the whole text fits the box,
// unbroken or wrapped at spaces and between Han characters; false when none does.
bool ShrinkIntoBox(const QString& text, const ReportObject& o, int floorPx, FontSpec* usedFont,
                   TextLines* out) {
    const double width = o.width - 2 * o.gapX;
    const double available = std::max(0.0, o.height - 2 * o.gapY);
    const int designSize = std::abs(o.font.height);
    const int floorSize = std::min(designSize, floorPx);
    for (int size = designSize; size >= floorSize; --size) {
        usedFont->height = -size;
        TextLines lines = LayoutTextLines(text, *usedFont, width, false, o.lineSpacing);
        if (lines.blockHeight() <= available + lines.fontHeight / 5 &&
            WidestLine(lines.lines, *usedFont) <= width + 0.01) {
            *out = std::move(lines);
            return true;
        }
        lines = LayoutTextLines(text, *usedFont, width, true, o.lineSpacing);
        if (lines.lines.size() > 1 && lines.blockHeight() <= available + lines.fontHeight / 5 &&
            WidestLine(lines.lines, *usedFont) <= width + 0.01) {
            *out = std::move(lines);
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

// The last line kept of a cut text, shortened until "…" after it fits the width.
QString WithEllipsis(const QString& line, const FontSpec& font, double width) {
    const QFontMetricsF& metrics = fontEntry(font).metrics;
    const QString ellipsis = QStringLiteral("…");
    QString kept = line;
    while (!kept.isEmpty() && metrics.horizontalAdvance(kept + ellipsis) > width + 0.01)
        kept.chop(kept.size() >= 2 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
    return rightTrimmed(kept) + ellipsis;
}

} // namespace

TextLines FitTextLines(const QString& text, const ReportObject& o, FontSpec* usedFont, bool* cut) {
    *usedFont = o.font;
    if (cut)
        *cut = false;
    TextLines lines;
    if (o.shrinkToFit && ShrinkIntoBox(text, o, kShrinkFloorPx, usedFont, &lines))
        return lines;
    // Past the floor (or without shrinking): the lines that fit, so whatever is lost is the end.
    const double available = std::max(0.0, o.height - 2 * o.gapY);
    const double width = o.width - 2 * o.gapX;
    lines = LayoutTextLines(text, *usedFont, width, o.wordWrap || o.shrinkToFit, o.lineSpacing);
    const int fit = LinesThatFit(lines, available);
    const bool lost = fit < lines.lines.size() ||
                      (!lines.lines.isEmpty() && WidestLine(lines.lines, *usedFont) > width + 0.01);
    lines.lines = lines.lines.mid(0, fit);
    lines.endsParagraph = lines.endsParagraph.mid(0, fit);
    // A text meant to show whole says visibly that it does not.
    if (o.shrinkToFit && lost && !lines.lines.isEmpty()) {
        lines.lines.last() = WithEllipsis(lines.lines.last(), *usedFont, width);
        if (cut)
            *cut = true;
    }
    return lines;
}

TextLines GrowTextLines(const QString& text, const ReportObject& o, int floorPx, FontSpec* usedFont,
                        bool* fitsBox) {
    *usedFont = o.font;
    TextLines lines;
    *fitsBox = ShrinkIntoBox(text, o, floorPx, usedFont, &lines);
    if (*fitsBox)
        return lines;
    const double width = o.width - 2 * o.gapX;
    const int floorSize = std::min(std::abs(o.font.height), floorPx);
    // Two lines broken only between words, as large as they go: "Alexandrina" over
    // "Featherstonehaugh-Montgomery" rather than a name cut inside a word.
    for (int size = std::abs(o.font.height); size >= floorSize; --size) {
        usedFont->height = -size;
        lines = LayoutTextLines(text, *usedFont, width, true, o.lineSpacing, buildLimits::kMaxLinesPerText,
                                false);
        if (lines.lines.size() <= 2 && WidestLine(lines.lines, *usedFont) <= width + 0.01)
            return lines;
    }
    usedFont->height = -floorSize;
    return LayoutTextLines(text, *usedFont, width, true, o.lineSpacing);
}

namespace {

// The grown objects of a band by their span across it: the most any of those overlapping a span grew
// and the lowest bottom they reach. Spans are open intervals (objects that only touch sideways do not
// overlap); a span without width is the point it stands on. A segment tree over the band's distinct
// x positions (points and the gaps between them), so adding and asking cost log n each.
class GrowthIndex {
public:
    struct Reach {
        double growth = -std::numeric_limits<double>::infinity();
        double bottom = -std::numeric_limits<double>::infinity();
        void widen(const Reach& other) {
            growth = std::max(growth, other.growth);
            bottom = std::max(bottom, other.bottom);
        }
    };

    explicit GrowthIndex(std::vector<double> xs) : m_xs(std::move(xs)) {
        std::sort(m_xs.begin(), m_xs.end());
        m_xs.erase(std::unique(m_xs.begin(), m_xs.end()), m_xs.end());
        m_slots = std::max<int>(1, 2 * int(m_xs.size()) - 1);
        m_under.resize(4 * m_slots);
        m_whole.resize(4 * m_slots);
    }

    void add(double left, double right, const Reach& reach) {
        const auto [first, last] = slotRange(left, right);
        add(1, 0, m_slots - 1, first, last, reach);
    }
    Reach maxOver(double left, double right) const {
        const auto [first, last] = slotRange(left, right);
        return maxOver(1, 0, m_slots - 1, first, last);
    }

private:
    // Slot 2k is the k-th distinct x, slot 2k+1 the gap after it.
    std::pair<int, int> slotRange(double left, double right) const {
        const auto at = [&](double x) {
            return int(std::lower_bound(m_xs.begin(), m_xs.end(), x) - m_xs.begin());
        };
        const int a = at(std::min(left, right)), b = at(std::max(left, right));
        return a == b ? std::pair{2 * a, 2 * a} : std::pair{2 * a + 1, 2 * b - 1};
    }
    void add(int node, int from, int to, int first, int last, const Reach& reach) {
        if (last < from || to < first)
            return;
        m_under[node].widen(reach);
        if (first <= from && to <= last) {
            m_whole[node].widen(reach);
            return;
        }
        const int mid = (from + to) / 2;
        add(2 * node, from, mid, first, last, reach);
        add(2 * node + 1, mid + 1, to, first, last, reach);
    }
    Reach maxOver(int node, int from, int to, int first, int last) const {
        if (last < from || to < first)
            return {};
        if (first <= from && to <= last)
            return m_under[node];
        Reach result = m_whole[node];
        const int mid = (from + to) / 2;
        result.widen(maxOver(2 * node, from, mid, first, last));
        result.widen(maxOver(2 * node + 1, mid + 1, to, first, last));
        return result;
    }

    std::vector<double> m_xs;
    int m_slots = 1;
    std::vector<Reach> m_under; // everything added that covers some of the node's slots
    std::vector<Reach> m_whole; // what was added covering all of them
};

// Band attributes the model keeps as read and only the builder gives a meaning: KeepTogether (a data
// row with its child bands and detail rows), KeepFooter (the footer with the last row), KeepHeader
// (a header with the first row) and KeepChild (a band with its child) are kept on one page when a
// page breaks; Vertical bands print across.
bool FlagAttribute(const Band& band, const char* attribute) {
    return AttributeFlag(band.extraAttributes, QLatin1String(attribute));
}

// The objects of a band or page with the cells of its tables, which come after its own objects.
struct ObjectsWithTables {
    struct Table {
        qsizetype firstCell = 0;
        TableGrid grid;
    };
    QList<ReportObject> objects;
    QList<Table> tables;
};

struct DataNode {
    const Band* band = nullptr;
    const Band* header = nullptr;
    const Band* footer = nullptr;
    QList<const Band*> groupHeaders; // outer first
    QList<const Band*> groupFooters; // inner first
    const Band* padChild = nullptr;
    DataNode* parent = nullptr;
    std::vector<std::unique_ptr<DataNode>> details;
};

struct BandLayout {
    double height = 0;
    QList<DisplayItem> items;
};

class Context : public ExpressionContext {
public:
    Context(const Report& report, const DataSources& data, const QDateTime& now) : m_data(data), m_now(now) {
        for (const auto& [name, expression] : report.variables())
            m_variables.insert(name.toLower(), expression);
    }

    bool fieldValue(const QString& dataSet, const QString& field, QString* value) const override {
        value->clear();
        const DataSource* source = m_data.find(dataSet);
        if (!source)
            return false;
        const int row = this->row(source);
        const int column = source->fieldIndex(field);
        if (row < source->rowCount() && column >= 0)
            *value = source->value(row, column);
        return true;
    }
    int pageNumber() const override { return page; }
    int totalPages() const override { return total; }
    int lineNumber() const override { return line; }
    QDateTime now() const override { return m_now; }
    bool variableExpression(const QString& name, QString* expression) const override {
        const auto it = m_variables.constFind(name.toLower());
        if (it == m_variables.constEnd())
            return false;
        *expression = *it;
        return true;
    }
    bool aggregateRows(const QString& band, const DataSource** source, int* first, int* last) const override {
        const QString key = band.isEmpty() ? footerBand : band.toLower();
        const auto it = m_ranges.constFind(key);
        if (key.isEmpty() || it == m_ranges.constEnd())
            return false;
        *source = it->source;
        *first = it->first;
        *last = it->last;
        return true;
    }
    QString aggregateFilter(const QString& band) const override {
        return m_ranges.value(band.isEmpty() ? footerBand : band.toLower()).filter;
    }
    // The rows a data band printed, for the aggregates of the footers printed next.
    void setRange(const Band& band, const DataSource* source, int first, int last) {
        if (source)
            m_ranges.insert(band.name.toLower(), Range{source, first, last, band.filter()});
    }

    void setRow(const DataSource* source, int row) {
        if (source)
            m_rows.insert(source, row);
    }
    int row(const DataSource* source) const {
        return source ? m_rows.value(source, source->currentRow()) : 0;
    }

    int page = 1;
    int total = 0; // the count of the pages numbered with this one; 0 while not known
    int line = 1;
    QString footerBand; // lower-case name of the data band whose footer is printing

private:
    struct Range {
        const DataSource* source = nullptr;
        int first = 0, last = -1;
        QString filter;
    };
    const DataSources& m_data;
    QDateTime m_now;
    QHash<const DataSource*, int> m_rows;
    QHash<QString, QString> m_variables; // by lower-case name
    QHash<QString, Range> m_ranges;      // by lower-case band name
};

// How hard a fixed form (a data band padded to a number of rows: one sheet, printed on as a whole)
// is pressed when its growing texts push it past the sheet. The blank strips in its bands and the
// leading of wrapped lines give way first; only then do texts go below the readable size.
struct Squeeze {
    int floorPx = kReadableFloorPx; // what a growing shrink-to-fit text goes down to
    double blankKept = 1;           // the share of a band's blank strips kept
    bool tightLines = false;        // wrapped lines of a grown text 1.2 character heights apart
    bool cut = false;               // shrink-to-fit texts keep their boxes, cut with "…" at the end
};
// First with the blanks as designed, then pressed.
// Texts never go below the readable size: a form still too full keeps its boxes and cuts.
constexpr Squeeze kSqueezes[] = {
    {kReadableFloorPx, 1, false},
    {kReadableFloorPx, 0.5, true},
    {kReadableFloorPx, 0.2, true},
    {kReadableFloorPx, 0.2, true, true},
};

class Builder {
public:
    // `knownTotals`: each page's [TotalPages#] from an earlier build of the same run, by its place
    // from the first page the run numbers.
    Builder(const Report& report, const DataSources& data, PreparedReport& out, const BuildOptions& options,
            const Squeeze& squeeze, const QList<int>& knownTotals = {})
        : m_report(report), m_data(data), m_out(out), m_options(options), m_squeeze(squeeze),
          m_context(report, data, options.now), m_knownTotals(knownTotals) {}

    // A fixed form broke onto another page only because its texts grew: worth building pressed.
    bool overflowedByGrowth() const { return m_fixedForm && m_growthBreak; }

    void run() {
        if (m_options.append == AppendMode::Replace)
            m_out.clear();
        m_run = m_out.runs;
        m_runFirstPage = int(m_out.pages.size());
        m_pageInRun = -1;
        m_pageNumber = 0;
        bool continueOnLast = m_options.append == AppendMode::SamePage && !m_out.pages.isEmpty();
        for (const Page& page : m_report.pages) {
            runPage(page, continueOnLast);
            continueOnLast = false;
        }
        m_out.runs = m_run + 1;
        fillTotalPages();
    }

private:
    // ---- structure ----------------------------------------------------------------------

    void prepareStructure(const Page& page) {
        m_tpage = &page;
        m_children.clear();
        m_roots.clear();
        m_titles.clear();
        m_pageHeaders.clear();
        m_columnHeaders.clear();
        m_pageFooters.clear();
        m_columnFooters.clear();
        m_summaries.clear();
        m_overlays.clear();
        m_vertical.clear();
        m_withTables.clear();
        m_highlights.clear(); // keyed by objects, some of them in m_withTables
        m_padChildren.clear();

        QSet<QString> referenced;
        m_pageObjects = withTables(page.objects, page.extraElements, page.font);
        for (const Band& band : page.bands) {
            m_withTables.insert(&band, withTables(band.objects, band.extraElements, band.font));
            if (band.kind == BandKind::Child)
                m_children.insert(band.name, &band);
            if (!band.child.isEmpty())
                referenced.insert(band.child);
        }

        DataNode* master = nullptr;
        DataNode* detail = nullptr;
        DataNode* last = nullptr;
        const Band* pendingHeader = nullptr;
        QList<const Band*> pendingGroups;
        auto attach = [&](const Band* band, DataNode* parent) {
            auto node = std::make_unique<DataNode>();
            node->band = band;
            node->header = pendingHeader;
            node->groupHeaders = pendingGroups;
            node->parent = parent;
            pendingHeader = nullptr;
            pendingGroups.clear();
            DataNode* raw = node.get();
            if (parent)
                parent->details.push_back(std::move(node));
            else
                m_roots.push_back(std::move(node));
            // A ToNRows child named by the data band pads it.
            const Band* child = m_children.value(band->child);
            if (child && child->toNRows > 0) {
                raw->padChild = child;
                m_padChildren.insert(child);
            }
            return raw;
        };

        for (int index : page.bandOrder()) {
            const Band& band = page.bands[index];
            if (FlagAttribute(band, "Vertical")) {
                m_vertical.append(&band);
                continue;
            }
            switch (band.kind) {
            case BandKind::ReportTitle:
                m_titles.append(&band);
                break;
            case BandKind::PageHeader:
                m_pageHeaders.append(&band);
                break;
            case BandKind::ColumnHeader:
                m_columnHeaders.append(&band);
                break;
            case BandKind::PageFooter:
                m_pageFooters.append(&band);
                break;
            case BandKind::ColumnFooter:
                m_columnFooters.append(&band);
                break;
            case BandKind::ReportSummary:
                m_summaries.append(&band);
                break;
            case BandKind::Overlay:
                m_overlays.append(&band);
                break;
            case BandKind::Header:
                pendingHeader = &band;
                break;
            case BandKind::GroupHeader:
                pendingGroups.append(&band);
                break;
            case BandKind::MasterData:
                master = attach(&band, nullptr);
                detail = nullptr;
                last = master;
                break;
            case BandKind::DetailData:
                detail = attach(&band, master);
                last = detail;
                break;
            case BandKind::SubdetailData:
                last = attach(&band, detail ? detail : master);
                break;
            case BandKind::Footer: {
                DataNode* target = last;
                while (target && target->footer)
                    target = target->parent;
                if (target)
                    target->footer = &band;
                break;
            }
            case BandKind::GroupFooter: {
                DataNode* target = last;
                while (target && target->groupFooters.size() >= target->groupHeaders.size())
                    target = target->parent;
                if (target)
                    target->groupFooters.append(&band);
                break;
            }
            case BandKind::Child:
                // An unnamed padding child pads the data band above it.
                if (band.toNRows > 0 && !referenced.contains(band.name) && last && !last->padChild) {
                    last->padChild = &band;
                    m_padChildren.insert(&band);
                }
                break;
            }
        }
        for (const Band* child : std::as_const(m_padChildren))
            if (child->toNRowsMode == ToNRowsMode::Count)
                m_fixedForm = true;
    }

    // ---- pages --------------------------------------------------------------------------

    void runPage(const Page& page, bool continueOnLast) {
        prepareStructure(page);
        m_x0 = MmToPx(page.leftMargin);
        m_y0 = MmToPx(page.topMargin);
        readPageColumns(page);
        m_contentHeight = page.contentHeightPx();
        double reserve = 0;
        for (const Band* b : m_pageFooters)
            if (b->visible)
                reserve += b->height;
        for (const Band* b : m_columnFooters)
            if (b->visible)
                reserve += b->height;
        m_bottomLimit = m_contentHeight - reserve;
        m_reprint.clear();

        if (continueOnLast && sameSize(m_out.pages.last(), page)) {
            // Carry on below the earlier run; its page header and footer are already there.
            m_pageIndex = int(m_out.pages.size()) - 1;
            m_y = m_out.pages[m_pageIndex].usedBottomPx - m_y0;
            m_continued = m_pageIndex;
            m_bodyOnPage = true;
            m_pageInRun = 0;
            m_pageNumber = 1;
            m_context.page = 1;
            knowPageTotal();
            printTitles();
        } else {
            m_restartNumbers = page.resetPageNumbers;
            m_templatePageStart = int(m_out.pages.size());
            startPage(true);
        }
        for (auto& root : m_roots)
            runNode(*root);
        printVertical();
        if (!m_roots.empty())
            m_context.footerBand = m_roots.back()->band->name.toLower();
        for (const Band* summary : m_summaries)
            printBand(summary);
        endPage(true);
    }

    // A page in columns (Columns, ColumnWidth and ColumnPositions.Text, in mm, as the designer keeps
    // them): its bands run down one column and on at the top of the next before the page breaks.
    void readPageColumns(const Page& page) {
        m_columnLefts.clear();
        m_pageColumn = 0;
        m_pageColumnShift = 0;
        double count = 0;
        if (!NumberFromText(AttributeValue(page.extraAttributes, QStringLiteral("Columns")), &count) ||
            count < 2)
            return;
        const int columns = std::min(int(count), 64);
        double width = 0;
        NumberFromText(AttributeValue(page.extraAttributes, QStringLiteral("ColumnWidth")), &width);
        const QStringList given =
            AttributeValue(page.extraAttributes, QStringLiteral("ColumnPositions.Text"))
                .split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
        for (int i = 0; i < columns; ++i) {
            double mm = i * width;
            if (i < given.size())
                NumberFromText(given[i], &mm);
            m_columnLefts.append(MmToPx(std::clamp(mm, 0.0, page.paperWidth)));
        }
    }

    // Where the page's columns start (below its titles and headers), and the next column: its column
    // headers and reprinted headers first. False when the page has no column left.
    bool nextPageColumn() {
        if (m_pageColumn + 1 >= m_columnLefts.size())
            return false;
        m_pageColumnShift = m_columnLefts[++m_pageColumn];
        m_y = m_pageColumnTop;
        placeColumnHeads();
        return true;
    }

    // The column headers and the headers reprinted on each page, at the top of a page or column.
    void placeColumnHeads() {
        for (const Band* header : m_columnHeaders)
            placeFixed(header);
        for (const Band* header : m_reprint)
            placeFixed(header);
        m_bodyOnPage = false;
    }

    static bool sameSize(const PreparedPage& prepared, const Page& page) {
        return std::abs(prepared.widthMm - page.paperWidth) < 0.01 &&
               std::abs(prepared.heightMm - page.paperHeight) < 0.01;
    }

    void startPage(bool first) {
        if (int(m_out.pages.size()) >= buildLimits::kMaxPages)
            throw EReportError(QStringLiteral("报表超过 %1 页，已停止生成：请检查模板的行数和尺寸。")
                                   .arg(buildLimits::kMaxPages));
        PreparedPage page;
        page.widthMm = m_tpage->paperWidth;
        page.heightMm = m_tpage->paperHeight;
        page.orientation = m_tpage->orientation;
        page.run = m_run;
        page.pageInRun = ++m_pageInRun;
        page.footerTopPx = m_y0 + m_bottomLimit;
        m_out.pages.append(page);
        m_pageIndex = int(m_out.pages.size()) - 1;
        m_y = 0;
        m_pageGrowth = 0;
        m_columnTop = -1; // a line of columns never goes on across a page break
        m_pageColumn = 0;
        m_pageColumnShift = 0;
        m_bodyOnPage = false;
        if (m_restartNumbers) {
            m_pageNumber = 0;
            m_numberingStarts.append(m_pageIndex);
            m_restartNumbers = false;
        }
        m_context.page = ++m_pageNumber;
        knowPageTotal();

        if (!m_pageObjects.objects.isEmpty())
            place(layoutObjects(m_pageObjects, nullptr, false, 0), 0, QString());
        for (const Band* overlay : m_overlays)
            if (overlay->visible)
                place(layoutBand(*overlay), overlay->top, overlay->name);

        if (first && m_tpage->titleBeforeHeader)
            printTitles();
        for (const Band* header : m_pageHeaders)
            if (!first || header->printOnFirstPage)
                placeFixed(header);
        if (first && !m_tpage->titleBeforeHeader)
            printTitles();
        m_pageColumnTop = m_y;
        placeColumnHeads();
    }

    void printTitles() {
        for (const Band* title : m_titles)
            printBand(title);
    }

    void endPage(bool last) {
        PreparedPage& page = m_out.pages[m_pageIndex];
        page.usedBottomPx = m_y0 + m_y;
        if (m_pageIndex == m_continued)
            return;
        const bool first = m_pageIndex == m_templatePageStart;
        double y = m_bottomLimit;
        for (const Band* footer : m_columnFooters) {
            if (!footer->visible)
                continue;
            place(layoutBand(*footer), y, footer->name);
            y += footer->height;
        }
        for (const Band* footer : m_pageFooters) {
            if (!footer->visible || (first && !footer->printOnFirstPage) ||
                (last && !footer->printOnLastPage))
                continue;
            BandLayout layout = layoutBand(*footer);
            place(layout, y, footer->name);
            y += footer->height;
        }
    }

    void newPage() {
        endPage(false);
        startPage(false);
    }

    // ---- bands --------------------------------------------------------------------------

    // Lets the caller show progress and cancel a long build.
    void tick() {
        if (m_options.progress && ++m_work % kProgressEvery == 0 && !m_options.progress(m_work))
            throw EReportCancelled();
    }

    void countPrint() {
        if (++m_bandPrints > buildLimits::kMaxBandPrints)
            throw EReportError(QStringLiteral("报表的带区打印次数超过 %1 次，已停止生成：请检查模板的行数。")
                                   .arg(buildLimits::kMaxBandPrints));
    }

    // Page headers and the like: placed where the page has them, never breaking the page.
    void placeFixed(const Band* band) {
        if (!band->visible)
            return;
        countPrint();
        BandLayout layout = layoutBand(*band);
        place(layout, m_y, band->name);
        m_y += layout.height;
        m_pageGrowth += layout.height - band->height;
    }

    // Starts a new page when a band of `height` does not fit below what this one holds. A break
    // that the band and the page would not need at their designed heights is noted.
    void breakIfFull(double height, double designHeight) {
        if (m_y + height <= m_bottomLimit + 0.01 || !m_bodyOnPage)
            return;
        if (m_y - m_pageGrowth + designHeight <= m_bottomLimit + 0.01)
            m_growthBreak = true;
        if (!nextPageColumn())
            newPage();
    }

    void advance(double height, double designHeight) {
        m_y += height;
        m_pageGrowth += height - designHeight;
        m_bodyOnPage = true;
    }

    void printBand(const Band* band, int depth = 0) {
        if (!band->visible)
            return;
        // The child chain; a padding child is printed by its data band instead.
        const Band* child = m_children.value(band->child);
        if (!child || child == band || m_padChildren.contains(child) || depth >= 32)
            child = nullptr;
        const auto print = [&] {
            printOne(band);
            if (child)
                printBand(child, depth + 1);
        };
        if (child && FlagAttribute(*band, "KeepChild"))
            keepOnOnePage(print);
        else
            print();
    }

    void printOne(const Band* band) {
        countPrint();
        if (band->startNewPage && m_bodyOnPage) {
            m_restartNumbers = band->kind == BandKind::GroupHeader && band->resetsPageNumbers();
            newPage();
        }
        BandLayout layout = layoutBand(*band);
        breakOrRelayout(layout, *band);
        place(layout, m_y, band->name);
        advance(layout.height, band->height);
    }

    // Breaks the page when the band does not fit; on the new page its texts are expanded again, so
    // that [Page#] and [TotalPages#] are those of the page it prints on.
    void breakOrRelayout(BandLayout& layout, const Band& band) {
        const int page = m_pageIndex;
        breakIfFull(layout.height, band.height);
        if (m_pageIndex != page)
            layout = layoutBand(band);
    }

    // Where the build stood, to go back to when what was printed since must move to a new page.
    struct Mark {
        int pageIndex, pages;
        qsizetype pageItems, items;
        double y, pageGrowth, columnTop;
        bool bodyOnPage, growthBreak;
        int pageNumber, pageInRun, bandPrints, pageColumn;
        qsizetype numberingStarts;
        QList<const Band*> reprint;
    };
    Mark mark() const {
        return {m_pageIndex,
                int(m_out.pages.size()),
                m_out.pages[m_pageIndex].items.size(),
                m_items,
                m_y,
                m_pageGrowth,
                m_columnTop,
                m_bodyOnPage,
                m_growthBreak,
                m_pageNumber,
                m_pageInRun,
                m_bandPrints,
                m_pageColumn,
                m_numberingStarts.size(),
                m_reprint};
    }
    void rewind(const Mark& at) {
        m_out.pages.resize(at.pages);
        m_pageIndex = at.pageIndex;
        m_out.pages[m_pageIndex].items.resize(at.pageItems);
        m_items = at.items;
        m_y = at.y;
        m_pageGrowth = at.pageGrowth;
        m_columnTop = at.columnTop;
        m_bodyOnPage = at.bodyOnPage;
        m_growthBreak = at.growthBreak;
        m_numberingStarts.resize(at.numberingStarts);
        m_pageNumber = at.pageNumber;
        m_context.page = at.pageNumber;
        m_pageInRun = at.pageInRun;
        knowPageTotal();
        m_bandPrints = at.bandPrints;
        m_pageColumn = at.pageColumn;
        m_pageColumnShift = m_columnLefts.isEmpty() ? 0 : m_columnLefts[m_pageColumn];
        m_reprint = at.reprint;
    }

    // Prints what `print` prints on one page: when it runs onto another page and something stood
    // above it on this one, it is taken back and printed again from the top of the page's next column
    // or a new page (where it
    // breaks as it must if it is longer than a page). `print` starts from the same state both times.
    void keepOnOnePage(const std::function<void()>& print) {
        const Mark start = mark();
        print();
        if ((m_pageIndex == start.pageIndex && m_pageColumn == start.pageColumn) || !start.bodyOnPage)
            return;
        rewind(start);
        if (!nextPageColumn())
            newPage();
        print();
    }

    // Row `row` of a multi-column data band: rows go left to right, a new line of columns starts
    // below the tallest band of the line before.
    void printInColumn(const Band& band, int row) {
        if (!band.visible)
            return;
        countPrint();
        const int column = row % band.columns;
        const double step = band.columnWidth > 0 ? band.columnWidth : band.width / band.columns;
        BandLayout layout = layoutBand(band);
        if (column == 0 || m_columnTop < 0) {
            breakIfFull(layout.height, band.height);
            m_columnTop = m_y;
        }
        m_xShift = column * step;
        place(layout, m_columnTop, band.name);
        m_xShift = 0;
        const double bottom = std::max(m_y, m_columnTop + layout.height);
        advance(bottom - m_y, column == 0 ? band.height : 0);
    }

    // Vertical bands print in a strip across the page below what came before, as high as the
    // tallest of them: each in the order of its Left, a data band once per row, each print to the
    // right of the one before, from the first one's Left. Where the next does not fit the width the
    // strip goes on at the left of a new page, behind the vertical headers marked ReprintOnNewPage.
    void printVertical() {
        if (m_vertical.isEmpty())
            return;
        std::stable_sort(m_vertical.begin(), m_vertical.end(),
                         [](const Band* a, const Band* b) { return a->left < b->left; });
        double height = 0;
        for (const Band* band : std::as_const(m_vertical))
            height = std::max(height, band->visible ? band->height : 0.0);
        breakIfFull(height, height);
        double x = m_vertical.first()->left;
        QList<const Band*> reprint;
        for (const Band* band : std::as_const(m_vertical)) {
            const DataSource* source = band->dataSetName.isEmpty() ? nullptr : m_data.find(band->dataSetName);
            const int rows = !IsDataBand(band->kind)       ? 1
                             : source                      ? source->rowCount()
                             : band->dataSetName.isEmpty() ? band->rowCount
                                                           : 0;
            const QList<int> shown = shownRows(*band, source, rows);
            for (int i = 0; i < shown.size(); ++i) {
                m_context.setRow(source, shown[i]);
                m_context.line = i + 1;
                printAcross(*band, &x, &height, reprint);
            }
            m_context.setRange(*band, source, 0, rows - 1);
            if (!IsDataBand(band->kind) && band->reprintOnNewPage)
                reprint.append(band);
        }
        advance(height, height);
    }

    void printAcross(const Band& band, double* x, double* height, const QList<const Band*>& reprint) {
        if (!band.visible)
            return;
        countPrint();
        BandLayout layout = layoutObjects(objectsOf(band), &band, band.stretched, band.height);
        if (*x > 0 && *x + band.width > m_tpage->contentWidthPx() + 0.01) {
            advance(*height, *height);
            newPage();
            *x = 0;
            for (const Band* header : reprint)
                printAcross(*header, x, height, {});
            layout = layoutObjects(objectsOf(band), &band, band.stretched, band.height);
        }
        m_xShift = *x;
        place(layout, m_y, band.name);
        m_xShift = 0;
        *x += band.width;
        *height = std::max(*height, layout.height);
    }

    bool fits(const Band* band) const { return m_y + band->height <= m_bottomLimit + 0.01; }

    QString evaluateCondition(const Band* group) {
        const QString condition = group->condition.trimmed();
        if (condition.isEmpty())
            return {};
        return ExpandText(condition.contains(QLatin1Char('['))
                              ? condition
                              : QLatin1Char('[') + condition + QLatin1Char(']'),
                          m_context);
    }

    // The group values of the row printed last, the first row of each open group, and that last row.
    struct Groups {
        QStringList values;
        QList<int> starts;
        int previous = -1;
    };

    // The rows the band's Filter lets through, in their order.
    QList<int> shownRows(const Band& band, const DataSource* source, int rows) {
        const QString filter = band.filter();
        const Condition condition(filter);
        QList<int> shown;
        shown.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            m_context.setRow(source, row);
            if (filter.isEmpty() || condition.holds(m_context))
                shown.append(row);
        }
        return shown;
    }

    void runNode(DataNode& node) {
        const Band& band = *node.band;
        const DataSource* source = band.dataSetName.isEmpty() ? nullptr : m_data.find(band.dataSetName);
        const int rows = source ? source->rowCount() : band.dataSetName.isEmpty() ? band.rowCount : 0;
        const int savedLine = m_context.line;
        const int savedRow = m_context.row(source);

        const QList<int> shown = shownRows(band, source, rows);
        if (!m_fixedForm)
            settleColumnSizes(band, source, shown);
        m_context.setRow(source, savedRow);
        const int count = int(shown.size());
        const auto printHeader = [&] {
            if (!node.header)
                return;
            printBand(node.header);
            if (node.header->reprintOnNewPage)
                m_reprint.append(node.header);
        };
        // KeepHeader: the header goes to the next page with the first row rather than stay alone.
        const bool keepHeader =
            node.header && count > 0 &&
            (FlagAttribute(band, "KeepHeader") || FlagAttribute(*node.header, "KeepHeader"));
        Groups groups{{}, QList<int>(node.groupHeaders.size(), 0)};
        const auto finish = [&] {
            m_columnTop = -1;
            if (node.padChild)
                pad(node, count);
            if (groups.previous >= 0 && !node.groupHeaders.isEmpty()) {
                m_context.setRow(source, groups.previous);
                closeGroups(node, source, int(node.groupHeaders.size()), groups.starts, groups.previous);
            }
            m_context.setRange(band, source, 0, rows - 1);
            if (node.footer) {
                m_context.footerBand = band.name.toLower();
                printBand(node.footer);
            }
        };
        const bool keepFooter = FlagAttribute(band, "KeepFooter") && node.footer && count > 0;
        const int plainRows = keepFooter ? count - 1 : count;
        int next = 0;
        if (keepHeader && plainRows > 0) {
            const Groups before = groups;
            keepOnOnePage([&] {
                groups = before;
                printHeader();
                printRow(node, source, shown[0], 1, groups);
            });
            next = 1;
        } else if (!keepHeader) {
            printHeader();
        }
        for (int i = next; i < plainRows; ++i)
            printRow(node, source, shown[i], i + 1, groups);
        if (keepFooter) {
            const Groups before = groups;
            keepOnOnePage([&] {
                groups = before;
                if (keepHeader && plainRows == 0)
                    printHeader();
                printRow(node, source, shown[count - 1], count, groups);
                finish();
            });
        } else {
            finish();
        }
        if (node.header && node.header->reprintOnNewPage)
            m_reprint.removeAll(node.header);
        m_context.setRow(source, savedRow);
        m_context.line = savedLine;
    }

    // A list that grows with its rows prints a shrink-to-fit column in one size: the smallest any of
    // its rows needs, so that one long name does not print smaller than the names around it.
    void settleColumnSizes(const Band& band, const DataSource* source, const QList<int>& shown) {
        if (!band.stretched)
            return;
        for (const ReportObject& o : objectsOf(band).objects) {
            if (o.kind != ObjectKind::Memo || !o.shrinkToFit || o.allowHtml ||
                o.stretchMode == StretchMode::DontStretch || !o.visible)
                continue;
            int size = std::abs(o.font.height);
            for (int i = 0; i < shown.size() && size > m_squeeze.floorPx; ++i) {
                tick();
                m_context.setRow(source, shown[i]);
                m_context.line = i + 1;
                FontSpec used;
                bool fits = false;
                GrowTextLines(memoText(o, &band), o, m_squeeze.floorPx, &used, &fits);
                size = std::min(size, std::abs(used.height));
            }
            m_columnSize.insert(&o, size);
        }
    }

    // One printed row of a data band (line counts the printed rows): the group bands its values open and
    // close, the band, its details.
    void printRow(DataNode& node, const DataSource* source, int row, int line, Groups& groups) {
        const Band& band = *node.band;
        m_context.setRow(source, row);
        m_context.line = line;
        int opened = int(node.groupHeaders.size()); // the first group header this row prints
        if (!node.groupHeaders.isEmpty()) {
            QStringList values;
            for (const Band* g : node.groupHeaders)
                values.append(evaluateCondition(g));
            const int previous = groups.previous;
            int changed = previous < 0 ? 0 : int(values.size());
            for (int i = 0; previous >= 0 && i < values.size(); ++i)
                if (values[i] != groups.values[i]) {
                    changed = i;
                    break;
                }
            if (previous >= 0 && changed < values.size()) {
                m_context.setRow(source, previous);
                closeGroups(node, source, int(node.groupHeaders.size()) - changed, groups.starts, previous);
                m_context.setRow(source, row);
            }
            for (int i = changed; i < values.size(); ++i)
                groups.starts[i] = row;
            groups.values = values;
            opened = changed;
        }
        const auto print = [&] {
            if (band.columns > 1)
                printInColumn(band, line - 1);
            else
                printBand(&band);
            for (auto& detail : node.details) {
                runNode(*detail);
                m_context.line = line;
            }
        };
        const auto printKept = [&] {
            if (FlagAttribute(band, "KeepTogether"))
                keepOnOnePage(print);
            else
                print();
        };
        // Group headers opened here print with the row when one of them (or the band) keeps its header.
        bool keepHeaders = false;
        for (int i = opened; i < node.groupHeaders.size(); ++i)
            keepHeaders = keepHeaders || FlagAttribute(*node.groupHeaders[i], "KeepHeader");
        keepHeaders = keepHeaders || (opened < node.groupHeaders.size() && FlagAttribute(band, "KeepHeader"));
        const auto printWithGroups = [&] {
            for (int i = opened; i < node.groupHeaders.size(); ++i)
                printBand(node.groupHeaders[i]);
            printKept();
        };
        if (keepHeaders)
            keepOnOnePage(printWithGroups);
        else
            printWithGroups();
        groups.previous = row;
    }

    // Prints the footers of the innermost `count` groups, whose rows end at `lastRow`.
    void closeGroups(const DataNode& node, const DataSource* source, int count, const QList<int>& starts,
                     int lastRow) {
        for (int i = 0; i < count && i < node.groupFooters.size(); ++i) {
            const int level = int(starts.size()) - 1 - i;
            m_context.setRange(*node.band, source, level >= 0 ? starts[level] : 0, lastRow);
            m_context.footerBand = node.band->name.toLower();
            printBand(node.groupFooters[i]);
        }
    }

    void pad(const DataNode& node, int rows) {
        const Band* child = node.padChild;
        if (!child->visible)
            return;
        int count = 0;
        switch (child->toNRowsMode) {
        case ToNRowsMode::Count:
            count = std::max(0, child->toNRows - rows);
            break;
        case ToNRowsMode::AddToCount:
            count = child->toNRows;
            break;
        case ToNRowsMode::TillPageEnds:
            count = child->height >= 1 ? buildLimits::kMaxBandPrints : 0;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (child->toNRowsMode == ToNRowsMode::TillPageEnds && !fits(child))
                break;
            m_context.line = rows + i + 1;
            countPrint();
            BandLayout layout = layoutBand(*child);
            breakOrRelayout(layout, *child);
            place(layout, m_y, child->name);
            advance(layout.height, child->height);
        }
    }

    // ---- layout -------------------------------------------------------------------------

    // Table objects are kept as read; their cells print as memos after the owner's own objects.
    static ObjectsWithTables withTables(const QList<ReportObject>& objects, const QList<XmlElement>& elements,
                                        const FontSpec& font) {
        ObjectsWithTables all{objects, {}};
        for (const XmlElement& e : elements) {
            if (e.name == QLatin1String("TfrxChartView")) {
                all.objects.append(chartPlaceholder(e));
                continue;
            }
            if (e.name != QLatin1String("TfrxTableObject"))
                continue;
            ObjectsWithTables::Table table{all.objects.size(), TableCells(e, font)};
            if (table.grid.cells.size() != table.grid.firstRow.size())
                continue; // not a grid the reader could follow
            all.objects += table.grid.cells;
            all.tables.append(std::move(table));
        }
        return all;
    }
    // A chart we do not draw keeps its place on the page: a framed box of its size that says so.
    static ReportObject chartPlaceholder(const XmlElement& chart) {
        const auto number = [&chart](const char* name) {
            double v = 0;
            return NumberFromText(AttributeValue(chart.attributes, QLatin1String(name)), &v) ? v : 0.0;
        };
        ReportObject o = ReportObject::makeMemo(
            AttributeValue(chart.attributes, QStringLiteral("Name")), number("Left"), number("Top"),
            std::max(0.0, number("Width")), std::max(0.0, number("Height")), QStringLiteral("图表未显示"));
        o.allowExpressions = false;
        o.frame.sides = kFrameAll;
        o.hAlign = HAlign::Center;
        o.vAlign = VAlign::Center;
        o.font.color = 0x808080;
        return o;
    }
    const ObjectsWithTables& objectsOf(const Band& band) const { return *m_withTables.constFind(&band); }

    BandLayout layoutBand(const Band& band) {
        BandLayout layout = layoutObjects(objectsOf(band), &band, band.stretched, band.height);
        if (m_squeeze.blankKept < 1)
            closeUpBlanks(layout, m_squeeze.blankKept);
        for (DisplayItem& item : layout.items) {
            item.bandName = band.name;
            item.rect.translate(band.left, 0);
            item.p1 += QPointF(band.left, 0);
            item.p2 += QPointF(band.left, 0);
        }
        return layout;
    }

    QString memoText(const ReportObject& o, const Band* band) {
        QString raw = o.text;
        if (raw.isEmpty() && !o.dataField.isEmpty()) {
            const QString dataSet = !o.dataSetName.isEmpty() ? o.dataSetName
                                    : band                   ? band->dataSetName
                                                             : QString();
            raw = QStringLiteral("[%1.\"%2\"]").arg(dataSet, o.dataField);
        }
        QString text = o.allowExpressions ? ExpandText(raw, m_context, o.displayFormat) : raw;
        if (text.size() > buildLimits::kMaxTextChars)
            text.truncate(buildLimits::kMaxTextChars);
        return text;
    }

    // Expression first, then HexData, then the text; a retail code's check digit is put right, so
    // the digits under the bars are the ones encoded.
    QString barcodeData(const ReportObject& o, const Band* band) {
        const QString expression = o.expression.trimmed();
        QString data;
        if (!expression.isEmpty())
            data = ExpandText(QLatin1Char('[') + expression + QLatin1Char(']'), m_context);
        else if (const QString hex = o.hexData(); !hex.isEmpty())
            data = hex;
        else
            data = memoText(o, band);
        return WithCheckDigit(o.barType, data);
    }

    struct Placed {
        const ReportObject* object;
        double top, height;
        TextLines text;
        FontSpec font;                  // a shrunk text's font differs from its object's
        QList<QList<TextRun>> lineRuns; // styled stretches of each line of an HTML text
        QString barcodeData;            // what a barcode encodes
        qint64 fillColor = kColorNone;  // a highlight's fill replaces the object's
        QString fullText;               // a text cut with "…": all of it
        qsizetype index = 0;            // the object's place among those laid out
        int table = -1;                 // the table a cell belongs to
    };

    // Each row of a table as high as the tallest of its cells needs (a cell spanning rows stretches
    // the last of them), the rows below moved down by as much, every cell as high as its rows.
    static void fitTableRows(const ObjectsWithTables& all, QList<Placed>& placed) {
        for (int t = 0; t < all.tables.size(); ++t) {
            const ObjectsWithTables::Table& table = all.tables[t];
            const TableGrid& grid = table.grid;
            const qsizetype end = table.firstCell + grid.cells.size();
            QList<Placed*> cells;
            for (Placed& p : placed)
                if (p.index >= table.firstCell && p.index < end)
                    cells.append(&p);
            QList<double> heights;
            for (qsizetype r = 0; r + 1 < grid.rowEdges.size(); ++r)
                heights.append(grid.rowEdges[r + 1] - grid.rowEdges[r]);
            for (const bool spanning : {false, true})
                for (const Placed* p : std::as_const(cells)) {
                    const qsizetype c = p->index - table.firstCell;
                    const int row = grid.firstRow[c], span = grid.rowSpan[c];
                    if ((span > 1) != spanning)
                        continue;
                    double have = 0;
                    for (int r = row; r < row + span; ++r)
                        have += heights[r];
                    if (p->height > have + 0.01)
                        heights[row + span - 1] += p->height - have;
                }
            QList<double> edges{grid.rowEdges.first()};
            for (double h : std::as_const(heights))
                edges.append(edges.last() + h);
            for (Placed* p : std::as_const(cells)) {
                const qsizetype c = p->index - table.firstCell;
                const int row = grid.firstRow[c], span = grid.rowSpan[c];
                p->top = edges[row];
                p->height = edges[row + span] - edges[row];
                p->table = t;
            }
        }
    }

    struct ParsedHighlight {
        Highlight look;
        Condition condition;
    };
    // The highlights of an object, read from its kept attributes and parsed once per build.
    const QList<ParsedHighlight>& highlightsOf(const ReportObject& o) {
        auto it = m_highlights.constFind(&o);
        if (it == m_highlights.constEnd()) {
            QList<ParsedHighlight> parsed;
            for (const Highlight& h : o.highlights())
                parsed.append({h, Condition(h.condition)});
            it = m_highlights.insert(&o, parsed);
        }
        return *it;
    }

    // Each highlight whose condition holds for the printed text sets its colours and font style,
    // later ones last.
    void highlight(const ReportObject& o, const QString& text, Placed& p) {
        for (const auto& [h, condition] : highlightsOf(o)) {
            if (!condition.holds(m_context, &text))
                continue;
            if (h.fontColor)
                p.font.color = *h.fontColor;
            if (h.fontStyle)
                p.font.style = *h.fontStyle;
            if (h.fillColor)
                p.fillColor = *h.fillColor;
        }
    }

    // The memo's lines in the font its highlights give; `p.font` ends as the font they are drawn in.
    TextLines memoLines(const ReportObject& o, const QString& text, bool grows, Placed& p, bool* fitsBox) {
        const FontSpec look = p.font;
        std::optional<ReportObject> styled;
        if (look.style != o.font.style) {
            styled = o;
            styled->font.style = look.style;
        }
        const ReportObject& measured = styled ? *styled : o;
        TextLines lines;
        bool cut = false;
        if (!grows || (o.shrinkToFit && m_squeeze.cut)) {
            lines = FitTextLines(text, measured, &p.font, &cut);
            *fitsBox = true;
        } else if (const auto column = m_columnSize.constFind(&o);
                   o.shrinkToFit && column != m_columnSize.cend()) {
            // The column's one size, wrapped and grown as far as the text needs.
            p.font.height = -*column;
            const double width = o.width - 2 * o.gapX;
            lines = LayoutTextLines(text, p.font, width, true, o.lineSpacing);
            *fitsBox = lines.blockHeight() <= std::max(0.0, o.height - 2 * o.gapY) + lines.fontHeight / 5;
        } else if (o.shrinkToFit)
            lines = GrowTextLines(text, measured, m_squeeze.floorPx, &p.font, fitsBox);
        else
            lines = LayoutTextLines(text, look, o.width - 2 * o.gapX, o.wordWrap, o.lineSpacing);
        p.font.color = look.color;
        if (cut)
            p.fullText = text;
        return lines;
    }

    BandLayout layoutObjects(const ObjectsWithTables& all, const Band* band, bool stretched,
                             double designHeight) {
        const QList<ReportObject>& objects = all.objects;
        const qsizetype firstCell = all.tables.isEmpty() ? objects.size() : all.tables.first().firstCell;
        QList<Placed> placed;
        placed.reserve(objects.size());
        for (qsizetype i = 0; i < objects.size(); ++i) {
            const ReportObject& o = objects[i];
            tick();
            if (!o.visible)
                continue;
            Placed p{&o, o.top, o.height, {}, o.font, {}, {}, o.fillColor, {}};
            p.index = i;
            if (o.kind == ObjectKind::Barcode)
                p.barcodeData = barcodeData(o, band);
            if (o.kind == ObjectKind::Memo) {
                // Without growth only the lines that fit are kept; a growing text keeps all, and a
                // growing shrink-to-fit text gets smaller before it gets taller.
                // A table's rows always stretch to their cells' text.
                const bool grows = i >= firstCell || (stretched && o.stretchMode != StretchMode::DontStretch);
                QString text = memoText(o, band);
                QList<TextRun> runs;
                if (o.allowHtml) {
                    RichText rich = ParseHtmlText(text);
                    text = std::move(rich.text);
                    runs = std::move(rich.runs);
                }
                bool fitsBox = false;
                highlight(o, text, p);
                p.text = memoLines(o, text, grows, p, &fitsBox);
                if (grows && m_squeeze.tightLines && p.text.lines.size() > 1)
                    p.text.lineAdvance = std::min(p.text.lineAdvance, 1.2 * std::abs(p.font.height));
                if (!runs.isEmpty())
                    p.lineRuns = runsPerLine(text, p.text.lines, runs);
                if (grows && !fitsBox)
                    p.height = std::max(o.height, p.text.blockHeight() + 2 * o.gapY);
            }
            placed.append(p);
        }

        double height = designHeight;
        if (!all.tables.isEmpty())
            fitTableRows(all, placed);
        if (stretched)
            growRowsTogether(placed);
        if (stretched || !all.tables.isEmpty()) {
            pushBelowGrowth(all, placed);
            for (const Placed& p : placed)
                if (p.object->kind != ObjectKind::Line || p.height >= 0)
                    height = std::max(height, p.top + p.height);
            for (Placed& p : placed)
                if (p.object->stretchMode == StretchMode::MaxHeight)
                    p.height = std::max(p.height, height - p.top);
        }

        BandLayout layout;
        layout.height = height;
        layout.items.reserve(placed.size());
        for (const Placed& p : placed) {
            tick();
            layout.items.append(makeItem(p));
        }
        return layout;
    }

    // A row of a form is the texts standing side by side, each touching the next, with the same top
    // and height: when one of them grows, all of them take its height, so the frames stay even.
    static void growRowsTogether(QList<Placed>& placed) {
        QList<int> memos;
        for (int i = 0; i < placed.size(); ++i)
            if (placed[i].object->kind == ObjectKind::Memo && placed[i].table < 0)
                memos.append(i);
        const auto sameRow = [](const ReportObject& a, const ReportObject& b) {
            return std::abs(a.top - b.top) < 0.5 && std::abs(a.height - b.height) < 0.5;
        };
        std::stable_sort(memos.begin(), memos.end(), [&](int a, int b) {
            const ReportObject &oa = *placed[a].object, &ob = *placed[b].object;
            return oa.top != ob.top ? oa.top < ob.top : oa.left < ob.left;
        });
        for (int first = 0; first < memos.size();) {
            int last = first;
            double tallest = placed[memos[first]].height;
            while (last + 1 < memos.size()) {
                const ReportObject& here = *placed[memos[last]].object;
                const ReportObject& next = *placed[memos[last + 1]].object;
                if (!sameRow(here, next) || std::abs(next.left - here.right()) > 1)
                    break;
                ++last;
                tallest = std::max(tallest, placed[memos[last]].height);
            }
            for (int k = first; k <= last; ++k)
                placed[memos[k]].height = std::max(placed[memos[k]].height, tallest);
            first = last + 1;
        }
    }

    // Objects below a grown object move down by its growth (or, moving only when overlapped, by how
    // far it now reaches into them). The sweep goes down the band by Top; a grown object waits by its
    // designed bottom until the sweep passes that, then joins the index the objects below ask.
    // A table moves as one: by what grew above its top, its cells keeping their places in it.
    void pushBelowGrowth(const ObjectsWithTables& all, QList<Placed>& placed) {
        QList<int> order(placed.size());
        std::vector<double> xs;
        xs.reserve(2 * placed.size());
        for (int i = 0; i < placed.size(); ++i) {
            order[i] = i;
            xs.push_back(placed[i].object->left);
            xs.push_back(placed[i].object->right());
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return placed[a].object->top < placed[b].object->top; });
        GrowthIndex grown(std::move(xs));
        using Waiting = std::pair<double, int>; // designed bottom, index in `placed`
        std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> waiting;
        QHash<int, double> tableShift; // by table
        for (int index : order) {
            tick();
            Placed& j = placed[index];
            const ReportObject& oj = *j.object;
            for (; !waiting.empty() && waiting.top().first <= oj.top + 0.5; waiting.pop()) {
                const Placed& i = placed[waiting.top().second];
                const double newBottom = i.top + i.height;
                grown.add(i.object->left, i.object->right(), {newBottom - i.object->bottom(), newBottom});
            }
            if (j.table >= 0) {
                auto shift = tableShift.constFind(j.table);
                if (shift == tableShift.constEnd()) {
                    const TableGrid& grid = all.tables[j.table].grid;
                    shift = tableShift.insert(j.table,
                                              std::max(0.0, grown.maxOver(grid.left, grid.right).growth));
                }
                j.top += *shift;
            } else if (oj.shiftMode != ShiftMode::Never) {
                const GrowthIndex::Reach reach = grown.maxOver(oj.left, oj.right());
                const double shift =
                    oj.shiftMode == ShiftMode::WhenOverlapped ? reach.bottom - oj.top : reach.growth;
                j.top = oj.top + std::max(0.0, shift);
            }
            if (j.top + j.height > oj.bottom() + 0.01)
                waiting.push({oj.bottom(), index});
        }
    }

    // A pressed form: the blank strips of a band (above, between and below its objects) shrink to
    // `kept` of their height; the objects keep theirs and move up with the strips above them.
    static void closeUpBlanks(BandLayout& layout, double kept) {
        QList<std::pair<double, double>> covered;
        for (const DisplayItem& item : layout.items)
            covered.append({item.rect.top(), item.rect.bottom()});
        std::sort(covered.begin(), covered.end());
        QList<std::pair<double, double>> merged;
        for (const auto& span : covered) {
            if (!merged.isEmpty() && span.first <= merged.last().second + 0.01)
                merged.last().second = std::max(merged.last().second, span.second);
            else
                merged.append(span);
        }
        // Removed above each stretch, and in all.
        QList<double> removedAbove;
        double removed = 0, bottom = 0;
        for (const auto& span : merged) {
            removed += (1 - kept) * std::max(0.0, span.first - bottom);
            removedAbove.append(removed);
            bottom = std::max(bottom, span.second);
        }
        removed += (1 - kept) * std::max(0.0, layout.height - bottom);
        for (DisplayItem& item : layout.items) {
            const auto it = std::upper_bound(merged.begin(), merged.end(), item.rect.top() + 0.01,
                                             [](double y, const auto& span) { return y < span.first; });
            const double up = it == merged.begin() ? 0 : removedAbove[std::distance(merged.begin(), it) - 1];
            item.rect.translate(0, -up);
            item.p1.ry() -= up;
            item.p2.ry() -= up;
        }
        layout.height -= removed;
    }

    // The lines are pieces of `text` in order (less trailing blanks), so each is found after the last.
    static QList<QList<TextRun>> runsPerLine(const QString& text, const QStringList& lines,
                                             const QList<TextRun>& runs) {
        QList<QList<TextRun>> result;
        qsizetype from = 0;
        for (const QString& line : lines) {
            const qsizetype at = text.indexOf(line, from);
            if (at < 0)
                break;
            result.append(RunsWithin(runs, int(at), int(line.size())));
            from = at + line.size();
        }
        return result;
    }

    static DisplayItem makeItem(const Placed& p) {
        const ReportObject& o = *p.object;
        DisplayItem item;
        item.objectName = o.name;
        item.frame = o.frame;
        item.fillColor = p.fillColor;
        item.rect = QRectF(o.left, p.top, o.width, p.height).normalized();
        switch (o.kind) {
        case ObjectKind::Memo: {
            item.type = ItemType::Text;
            item.lines = p.text.lines;
            item.lineEndsParagraph = p.text.endsParagraph;
            item.lineRuns = p.lineRuns;
            item.fullText = p.fullText;
            item.font = p.font;
            item.hAlign = o.hAlign;
            item.vAlign = o.vAlign;
            item.gapX = o.gapX;
            item.fontHeight = p.text.fontHeight;
            item.lineAdvance = p.text.lineAdvance;
            const double block = p.text.blockHeight();
            switch (o.vAlign) {
            case VAlign::Top:
                item.textTop = o.gapY;
                break;
            case VAlign::Center:
                item.textTop = (p.height - block) / 2;
                break;
            case VAlign::Bottom:
                item.textTop = p.height - o.gapY - block;
                break;
            }
            break;
        }
        case ObjectKind::Picture:
            item.type = ItemType::Picture;
            item.image = o.picture.image;
            item.center = o.center;
            item.stretched = o.stretched;
            item.keepAspectRatio = o.keepAspectRatio;
            break;
        case ObjectKind::Line: {
            item.type = ItemType::Line;
            const double h = o.stretchMode == StretchMode::MaxHeight && o.height >= 0 ? p.height : o.height;
            item.p1 = QPointF(o.left, p.top);
            item.p2 = QPointF(o.left + o.width, p.top + h);
            item.rect = QRectF(item.p1, item.p2).normalized();
            break;
        }
        case ObjectKind::Shape:
            item.type = ItemType::Shape;
            item.shape = o.shape;
            item.curve = o.curve;
            break;
        case ObjectKind::Barcode:
            item.type = ItemType::Barcode;
            item.barType = o.barType;
            item.barcodeData = p.barcodeData;
            item.showText = o.showText;
            item.font = o.font;
            break;
        }
        return item;
    }

    void place(const BandLayout& layout, double y, const QString& bandName) {
        PreparedPage& page = m_out.pages[m_pageIndex];
        m_items += layout.items.size();
        if (m_items > buildLimits::kMaxItems)
            throw EReportError(
                QStringLiteral("报表内容超过 %1 个对象，已停止生成。").arg(buildLimits::kMaxItems));
        const QPointF offset(m_x0 + m_pageColumnShift + m_xShift, m_y0 + y);
        for (DisplayItem item : layout.items) {
            item.rect.translate(offset);
            item.p1 += offset;
            item.p2 += offset;
            if (item.bandName.isEmpty())
                item.bandName = bandName;
            page.items.append(std::move(item));
        }
    }

    // The first page the run numbers: the earlier run's last page when this one continues on it.
    int numberedFrom() const {
        return m_runFirstPage > 0 && m_continued == m_runFirstPage - 1 ? m_continued : m_runFirstPage;
    }

    void knowPageTotal() { m_context.total = m_knownTotals.value(m_pageIndex - numberedFrom()); }

public:
    // [TotalPages#] counts the pages numbered together: the run's, or those from one restart of the
    // page numbers (a template page or a group header with ResetPageNumbers) to the next. One count
    // per page of the run, from numberedFrom().
    QList<int> pageTotals() const {
        const int first = numberedFrom();
        QList<int> starts{first};
        for (int start : std::as_const(m_numberingStarts))
            if (start > starts.last())
                starts.append(start);
        starts.append(int(m_out.pages.size()));
        QList<int> totals;
        for (int s = 0; s + 1 < starts.size(); ++s)
            totals.insert(totals.size(), starts[s + 1] - starts[s], starts[s + 1] - starts[s]);
        return totals;
    }

private:
    void fillTotalPages() {
        const QString marker = QString(QChar(kTotalPagesMarker));
        const int first = numberedFrom();
        const QList<int> totals = pageTotals();
        for (int i = 0; i < totals.size(); ++i)
            for (DisplayItem& item : m_out.pages[first + i].items)
                for (QString& line : item.lines)
                    if (line.contains(marker))
                        line.replace(marker, QString::number(totals[i]));
    }

    const Report& m_report;
    const DataSources& m_data;
    PreparedReport& m_out;
    BuildOptions m_options;
    Squeeze m_squeeze;
    Context m_context;
    QList<int> m_knownTotals;

    const Page* m_tpage = nullptr;
    QHash<QString, const Band*> m_children;
    QSet<const Band*> m_padChildren;
    QHash<const ReportObject*, int> m_columnSize; // a growing list's shrink-to-fit columns, in pixels
    std::vector<std::unique_ptr<DataNode>> m_roots;
    QList<const Band*> m_titles, m_pageHeaders, m_columnHeaders, m_pageFooters, m_columnFooters, m_summaries,
        m_overlays, m_reprint;
    QList<const Band*> m_vertical;                      // by Left
    QHash<const Band*, ObjectsWithTables> m_withTables; // a band's objects and its tables' cells
    ObjectsWithTables m_pageObjects;                    // those placed on the page itself
    QHash<const ReportObject*, QList<ParsedHighlight>> m_highlights;

    int m_run = 0;
    int m_runFirstPage = 0;
    int m_pageIndex = -1;
    int m_pageInRun = -1;
    int m_templatePageStart = 0;   // the first prepared page of the template page being run
    int m_pageNumber = 0;          // [Page#]: counts on over the template's pages unless one resets it
    bool m_restartNumbers = false; // the next page starts its numbering at 1
    QList<int> m_numberingStarts;  // pages where the numbering started again
    int m_continued = -1;
    double m_x0 = 0, m_y0 = 0, m_contentHeight = 0, m_bottomLimit = 0, m_y = 0;
    bool m_bodyOnPage = false;
    double m_xShift = 0;         // a column's distance from the band's place
    QList<double> m_columnLefts; // a page in columns: where each starts, from the left margin
    int m_pageColumn = 0;        // the column of the page the bands print in
    double m_pageColumnShift = 0;
    double m_pageColumnTop = 0; // where the page's columns begin
    double m_columnTop = -1;    // top of the current line of a multi-column band; -1: none
    double m_pageGrowth = 0;    // how much taller than designed the bands on this page came out
    bool m_fixedForm = false;   // the report pads a data band to a number of rows
    bool m_growthBreak = false;
    int m_bandPrints = 0;
    qsizetype m_items = 0;
    qint64 m_work = 0;
};

} // namespace

void BuildPages(const Report& report, const DataSources& data, PreparedReport& out,
                const BuildOptions& options) {
    BuildOptions sameTime = options;
    if (!sameTime.now.isValid())
        sameTime.now = QDateTime::currentDateTime();
    // A fixed form that its grown texts pushed past the sheet is built again, pressed harder each
    // time, until it keeps to its sheet or the last press is reached. Expressions that compute with
    // the page count get it from a first build of the same run.
    const bool twoPass = NeedsPageTotals(report);
    const PreparedReport before = out;
    for (const Squeeze& squeeze : kSqueezes) {
        Builder builder(report, data, out, sameTime, squeeze);
        builder.run();
        if (twoPass) {
            const QList<int> totals = builder.pageTotals();
            out = before;
            Builder counted(report, data, out, sameTime, squeeze, totals);
            counted.run();
            if (!counted.overflowedByGrowth() || &squeeze == &std::end(kSqueezes)[-1])
                return;
        } else if (!builder.overflowedByGrowth() || &squeeze == &std::end(kSqueezes)[-1]) {
            return;
        }
        out = before;
    }
}

QStringList PreparedReport::texts(int page) const {
    QStringList result;
    if (page < 0 || page >= pages.size())
        return result;
    for (const DisplayItem& item : pages[page].items)
        if (item.type == ItemType::Text)
            result.append(item.text());
    return result;
}

QList<const DisplayItem*> PreparedReport::itemsOf(int page, const QString& objectName) const {
    QList<const DisplayItem*> result;
    if (page < 0 || page >= pages.size())
        return result;
    for (const DisplayItem& item : pages[page].items)
        if (item.objectName == objectName)
            result.append(&item);
    return result;
}

const DisplayItem* PreparedReport::findItem(int page, const QString& objectName, int occurrence) const {
    const QList<const DisplayItem*> items = itemsOf(page, objectName);
    return occurrence >= 0 && occurrence < items.size() ? items[occurrence] : nullptr;
}

} // namespace report
