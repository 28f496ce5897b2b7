#include "report/PageBuilder.h"

#include "report/ReportError.h"
#include "report/ReportFonts.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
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
                          double lineSpacing, int maxLines) {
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
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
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

} // namespace

TextLines FitTextLines(const QString& text, const ReportObject& o, FontSpec* usedFont) {
    const double width = o.width - 2 * o.gapX;
    const double available = std::max(0.0, o.height - 2 * o.gapY);
    *usedFont = o.font;
    const bool wrap = o.wordWrap || o.shrinkToFit;
    if (o.shrinkToFit) {
        // The largest size, from the object's own down to the floor, at which the whole text fits,
        // unbroken or wrapped at spaces and between Han characters.
        const int designSize = std::abs(o.font.height);
        const int floorSize = std::min(designSize, kShrinkFloorPx);
        for (int size = designSize; size >= floorSize; --size) {
            usedFont->height = -size;
            TextLines lines = LayoutTextLines(text, *usedFont, width, false, o.lineSpacing);
            if (lines.blockHeight() <= available + lines.fontHeight / 5 &&
                WidestLine(lines.lines, *usedFont) <= width + 0.01)
                return lines;
            lines = LayoutTextLines(text, *usedFont, width, true, o.lineSpacing);
            if (lines.lines.size() > 1 && lines.blockHeight() <= available + lines.fontHeight / 5 &&
                WidestLine(lines.lines, *usedFont) <= width + 0.01)
                return lines;
        }
    }
    // Past the floor (or without shrinking): the lines that fit, so whatever is lost is the end.
    TextLines lines = LayoutTextLines(text, *usedFont, width, wrap, o.lineSpacing);
    const int fit = LinesThatFit(lines, available);
    lines.lines = lines.lines.mid(0, fit);
    lines.endsParagraph = lines.endsParagraph.mid(0, fit);
    return lines;
}

namespace {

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
    int totalPages() const override { return 0; }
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
    // The rows a data band printed, for the aggregates of the footers printed next.
    void setRange(const Band& band, const DataSource* source, int first, int last) {
        if (source)
            m_ranges.insert(band.name.toLower(), Range{source, first, last});
    }

    void setRow(const DataSource* source, int row) {
        if (source)
            m_rows.insert(source, row);
    }
    int row(const DataSource* source) const {
        return source ? m_rows.value(source, source->currentRow()) : 0;
    }

    int page = 1;
    int line = 1;
    QString footerBand; // lower-case name of the data band whose footer is printing

private:
    struct Range {
        const DataSource* source;
        int first, last;
    };
    const DataSources& m_data;
    QDateTime m_now;
    QHash<const DataSource*, int> m_rows;
    QHash<QString, QString> m_variables; // by lower-case name
    QHash<QString, Range> m_ranges;      // by lower-case band name
};

class Builder {
public:
    Builder(const Report& report, const DataSources& data, PreparedReport& out, const BuildOptions& options)
        : m_report(report), m_data(data), m_out(out), m_options(options),
          m_context(report, data, options.now.isValid() ? options.now : QDateTime::currentDateTime()) {}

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
        m_padChildren.clear();

        QSet<QString> referenced;
        for (const Band& band : page.bands) {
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
    }

    // ---- pages --------------------------------------------------------------------------

    void runPage(const Page& page, bool continueOnLast) {
        prepareStructure(page);
        m_x0 = MmToPx(page.leftMargin);
        m_y0 = MmToPx(page.topMargin);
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
            printTitles();
        } else {
            if (page.resetPageNumbers)
                m_pageNumber = 0;
            m_templatePageStart = int(m_out.pages.size());
            startPage(true);
        }
        for (auto& root : m_roots)
            runNode(*root);
        if (!m_roots.empty())
            m_context.footerBand = m_roots.back()->band->name.toLower();
        for (const Band* summary : m_summaries)
            printBand(summary);
        endPage(true);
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
        m_bodyOnPage = false;
        m_context.page = ++m_pageNumber;

        if (!m_tpage->objects.isEmpty())
            place(layoutObjects(m_tpage->objects, nullptr, false, 0), 0, QString());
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
        for (const Band* header : m_columnHeaders)
            placeFixed(header);
        for (const Band* header : m_reprint)
            placeFixed(header);
        m_bodyOnPage = false;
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
    }

    void printBand(const Band* band, int depth = 0) {
        if (!band->visible)
            return;
        countPrint();
        if (band->startNewPage && m_bodyOnPage)
            newPage();
        BandLayout layout = layoutBand(*band);
        if (m_y + layout.height > m_bottomLimit + 0.01 && m_bodyOnPage)
            newPage();
        place(layout, m_y, band->name);
        m_y += layout.height;
        m_bodyOnPage = true;
        // The child chain; a padding child is printed by its data band instead.
        const Band* child = m_children.value(band->child);
        if (child && child != band && !m_padChildren.contains(child) && depth < 32)
            printBand(child, depth + 1);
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
            if (m_y + layout.height > m_bottomLimit + 0.01 && m_bodyOnPage)
                newPage();
            m_columnTop = m_y;
        }
        m_xShift = column * step;
        place(layout, m_columnTop, band.name);
        m_xShift = 0;
        m_y = std::max(m_y, m_columnTop + layout.height);
        m_bodyOnPage = true;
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

    void runNode(DataNode& node) {
        const Band& band = *node.band;
        const DataSource* source = band.dataSetName.isEmpty() ? nullptr : m_data.find(band.dataSetName);
        const int rows = source ? source->rowCount() : band.dataSetName.isEmpty() ? band.rowCount : 0;
        const int savedLine = m_context.line;
        const int savedRow = m_context.row(source);

        if (node.header) {
            printBand(node.header);
            if (node.header->reprintOnNewPage)
                m_reprint.append(node.header);
        }
        QStringList groupValues;
        QList<int> groupStarts(node.groupHeaders.size(), 0); // first row of each open group
        for (int row = 0; row < rows; ++row) {
            m_context.setRow(source, row);
            m_context.line = row + 1;
            if (!node.groupHeaders.isEmpty()) {
                QStringList values;
                for (const Band* g : node.groupHeaders)
                    values.append(evaluateCondition(g));
                int changed = row == 0 ? 0 : int(values.size());
                for (int i = 0; row > 0 && i < values.size(); ++i)
                    if (values[i] != groupValues[i]) {
                        changed = i;
                        break;
                    }
                if (row > 0 && changed < values.size()) {
                    m_context.setRow(source, row - 1);
                    closeGroups(node, source, int(node.groupHeaders.size()) - changed, groupStarts, row - 1);
                    m_context.setRow(source, row);
                }
                for (int i = changed; i < values.size(); ++i) {
                    groupStarts[i] = row;
                    printBand(node.groupHeaders[i]);
                }
                groupValues = values;
            }
            if (band.columns > 1)
                printInColumn(band, row);
            else
                printBand(&band);
            for (auto& detail : node.details) {
                runNode(*detail);
                m_context.line = row + 1;
            }
        }
        m_columnTop = -1;
        if (node.padChild)
            pad(node, rows);
        if (rows > 0 && !node.groupHeaders.isEmpty()) {
            m_context.setRow(source, rows - 1);
            closeGroups(node, source, int(node.groupHeaders.size()), groupStarts, rows - 1);
        }
        m_context.setRange(band, source, 0, rows - 1);
        if (node.footer) {
            m_context.footerBand = band.name.toLower();
            printBand(node.footer);
        }
        if (node.header && node.header->reprintOnNewPage)
            m_reprint.removeAll(node.header);
        m_context.setRow(source, savedRow);
        m_context.line = savedLine;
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
            if (m_y + layout.height > m_bottomLimit + 0.01 && m_bodyOnPage)
                newPage();
            place(layout, m_y, child->name);
            m_y += layout.height;
            m_bodyOnPage = true;
        }
    }

    // ---- layout -------------------------------------------------------------------------

    BandLayout layoutBand(const Band& band) {
        BandLayout layout = layoutObjects(band.objects, &band, band.stretched, band.height);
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

    QString barcodeData(const ReportObject& o, const Band* band) {
        const QString expression = o.expression.trimmed();
        if (!expression.isEmpty())
            return ExpandText(QLatin1Char('[') + expression + QLatin1Char(']'), m_context);
        return memoText(o, band);
    }

    struct Placed {
        const ReportObject* object;
        double top, height;
        TextLines text;
        FontSpec font;                  // a shrunk text's font differs from its object's
        QList<QList<TextRun>> lineRuns; // styled stretches of each line of an HTML text
        QString barcodeData;            // what a barcode encodes
    };

    BandLayout layoutObjects(const QList<ReportObject>& objects, const Band* band, bool stretched,
                             double designHeight) {
        QList<Placed> placed;
        placed.reserve(objects.size());
        for (const ReportObject& o : objects) {
            tick();
            if (!o.visible)
                continue;
            Placed p{&o, o.top, o.height, {}, o.font, {}, {}};
            if (o.kind == ObjectKind::Barcode)
                p.barcodeData = barcodeData(o, band);
            if (o.kind == ObjectKind::Memo) {
                // A shrink-to-fit text keeps its box: it gets smaller instead of taller.
                const bool grows = stretched && o.stretchMode != StretchMode::DontStretch && !o.shrinkToFit;
                // Without growth only the lines that fit are kept; a growing text keeps all.
                QString text = memoText(o, band);
                QList<TextRun> runs;
                if (o.allowHtml) {
                    RichText rich = ParseHtmlText(text);
                    text = std::move(rich.text);
                    runs = std::move(rich.runs);
                }
                p.text = grows
                             ? LayoutTextLines(text, o.font, o.width - 2 * o.gapX, o.wordWrap, o.lineSpacing)
                             : FitTextLines(text, o, &p.font);
                if (!runs.isEmpty())
                    p.lineRuns = runsPerLine(text, p.text.lines, runs);
                if (grows)
                    p.height = std::max(o.height, p.text.blockHeight() + 2 * o.gapY);
            }
            placed.append(p);
        }

        double height = designHeight;
        if (stretched) {
            // Objects below a grown object move down by its growth (or by the overlap only).
            QList<int> order(placed.size());
            for (int i = 0; i < placed.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return placed[a].object->top < placed[b].object->top; });
            for (int oi = 0; oi < order.size(); ++oi) {
                tick();
                Placed& j = placed[order[oi]];
                const ReportObject& oj = *j.object;
                if (oj.shiftMode == ShiftMode::Never)
                    continue;
                double shift = 0;
                for (int pi = 0; pi < oi; ++pi) {
                    const Placed& i = placed[order[pi]];
                    const ReportObject& o = *i.object;
                    const bool grew = i.top + i.height > o.bottom() + 0.01;
                    const bool above = o.bottom() <= oj.top + 0.5;
                    const bool overlaps = o.left < oj.right() && oj.left < o.right();
                    if (!grew || !above || !overlaps)
                        continue;
                    const double newBottom = i.top + i.height;
                    shift =
                        std::max(shift, oj.shiftMode == ShiftMode::WhenOverlapped ? newBottom - oj.top
                                                                                  : newBottom - o.bottom());
                }
                j.top = oj.top + std::max(0.0, shift);
            }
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
        for (const Placed& p : placed)
            layout.items.append(makeItem(p));
        return layout;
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
        item.fillColor = o.fillColor;
        item.rect = QRectF(o.left, p.top, o.width, p.height).normalized();
        switch (o.kind) {
        case ObjectKind::Memo: {
            item.type = ItemType::Text;
            item.lines = p.text.lines;
            item.lineEndsParagraph = p.text.endsParagraph;
            item.lineRuns = p.lineRuns;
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
        const QPointF offset(m_x0 + m_xShift, m_y0 + y);
        for (DisplayItem item : layout.items) {
            item.rect.translate(offset);
            item.p1 += offset;
            item.p2 += offset;
            if (item.bandName.isEmpty())
                item.bandName = bandName;
            page.items.append(std::move(item));
        }
    }

    void fillTotalPages() {
        const QString marker = QString(QChar(kTotalPagesMarker));
        const int first =
            m_runFirstPage > 0 && m_continued == m_runFirstPage - 1 ? m_continued : m_runFirstPage;
        const QString total = QString::number(int(m_out.pages.size()) - first);
        for (int i = first; i < m_out.pages.size(); ++i)
            for (DisplayItem& item : m_out.pages[i].items)
                for (QString& line : item.lines)
                    if (line.contains(marker))
                        line.replace(marker, total);
    }

    const Report& m_report;
    const DataSources& m_data;
    PreparedReport& m_out;
    BuildOptions m_options;
    Context m_context;

    const Page* m_tpage = nullptr;
    QHash<QString, const Band*> m_children;
    QSet<const Band*> m_padChildren;
    std::vector<std::unique_ptr<DataNode>> m_roots;
    QList<const Band*> m_titles, m_pageHeaders, m_columnHeaders, m_pageFooters, m_columnFooters, m_summaries,
        m_overlays, m_reprint;

    int m_run = 0;
    int m_runFirstPage = 0;
    int m_pageIndex = -1;
    int m_pageInRun = -1;
    int m_templatePageStart = 0; // the first prepared page of the template page being run
    int m_pageNumber = 0;        // [Page#]: counts on over the template's pages unless one resets it
    int m_continued = -1;
    double m_x0 = 0, m_y0 = 0, m_contentHeight = 0, m_bottomLimit = 0, m_y = 0;
    bool m_bodyOnPage = false;
    double m_xShift = 0;     // a column's distance from the band's place
    double m_columnTop = -1; // top of the current line of a multi-column band; -1: none
    int m_bandPrints = 0;
    qsizetype m_items = 0;
    qint64 m_work = 0;
};

} // namespace

void BuildPages(const Report& report, const DataSources& data, PreparedReport& out,
                const BuildOptions& options) {
    Builder(report, data, out, options).run();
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
