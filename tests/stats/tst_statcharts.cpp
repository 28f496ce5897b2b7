// The statistics charts as a manager sees them, over the data shapes that made them unreadable: one
// day, a month of days, 14 months, 12 rooms, one room 1000 times the others and nothing at all. Each
// chart is built by its window at the window's own size and measured in its scene: the axes, the bars
// per period, every label's text against the grid, and no two visible texts overlapping.
// LANTING_CHART_PICTURES=<folder> also saves each chart at 900×600 there, to be looked at.
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include "stats/StatChart.h"
#include "stats/StatConditionsPanel.h"
#include "stats/TfrmStatReceipt.h"
#include "stats/TfrmStatSale.h"
#include "widgets/StringGrid.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <QXYSeries>

#include <cmath>

namespace {

// The shapes travel through the test table as int and are cast back in chartOfShape. The first
// four spread receipts over time and have labels in timeLabels. The last four get an empty list
// there, which makes checkValueLabels look its labels up by room.
enum Shape { OneDay, MonthOfDays, TwentyWeeks, FourteenMonths, TwelveRooms, ManyRooms, Outlier, Nothing };

// One row for insert, which writes the total with two decimals and fills the remaining columns
// with the same values for every receipt.
struct Receipt {
    // The receipt is stored at 10:00 of this day, with check-in at 12:00 and check-out at 18:00 of
    // the same day.
    QDate day;
    QString room;
    double total;
};

// The receipts of a shape, and the labels its time axis or its rooms must show.
QVector<Receipt> receiptsOf(Shape shape) {
    QVector<Receipt> out;
    switch (shape) {
    case OneDay:
        // Rooms 101 to 103 with 200.50, 160.50 and 120.50, together 481.50 in a single bar.
        // checkValueLabels adds up the same three numbers, so both places must change together.
        for (int i = 0; i < 3; ++i)
            out.append({QDate(2026, 3, 5), QString::number(101 + i), 200.5 - 40 * i});
        break;
    case MonthOfDays: // wide amounts: not every value label fits over its bar
        // The amounts rise from 43123.45 on the 1st to 46826.95 on the 31st.
        // hoverShowsAValueWithoutLabel computes the first of them again with the same formula.
        for (int d = 1; d <= 31; ++d)
            out.append({QDate(2026, 3, d), QString::number(100 + d), 43000 + d * 123.45});
        break;
    case TwentyWeeks: // one receipt on each Monday
        // The Mondays run from 2026-01-05 to 2026-05-18. Because each receipt lies on the first
        // day of its week, its date is also the label of its bar.
        for (int w = 0; w < 20; ++w)
            out.append({QDate(2026, 1, 5).addDays(7 * w), QStringLiteral("101"), 5000 + w * 250.5});
        break;
    case FourteenMonths: // June and September without receipts
        // Twelve receipts over fourteen months, from January 2025 to February 2026. The 15th
        // exists in every month, so addMonths never has to shorten a date.
        for (int m = 0; m < 14; ++m)
            if (m != 5 && m != 8)
                out.append({QDate(2025, 1, 15).addMonths(m), QStringLiteral("101"), 20000 + m * 1500.5});
        break;
    case TwelveRooms:
        // One receipt per room, with totals falling from 3000 to 1347.25. No two are equal, so
        // sorting by amount leaves no ties. The last room has a long name to strain the axis and
        // pie labels.
        for (int r = 0; r < 12; ++r)
            out.append({QDate(2026, 3, 1 + r),
                        r == 11 ? QStringLiteral("行政套房东楼8808号") : QString::number(8101 + r),
                        3000 - r * 150.25});
        break;
    case ManyRooms: // too narrow for the names side by side
        // All on one day, with totals from 900 down to 658.50. Rooms 0, 5, 10, 15 and 20 of the
        // loop get the long prefix, so long and short names stand mixed on the axis.
        for (int r = 0; r < 24; ++r)
            out.append({QDate(2026, 3, 1),
                        (r % 5 == 0 ? QStringLiteral("豪华大床房") : QString()) + QString::number(9101 + r),
                        900 - r * 10.5});
        break;
    case Outlier:
        // Room 305 has 100000 and the other eleven have 100 to 111, together 1162. That is about
        // 1.1 percent of the whole, or roughly 0.1 percent for each small room.
        for (int r = 0; r < 12; ++r)
            out.append({QDate(2026, 3, 1 + r), QString::number(301 + r), r == 4 ? 100000.0 : 100.0 + r});
        break;
    case Nothing:
        break;
    }
    return out;
}

// The labels the chart is expected to use, one per period and without gaps, so months without
// receipts are listed too. A week is named by its Monday. Shapes that are about rooms return an
// empty list.
QStringList timeLabels(Shape shape) {
    QStringList labels;
    if (shape == OneDay)
        labels << QStringLiteral("03-05");
    if (shape == MonthOfDays)
        for (int d = 1; d <= 31; ++d)
            labels << QDate(2026, 3, d).toString(QStringLiteral("MM-dd"));
    if (shape == TwentyWeeks)
        for (int w = 0; w < 20; ++w)
            labels << QDate(2026, 1, 5).addDays(7 * w).toString(QStringLiteral("MM-dd"));
    // Counted from the 1st while the receipts lie on the 15th; only year and month reach the
    // label, so the two agree.
    if (shape == FourteenMonths)
        for (int m = 0; m < 14; ++m)
            labels << QDate(2025, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM"));
    return labels;
}

// Writes all receipts with one insert statement. The receipt numbers N0, N1 and so on come from
// the index, so calling this twice in one test would repeat them.
void insert(const TestFixture& fixture, const QVector<Receipt>& receipts) {
    QStringList values;
    for (int i = 0; i < receipts.size(); ++i) {
        const Receipt& r = receipts[i];
        const QString day = r.day.toString(QStringLiteral("yyyy-MM-dd"));
        // The order of the arg calls matters, as each fills the lowest numbers still open: first
        // %1 with the index, then %2 and %3 together with day and room, then %4 with the total.
        // The day replaces all three places of %2.
        values << QStringLiteral(
                      "('N%1', '%2 10:00:00', '%3', '100', '%2 12:00:00', '%2 18:00:00', '张三', %4, '')")
                      .arg(i)
                      .arg(day, r.room)
                      .arg(r.total, 0, 'f', 2);
    }
    // The shape Nothing yields no rows, and an insert with an empty values list would not be valid
    // SQL.
    if (!values.isEmpty())
        fixture.execRaw(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, "
                                       "CheckIn, CheckOut, Payee, Total, Remark) values ") +
                        values.join(QLatin1Char(',')));
}

// The rectangle is kept in scene coordinates so that texts under different parent items can be
// compared with each other.
struct Text {
    QString text;
    QRectF rect; // in the scene
};

// Every visible text of the chart: titles, axis labels, value labels, pie labels, hints.
QVector<Text> visibleTexts(const QGraphicsItem* parent) {
    QVector<Text> out;
    // Walks the whole item tree. Skipping a hidden item skips its children as well, which loses
    // nothing because Qt hides children together with their parent.
    for (const QGraphicsItem* item : parent->childItems()) {
        if (!item->isVisible())
            continue;
        // The two text item classes share no text interface, so each needs its own cast. Empty
        // texts are left out: they show nothing and would only disturb the overlap check and the
        // counts.
        if (auto* t = dynamic_cast<const QGraphicsTextItem*>(item); t && !t->toPlainText().isEmpty())
            out.append({t->toPlainText(), t->sceneBoundingRect()});
        else if (auto* s = dynamic_cast<const QGraphicsSimpleTextItem*>(item); s && !s->text().isEmpty())
            out.append({s->text(), s->sceneBoundingRect()});
        out += visibleTexts(item);
    }
    return out;
}

// Looks at the direct children only, unlike visibleTexts. A leader line nested deeper in the chart
// would not be returned, and checkPie would not measure it.
QVector<const QGraphicsPathItem*> visibleLines(const QGraphicsItem* parent) {
    QVector<const QGraphicsPathItem*> out;
    for (const QGraphicsItem* item : parent->childItems())
        if (auto* p = dynamic_cast<const QGraphicsPathItem*>(item); p && p->isVisible())
            out.append(p);
    return out;
}

// The glyphs' box of a text: the text items of the axes carry a margin around them.
QRectF inkRect(const Text& t) {
    // One unit comes off every side, so boxes may share up to two units. Spans 0 to 10 and 9 to 20
    // shrink to 1 to 9 and 10 to 19 and do not count as overlapping.
    return t.rect.adjusted(1, 1, -1, -1);
}

// Compares each pair once. A failed QVERIFY2 leaves only this function; the calling test runs on
// and has to ask QTest::currentTestFailed if it wants to stop.
void noTwoOverlap(const QVector<Text>& texts) {
    for (int a = 0; a < texts.size(); ++a)
        for (int b = a + 1; b < texts.size(); ++b)
            QVERIFY2(!inkRect(texts[a]).intersects(inkRect(texts[b])),
                     qPrintable(QStringLiteral("“%1” overlaps “%2”").arg(texts[a].text, texts[b].text)));
}

// True for 1, 2, 2.5 or 5 times a power of ten. A step of 25000 has scale 10000 and m 2.5 and
// passes; 30000 gives 3 and fails. The step must be above zero for the logarithm.
bool roundStep(double step) {
    const double scale = std::pow(10.0, std::floor(std::log10(step)));
    const double m = step / scale;
    // 10 is in the list for rounding: if the logarithm of a power of ten comes out a hair too
    // small, floor takes the next lower scale and m is about 10 instead of 1.
    for (double nice : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (std::abs(m - nice) < 1e-9)
            return true;
    return false;
}

// Grid texts by room (sales window: column 2) or by receipt date (receipt window: column 6).
QHash<QString, QString> gridAmounts(TfrmStatBase* window, bool sales, Shape shape) {
    // Maps the label of a bar or slice to the amount text in the grid, so the chart is compared
    // with what the user reads beside it and not with a second calculation.
    QHash<QString, QString> out;
    StringGrid* grid =
        sales ? static_cast<TfrmStatSale*>(window)->sg1() : static_cast<TfrmStatReceipt*>(window)->sgMain();
    // Row 0 holds the column headings.
    for (int r = 1; r < grid->RowCount(); ++r) {
        const QStringList row = grid->rowTexts(r);
        // The total row belongs to no room or period. Left in, its sum would become the highest
        // grid value that checkValueLabels looks for.
        if (StatQueries::IsTotalRow(row))
            continue;
        // Receipt rows go in under the room for the pie and under the date for the bars.
        // "2026-03-05 10:00:00" gives "2026-03" by left(7) and "03-05" by mid(5, 5). A later row
        // replaces an earlier one with the same key, so for OneDay only one of the three receipts
        // stays under "03-05".
        if (sales)
            out.insert(row[1], row[2]);
        else if (shape == FourteenMonths)
            out.insert(row[2].left(7), row[6]);
        else
            out.insert(row[3], row[6]), out.insert(row[2].mid(5, 5), row[6]);
    }
    return out;
}

// Keeps the row order of the grid, which checkValueLabels needs to turn a bar's index into its
// room.
QStringList gridColumn(const StringGrid* grid, int col) {
    QStringList out;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (!StatQueries::IsTotalRow(grid->rowTexts(r)))
            out << grid->Cells(col, r);
    return out;
}

} // namespace

// Every test gets its window from run and must hold on to it while it measures, since the chart
// belongs to the window. The check functions report through QVERIFY and QCOMPARE, which return
// from the check but not from the test.
class TestStatCharts : public DataTestCase {
    Q_OBJECT

private slots:
    void chartOfShape_data();
    void chartOfShape();
    void resizedWindowLaysOutAgain();
    void hoverShowsAValueWithoutLabel();

private:
    std::unique_ptr<TfrmStatBase> run(Shape shape, bool sales, int style);
    void checkAxes(QChart* chart, int periods, const QVector<Text>& texts, Shape shape);
    void checkValueLabels(QChart* chart, const QVector<Text>& texts, const QHash<QString, QString>& grid,
                          const QStringList& rooms, Shape shape);
    void checkPie(QChart* chart, const QVector<Text>& texts, const QHash<QString, QString>& grid, int slices);
    void savePicture(TfrmStatBase* window, const QString& name);
};

// Returns null when the window does not appear in time, so callers verify the pointer before using
// it. The receipts must be stored before the button is clicked, because the click runs the
// statistics.
std::unique_ptr<TfrmStatBase> TestStatCharts::run(Shape shape, bool sales, int style) {
    insert(*fixture, receiptsOf(shape));
    std::unique_ptr<TfrmStatBase> window;
    if (sales)
        window = std::make_unique<TfrmStatSale>();
    else
        window = std::make_unique<TfrmStatReceipt>();
    // A window that is not on screen has no final layout, and every later check measures
    // positions, so the exposure is awaited first.
    window->show(); // at the size it is designed with
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // With all conditions unticked, every stored receipt enters the chart. The boxes are found by
    // object name and used without a null check, so renaming one in the window means renaming it
    // here.
    for (const char* name :
         {"chkReceiptDate", "chkReceiptNO", "chkRoomNo", "chkCheckIn", "chkCheckOut", "chkPayee"})
        window->findChild<QCheckBox*>(name)->setChecked(false);
    // The StatConditionsPanel style value is used directly as the combo index, so the entries must
    // stand in the order of that enum. The choice has to precede the click.
    window->findChild<QComboBox*>("cbbShowStyle")->setCurrentIndex(style);
    window->findChild<QPushButton*>("btnStat")->click();
    QCoreApplication::processEvents(); // the chart lays itself out
    return window;
}

// The enum values are cast to int because QTest compares the type of each streamed value with the
// type of its column.
void TestStatCharts::chartOfShape_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("sales");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("periods"); // bars, points or slices; 0 for the empty hint
    QTest::addColumn<QString>("title");
    using P = StatConditionsPanel;
    QTest::newRow("one day bars") << int(OneDay) << false << int(P::Bar) << 1 << "每日房费金额";
    QTest::newRow("31 days bars") << int(MonthOfDays) << false << int(P::Bar) << 31 << "每日房费金额";
    QTest::newRow("31 days line") << int(MonthOfDays) << false << int(P::Line) << 31 << "每日房费金额";
    QTest::newRow("20 weeks bars") << int(TwentyWeeks) << false << int(P::Bar) << 20 << "每周房费金额";
    // Fourteen periods from twelve receipts: June and September must keep their places on the
    // axis.
    QTest::newRow("14 months bars") << int(FourteenMonths) << false << int(P::Bar) << 14 << "每月房费金额";
    QTest::newRow("14 months area") << int(FourteenMonths) << false << int(P::Area) << 14 << "每月房费金额";
    QTest::newRow("12 rooms bars") << int(TwelveRooms) << true << int(P::Bar) << 12 << "各房号房费";
    QTest::newRow("24 rooms bars") << int(ManyRooms) << true << int(P::Bar) << 24 << "各房号房费";
    QTest::newRow("12 rooms points") << int(TwelveRooms) << true << int(P::Point) << 12 << "各房号房费";
    QTest::newRow("12 rooms pie") << int(TwelveRooms) << true << int(P::Pie) << 12 << "各房号房费";
    // The receipt window draws its pie by room although its bars go by date, hence twelve slices
    // and another title.
    QTest::newRow("12 rooms receipt pie")
        << int(TwelveRooms) << false << int(P::Pie) << 12 << "各房号房费金额";
    QTest::newRow("outlier bars") << int(Outlier) << true << int(P::Bar) << 12 << "各房号房费";
    // Two slices for twelve rooms: room 305 and one that gathers the eleven small rooms.
    QTest::newRow("outlier pie") << int(Outlier) << true << int(P::Pie) << 2 << "各房号房费";
    // With no receipts the title still has to be there; only axes and series are missing.
    QTest::newRow("empty bars") << int(Nothing) << false << int(P::Bar) << 0 << "每日房费金额";
    QTest::newRow("empty pie") << int(Nothing) << true << int(P::Pie) << 0 << "各房号房费";
}

void TestStatCharts::chartOfShape() {
    QFETCH(int, shape);
    QFETCH(bool, sales);
    QFETCH(int, style);
    QFETCH(int, periods);
    QFETCH(QString, title);
    const std::unique_ptr<TfrmStatBase> window = run(Shape(shape), sales, style);
    QVERIFY(window);
    QChart* chart = window->chartView()->chart();
    QVERIFY(window->chartView()->isVisible());
    QCOMPARE(chart->title(), title);
    const QVector<Text> texts = visibleTexts(chart);
    // Runs for every shape, including the empty chart, before the branches look at particular
    // kinds of text.
    noTwoOverlap(texts);

    if (periods == 0) {
        QVERIFY(chart->series().isEmpty());
        QVERIFY(chart->axes().isEmpty());
        const auto hint = std::find_if(texts.begin(), texts.end(),
                                       [](const Text& t) { return t.text == StatChart::kEmptyHint; });
        QVERIFY(hint != texts.end());
        // The hint is measured in the scene while plotArea is in chart coordinates, so the middle
        // of the plot is mapped to the scene before the two are subtracted.
        const QPointF off = hint->rect.center() - chart->mapToScene(chart->plotArea().center());
        QVERIFY2(off.manhattanLength() < 2, "the hint is not in the middle");
        // mapFromScene turns a rectangle into a polygon, so its bounding box is what gets
        // compared. The whole hint must fit in the plot, not just its centre.
        QVERIFY(chart->plotArea().contains(chart->mapFromScene(hint->rect).boundingRect()));
    } else if (style == StatConditionsPanel::Pie) {
        checkPie(chart, texts, gridAmounts(window.get(), sales, Shape(shape)), periods);
    } else {
        checkAxes(chart, periods, texts, Shape(shape));
        // Only the sales window passes room names. In the receipt window the bars stand for
        // periods, and timeLabels supplies their names.
        checkValueLabels(chart, texts, gridAmounts(window.get(), sales, Shape(shape)),
                         sales ? gridColumn(static_cast<TfrmStatSale*>(window.get())->sg1(), 1)
                               : QStringList(),
                         Shape(shape));
    }
    // A check that failed inside a helper has only returned to this point. Without this test a
    // picture would be saved for a chart that did not pass.
    if (QTest::currentTestFailed())
        return;
    if (qEnvironmentVariableIsSet("LANTING_CHART_PICTURES"))
        savePicture(window.get(), QString::fromLatin1(QTest::currentDataTag()));
}

void TestStatCharts::checkAxes(QChart* chart, int periods, const QVector<Text>& texts, Shape shape) {
    // value(0) gives null when there is no such axis, and the cast gives null for another axis
    // type. Both cases end in the QVERIFY below.
    auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(x && y);
    // Period i is centred on i and is one unit wide, so 31 days take the range from -0.5 to 30.5
    // and the outer bars are not cut.
    QCOMPARE(x->min(), -0.5);
    QCOMPARE(x->max(), periods - 0.5);
    // Amounts from 0 in round steps, the highest value inside.
    QCOMPARE(y->min(), 0.0);
    // n ticks enclose n - 1 steps: an axis from 0 to 50000 with six ticks has steps of 10000.
    QVERIFY(roundStep((y->max() - y->min()) / (y->tickCount() - 1)));
    QAbstractSeries* series = chart->series().value(0);
    if (auto* bars = qobject_cast<QStackedBarSeries*>(series)) {
        // Each bar its own colour: one set per period holding one bar.
        QCOMPARE(bars->count(), periods);
        for (int i = 0; i < periods; ++i) {
            QBarSet* set = bars->barSets()[i];
            QCOMPARE(set->count(), periods);
            // In a stacked series a second amount in the same set would land on another period's
            // bar, so only place i may differ from 0. The last clause admits a period without
            // receipts, such as June, whose own place is 0 too.
            for (int j = 0; j < periods; ++j)
                QVERIFY((set->at(j) != 0) == (j == i) || set->at(i) == 0);
            QVERIFY(set->at(i) <= y->max());
        }
    } else {
        // Lines and points are XY series themselves. An area series is not one; it keeps its
        // points in its upper line.
        auto* xy = qobject_cast<QXYSeries*>(series);
        if (!xy)
            xy = qobject_cast<QAreaSeries*>(series)->upperSeries();
        QCOMPARE(xy->count(), periods);
    }
    // The labels under the axis: whole texts of consecutive periods, every room labelled.
    const QStringList expected = timeLabels(shape);
    // Texts starting below this scene height are taken as axis labels, except the axis title.
    const qreal bottom = chart->mapToScene(chart->plotArea().bottomLeft()).y();
    int shown = 0;
    for (const Text& t : texts) {
        if (t.rect.top() < bottom || t.text == x->titleText())
            continue;
        ++shown;
        // A zero-width space lets a long name wrap without showing. It is removed so that the
        // label can equal the plain expected text.
        const QString label = QString(t.text).remove(QChar(0x200B));
        if (!expected.isEmpty())
            QVERIFY2(expected.contains(label), qPrintable(label));
        // Qt Charts shortens an axis label that lacks room and ends it with three dots, so dots
        // mean that a name was cut.
        QVERIFY2(!label.contains(QStringLiteral("...")), qPrintable(label));
    }
    // A time axis may leave out labels as long as six remain, or all of them if there are fewer:
    // one day needs one, 31 days need six. Rooms have no sequence from which a missing name could
    // be guessed.
    if (shape == TwelveRooms || shape == ManyRooms || shape == Outlier)
        QCOMPARE(shown, periods); // every room labelled
    else
        QVERIFY(shown >= std::min(periods, 6));
}

// Finds the bar under each value label by its position and compares the label with the grid's
// amount for that bar. Labels may be missing where there is no room, but a label that is shown
// must be right and the largest value must have one.
void TestStatCharts::checkValueLabels(QChart* chart, const QVector<Text>& texts,
                                      const QHash<QString, QString>& grid, const QStringList& rooms,
                                      Shape shape) {
    QAbstractSeries* series = chart->series().value(0);
    const QRectF area = chart->plotArea();
    const QStringList periods = timeLabels(shape);
    // Only the label of each point is used here; the zero values are fillers.
    QVector<StatQueries::ChartPoint> points;
    if (!periods.isEmpty()) {
        for (const QString& p : periods)
            points.append({p, 0, {}});
    } else { // the rooms in the grid's order, which is the chart's
        for (const QString& room : rooms)
            points.append({room, 0, {}});
    }
    int labelled = 0;
    QString largest;
    for (const Text& t : texts) {
        const QRectF local = chart->mapFromScene(t.rect).boundingRect();
        // Whatever has its centre inside the plot is a value label. The titles and the axis labels
        // lie outside.
        if (!area.contains(local.center()))
            continue;
        ++labelled;
        // The label's centre is mapped back to axis units and rounded to the nearest period: 3.2
        // belongs to index 3. Only x matters, since the label's height differs with the bar.
        const int index = qRound(chart->mapToValue(QPointF(local.center().x(), local.bottom()), series).x());
        QVERIFY(index >= 0 && index < points.size());
        // For a period without a grid row, such as June, this is an empty string. No visible text
        // is empty, so a label on an empty period fails the comparison.
        QString expected = grid.value(points[index].label);
        // The grid lists the three receipts of the day singly, so no cell holds the 481.50 the bar
        // shows.
        if (shape == OneDay)
            expected = StatChart::ValueText(200.5 + 160.5 + 120.5);
        QCOMPARE(t.text, expected);
        if (largest.isEmpty() || t.text.toDouble() > largest.toDouble())
            largest = t.text;
    }
    QVERIFY(labelled >= 1);
    double highest = 0;
    for (const QString& v : grid)
        highest = std::max(highest, v.toDouble());
    // For one day the highest grid cell is 200.50 while the label shows the sum, so the two cannot
    // be compared.
    if (shape != OneDay)
        QCOMPARE(largest, StatChart::ValueText(highest)); // the largest value keeps its label
}

// Measures the pie, compares the label of each slice with the grid and follows the leader lines.
void TestStatCharts::checkPie(QChart* chart, const QVector<Text>& texts, const QHash<QString, QString>& grid,
                              int slices) {
    auto* pie = qobject_cast<QPieSeries*>(chart->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->count(), slices);
    // pieSize is a fraction of the shorter side of the plot: 0.7 in a plot of 800 by 400 gives
    // 280. The labels must not squeeze the pie below half the chart's height.
    const qreal diameter = pie->pieSize() * std::min(chart->plotArea().width(), chart->plotArea().height());
    QVERIFY2(diameter >= chart->size().height() / 2, qPrintable(QString::number(diameter)));
    int labelled = 0;
    QVector<QRectF> labels;
    for (const Text& t : texts) {
        // Slice labels have the form name, full-width colon, amount. The title has no such colon
        // and is passed over.
        const int colon = t.text.indexOf(QStringLiteral("："));
        if (colon < 0)
            continue;
        ++labelled;
        labels << t.rect;
        const QString name = t.text.left(colon), amount = t.text.mid(colon + 1);
        // The gathering slice has no row in the grid to compare with. It may appear only in the
        // outlier pie, the one case with two slices.
        if (name == StatChart::kOtherSlice)
            QCOMPARE(slices, 2);
        else
            QCOMPARE(amount, grid.value(name));
    }
    QCOMPARE(labelled, slices);
    // Leader lines: walked pixel by pixel, no point lies in a label.
    for (const QGraphicsPathItem* line : visibleLines(chart)) {
        // The path is in the line item's own coordinates and the labels are in the scene, so the
        // path is mapped first.
        const QPainterPath path = line->sceneTransform().map(line->path());
        // pointAtPercent takes 0 to 1, so a step of 1 / length moves about one unit: 50 steps for
        // a line of length 50. The lower limit of 1 avoids dividing by zero on an empty path.
        for (qreal at = 0; at <= 1; at += 1 / std::max<qreal>(1, path.length()))
            for (const QRectF& label : labels)
                QVERIFY2(!label.adjusted(1, 1, -1, -1).contains(path.pointAtPercent(at)),
                         "a leader line crosses a label");
    }
}

// Uses the month of days because its labels do not all fit at the first size, so a wider window
// has something to add.
void TestStatCharts::resizedWindowLaysOutAgain() {
    const std::unique_ptr<TfrmStatBase> window = run(MonthOfDays, false, StatConditionsPanel::Bar);
    QVERIFY(window);
    QChart* chart = window->chartView()->chart();
    const QRectF before = chart->plotArea();
    // Walks the items anew on each call, so it counts what the chart shows at that moment.
    const auto count = [chart] { return visibleTexts(chart).size(); };
    const qsizetype labelsBefore = count();
    window->resize(1900, 1000); // as maximised on a large screen
    QCoreApplication::processEvents();
    // The chart must fill the view again after the resize; otherwise the wider plot expected below
    // could not come about.
    QCOMPARE(chart->size(), QSizeF(window->chartView()->viewport()->size()));
    QVERIFY(chart->plotArea().width() > before.width() + 500);
    QVERIFY(count() > labelsBefore); // room for more day and value labels
    noTwoOverlap(visibleTexts(chart));
    // Shrinking is the harder direction: labels that fitted at 1900 pixels have to give way again.
    window->resize(700, 500);
    QCoreApplication::processEvents();
    noTwoOverlap(visibleTexts(chart));
}

// A value whose label was dropped for lack of room must still be readable in the tooltip of its
// bar.
void TestStatCharts::hoverShowsAValueWithoutLabel() {
    const std::unique_ptr<TfrmStatBase> window = run(MonthOfDays, false, StatConditionsPanel::Bar);
    QVERIFY(window);
    QChartView* view = window->chartView();
    QChart* chart = view->chart();
    const QString first = StatChart::ValueText(43000 + 123.45);
    // The hover proves nothing if 43123.45 is already written over the bar, so this stops the test
    // when the first label does appear.
    for (const Text& t : visibleTexts(chart))
        QVERIFY2(t.text != first, "the first day's value has a label; the test needs one without");
    // The middle of the first day's bar, in the view.
    const QPointF inChart = chart->mapToPosition(QPointF(0, 20000), chart->series().first());
    // Chart, scene and view each have their own coordinates. The point is x 0, the first period,
    // at height 20000, a little below half of the bar's 43123.45.
    const QPoint at = view->mapFromScene(chart->mapToScene(inChart));
    // The view receives mouse events through its viewport, so the move is sent there in viewport
    // coordinates.
    QTest::mouseMove(view->viewport(), at);
    // The tooltip may come a moment later, so the comparison is repeated until it holds or times
    // out. It shows the full date, while the axis shows only "03-01".
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("2026-03-01：") + first + QStringLiteral(" 元"));
}

// Called only after all checks, because it changes the size of the window they measured.
void TestStatCharts::savePicture(TfrmStatBase* window, const QString& name) {
    QChartView* view = window->chartView();
    // The view is smaller than its window, so the window grows by what the view lacks. With a view
    // of 700 by 420, 200 and 180 are added. The layout may not pass all of it on, so this is
    // repeated up to four times; after that the size reached is used.
    for (int tries = 0; tries < 4 && view->size() != QSize(900, 600); ++tries) {
        window->resize(window->size() + QSize(900, 600) - view->size());
        QCoreApplication::processEvents();
    }
    QString error;
    const QString dir = qEnvironmentVariable("LANTING_CHART_PICTURES");
    QVERIFY2(StatChart::SaveChartPicture(view, QDir(dir).filePath(name + QStringLiteral(".png")), &error),
             qPrintable(error));
}

// The class is declared in a .cpp file, so the moc output has to be included below it for the
// signal and slot code to be built.
QTEST_MAIN(TestStatCharts)
#include "tst_statcharts.moc"
