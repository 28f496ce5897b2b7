#include "stats/StatChart.h"

#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "stats/StatConditionsPanel.h"
#include "values/MoneyText.h"

#include <QAction>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QScopedValueRollback>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace StatChart {

namespace {

// Qt Charts cuts an axis label longer than its share of the axis less this padding on both sides.
constexpr qreal kAxisLabelPadding = 5;
constexpr qreal kLabelGap = 6;        // free space between two labels
constexpr qreal kLongestNamePx = 110; // longer room names are shortened, the whole one on hover
// Qt Charts squeezes an axis to about 40 % of the chart's height and then cuts its labels; turned
// names stay within this share of the height so that the squeeze never cuts them.
constexpr qreal kTurnedNameShare = 0.18;
constexpr qreal kShortestNamePx = 48;        // a shortened name keeps about four characters
constexpr qreal kLowestWithAxisTitles = 260; // chart height
constexpr int kMaxColouredBars = 60;         // beyond that many bars, colours tell nothing apart
constexpr qreal kLeaderReach = 12;           // leader lines leave the pie this far before turning
constexpr qreal kPieLabelDistance = 28;      // from the pie's edge to its label columns
constexpr qreal kMinPieShare = 0.5;          // of the chart's height, for the pie's diameter

const QColor kPalette[] = {QColor(0x4e79a7), QColor(0xf28e2b), QColor(0xe15759), QColor(0x76b7b2),
                           QColor(0x59a14f), QColor(0xedc948), QColor(0xb07aa1), QColor(0xff9da7),
                           QColor(0x9c755f), QColor(0x7f7f7f)};

QColor paletteColour(int i) {
    return kPalette[i % int(std::size(kPalette))];
}

QString hoverText(const StatQueries::ChartPoint& p) {
    return (p.tip.isEmpty() ? p.label : p.tip) + QStringLiteral("：") + ValueText(p.value) +
           QStringLiteral(" 元");
}

void showHover(bool on, const QString& text) {
    if (on)
        QToolTip::showText(QCursor::pos(), text);
    else
        QToolTip::hideText();
}

QGraphicsSimpleTextItem* textItem(QChart* chart, const QString& text, const QFont& font) {
    auto* item = new QGraphicsSimpleTextItem(text, chart);
    item->setFont(font);
    item->setBrush(chart->titleBrush());
    item->setZValue(10); // above the series
    return item;
}

const QString kLineBreak = QStringLiteral("<br>");

// Room numbers are unique, but two long ones may shorten to the same text; the category axis keeps
// only the first of equal labels, so the others get invisible zero-width spaces.
QStringList axisLabels(const QVector<StatQueries::ChartPoint>& points, const QFont& font, qreal longest) {
    const QFontMetricsF metrics(font);
    QStringList labels;
    for (const auto& p : points) {
        QString label =
            std::isfinite(longest) ? metrics.elidedText(p.label, Qt::ElideRight, longest) : p.label;
        // A partial period's mark goes under its name (the axis labels are rich text), so that the
        // marked label is no wider than the others.
        if (p.partial && label.endsWith(StatQueries::kPartialMark))
            label.insert(label.size() - StatQueries::kPartialMark.size(), kLineBreak);
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    return labels;
}

// Round steps of 1, 2, 2.5 or 5 times a power of ten, about five of them from 0 (or the lowest
// value) to a little above the highest, for its value label.
struct Ticks {
    double low, high, step;
};
Ticks niceTicks(double low, double high) {
    if (high <= low)
        high = low + 1;
    const double span = (high - low) * 1.12;
    const double rough = span / 5;
    const double scale = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * scale;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * scale >= rough) {
            step = m * scale;
            break;
        }
    const double from = std::floor(low / step) * step;
    return {from, from + std::ceil((low + span - from) / step - 1e-9) * step, step};
}

// The amounts' axis: category labels at round ticks, so that they read as the value labels do.
QCategoryAxis* amountAxis(const QVector<StatQueries::ChartPoint>& points, const QString& title) {
    double low = 0, high = 0;
    for (const auto& p : points) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    const Ticks ticks = niceTicks(low, high);
    const bool large = std::max(std::abs(ticks.low), std::abs(ticks.high)) >= kLargeAxis;
    auto* axis = new QCategoryAxis;
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(ticks.low, ticks.high);
    axis->setStartValue(ticks.low);
    const int count = int(std::lround((ticks.high - ticks.low) / ticks.step));
    for (int i = 0; i <= count; ++i) {
        const double at = ticks.low + i * ticks.step;
        axis->append(AxisText(at, ticks.step, large), at);
    }
    return axis;
}

// Periods in one colour, the partial ones hatched: a set of whole periods and one of partial ones,
// stacked so that every bar keeps the whole width of its place.
QAbstractSeries* timeBarSeries(const QVector<StatQueries::ChartPoint>& points) {
    auto* bars = new QStackedBarSeries;
    for (const bool partial : {false, true}) {
        auto* set = new QBarSet(partial ? StatQueries::kPartialMark : QStringLiteral("TotalMoney"));
        for (const auto& p : points)
            set->append(p.partial == partial ? p.value : 0.0);
        set->setColor(paletteColour(0));
        set->setBorderColor(paletteColour(0).darker(120));
        if (partial)
            set->setBrush(QBrush(paletteColour(0), kPartialPattern));
        bars->append(set);
        QObject::connect(set, &QBarSet::hovered, set,
                         [points](bool on, int i) { showHover(on, hoverText(points.value(i))); });
    }
    return bars;
}

QAbstractSeries* barSeries(const QVector<StatQueries::ChartPoint>& points, bool timeAxis) {
    if (timeAxis)
        return timeBarSeries(points);
    if (points.size() > kMaxColouredBars) {
        auto* bars = new QBarSeries;
        auto* set = new QBarSet(QStringLiteral("TotalMoney"));
        for (const auto& p : points)
            set->append(p.value);
        bars->append(set);
        QObject::connect(set, &QBarSet::hovered, set,
                         [points](bool on, int i) { showHover(on, hoverText(points.value(i))); });
        return bars;
    }
    // Each bar its own colour: one set per bar, holding its value at its place and 0 elsewhere,
    // stacked so that every bar keeps the whole width of its place.
    auto* bars = new QStackedBarSeries;
    for (int i = 0; i < points.size(); ++i) {
        auto* set = new QBarSet(points[i].label);
        for (int j = 0; j < points.size(); ++j)
            set->append(j == i ? points[i].value : 0.0);
        set->setColor(paletteColour(i));
        set->setBorderColor(paletteColour(i).darker(120));
        bars->append(set);
        QObject::connect(set, &QBarSet::hovered, set,
                         [p = points[i]](bool on, int) { showHover(on, hoverText(p)); });
    }
    return bars;
}

QAbstractSeries* xySeries(int style, const QVector<StatQueries::ChartPoint>& points, bool timeAxis) {
    if (style == StatConditionsPanel::Bar)
        return barSeries(points, timeAxis);
    QXYSeries* xy = style == StatConditionsPanel::Point ? static_cast<QXYSeries*>(new QScatterSeries)
                                                        : static_cast<QXYSeries*>(new QLineSeries);
    for (int i = 0; i < points.size(); ++i)
        xy->append(i, points[i].value);
    const auto hover = [points](const QPointF& at, bool on) {
        showHover(on, hoverText(points.value(qRound(at.x()))));
    };
    if (style != StatConditionsPanel::Area) {
        QObject::connect(xy, &QXYSeries::hovered, xy, hover);
        return xy;
    }
    auto* area = new QAreaSeries(static_cast<QLineSeries*>(xy));
    xy->setParent(area);
    QObject::connect(area, &QAreaSeries::hovered, area, hover);
    return area;
}

qreal widestOf(const QStringList& texts, const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (const QString& text : texts)
        for (const QString& line : text.split(kLineBreak))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Keeps the category labels and the value labels of a bar, line, area or point chart fitting its
// plot area; runs again whenever the plot area changes (a resized window, a turned axis).
class XYLayout : public QObject {
public:
    XYLayout(QChart* chart, QAbstractSeries* series, QCategoryAxis* axis,
             const QVector<StatQueries::ChartPoint>& points, bool timeAxis)
        : QObject(chart), m_chart(chart), m_series(series), m_axis(axis), m_points(points),
          m_timeAxis(timeAxis) {
        const QFont font = axis->labelsFont();
        for (const auto& p : points)
            m_values.append(p.value == 0 ? nullptr : textItem(chart, ValueText(p.value), font));
        connect(chart, &QChart::plotAreaChanged, this, [this] { Relayout(); });
    }

    void Relayout() {
        if (m_busy)
            return;
        const QScopedValueRollback busy(m_busy, true);
        const QRectF area = m_chart->plotArea();
        if (area.width() <= 0 || area.height() <= 0)
            return;
        FitCategoryLabels(area.width());
        PlaceValueLabels(area);
    }

private:
    // Labels sit every `step` places, turned upright when even one place per label is too narrow for
    // a name; both are the least that keeps every shown label whole and apart.
    void FitCategoryLabels(qreal width) {
        const QFontMetricsF metrics(m_axis->labelsFont());
        const int n = int(m_points.size());
        const qreal pitch = width / std::max(1, n);
        // Names are shortened to their place when that leaves them readable, else turned upright.
        const qreal place =
            std::min({kLongestNamePx, pitch - kLabelGap, width / (n + 1) - 2 * kAxisLabelPadding}) - 2;
        QStringList labels = axisLabels(m_points, m_axis->labelsFont(),
                                        m_timeAxis ? qInf() : std::max(place, kShortestNamePx));
        // Qt Charts gives each label the axis width shared among the labels plus one, less padding.
        const auto fits = [&](int s, qreal need) {
            const int shown = (n + s - 1) / s;
            return s * pitch >= need + kLabelGap && width / (shown + 1) - 2 * kAxisLabelPadding >= need;
        };
        qreal angle = 0;
        qreal need = widestOf(labels, metrics) + 2; // the label item's own margin
        if (!m_timeAxis && !fits(1, need)) {
            angle = -90;
            need = metrics.height() + 2;
            labels = axisLabels(m_points, m_axis->labelsFont(),
                                std::min(kLongestNamePx, m_chart->size().height() * kTurnedNameShare));
        }
        // A chart too low for its axis titles keeps its labels whole instead; the chart's title says
        // what is shown.
        const bool titles = m_chart->size().height() >= kLowestWithAxisTitles;
        for (QAbstractAxis* axis : m_chart->axes())
            axis->setTitleVisible(titles);
        int step = 1;
        while (step < n && !fits(step, need))
            ++step;
        // The first label starts inside the plot area, clear of the amount axis' labels.
        const int first = std::clamp(int(std::ceil(need / 2 / pitch - 0.5)), 0, n - 1);
        if (step == m_step && first == m_first && angle == m_axis->labelsAngle() && labels == m_labels)
            return;
        m_step = step;
        m_first = first;
        m_labels = labels;
        for (const QString& label : m_axis->categoriesLabels())
            m_axis->remove(label);
        m_axis->setStartValue(-0.5);
        for (int i = first; i < n; i += step)
            m_axis->append(m_labels[i], i);
        m_axis->setLabelsAngle(int(angle));
    }

    // Largest values first; a label that would overlap one already placed or leave the plot area is
    // hidden, and its value shows on hover.
    void PlaceValueLabels(const QRectF& area) {
        QVector<int> order(m_points.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return std::abs(m_points[a].value) > std::abs(m_points[b].value);
        });
        // Above a bar's top or a line's point, and above a point's marker.
        const auto* scatter = qobject_cast<const QScatterSeries*>(m_series);
        const qreal clearance = 2 + (scatter ? scatter->markerSize() / 2 : 0);
        QVector<QRectF> taken;
        for (int i : order) {
            QGraphicsSimpleTextItem* item = m_values[i];
            if (!item)
                continue;
            const QPointF at = m_chart->mapToPosition(QPointF(i, m_points[i].value), m_series);
            const QSizeF size = item->boundingRect().size();
            const qreal x = std::clamp(at.x() - size.width() / 2, area.left(), area.right() - size.width());
            const qreal y = m_points[i].value >= 0 ? at.y() - size.height() - clearance : at.y() + clearance;
            const QRectF rect(QPointF(x, y), size);
            const bool free = std::none_of(taken.cbegin(), taken.cend(), [&](const QRectF& t) {
                return t.adjusted(-2, -1, 2, 1).intersects(rect);
            });
            const bool visible = free && area.adjusted(-1, -1, 1, 1).contains(rect);
            item->setPos(rect.topLeft());
            item->setVisible(visible);
            if (visible)
                taken.append(rect);
        }
    }

    QChart* m_chart;
    QAbstractSeries* m_series;
    QCategoryAxis* m_axis;
    QVector<StatQueries::ChartPoint> m_points;
    bool m_timeAxis;
    QStringList m_labels;
    QVector<QGraphicsSimpleTextItem*> m_values;
    int m_step = 0;
    int m_first = 0;
    bool m_busy = false;
};

struct PieLabel {
    int slice;
    qreal want; // the height the label would like its middle at
    QRectF rect;
};

// Spreads one column of labels over [top, bottom] in the order of their wished heights, none
// overlapping; the smallest slices lose their labels when the column is too short for all.
void SpreadColumn(QVector<PieLabel>& column, const QVector<StatQueries::ChartPoint>& points, qreal top,
                  qreal bottom) {
    const auto height = [&column] {
        qreal h = 0;
        for (const PieLabel& l : column)
            h += l.rect.height() + kLabelGap / 2;
        return h;
    };
    while (!column.isEmpty() && height() > bottom - top) {
        const auto smallest =
            std::min_element(column.begin(), column.end(), [&](const PieLabel& a, const PieLabel& b) {
                return points[a.slice].value < points[b.slice].value;
            });
        column.erase(smallest);
    }
    std::sort(column.begin(), column.end(),
              [](const PieLabel& a, const PieLabel& b) { return a.want < b.want; });
    qreal next = top;
    for (PieLabel& l : column) {
        l.rect.moveTop(std::max(next, l.want - l.rect.height() / 2));
        next = l.rect.bottom() + kLabelGap / 2;
    }
    qreal limit = bottom;
    for (auto it = column.rbegin(); it != column.rend(); ++it) {
        if (it->rect.bottom() > limit)
            it->rect.moveBottom(limit);
        limit = it->rect.top() - kLabelGap / 2;
    }
}

// Places the pie's labels beside it, each joined to its slice by a leader line that turns outside
// the pie and ends before the label column, so that no line runs through a label.
class PieLayout : public QObject {
public:
    PieLayout(QChart* chart, QPieSeries* pie, const QVector<StatQueries::ChartPoint>& points)
        : QObject(chart), m_chart(chart), m_pie(pie), m_points(points) {
        QFont labelFont = chart->titleFont(); // the labels read as the title does, a little smaller
        labelFont.setBold(false);
        labelFont.setPointSizeF(std::max(8.0, labelFont.pointSizeF() - 1));
        const QVector<int> shares = PieShares(points);
        for (int i = 0; i < points.size(); ++i) {
            const auto& p = points[i];
            m_tails.append(QStringLiteral("：") + ValueText(p.value) +
                           QStringLiteral("（%1%）").arg(shares[i] / 10.0, 0, 'f', 1));
            m_texts.append(textItem(chart, QString(), labelFont));
            auto* line = new QGraphicsPathItem(chart);
            line->setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
            line->setZValue(9);
            m_lines.append(line);
        }
        connect(chart, &QChart::plotAreaChanged, this, [this] { Relayout(); });
    }

    void Relayout() {
        const QRectF area = m_chart->plotArea();
        if (area.width() <= 0 || area.height() <= 0)
            return;
        const qreal least = std::min(area.height(), m_chart->size().height() * kMinPieShare);
        // Names are shortened so that the labels fit beside the smallest pie, and put above their
        // amounts where one line is still too wide; whole on hover.
        const qreal beside = (area.width() - least) / 2 - kPieLabelDistance - kLabelGap;
        const QFontMetricsF metrics(m_texts.value(0)->font());
        const auto label = [&](int i, bool twoLines) {
            const qreal tail = twoLines ? 0 : metrics.horizontalAdvance(m_tails[i]);
            const qreal forName = std::clamp(beside - tail - 4, kShortestNamePx, 2 * kLongestNamePx);
            const QString name = metrics.elidedText(m_points[i].label, Qt::ElideRight, forName);
            return twoLines ? name + QLatin1Char('\n') + m_tails[i].mid(1) : name + m_tails[i];
        };
        qreal widest = 0;
        for (const bool twoLines : {false, true}) {
            widest = 0;
            for (int i = 0; i < m_texts.size(); ++i) {
                m_texts[i]->setText(label(i, twoLines));
                widest = std::max(widest, m_texts[i]->boundingRect().width());
            }
            if (widest <= beside)
                break;
        }
        const qreal side = std::min(area.width(), area.height());
        const qreal room = area.width() - 2 * (widest + kPieLabelDistance + kLabelGap);
        // Too narrow even so: the pie gives way to its labels.
        const qreal smallest = std::min(least, std::max(room, 60.0));
        const qreal diameter = std::clamp(room, smallest, std::max(least, area.height() * 0.8));
        m_pie->setPieSize(std::min(1.0, diameter / side));
        const QPointF centre = area.center();
        const qreal radius = diameter / 2;

        QVector<PieLabel> columns[2]; // right, left
        for (int i = 0; i < m_points.size(); ++i) {
            const QPieSlice* slice = m_pie->slices().at(i);
            const qreal angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
            const qreal want = centre.y() - std::cos(angle) * (radius + kLeaderReach);
            columns[std::sin(angle) >= 0 ? 0 : 1].append({i, want, m_texts[i]->boundingRect()});
        }
        for (auto* t : m_texts)
            t->hide();
        for (auto* l : m_lines)
            l->hide();
        for (int s = 0; s < 2; ++s) {
            SpreadColumn(columns[s], m_points, area.top(), area.bottom());
            for (PieLabel& l : columns[s]) {
                const qreal x = s == 0 ? centre.x() + radius + kPieLabelDistance
                                       : centre.x() - radius - kPieLabelDistance - l.rect.width();
                l.rect.moveLeft(x);
                Show(l, centre, radius, s == 0);
            }
        }
    }

private:
    void Show(const PieLabel& l, const QPointF& centre, qreal radius, bool right) {
        const QPieSlice* slice = m_pie->slices().at(l.slice);
        const qreal angle = qDegreesToRadians(slice->startAngle() + slice->angleSpan() / 2);
        const QPointF direction(std::sin(angle), -std::cos(angle));
        QPainterPath path(centre + direction * radius);
        path.lineTo(centre + direction * (radius + kLeaderReach));
        path.lineTo(right ? l.rect.left() - 3 : l.rect.right() + 3, l.rect.center().y());
        m_lines[l.slice]->setPath(path);
        m_lines[l.slice]->show();
        m_texts[l.slice]->setPos(l.rect.topLeft());
        m_texts[l.slice]->show();
    }

    QChart* m_chart;
    QPieSeries* m_pie;
    QVector<StatQueries::ChartPoint> m_points;
    QVector<QGraphicsSimpleTextItem*> m_texts;
    QStringList m_tails; // what follows each name: "：", amount and share
    QVector<QGraphicsPathItem*> m_lines;
};

void buildPie(QChart* chart, const QVector<StatQueries::ChartPoint>& points) {
    auto* pie = new QPieSeries;
    pie->setObjectName(QStringLiteral("Series1"));
    pie->setName(QStringLiteral("TotalMoney"));
    for (int i = 0; i < points.size(); ++i) {
        QPieSlice* slice = pie->append(points[i].label, points[i].value);
        slice->setColor(points[i].label == kOtherSlice ? QColor(0xbab0ac) : paletteColour(i));
        // White seams part the slices; a lone slice has none to part.
        slice->setBorderColor(points.size() == 1 ? slice->color() : QColor(Qt::white));
        slice->setLabelVisible(false); // our own labels, placed beside the pie
        QObject::connect(slice, &QPieSlice::hovered, slice,
                         [p = points[i]](bool on) { showHover(on, hoverText(p)); });
    }
    chart->addSeries(pie);
    new PieLayout(chart, pie, points);
}

void buildXY(QChart* chart, int style, const QVector<StatQueries::ChartPoint>& points, const Titles& titles) {
    QAbstractSeries* series = xySeries(style, points, titles.timeAxis);
    series->setObjectName(QStringLiteral("Series1"));
    series->setName(QStringLiteral("TotalMoney"));
    chart->addSeries(series);
    auto* x = new QCategoryAxis;
    x->setTitleText(titles.axisX);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(-0.5, points.size() - 0.5);
    x->setGridLineVisible(false);
    QCategoryAxis* y = amountAxis(points, titles.axisY);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    new XYLayout(chart, series, x, points, titles.timeAxis);
}

void showEmptyHint(QChart* chart, const QString& text) {
    QFont font = chart->titleFont();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    QGraphicsSimpleTextItem* hint = textItem(chart, text, font);
    hint->setBrush(QColor(0x80, 0x80, 0x80));
    const auto centre = [chart, hint] {
        hint->setPos(chart->plotArea().center() - hint->boundingRect().center());
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, centre);
    QObject::connect(chart, &QGraphicsWidget::geometryChanged, chart, centre);
    centre();
}

} // namespace

namespace {

// Thousands apart by a no-break space, which a label never breaks at.
QString grouped(const QString& digits) {
    QString out;
    const qsizetype lead = digits.startsWith(u'-') ? 1 : 0;
    const qsizetype n = digits.size() - lead;
    out += digits.left(lead);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QChar(0x00A0);
        out += digits[lead + i];
    }
    return out;
}

} // namespace

QString ValueText(double value) {
    const QString money = MyHelper::MoneyText(value);
    const qsizetype point = money.indexOf(u'.');
    const QString cents = money.mid(point);
    return grouped(money.left(point)) + (cents == u".00" ? QString() : cents);
}

QString AxisText(double value, double step, bool large) {
    if (!large)
        return ValueText(value);
    // As many decimals of 万 as the step needs.
    const double tenThousands = value / 10000, stepIn = step / 10000;
    int decimals = 0;
    while (decimals < 4 &&
           std::abs(stepIn * std::pow(10.0, decimals) - std::round(stepIn * std::pow(10.0, decimals))) > 1e-9)
        ++decimals;
    QString number = QString::number(tenThousands, 'f', decimals);
    if (number == u"-0")
        number = QStringLiteral("0");
    const qsizetype point = number.indexOf(u'.');
    const QString whole = point < 0 ? number : number.left(point);
    return QStringLiteral("￥") + grouped(whole) + (point < 0 ? QString() : number.mid(point)) +
           QStringLiteral("万");
}

QVector<int> PieShares(const QVector<StatQueries::ChartPoint>& slices) {
    double whole = 0;
    for (const auto& p : slices)
        whole += std::max(0.0, p.value);
    QVector<int> shares(slices.size(), 0);
    if (whole <= 0)
        return shares;
    QVector<std::pair<double, int>> remainders;
    int given = 0;
    for (int i = 0; i < slices.size(); ++i) {
        const double exact = std::max(0.0, slices[i].value) / whole * 1000;
        shares[i] = int(std::floor(exact));
        given += shares[i];
        remainders.append({exact - shares[i], i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int k = 0; k < 1000 - given && k < remainders.size(); ++k)
        ++shares[remainders[k].second];
    return shares;
}

QVector<StatQueries::ChartPoint> PieSlices(const QVector<StatQueries::ChartPoint>& points) {
    QVector<StatQueries::ChartPoint> shown;
    double whole = 0;
    for (const auto& p : points)
        if (p.value > 0) {
            shown.append(p);
            whole += p.value;
        }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a.value > b.value; });
    const auto small = std::find_if(shown.begin(), shown.end(),
                                    [whole](const auto& p) { return p.value < whole * kOtherShare; });
    if (shown.end() - small < 2)
        return shown;
    StatQueries::ChartPoint other{kOtherSlice, 0, QString()};
    QStringList members;
    for (auto it = small; it != shown.end(); ++it) {
        other.value += it->value;
        members << it->label;
    }
    other.tip =
        kOtherSlice + QStringLiteral("（") + members.join(QStringLiteral("、")) + QStringLiteral("）");
    shown.erase(small, shown.end());
    shown.append(other);
    return shown;
}

QChart* BuildChart(int style, const QVector<StatQueries::ChartPoint>& points, const Titles& titles,
                   const QString& emptyHint) {
    auto* chart = new QChart;
    chart->setTitle(titles.chart);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    const QVector<StatQueries::ChartPoint> shown =
        style == StatConditionsPanel::Pie ? PieSlices(points) : points;
    if (shown.isEmpty()) {
        if (!emptyHint.isEmpty())
            showEmptyHint(chart, emptyHint);
    } else if (style == StatConditionsPanel::Pie)
        buildPie(chart, shown);
    else
        buildXY(chart, style, shown, titles);
    return chart;
}

QImage ChartPicture(QChartView* view) {
    // Twice the pixels of the view, so the picture stays sharp when printed or shown larger.
    const QSize shown = view->viewport()->size(); // the chart fills the view's viewport
    QImage picture(shown * 2, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    view->render(&painter, QRectF(QPointF(0, 0), QSizeF(shown)), QRect(QPoint(0, 0), shown));
    painter.end();
    return picture;
}

bool SaveChartPicture(QChartView* view, const QString& fileName, QString* error) {
    if (ChartPicture(view).save(fileName, "PNG"))
        return true;
    if (error)
        *error = QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(fileName));
    return false;
}

void AddSaveAsPictureMenu(QChartView* view, const std::function<QString()>& baseName) {
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* save = new QAction(QStringLiteral("保存为图片..."), view);
    save->setObjectName(QStringLiteral("mniSaveChart"));
    view->addAction(save);
    auto* copy = new QAction(QStringLiteral("复制图表"), view);
    copy->setObjectName(QStringLiteral("mniCopyChart"));
    view->addAction(copy);
    QObject::connect(copy, &QAction::triggered, view, [view] {
        ErrorGuard::Run([&] { QGuiApplication::clipboard()->setImage(ChartPicture(view)); });
    });
    QObject::connect(save, &QAction::triggered, view, [view, baseName] {
        ErrorGuard::Run([&] {
            QString name =
                Dialogs::GetSaveFileName(QStringLiteral("保存图表"), baseName() + QStringLiteral(".png"),
                                         QStringLiteral("PNG图片 (*.png)"));
            if (name.isEmpty())
                return;
            if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".png");
            QString error;
            if (SaveChartPicture(view, name, &error))
                Dialogs::ShowDoneMsg(QStringLiteral("保存成功！"));
            else
                Dialogs::ShowErrorMsg(error);
        });
    });
}

} // namespace StatChart
