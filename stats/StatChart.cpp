#include "stats/StatChart.h"

#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "stats/StatConditionsPanel.h"

#include <QAction>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace StatChart {

namespace {

constexpr int kCategoryLabelPx = 80; // a "yyyy-MM-dd" day or a room number with some air
constexpr int kValueLabelPx = 70;
constexpr double kPieLabelShare = 0.02; // slices under 2 % of the whole go without a label
constexpr int kMaxPieLabels = 30;

QString valueText(double value) {
    return QString::number(value, 'f', 2);
}

QCategoryAxis* categoryAxis(const QVector<StatQueries::ChartPoint>& points, const QString& title, int step) {
    auto* axis = new QCategoryAxis;
    axis->setTitleText(title);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i < points.size(); i += step)
        axis->append(points[i].label, i);
    axis->setRange(-0.5, std::max<qsizetype>(points.size(), 1) - 0.5);
    axis->setGridLineVisible(false);
    return axis;
}

QValueAxis* valueAxis(const QVector<StatQueries::ChartPoint>& points, const QString& title) {
    double low = 0, high = 0;
    for (const auto& p : points) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    if (high <= low)
        high = low + 1;
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high * 1.1); // room above the highest value for its label
    axis->setLabelFormat(QStringLiteral("%.2f"));
    return axis;
}

// The value labels of the thinned points, on an invisible series of their own: bars and areas have
// no labels per point, and the main series keeps its own points untouched.
QScatterSeries* valueLabels(const QVector<StatQueries::ChartPoint>& points, int step) {
    auto* labels = new QScatterSeries;
    labels->setObjectName(QStringLiteral("ValueLabels"));
    labels->setMarkerSize(1);
    labels->setColor(Qt::transparent);
    labels->setBorderColor(Qt::transparent);
    labels->setPointLabelsVisible(true);
    labels->setPointLabelsClipping(false);
    labels->setPointLabelsFormat(QStringLiteral("@yPoint"));
    for (int i = 0; i < points.size(); i += step)
        labels->append(i, points[i].value);
    return labels;
}

QPieSeries* pieSeries(const QVector<StatQueries::ChartPoint>& points) {
    auto* pie = new QPieSeries;
    double whole = 0;
    for (const auto& p : points)
        whole += std::abs(p.value);
    int labelled = 0;
    for (const auto& p : points) {
        QPieSlice* slice =
            pie->append(p.label + QStringLiteral("：") + valueText(p.value), std::abs(p.value));
        const bool big = whole > 0 && std::abs(p.value) / whole >= kPieLabelShare;
        slice->setLabelVisible(big && labelled < kMaxPieLabels);
        if (big)
            ++labelled;
    }
    return pie;
}

QAbstractSeries* xySeries(int style, const QVector<StatQueries::ChartPoint>& points) {
    switch (style) {
    case StatConditionsPanel::Bar: {
        auto* bars = new QBarSeries;
        auto* set = new QBarSet(QStringLiteral("TotalMoney"));
        for (const auto& p : points)
            set->append(p.value);
        bars->append(set);
        bars->setBarWidth(0.8);
        return bars;
    }
    case StatConditionsPanel::Area: {
        auto* upper = new QLineSeries;
        for (int i = 0; i < points.size(); ++i)
            upper->append(i, points[i].value);
        auto* area = new QAreaSeries(upper);
        upper->setParent(area);
        return area;
    }
    case StatConditionsPanel::Point: {
        auto* scatter = new QScatterSeries;
        scatter->setMarkerSize(8);
        for (int i = 0; i < points.size(); ++i)
            scatter->append(i, points[i].value);
        return scatter;
    }
    default: {
        auto* line = new QLineSeries;
        for (int i = 0; i < points.size(); ++i)
            line->append(i, points[i].value);
        return line;
    }
    }
}

} // namespace

int LabelStep(int pointCount, int widthPx, int labelPx) {
    if (pointCount <= 0)
        return 1;
    const int fitting = std::max(1, widthPx / std::max(1, labelPx));
    return std::max(1, (pointCount + fitting - 1) / fitting);
}

QChart* BuildChart(int style, const QVector<StatQueries::ChartPoint>& points, const Titles& titles,
                   int widthPx) {
    auto* chart = new QChart;
    chart->setTitle(titles.chart);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);

    if (style == StatConditionsPanel::Pie) {
        QPieSeries* pie = pieSeries(points);
        pie->setObjectName(QStringLiteral("Series1"));
        pie->setName(QStringLiteral("TotalMoney"));
        chart->addSeries(pie);
        return chart;
    }
    QAbstractSeries* series = xySeries(style, points);
    series->setObjectName(QStringLiteral("Series1"));
    series->setName(QStringLiteral("TotalMoney"));
    chart->addSeries(series);
    QScatterSeries* labels = valueLabels(points, LabelStep(int(points.size()), widthPx, kValueLabelPx));
    chart->addSeries(labels);

    QCategoryAxis* x =
        categoryAxis(points, titles.axisX, LabelStep(int(points.size()), widthPx, kCategoryLabelPx));
    QValueAxis* y = valueAxis(points, titles.axisY);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : {series, static_cast<QAbstractSeries*>(labels)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

bool SaveChartPicture(QChartView* view, const QString& fileName, QString* error) {
    const QPixmap picture = view->grab();
    if (picture.save(fileName, "PNG"))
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
