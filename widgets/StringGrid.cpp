#include "widgets/StringGrid.h"

#include "widgets/CellPictures.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A large list replaced leaves its texts' memory scattered through the heap, where the allocator
// keeps it; handing the free pages back keeps a reloaded list from growing the process each time.
void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

constexpr int kDefaultHeight = 30;

bool allDigits(QStringView s, qsizetype from, qsizetype count) {
    for (qsizetype i = from; i < from + count; ++i)
        if (s[i] < u'0' || s[i] > u'9')
            return false;
    return true;
}

int digitsAt(QStringView s, qsizetype from, qsizetype count) {
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i)
        v = v * 10 + (s[i].unicode() - u'0');
    return v;
}

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss" as seconds since the Julian epoch.
// Parsed by hand: a sort over 100 000 rows must not spend its time in QDateTime::fromString.
bool parseDateKey(QStringView s, qint64* key) {
    s = s.trimmed();
    const qsizetype n = s.size();
    if (n != 10 && n != 16 && n != 19)
        return false;
    if (!allDigits(s, 0, 4) || s[4] != u'-' || !allDigits(s, 5, 2) || s[7] != u'-' || !allDigits(s, 8, 2))
        return false;
    const QDate date(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
    if (!date.isValid())
        return false;
    int seconds = 0;
    if (n >= 16) {
        if (s[10] != u' ' || !allDigits(s, 11, 2) || s[13] != u':' || !allDigits(s, 14, 2))
            return false;
        const int h = digitsAt(s, 11, 2), m = digitsAt(s, 14, 2);
        int sec = 0;
        if (n == 19) {
            if (s[16] != u':' || !allDigits(s, 17, 2))
                return false;
            sec = digitsAt(s, 17, 2);
        }
        if (h > 23 || m > 59 || sec > 59)
            return false;
        seconds = h * 3600 + m * 60 + sec;
    }
    *key = date.toJulianDay() * 86400 + seconds;
    return true;
}

bool isBlank(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

// The common shapes ("360.00", "-1.5", "000012") are read by hand, exactly: a digit string of at most
// 15 digits is an exact double, and one division by an exact power of ten rounds correctly. Anything
// else goes to QString::toDouble (C locale: "." is the decimal point, blanks around are allowed).
bool parseNumber(const QString& s, double* value) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    qint64 mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false, simple = i < n;
    for (; i < n && simple; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= u'0' && c <= u'9') {
            mantissa = mantissa * 10 + (c - u'0');
            fraction += point;
            simple = ++digits <= 15;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            simple = false;
        }
    }
    if (simple && digits > 0) {
        const double v = double(mantissa) / kPow10[fraction];
        *value = negative ? -v : v;
        return true;
    }
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace

// The table behind the grid: header texts and data rows; a row may be shorter than the column count
// (missing cells read as empty), which keeps a bulk fill to one move of the caller's vectors.
class StringGridModel : public QAbstractTableModel {
public:
    explicit StringGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : dataRowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_cols; }

    int dataRowCount() const { return m_source ? m_source->rowCount() : int(m_rows.size()); }

    QString cell(int col, int dataRow) const {
        if (m_source)
            return col < m_cols ? m_source->text(col, sourceRow(dataRow)) : QString();
        const QStringList& row = m_rows[dataRow];
        return col < row.size() ? row[col] : QString();
    }

    void setCell(int col, int dataRow, const QString& text) {
        ownRows();
        QStringList& row = m_rows[dataRow];
        if (row.size() <= col) {
            if (text.isEmpty())
                return;
            row.resize(col + 1);
        }
        if (row[col] == text)
            return;
        row[col] = text;
        const QModelIndex i = index(dataRow, col);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    }

    QString headerText(int col) const { return m_header.value(col); }
    void setHeaderText(int col, const QString& text) {
        if (m_header.size() <= col)
            m_header.resize(col + 1);
        m_header[col] = text;
        emit headerDataChanged(Qt::Horizontal, col, col);
    }

    Qt::Alignment alignment(int col, int row) const {
        Qt::Alignment a = m_align ? m_align(col, row) : (row == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
        if (!(a & Qt::AlignVertical_Mask))
            a |= Qt::AlignVCenter;
        return a;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return cell(index.column(), index.row());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(index.column(), index.row() + 1));
        case Qt::BackgroundRole:
            if (index.column() < m_fixedCols)
                return QGuiApplication::palette().button();
            return {};
        case Qt::ForegroundRole:
            if (m_textColor) {
                const QColor color = m_textColor(index.column(), index.row() + 1);
                if (color.isValid())
                    return color;
            }
            if (index.column() <
                m_fixedCols) // the fixed cells' text goes with their background, whatever the skin
                return QGuiApplication::palette().buttonText();
            return {};
        case Qt::ToolTipRole:
            if (m_toolTip) {
                const QString tip = m_toolTip(index.column(), index.row() + 1);
                if (!tip.isEmpty())
                    return tip;
            }
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        setCell(index.column(), index.row(), value.toString());
        if (m_onEdited)
            m_onEdited(index.column(), index.row() + 1);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return headerText(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(section, 0));
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_editable && index.column() >= m_fixedCols && !m_readOnlyCols.contains(index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    void setRows(QVector<QStringList> rows) {
        beginResetModel();
        m_source.reset();
        m_order = {};
        m_rows = std::move(rows);
        endResetModel();
    }

    void setRowSource(std::shared_ptr<const StringGridRows> rows) {
        beginResetModel();
        m_rows = {};
        m_order = {};
        m_source = std::move(rows);
        endResetModel();
    }

    // Rows read from a source become texts of the grid's own, in the order shown, before any change.
    void ownRows() {
        if (!m_source)
            return;
        const int n = m_source->rowCount();
        QVector<QStringList> rows;
        rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            QStringList texts;
            texts.reserve(m_cols);
            for (int c = 0; c < m_cols; ++c)
                texts.append(m_source->text(c, sourceRow(r)));
            rows.append(std::move(texts));
        }
        m_source.reset();
        m_order = {};
        m_rows = std::move(rows);
    }

    void setDataRowCount(int count) {
        if (count != dataRowCount())
            ownRows();
        const int old = int(m_rows.size());
        if (count > old) {
            beginInsertRows({}, old, count - 1);
            m_rows.resize(count);
            endInsertRows();
        } else if (count < old) {
            beginRemoveRows({}, count, old - 1);
            m_rows.resize(count);
            endRemoveRows();
        }
    }

    void setColumnCountTo(int count) {
        if (count > m_cols) {
            beginInsertColumns({}, m_cols, count - 1);
            m_cols = count;
            endInsertColumns();
        } else if (count < m_cols) {
            ownRows();
            beginRemoveColumns({}, count, m_cols - 1);
            m_cols = count;
            // Cells beyond the new width are dropped, so a later widening shows empty columns.
            for (QStringList& row : m_rows)
                if (row.size() > count)
                    row.resize(count);
            if (m_header.size() > count)
                m_header.resize(count);
            endRemoveColumns();
        }
    }

    void clearNormalCells() {
        ownRows();
        if (m_rows.isEmpty() || m_cols == 0)
            return;
        for (QStringList& row : m_rows)
            if (row.size() > m_fixedCols)
                row.resize(m_fixedCols);
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_cols - 1));
    }

    void sort(int column, Qt::SortOrder order) override {
        if (column < 0 || column >= m_cols || dataRowCount() < 2)
            return;
        if (sortSource(column, order))
            return;
        const qsizetype n = dataRowCount();
        QStringList values;
        values.reserve(n);
        for (qsizetype r = 0; r < n; ++r)
            values.append(cell(column, int(r)));

        // Empty cells sort before every value; the rest compare by the detected kind.
        std::vector<char> empty(n);
        for (qsizetype r = 0; r < n; ++r)
            empty[r] = isBlank(values[r]);
        std::vector<int> perm(n);
        std::iota(perm.begin(), perm.end(), 0);
        auto sortBy = [&](auto less) {
            auto cmp = [&](int a, int b) {
                if (empty[a] || empty[b])
                    return empty[a] && !empty[b];
                return less(a, b);
            };
            if (order == Qt::AscendingOrder)
                std::stable_sort(perm.begin(), perm.end(), cmp);
            else
                std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return cmp(b, a); });
        };

        // The kind is found while the keys are read: one parse per value, the first misfit ends a kind.
        // Same rule as StringGrid::detectSortKind.
        bool anyValue = false;
        for (qsizetype r = 0; r < n && !anyValue; ++r)
            anyValue = !empty[r];
        auto allParse = [&](auto& keys, auto parse) {
            keys.resize(n);
            for (qsizetype r = 0; r < n; ++r)
                if (!empty[r] && !parse(values[r], &keys[r]))
                    return false;
            return anyValue;
        };
        std::vector<double> numbers;
        std::vector<qint64> dates;
        if (allParse(numbers, parseNumber)) {
            sortBy([&](int a, int b) { return numbers[a] < numbers[b]; });
        } else if (allParse(dates, [](const QString& v, qint64* k) { return parseDateKey(v, k); })) {
            sortBy([&](int a, int b) { return dates[a] < dates[b]; });
        } else {
            // Collation keys once per row: a locale-aware compare per comparison is too slow for
            // 100 000 rows, and plain code-point order puts Chinese texts in no useful order.
            QCollator collator;
            std::vector<QCollatorSortKey> keys;
            keys.reserve(n);
            for (qsizetype r = 0; r < n; ++r)
                keys.push_back(collator.sortKey(values[r]));
            sortBy([&](int a, int b) {
                const int c = keys[a].compare(keys[b]);
                return c != 0 ? c < 0 : values[a] < values[b];
            });
        }

        // The current and selected row moves with its contents: what the clerk sees highlighted is what
        // the window's buttons act on.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        if (m_source) {
            std::vector<int> order(perm.size());
            for (size_t r = 0; r < perm.size(); ++r)
                order[r] = sourceRow(perm[r]);
            m_order = std::move(order);
        } else {
            QVector<QStringList> sorted;
            sorted.reserve(n);
            for (int r : perm)
                sorted.append(std::move(m_rows[r]));
            m_rows = std::move(sorted);
        }
        const QModelIndexList from = persistentIndexList();
        if (!from.isEmpty()) {
            std::vector<int> newPosition(perm.size());
            for (size_t r = 0; r < perm.size(); ++r)
                newPosition[size_t(perm[r])] = int(r);
            QModelIndexList to;
            to.reserve(from.size());
            for (const QModelIndex& i : from)
                to.append(index(newPosition[size_t(i.row())], i.column()));
            changePersistentIndexList(from, to);
        }
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Rows that order themselves are swapped for their ordered form: nothing is read here. The view loses
    // its current row; StringGrid::sortRows puts it back by its key.
    bool sortSource(int column, Qt::SortOrder order) {
        if (!m_source)
            return false;
        std::shared_ptr<const StringGridRows> sorted = m_source->sorted(column, order);
        if (!sorted)
            return false;
        beginResetModel();
        m_source = std::move(sorted);
        m_order = {};
        endResetModel();
        return true;
    }

    // The data row (from 0) whose cell equals text, -1 when none does.
    int findDataRow(int col, const QString& text) const {
        if (m_source && m_order.empty())
            if (const std::optional<int> found = m_source->findRow(col, text))
                return *found;
        const int dataRows = dataRowCount();
        for (int r = 0; r < dataRows; ++r)
            if (cell(col, r) == text)
                return r;
        return -1;
    }

    int sourceRow(int dataRow) const { return m_order.empty() ? dataRow : m_order[size_t(dataRow)]; }

    QStringList m_header;
    QVector<QStringList> m_rows;
    // Instead of m_rows: rows read from a source, shown in m_order (source rows; empty: as they come).
    std::shared_ptr<const StringGridRows> m_source;
    std::vector<int> m_order;
    int m_cols = 0;
    int m_fixedCols = 0;
    bool m_editable = false;
    StringGrid::AlignmentCallback m_align;
    QHash<int, QStringList> m_pickLists;
    StringGrid::TextColorCallback m_textColor;
    StringGrid::ToolTipCallback m_toolTip;
    QSet<int> m_readOnlyCols;
    std::function<void(int col, int row)> m_onEdited;
};

namespace {

// Paints cells through their kept pictures; opens an editable drop-down box in columns that have a
// pick list, the plain text editor elsewhere.
class StringGridDelegate : public QStyledItemDelegate {
public:
    StringGridDelegate(StringGridModel* model, CellPictures* pictures, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_pictures(pictures) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The focus frame is drawn with rounded corners whose edge pixels depend on where they fall on
        // the screen, so the current cell is painted where it is.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        const std::optional<CellPictures::Look> look =
            view && !(option.state & QStyle::State_HasFocus) ? lookOf(option, index) : std::nullopt;
        if (!look) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        m_pictures->draw(
            painter, view->viewport(), option.rect, *look,
            [&](QPainter* p, const QRect& at) {
                QStyleOptionViewItem moved(option);
                moved.rect = at;
                view->style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &moved, p, view);
            },
            [&](QPainter* p, const QRect& at) {
                QStyleOptionViewItem moved(option);
                moved.rect = at;
                QStyledItemDelegate::paint(p, moved, index);
            });
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const QStringList items = m_model->m_pickLists.value(index.column());
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(items);
        // Picking from the list writes the cell at once, like typing and leaving the cell does.
        auto* self = const_cast<StringGridDelegate*>(this);
        connect(box, &QComboBox::activated, self, [self, box] { emit self->commitData(box); });
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            const int i = box->findText(text);
            box->setCurrentIndex(i);
            box->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // A colour role of the model as one colour; false for a brush that is more than a colour.
    static bool solidColour(const QVariant& value, bool* has, QRgb* colour) {
        *has = value.isValid();
        if (!*has)
            return true;
        if (value.typeId() == QMetaType::QColor) {
            *colour = value.value<QColor>().rgba();
            return true;
        }
        const QBrush brush = value.value<QBrush>();
        *colour = brush.color().rgba();
        return brush.style() == Qt::SolidPattern;
    }

    std::optional<CellPictures::Look> lookOf(const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
        CellPictures::Look look;
        look.text = m_model->cell(index.column(), index.row());
        look.style = option.widget->style();
        look.palette = option.palette.cacheKey();
        look.state = quint32(option.state);
        look.features = quint32(option.features);
        look.alignment = int(m_model->alignment(index.column(), index.row() + 1));
        look.direction = int(option.direction);
        if (!solidColour(m_model->data(index, Qt::ForegroundRole), &look.hasForeground, &look.foreground) ||
            !solidColour(m_model->data(index, Qt::BackgroundRole), &look.hasBackground, &look.background))
            return std::nullopt;
        return look;
    }

    StringGridModel* m_model;
    CellPictures* m_pictures;
};

} // namespace

StringGrid::StringGrid(QWidget* parent)
    : QTableView(parent), m_model(new StringGridModel(this)),
      m_cellPictures(std::make_unique<CellPictures>()) {
    setModel(m_model);
    setItemDelegate(new StringGridDelegate(m_model, m_cellPictures.get(), this));
    m_model->m_onEdited = [this](int col, int row) { emit cellEdited(col, row); };
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(!m_rowSelect);

    // Fixed, uniform row heights: the view then never measures rows, which keeps 100 000 rows instant.
    QHeaderView* vh = verticalHeader();
    vh->hide();
    vh->setMinimumSectionSize(1);
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(kDefaultHeight);

    QHeaderView* hh = horizontalHeader();
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setSectionsClickable(true);
    hh->setHighlightSections(false);
    hh->setStretchLastSection(false);
    hh->setMinimumSectionSize(1);
    hh->setFixedHeight(kDefaultHeight);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &StringGrid::onCurrentChanged);
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { emit cellClicked(i.column(), i.row() + 1); });
    connect(hh, &QHeaderView::sectionClicked, this, &StringGrid::onHeaderClicked);

    setColCount(5);
    setRowCount(1);
}

StringGrid::~StringGrid() = default;

QString StringGrid::Cells(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    return row == 0 ? m_model->headerText(col) : m_model->cell(col, row - 1);
}

void StringGrid::setCells(int col, int row, const QString& text) {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return;
    if (row == 0)
        m_model->setHeaderText(col, text);
    else
        m_model->setCell(col, row - 1, text);
    if (row >= 1 && row == Row() && col == m_keyCol)
        m_currentKey = text;
}

int StringGrid::RowCount() const {
    return m_model->rowCount() + 1;
}

void StringGrid::setRowCount(int count) {
    const int oldRow = Row(), oldCol = Col();
    m_muteCurrent = true;
    m_model->setDataRowCount(std::max(count, 1) - 1);
    restoreCurrentRow(oldRow, oldCol);
    m_muteCurrent = false;
    reportCurrentRow();
}

int StringGrid::ColCount() const {
    return m_model->columnCount();
}

void StringGrid::setColCount(int count) {
    const int oldRow = Row(), oldCol = Col();
    m_muteCurrent = true;
    m_model->setColumnCountTo(std::max(count, 1));
    restoreCurrentRow(oldRow, oldCol);
    m_muteCurrent = false;
    reportCurrentRow();
}

int StringGrid::ColWidth(int col) const {
    if (col < 0 || col >= ColCount() || isColumnHidden(col))
        return -1;
    return columnWidth(col);
}

void StringGrid::setColWidth(int col, int width) {
    if (col < 0 || col >= ColCount())
        return;
    if (width <= 0) {
        setColumnHidden(col, true);
        return;
    }
    setColumnHidden(col, false);
    setColumnWidth(col, width);
}

void StringGrid::setColWidths(const QList<int>& widths) {
    m_fittingDesigned.clear();
    for (int c = 0; c < widths.size(); ++c)
        setColWidth(c, widths[c]);
}

void StringGrid::setFittingColWidths(const QList<int>& designed, const QList<int>& least) {
    setColWidths(designed);
    m_fittingDesigned = designed;
    m_fittingLeast = least;
    // A vertical scroll bar that comes or goes changes the room without resizing the grid.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &StringGrid::applyFittingColWidths,
            Qt::UniqueConnection);
    applyFittingColWidths();
}

QList<int> StringGrid::FittedColWidths(const QList<int>& designed, const QList<int>& least, int room) {
    QList<int> widths = designed;
    const int total = std::accumulate(designed.begin(), designed.end(), 0);
    if (total <= room)
        return widths;
    QList<int> slack;
    for (qsizetype c = 0; c < designed.size(); ++c)
        slack << std::max(0, designed[c] - least.value(c, 0));
    const qint64 allSlack = std::accumulate(slack.begin(), slack.end(), qint64(0));
    const qint64 missing = std::min<qint64>(total - room, allSlack);
    if (allSlack == 0)
        return widths;
    // Each column gives its share of the cumulated slack, rounded once: the shares add up exactly.
    qint64 before = 0, given = 0;
    for (qsizetype c = 0; c < designed.size(); ++c) {
        before += slack[c];
        const qint64 upToHere = (before * missing + allSlack / 2) / allSlack;
        widths[c] -= int(upToHere - given);
        given = upToHere;
    }
    return widths;
}

void StringGrid::applyFittingColWidths() {
    if (m_fittingDesigned.isEmpty())
        return;
    QList<int> least = m_fittingLeast;
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2;
    for (int c = 0; c < m_fittingDesigned.size() && c < ColCount(); ++c) {
        const int title = horizontalHeader()->fontMetrics().horizontalAdvance(Cells(c, 0)) + margin;
        if (c >= least.size())
            least.append(title);
        else
            least[c] = std::max(least[c], title);
    }
    int room = maximumViewportSize().width();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
        (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && verticalScrollBar()->maximum() > 0))
        room -= verticalScrollBar()->sizeHint().width();
    const QList<int> widths = FittedColWidths(m_fittingDesigned, least, room);
    for (int c = 0; c < widths.size(); ++c)
        if (!isColHidden(c))
            setColumnWidth(c, widths[c]);
}

bool StringGrid::isColHidden(int col) const {
    return isColumnHidden(col);
}

int StringGrid::defaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void StringGrid::setDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(std::max(height, 1));
}

int StringGrid::headerHeight() const {
    return horizontalHeader()->height();
}

void StringGrid::setHeaderHeight(int height) {
    horizontalHeader()->setFixedHeight(std::max(height, 1));
}

void StringGrid::setAlignmentCallback(AlignmentCallback callback) {
    m_model->m_align = std::move(callback);
    if (ColCount() > 0) {
        emit m_model->headerDataChanged(Qt::Horizontal, 0, ColCount() - 1);
        viewport()->update();
    }
}

Qt::Alignment StringGrid::cellAlignment(int col, int row) const {
    return m_model->alignment(col, row);
}

int StringGrid::Row() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void StringGrid::setRow(int row) {
    if (row < 1 || row >= RowCount()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    const int col = Col() >= 0 ? Col() : std::min(fixedCols(), ColCount() - 1);
    const auto flags = QItemSelectionModel::ClearAndSelect |
                       (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(m_model->index(row - 1, col), flags);
}

int StringGrid::Col() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void StringGrid::setCol(int col) {
    if (col < 0 || col >= ColCount() || Row() < 1)
        return;
    const auto flags = QItemSelectionModel::ClearAndSelect |
                       (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(m_model->index(Row() - 1, col), flags);
}

void StringGrid::setRows(QVector<QStringList> rows) {
    replaceAllRows([&] { m_model->setRows(std::move(rows)); });
}

void StringGrid::setRowSource(std::shared_ptr<const StringGridRows> rows) {
    // Rows that order themselves come in the kept order at once: the view is reset once, not twice.
    bool ordered = false;
    if (rows && m_keyCol >= 0 && m_keyCol < ColCount() && m_sortColumn >= 0)
        if (std::shared_ptr<const StringGridRows> sorted = rows->sorted(m_sortColumn, m_sortOrder)) {
            rows = std::move(sorted);
            ordered = true;
        }
    replaceAllRows([&] { m_model->setRowSource(std::move(rows)); }, ordered);
}

void StringGrid::replaceAllRows(const std::function<void()>& replace, bool inKeptOrder) {
    const int oldRow = Row(), oldCol = Col();
    const bool keyed = m_keyCol >= 0 && m_keyCol < ColCount();
    const QString oldKey = keyed && oldRow >= 1 ? m_currentKey : QString();
    const int sortColumn = m_sortColumn;
    const Qt::SortOrder sortOrder = m_sortOrder;
    const bool wasLarge = RowCount() > kLargeRowCount;
    m_muteCurrent = true;
    replace();
    if (wasLarge)
        returnFreedMemory();
    if (!keyed || sortColumn < 0)
        clearSortIndicator();
    else if (!inKeptOrder)
        sortRows(sortColumn, sortOrder);
    if (!keyed) {
        restoreCurrentRow(oldRow, oldCol);
    } else if (const int row = oldRow >= 1 ? findRow(m_keyCol, oldKey) : 0; row >= 1) {
        restoreKeyedRow(row, oldCol, oldKey);
    } else {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    }
    m_muteCurrent = false;
    reportCurrentRow();
}

int StringGrid::rowKeyColumn() const {
    return m_keyCol;
}

void StringGrid::setRowKeyColumn(int col) {
    m_keyCol = col;
    m_currentKey = col >= 0 && col < ColCount() && Row() >= 1 ? Cells(col, Row()) : QString();
}

int StringGrid::findRow(int col, const QString& text) const {
    if (col < 0 || col >= ColCount())
        return 0;
    return m_model->findDataRow(col, text) + 1;
}

QStringList StringGrid::rowTexts(int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    QStringList out;
    out.reserve(ColCount());
    for (int c = 0; c < ColCount(); ++c)
        out.append(Cells(c, row));
    return out;
}

void StringGrid::clearRows() {
    setRows({});
}

void StringGrid::clearNormalCells() {
    m_model->clearNormalCells();
}

int StringGrid::fixedCols() const {
    return m_model->m_fixedCols;
}

void StringGrid::setFixedCols(int count) {
    m_model->m_fixedCols = std::max(count, 0);
    viewport()->update();
}

bool StringGrid::isEditable() const {
    return m_model->m_editable;
}

void StringGrid::setEditable(bool editable) {
    m_model->m_editable = editable;
    applyEditTriggers();
}

bool StringGrid::rowSelect() const {
    return m_rowSelect;
}

void StringGrid::setRowSelect(bool on) {
    m_rowSelect = on;
    // A list picks whole rows: Tab then goes on to the next control instead of from cell to cell.
    setTabKeyNavigation(!on);
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    if (Row() >= 1)
        setRow(Row());
}

void StringGrid::setPickList(int col, const QStringList& items) {
    if (items.isEmpty())
        m_model->m_pickLists.remove(col);
    else
        m_model->m_pickLists.insert(col, items);
}

QStringList StringGrid::pickList(int col) const {
    return m_model->m_pickLists.value(col);
}

bool StringGrid::isSortable() const {
    return m_sortable;
}

void StringGrid::setSortable(bool on) {
    m_sortable = on;
    if (!on)
        clearSortIndicator();
}

void StringGrid::sortRows(int col, Qt::SortOrder order) {
    if (col < 0 || col >= ColCount())
        return;
    m_sortColumn = col;
    m_sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(col, order);
    // Rows that order themselves come back without a current row: it is found again by its key.
    const bool keyed = m_keyCol >= 0 && m_keyCol < ColCount() && Row() >= 1;
    const QString key = keyed ? m_currentKey : QString();
    const int oldCol = Col();
    m_model->sort(col, order);
    if (keyed && !currentIndex().isValid())
        if (const int row = findRow(m_keyCol, key); row >= 1)
            restoreKeyedRow(row, oldCol, key);
    if (!m_muteCurrent) {
        reportCurrentRow();
        if (currentIndex().isValid())
            scrollTo(currentIndex());
    }
}

StringGrid::SortKind StringGrid::detectSortKind(const QStringList& values) {
    bool numbers = true, dates = true, any = false;
    for (const QString& v : values) {
        if (isBlank(v))
            continue;
        any = true;
        double d;
        qint64 k;
        numbers = numbers && parseNumber(v, &d);
        dates = dates && parseDateKey(v, &k);
        if (!numbers && !dates)
            return SortKind::Text;
    }
    if (!any)
        return SortKind::Text;
    return numbers ? SortKind::Number : (dates ? SortKind::Date : SortKind::Text);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit rowDoubleClicked(Row());
}

// A click on the current cell opens its editor only after the double-click time, and the view drops
// whatever is typed meanwhile. Typing opens the editor at once instead (the double-click trigger stops the
// pending one) and the keys or input-method text go into it, so nothing typed is lost.
bool StringGrid::typeIntoCurrentCell(QEvent* event) {
    const QModelIndex index = currentIndex();
    if (!isEditable() || state() == EditingState || !index.isValid() || !(index.flags() & Qt::ItemIsEditable))
        return false;
    if (!edit(index, DoubleClicked, nullptr))
        return false;
    QWidget* editor = indexWidget(index);
    if (!editor)
        return false;
    QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, event);
    return true;
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab leaves a grid whose Tab moves between cells, as in any other table of the desktop.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (m_enterMovesDown && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != EditingState) {
        editCellBelow();
        return;
    }
    // Ctrl+V on a selected cell pastes over its text, as typing does.
    if (event->matches(QKeySequence::Paste) && typeIntoCurrentCell(event))
        return;
    const QString text = event->text();
    const bool typesText = !text.isEmpty() && text.front().isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typesText && typeIntoCurrentCell(event))
        return;
    QTableView::keyPressEvent(event);
}

void StringGrid::inputMethodEvent(QInputMethodEvent* event) {
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty()) && typeIntoCurrentCell(event))
        return;
    QTableView::inputMethodEvent(event);
}

// Tab and Shift+Tab pass over the fixed columns (the line numbers) to the neighbouring editable cell.
QModelIndex StringGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    const int fixed = fixedCols();
    if ((action != MoveNext && action != MovePrevious) || !next.isValid() || next.column() >= fixed ||
        fixed >= ColCount())
        return next;
    if (action == MoveNext)
        return m_model->index(next.row(), fixed);
    const int dataRows = RowCount() - 1;
    const int row = next.row() > 0 ? next.row() - 1 : dataRows - 1;
    return m_model->index(row, ColCount() - 1);
}

// Tab on the last cell (Shift+Tab on the first editable one) goes on to the window's next control
// instead of wrapping round inside the grid.
bool StringGrid::focusNextPrevChild(bool next) {
    const QModelIndex current = currentIndex();
    if (tabKeyNavigation() && current.isValid()) {
        const bool atEnd = next ? current.row() == RowCount() - 2 && current.column() == lastVisibleColumn()
                                : current.row() == 0 && current.column() <= firstVisibleColumn();
        if (atEnd)
            return QWidget::focusNextPrevChild(next);
    }
    return QTableView::focusNextPrevChild(next);
}

bool StringGrid::keepsCellPictures() const {
    return m_keepsCellPictures;
}

void StringGrid::setKeepsCellPictures(bool on) {
    m_keepsCellPictures = on;
    fitCellPicturesRoom();
    viewport()->update();
}

int StringGrid::keptCellPictures() const {
    return m_cellPictures->count();
}

// Three screens of pictures: a scroll back and forth, or a save that moves the rows by one, finds them.
void StringGrid::fitCellPicturesRoom() {
    const qreal scale = viewport()->devicePixelRatioF();
    const qint64 screen = qint64(4 * scale * scale * viewport()->width() * viewport()->height());
    m_cellPictures->setCapacity(m_keepsCellPictures ? 3 * screen : 0);
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    applyFittingColWidths();
    fitCellPicturesRoom();
}

// Pictures painted in another font or style would show old looks; a hidden grid gives their memory back.
void StringGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange)
        m_cellPictures->clear();
}

void StringGrid::hideEvent(QHideEvent* event) {
    QTableView::hideEvent(event);
    m_cellPictures->clear();
}

// Tab typed into the last cell's editor ends the edit and leaves the grid as well; Enter goes on to the
// cell below where the grid asks for it.
void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const QModelIndex current = currentIndex();
    const bool leave = hint == QAbstractItemDelegate::EditNextItem && current.isValid() &&
                       current.row() == RowCount() - 2 && current.column() == lastVisibleColumn();
    const bool down = m_enterMovesDown && hint == QAbstractItemDelegate::SubmitModelCache;
    QTableView::closeEditor(editor, leave || down ? QAbstractItemDelegate::NoHint : hint);
    if (leave)
        QWidget::focusNextPrevChild(true);
    else if (down)
        editCellBelow();
}

void StringGrid::editCellBelow() {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() + 1 >= m_model->rowCount())
        return;
    const QModelIndex below = m_model->index(current.row() + 1, current.column());
    setCurrentIndex(below);
    if (isEditable() && (below.flags() & Qt::ItemIsEditable))
        edit(below);
}

bool StringGrid::enterMovesDown() const {
    return m_enterMovesDown;
}

void StringGrid::setEnterMovesDown(bool on) {
    m_enterMovesDown = on;
}

int StringGrid::firstVisibleColumn() const {
    for (int c = fixedCols(); c < ColCount(); ++c)
        if (!isColumnHidden(c))
            return c;
    return 0;
}

int StringGrid::lastVisibleColumn() const {
    for (int c = ColCount() - 1; c >= 0; --c)
        if (!isColumnHidden(c))
            return c;
    return 0;
}

void StringGrid::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    // Read now: rows read from a database may have changed underneath by the time of a reload or a sort.
    if (!current.isValid() || m_keyCol < 0 || m_keyCol >= ColCount())
        m_currentKey = QString();
    else
        m_currentKey = m_foundKey ? *m_foundKey : m_model->cell(m_keyCol, current.row());
    if (m_muteCurrent)
        return;
    const int row = current.isValid() ? current.row() + 1 : 0;
    if (row != m_lastRow) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

void StringGrid::onHeaderClicked(int section) {
    // The header view flips its own indicator before this runs, so the order comes from our state.
    if (m_sortable) {
        const bool again = m_sortColumn == section && m_sortOrder == Qt::AscendingOrder;
        sortRows(section, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else {
        clearSortIndicator();
    }
    emit headerClicked(section);
}

// Like the original grid, a grid with data rows always has a current row: the same row number as
// before a change when it still exists, else the nearest one.
void StringGrid::restoreCurrentRow(int row, int col) {
    const int dataRows = RowCount() - 1;
    if (dataRows < 1 || ColCount() < 1) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    row = std::clamp(row, 1, dataRows);
    if (col < 0 || col >= ColCount())
        col = std::min(fixedCols(), ColCount() - 1);
    if (currentIndex().isValid() && currentIndex().row() == row - 1 && currentIndex().column() == col)
        return;
    const auto flags = QItemSelectionModel::ClearAndSelect |
                       (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(m_model->index(row - 1, col), flags);
}

// The row was found by its key, so the key need not be read back from it: on rows read from a database a
// receipt far down the list would cost its page, which nothing shows.
void StringGrid::restoreKeyedRow(int row, int col, const QString& key) {
    m_foundKey = key;
    restoreCurrentRow(row, col);
    m_foundKey.reset();
}

void StringGrid::reportCurrentRow() {
    const int row = Row();
    if (row != m_lastRow) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

void StringGrid::clearSortIndicator() {
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void StringGrid::applyEditTriggers() {
    setEditTriggers(m_model->m_editable
                        ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                        : QAbstractItemView::NoEditTriggers);
}

void StringGrid::setTextColorCallback(TextColorCallback callback) {
    m_model->m_textColor = std::move(callback);
    viewport()->update();
}

void StringGrid::setToolTipCallback(ToolTipCallback callback) {
    m_model->m_toolTip = std::move(callback);
}

void StringGrid::setColReadOnly(int col, bool readOnly) {
    if (readOnly)
        m_model->m_readOnlyCols.insert(col);
    else
        m_model->m_readOnlyCols.remove(col);
}
