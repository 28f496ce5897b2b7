#pragma once
// The chart that stands in for a statistics grid: one series of the chosen style over labelled
// points, with value labels. Long series stay readable: the category labels and the value labels
// are thinned so that they never overlap, and the smallest pie slices go without a label.
#include "stats/StatQueries.h"

#include <QString>
#include <QVector>

#include <functional>

class QChart;
class QMenu;
class QChartView;

namespace StatChart {

struct Titles {
    QString chart;
    QString axisX;
    QString axisY;
};

// The chart styles are the show styles 1 to 5 (bar, pie, line, area, point). widthPx is the width
// the chart gets, which decides how many labels fit. The series is named "Series1".
QChart* BuildChart(int style, const QVector<StatQueries::ChartPoint>& points, const Titles& titles,
                   int widthPx);

// Every how many points a label is shown so that labels of labelPx pixels fit into widthPx.
int LabelStep(int pointCount, int widthPx, int labelPx);

// Puts a context menu on the view whose one item saves the chart as a PNG picture through the
// Dialogs layer; the file name is proposed from baseName.
void AddSaveAsPictureMenu(QChartView* view, const std::function<QString()>& baseName);
// Writes the view's chart into a PNG file; false with the reason when it cannot be written.
bool SaveChartPicture(QChartView* view, const QString& fileName, QString* error);

} // namespace StatChart
