#pragma once
// The chart that stands in for a statistics grid: one series of the chosen style over labelled
// points. It stays readable at any size: each time the plot area changes, the category labels are
// spaced out or turned so that none is cut or overlaps another, value labels that would overlap give
// way to the larger values, and pie labels sit in two columns beside the pie with leader lines. What
// has no room shows on hover. An empty result shows a hint instead of axes.
#include "stats/StatFigures.h"

#include <QImage>
#include <QString>
#include <QVector>

#include <functional>

class QChart;
class QChartView;

namespace StatChart {

struct Titles {
    QString chart;
    QString axisX;
    QString axisY;
    bool timeAxis = false; // periods keep their order and are spaced out, never turned
};

// What a statistics window gives its chart.
struct Content {
    QVector<StatQueries::ChartPoint> points;
    Titles titles;
};

// What an empty chart shows in its middle.
inline const QString kEmptyHint = QStringLiteral("无数据");

// The chart styles are the show styles 1 to 5 (bar, pie, line, area, point). The main series is named
// "Series1"; the value labels and the pie's labels are texts in the chart's scene.
// emptyHint is what an empty chart shows in its middle: kEmptyHint after a run, nothing before one.
QChart* BuildChart(int style, const QVector<StatQueries::ChartPoint>& points, const Titles& titles,
                   const QString& emptyHint = kEmptyHint);

// Bars of a partial period are hatched in this pattern.
inline constexpr Qt::BrushStyle kPartialPattern = Qt::BDiagPattern;
// The caption of the slice that gathers the small ones.
inline const QString kOtherSlice = QStringLiteral("其他");
// Slices under this share of the whole are gathered into kOtherSlice when there are two or more.
inline constexpr double kOtherShare = 0.03;

// The points a pie shows: positive values only, the small ones gathered, largest first.
QVector<StatQueries::ChartPoint> PieSlices(const QVector<StatQueries::ChartPoint>& points);
// A value label's text: the amount in yuan with its thousands apart, cents only when there are
// any ("173 160", "1 200.50").
QString ValueText(double value);
// An amount axis' label at a tick: as ValueText, in 万 ("￥1.2万") on an axis reaching kLargeAxis.
inline constexpr double kLargeAxis = 100000;
QString AxisText(double value, double step, bool large);
// Each slice's share of the whole in tenths of a percent, summing to exactly 1000 (largest
// remainders round up).
QVector<int> PieShares(const QVector<StatQueries::ChartPoint>& slices);

// Puts a context menu on the view whose items save the chart as a PNG picture through the Dialogs
// layer (the file name proposed from baseName) and copy it to the clipboard.
void AddSaveAsPictureMenu(QChartView* view, const std::function<QString()>& baseName);
// Writes the view's chart into a PNG file at twice its size on screen; false with the reason
// when it cannot be written.
bool SaveChartPicture(QChartView* view, const QString& fileName, QString* error);
// The picture SaveChartPicture writes.
QImage ChartPicture(QChartView* view);

} // namespace StatChart
