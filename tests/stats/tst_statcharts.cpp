// The statistics charts as a manager sees them, over the data shapes that made them unreadable: one
// day, a month of days, 14 months, 12 rooms, one room 1000 times the others and nothing at all. Each
// chart is built by its window at 1024×768 and measured in its scene: the axes, the bars
// per period, every label's text against the grid, and no two visible texts overlapping.
// LANTING_CHART_PICTURES=<folder> also saves each window as run and its chart at 900×600 there, to be
// looked at.
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include "data/Settings.h"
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
#include <QDateEdit>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>
#include <QXYSeries>

#include <cmath>

namespace {

// A shape picks the data in receiptsOf and, where the chart runs over time, the labels in
// timeLabels. It travels through the test table as an int and is cast back, so a new shape needs
// its receipts, its labels if it has a time axis, and a look at the places below that treat single
// shapes apart: gridAmounts, checkAxes, checkValueLabels and chartOfShape.
enum Shape {
    OneDay,
    MonthOfDays,
    TwentyWeeks,
    FourteenMonths,
    WeeksCut,
    TwelveRooms,
    ManyRooms,
    Outlier,
    Nothing
};

// One row of tb_ReceiptMain reduced to what the charts group and add up; insert fills the other
// columns with fixed values.
struct Receipt {
    QDate day;
    QString room;
    double total;
};

// The receipts of a shape, and the labels its time axis or its rooms must show.
QVector<Receipt> receiptsOf(Shape shape) {
    // The totals are chosen so that a wrong grouping or a lost row changes a visible text: they
    // differ from receipt to receipt except in WeeksCut, whose amounts are not compared with the
    // grid.
    QVector<Receipt> out;
    switch (shape) {
    case OneDay:
        // Three rooms on the same day, 200.5, 160.5 and 120.5: a chart by day must add them to one
        // bar of 481.5.
        for (int i = 0; i < 3; ++i)
            out.append({QDate(2026, 3, 5), QString::number(101 + i), 200.5 - 40 * i});
        break;
    case MonthOfDays: // wide amounts: not every value label fits over its bar
        for (int d = 1; d <= 31; ++d)
            out.append({QDate(2026, 3, d), QString::number(100 + d), 43000 + d * 123.45});
        break;
    case TwentyWeeks: // one receipt on each Monday
        // The room stays 101 throughout, so the same receipts also serve as the case of a pie with
        // one slice.
        for (int w = 0; w < 20; ++w)
            out.append({QDate(2026, 1, 5).addDays(7 * w), QStringLiteral("101"), 5000 + w * 250.5});
        break;
    case FourteenMonths: // June and September without receipts
        for (int m = 0; m < 14; ++m)
            if (m != 5 && m != 8)
                out.append({QDate(2025, 1, 15).addMonths(m), QStringLiteral("101"), 20000 + m * 1500.5});
        break;
    case WeeksCut: // every day from a Thursday to a Thursday: both end weeks cut
        // 120 days at 1000 each. The week of 1 January holds only Thursday to Sunday, 4000, and
        // the week of 27 April only Monday to Thursday, 4000; the 16 weeks between are whole.
        for (QDate d(2026, 1, 1); d <= QDate(2026, 4, 30); d = d.addDays(1))
            out.append({d, QStringLiteral("101"), 1000});
        break;
    case TwelveRooms:
        // The last room has a long name among four-digit ones, which tests wrapping under the axis
        // and shortening beside the pie.
        for (int r = 0; r < 12; ++r)
            out.append({QDate(2026, 3, 1 + r),
                        r == 11 ? QStringLiteral("行政套房东楼8808号") : QString::number(8101 + r),
                        3000 - r * 150.25});
        break;
    case ManyRooms: // too narrow for the names side by side
        // Rooms 0, 5, 10, 15 and 20 get a long prefix, so wide and narrow names stand mixed along
        // the axis.
        for (int r = 0; r < 24; ++r)
            out.append({QDate(2026, 3, 1),
                        (r % 5 == 0 ? QStringLiteral("豪华大床房") : QString()) + QString::number(9101 + r),
                        900 - r * 10.5});
        break;
    case Outlier:
        // The fifth room has 100000 and the other eleven 100 to 111, together 1162, or about 1.1 %
        // of the whole. In the pie they are expected as one joint slice, in the bars as twelve
        // separate ones.
        for (int r = 0; r < 12; ++r)
            out.append({QDate(2026, 3, 1 + r), QString::number(301 + r), r == 4 ? 100000.0 : 100.0 + r});
        break;
    case Nothing:
        break;
    }
    return out;
}

// cut: the statistics' days cut the first and the last period.
QStringList timeLabels(Shape shape, bool cut = false) {
    // One label per period in axis order, periods without receipts included, because checkAxes and
    // checkValueLabels use the position in this list as the bar's index. Shapes by room and the
    // empty shape give an empty list, which checkAxes takes as the sign that the axis is not a
    // time axis.
    QStringList labels;
    if (shape == WeeksCut) {
        // The first label is the first day asked for, a Thursday, not the Monday of its week. With
        // the 16 Mondays from 5 January to 20 April and the last, cut week this makes the 18
        // periods of the test rows. The marks are set here whatever cut says.
        labels << QStringLiteral("01-01") + StatQueries::kPartialMark;
        for (QDate monday(2026, 1, 5); monday <= QDate(2026, 4, 20); monday = monday.addDays(7))
            labels << monday.toString(QStringLiteral("MM-dd"));
        labels << QStringLiteral("04-27") + StatQueries::kPartialMark;
    }
    if (shape == OneDay)
        labels << QStringLiteral("03-05");
    if (shape == MonthOfDays)
        for (int d = 1; d <= 31; ++d)
            labels << QDate(2026, 3, d).toString(QStringLiteral("MM-dd"));
    if (shape == TwentyWeeks)
        for (int w = 0; w < 20; ++w)
            labels << QDate(2026, 1, 5).addDays(7 * w).toString(QStringLiteral("MM-dd"));
    // Counting from the first of the month keeps addMonths clear of month ends; the list runs from
    // 2025-01 to 2026-02 without a gap.
    if (shape == FourteenMonths)
        for (int m = 0; m < 14; ++m)
            labels << QDate(2025, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM"));
    // Only the months look at cut. The shape is tested as well because first() and last() need a
    // list that is not empty.
    if (cut && shape == FourteenMonths) {
        labels.first() += StatQueries::kPartialMark;
        labels.last() += StatQueries::kPartialMark;
    }
    return labels;
}

// Writes the receipts in one statement, numbered N0, N1 and so on, each paid by 张三. A test that
// filters by that payee therefore still finds every receipt.
void insert(const TestFixture& fixture, const QVector<Receipt>& receipts) {
    QStringList values;
    for (int i = 0; i < receipts.size(); ++i) {
        const Receipt& r = receipts[i];
        const QString day = r.day.toString(QStringLiteral("yyyy-MM-dd"));
        // The order of the arg calls matters: each fills the lowest place numbers still left. The
        // index takes %1, then day and room together take %2 and %3, with the day landing in all
        // three date columns, and the total goes to %4 with two decimals.
        values << QStringLiteral(
                      "('N%1', '%2 10:00:00', '%3', '100', '%2 12:00:00', '%2 18:00:00', '张三', %4, '')")
                      .arg(i)
                      .arg(day, r.room)
                      .arg(r.total, 0, 'f', 2);
    }
    // An insert with nothing after "values" is not valid SQL, so the empty shape leaves the table
    // as it is.
    if (!values.isEmpty())
        fixture.execRaw(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, "
                                       "CheckIn, CheckOut, Payee, Total, Remark) values ") +
                        values.join(QLatin1Char(',')));
}

// A text with its place in scene coordinates, so that texts hanging on different parent items can
// be compared with each other.
struct Text {
    QString text;
    QRectF rect; // in the scene
};

// Every visible text of the chart: titles, axis labels, value labels, pie labels, hints.
QVector<Text> visibleTexts(const QGraphicsItem* parent) {
    // Walks the item tree depth first. A hidden item is left out with everything below it, and
    // empty texts are dropped, since their boxes would count as overlaps nobody can see.
    QVector<Text> out;
    for (const QGraphicsItem* item : parent->childItems()) {
        if (!item->isVisible())
            continue;
        // The two text classes of Qt's graphics view share no text interface, so both have to be
        // tried.
        if (auto* t = dynamic_cast<const QGraphicsTextItem*>(item); t && !t->toPlainText().isEmpty())
            out.append({t->toPlainText(), t->sceneBoundingRect()});
        else if (auto* s = dynamic_cast<const QGraphicsSimpleTextItem*>(item); s && !s->text().isEmpty())
            out.append({s->text(), s->sceneBoundingRect()});
        // Text items can sit several levels below the chart, so each visible item is searched as
        // well, whether or not it was a text itself.
        out += visibleTexts(item);
    }
    return out;
}

// Looks only at the direct children of the item, unlike visibleTexts. checkPie takes what it finds
// as the leader lines of the pie, so a visible path item added directly to the chart for another
// purpose would be tested as one too.
QVector<const QGraphicsPathItem*> visibleLines(const QGraphicsItem* parent) {
    QVector<const QGraphicsPathItem*> out;
    for (const QGraphicsItem* item : parent->childItems())
        if (auto* p = dynamic_cast<const QGraphicsPathItem*>(item); p && p->isVisible())
            out.append(p);
    return out;
}

// The glyphs' box of a text: the text items of the axes carry a margin around them.
QRectF inkRect(const Text& t) {
    // One unit comes off each side, so two boxes may run into each other by up to two units before
    // noTwoOverlap objects.
    return t.rect.adjusted(1, 1, -1, -1);
}

// Compares each pair once. A failing QVERIFY2 leaves only this function: the caller runs on with
// the test already marked as failed.
void noTwoOverlap(const QVector<Text>& texts) {
    for (int a = 0; a < texts.size(); ++a)
        for (int b = a + 1; b < texts.size(); ++b)
            QVERIFY2(!inkRect(texts[a]).intersects(inkRect(texts[b])),
                     qPrintable(QStringLiteral("“%1” overlaps “%2”").arg(texts[a].text, texts[b].text)));
}

// Splits the step into a power of ten and a factor from 1 up to 10: 2500 gives 1000 and 2.5 and
// passes, 3000 gives 3 and fails. The 10.0 catches a step whose logarithm falls just below a whole
// number. Zero and negative steps give NaN, which matches nothing, so the result is false.
bool roundStep(double step) {
    const double scale = std::pow(10.0, std::floor(std::log10(step)));
    const double m = step / scale;
    for (double nice : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (std::abs(m - nice) < 1e-9)
            return true;
    return false;
}

// Grid texts by room (sales window: column 2) or by receipt date (receipt window: column 6).
QHash<QString, QString> gridAmounts(TfrmStatBase* window, bool sales, Shape shape) {
    // Amounts stay as the grid's own texts; amountOf turns them into numbers later. The sales flag
    // must agree with the window's real class, since the casts below are not checked at run time.
    // A later row replaces an earlier one with the same key.
    QHash<QString, QString> out;
    StringGrid* grid =
        sales ? static_cast<TfrmStatSale*>(window)->sg1() : static_cast<TfrmStatReceipt*>(window)->sgMain();
    // Row 0 holds the headings. Total rows are left out because their sums would otherwise count
    // as the highest value in checkValueLabels.
    for (int r = 1; r < grid->RowCount(); ++r) {
        const QStringList row = grid->rowTexts(r);
        if (StatQueries::IsTotalRow(row))
            continue;
        // The keys must equal the axis labels without their mark: "2025-01" from the first seven
        // characters of the date for months, "03-05" from the five after the year otherwise. For
        // the pie the room is entered in the same table; room numbers and "MM-dd" texts cannot
        // collide.
        if (sales)
            out.insert(row[1], row[2]);
        else if (shape == FourteenMonths)
            out.insert(row[2].left(7), row[6]);
        else
            out.insert(row[3], row[6]), out.insert(row[2].mid(5, 5), row[6]);
    }
    return out;
}

// Keeps the order of the grid's rows. checkValueLabels uses the result as the list of bars, so the
// bars by room must stand in the same order as the rows.
QStringList gridColumn(const StringGrid* grid, int col) {
    QStringList out;
    for (int r = 1; r < grid->RowCount(); ++r)
        if (!StatQueries::IsTotalRow(grid->rowTexts(r)))
            out << grid->Cells(col, r);
    return out;
}

// A value label's or a grid's amount as a number.
double amountOf(const QString& text) {
    // Turns "1 200.50", grouped with no-break spaces, into 1200.5. An empty text gives 0, which is
    // how a month without a row in the grid comes out.
    return QString(text).remove(QChar(0x00A0)).remove(QChar(u'￥')).toDouble();
}

// The grid's dates carry no mark, so a cut period's label has to lose its own before it is looked
// up in gridAmounts.
QString withoutMark(const QString& label) {
    return QString(label).remove(StatQueries::kPartialMark);
}

// The conditions a chart is run with: the days when from is valid, the payee when not empty.
struct Run {
    QDate from, to;
    QString payee;
};

} // namespace

// Each test builds its own window over the data of the fixture from DataTestCase. The check
// functions return void because QVERIFY and QCOMPARE leave by a plain return; a failure in one of
// them does not stop the test that called it.
class TestStatCharts : public DataTestCase {
    Q_OBJECT

private slots:
    void chartOfShape_data();
    void chartOfShape();
    void nothingSaidBeforeStatistics_data();
    void nothingSaidBeforeStatistics();
    void pieSharesSumToWhole_data();
    void pieSharesSumToWhole();
    void amountTexts_data();
    void amountTexts();
    void resizedWindowLaysOutAgain();
    void hoverShowsAValueWithoutLabel();

private:
    std::unique_ptr<TfrmStatBase> run(Shape shape, bool sales, int style, const Run& conditions = {});
    void checkAxes(QChart* chart, int periods, const QVector<Text>& texts, const QStringList& expected,
                   Shape shape);
    void checkValueLabels(QChart* chart, const QVector<Text>& texts, const QHash<QString, QString>& grid,
                          const QStringList& labels, Shape shape);
    void checkPie(QChart* chart, const QVector<Text>& texts, const QHash<QString, QString>& grid, int slices);
    void savePicture(TfrmStatBase* window, const QString& name);
};

std::unique_ptr<TfrmStatBase> TestStatCharts::run(Shape shape, bool sales, int style, const Run& conditions) {
    // The receipts must be in the table before the button is clicked, since the chart is checked
    // right after that click.
    insert(*fixture, receiptsOf(shape));
    std::unique_ptr<TfrmStatBase> window;
    // The flag picks the class that gridAmounts and chartOfShape later cast back to; pass them the
    // same value.
    if (sales)
        window = std::make_unique<TfrmStatSale>();
    else
        window = std::make_unique<TfrmStatReceipt>();
    window->resize(1024, 768); // the smallest screen the program is used on
    window->show();
    // QVERIFY cannot be used here, as its plain return does not fit a function with a result. The
    // null pointer hands the failure to the caller, which must check it before using the window.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // All six conditions are switched off first, so that one the window has ticked by itself
    // cannot narrow the result. The names are the object names of the boxes: findChild gives null
    // for an unknown one, and the call on it would crash.
    for (const char* name :
         {"chkReceiptDate", "chkReceiptNO", "chkRoomNo", "chkCheckIn", "chkCheckOut", "chkPayee"})
        window->findChild<QCheckBox*>(name)->setChecked(false);
    if (conditions.from.isValid()) {
        window->findChild<QCheckBox*>("chkReceiptDate")->setChecked(true);
        window->findChild<QDateEdit*>("edtBegein")->setDate(conditions.from);
        window->findChild<QDateEdit*>("edtEnd")->setDate(conditions.to);
    }
    if (!conditions.payee.isEmpty()) {
        window->findChild<QCheckBox*>("chkPayee")->setChecked(true);
        auto* payee = window->findChild<QComboBox*>("cbbPayee");
        // A combo box that cannot be edited takes setCurrentText only for an entry it holds, so
        // the payee is added first.
        payee->addItem(conditions.payee);
        payee->setCurrentText(conditions.payee);
    }
    window->findChild<QComboBox*>("cbbShowStyle")->setCurrentIndex(style);
    // The style is chosen before the click, so the statistics are run once with every condition
    // and the style in place.
    window->findChild<QPushButton*>("btnStat")->click();
    QCoreApplication::processEvents(); // the chart lays itself out
    return window;
}

// periods is worked out by hand from receiptsOf and steers chartOfShape: 0 leads to the check for
// the empty hint, otherwise it is the number of bars, points or slices. The title depends on the
// conditions and on the grouping expected for the span of days.
void TestStatCharts::chartOfShape_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("sales");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("periods"); // bars, points or slices; 0 for the empty hint
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDate>("from"); // invalid: no date condition
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("payee");
    using P = StatConditionsPanel;
    const QDate none;
    const QString all = QStringLiteral("全部日期 ");
    QTest::newRow("one day bars") << int(OneDay) << false << int(P::Bar) << 1 << all + "每日房费" << none
                                  << none << QString();
    QTest::newRow("31 days bars") << int(MonthOfDays) << false << int(P::Bar) << 31 << all + "每日房费"
                                  << none << none << QString();
    QTest::newRow("31 days line") << int(MonthOfDays) << false << int(P::Line) << 31 << all + "每日房费"
                                  << none << none << QString();
    QTest::newRow("20 weeks bars") << int(TwentyWeeks) << false << int(P::Bar) << 20 << all + "每周房费"
                                   << none << none << QString();
    // 14 periods from 12 receipts: the two empty months count.
    QTest::newRow("14 months bars") << int(FourteenMonths) << false << int(P::Bar) << 14 << all + "每月房费"
                                    << none << none << QString();
    QTest::newRow("14 months area") << int(FourteenMonths) << false << int(P::Area) << 14 << all + "每月房费"
                                    << none << none << QString();
    // The days leave out part of January 2025 and of February 2026, but every receipt lies on a
    // 15th and so within them. Compared with the row for all dates only the marks and the title
    // change, not the amounts.
    QTest::newRow("14 months cut by the days")
        << int(FourteenMonths) << false << int(P::Bar) << 14
        << "2025-01-10 至 2026-02-20 每月房费，收款人：张三" << QDate(2025, 1, 10) << QDate(2026, 2, 20)
        << QStringLiteral("张三");
    // 18 is the 16 whole weeks and the two cut ones at the ends.
    QTest::newRow("weeks cut by the days")
        << int(WeeksCut) << false << int(P::Bar) << 18 << "2026-01-01 至 2026-04-30 每周房费"
        << QDate(2026, 1, 1) << QDate(2026, 4, 30) << QString();
    QTest::newRow("weeks cut, points")
        << int(WeeksCut) << false << int(P::Point) << 18 << "2026-01-01 至 2026-04-30 每周房费"
        << QDate(2026, 1, 1) << QDate(2026, 4, 30) << QString();
    QTest::newRow("12 rooms bars") << int(TwelveRooms) << true << int(P::Bar) << 12 << all + "各房号房费"
                                   << none << none << QString();
    QTest::newRow("24 rooms bars") << int(ManyRooms) << true << int(P::Bar) << 24 << all + "各房号房费"
                                   << none << none << QString();
    QTest::newRow("12 rooms pie") << int(TwelveRooms) << true << int(P::Pie) << 12 << all + "各房号房费"
                                  << none << none << QString();
    // All twelve receipts lie between 1 and 12 March and share one payee, so the conditions remove
    // none; they are there for the title.
    QTest::newRow("12 rooms receipt pie")
        << int(TwelveRooms) << false << int(P::Pie) << 12
        << "2026-03-01 至 2026-03-31 各房号房费，收款人：张三" << QDate(2026, 3, 1) << QDate(2026, 3, 31)
        << QStringLiteral("张三");
    QTest::newRow("one room pie") << int(TwentyWeeks) << true << int(P::Pie) << 1 << all + "各房号房费"
                                  << none << none << QString();
    QTest::newRow("outlier bars") << int(Outlier) << true << int(P::Bar) << 12 << all + "各房号房费" << none
                                  << none << QString();
    // 2 slices for 12 rooms: the large one and the joint slice of the eleven small ones.
    QTest::newRow("outlier pie") << int(Outlier) << true << int(P::Pie) << 2 << all + "各房号房费" << none
                                 << none << QString();
    // With no receipts there is no span of days to group by, and the title is expected to name the
    // days.
    QTest::newRow("empty bars") << int(Nothing) << false << int(P::Bar) << 0 << all + "每日房费" << none
                                << none << QString();
    QTest::newRow("empty pie") << int(Nothing) << true << int(P::Pie) << 0 << all + "各房号房费" << none
                               << none << QString();
}

void TestStatCharts::chartOfShape() {
    QFETCH(int, shape);
    QFETCH(bool, sales);
    QFETCH(int, style);
    QFETCH(int, periods);
    QFETCH(QString, title);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, payee);
    // The empty payee and invalid dates of most rows mean "no condition" to run, so the table
    // needs no separate flags.
    const std::unique_ptr<TfrmStatBase> window = run(Shape(shape), sales, style, {from, to, payee});
    QVERIFY(window);
    QChartView* view = window->chartView();
    QChart* chart = view->chart();
    QVERIFY(view->isVisible());
    QCOMPARE(chart->title(), title);
    // The chart has the window's whole height below the buttons, not a share of a grid's box.
    QVERIFY2(view->height() >= window->findChild<QWidget*>("splChart")->height() - 2,
             qPrintable(QString::number(view->height())));
    const QVector<Text> texts = visibleTexts(chart);
    noTwoOverlap(texts);
    // Every text inside the chart's widget.
    const QRectF widget =
        chart->mapToScene(QRectF(QPointF(0, 0), QSizeF(view->viewport()->size()))).boundingRect();
    // The widget's rectangle is mapped into the scene, where the text boxes are measured; a label
    // cut off at the window's edge fails here even when it overlaps nothing.
    for (const Text& t : texts)
        QVERIFY2(widget.contains(inkRect(t)), qPrintable(t.text));

    if (periods == 0) {
        // An empty result must leave no axes behind: a scale without values would suggest amounts
        // of zero.
        QVERIFY(chart->series().isEmpty());
        QVERIFY(chart->axes().isEmpty());
        const auto hint = std::find_if(texts.begin(), texts.end(),
                                       [](const Text& t) { return t.text == StatChart::kEmptyHint; });
        QVERIFY(hint != texts.end());
        // The centre of the hint may be off the centre of the plot area by less than 2 units, both
        // directions added together.
        const QPointF off = hint->rect.center() - chart->mapToScene(chart->plotArea().center());
        QVERIFY2(off.manhattanLength() < 2, "the hint is not in the middle");
        QVERIFY(chart->plotArea().contains(chart->mapFromScene(hint->rect).boundingRect()));
    } else if (style == StatConditionsPanel::Pie) {
        checkPie(chart, texts, gridAmounts(window.get(), sales, Shape(shape)), periods);
    } else {
        // Both axis titles, the amount's with its unit, are shown at this size.
        for (QAbstractAxis* axis : chart->axes()) {
            QVERIFY(axis->isTitleVisible());
            QVERIFY2(std::any_of(texts.begin(), texts.end(),
                                 [axis](const Text& t) { return t.text == axis->titleText(); }),
                     qPrintable(axis->titleText()));
        }
        QVERIFY(chart->axes(Qt::Vertical).value(0)->titleText().contains(QStringLiteral("元")));
        // A valid from date is the only sign that the days may cut the end periods. For the shapes
        // by room the list stays empty.
        const QStringList labels = timeLabels(Shape(shape), from.isValid());
        checkAxes(chart, periods, texts, labels, Shape(shape));
        // The receipt grid lists single days of 1000, while a bar of this shape stands for a week,
        // so gridAmounts has no amount to compare a label with.
        if (shape != WeeksCut)
            checkValueLabels(chart, texts, gridAmounts(window.get(), sales, Shape(shape)),
                             sales ? gridColumn(static_cast<TfrmStatSale*>(window.get())->sg1(), 1) : labels,
                             Shape(shape));
    }
    // The checks return only from themselves when they fail, so the result has to be asked for
    // here. A failed row leaves no picture.
    if (QTest::currentTestFailed())
        return;
    if (qEnvironmentVariableIsSet("LANTING_CHART_PICTURES"))
        savePicture(window.get(), QString::fromLatin1(QTest::currentDataTag()));
}

void TestStatCharts::checkAxes(QChart* chart, int periods, const QVector<Text>& texts,
                               const QStringList& expected, Shape shape) {
    auto* x = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(x && y);
    // Period i is centred on the whole number i and reaches half a unit to each side: 31 days run
    // from -0.5 to 30.5. The rounding in checkValueLabels relies on this.
    QCOMPARE(x->min(), -0.5);
    QCOMPARE(x->max(), periods - 0.5);
    // Amounts from 0 in round steps, the highest value inside, each tick written as the value labels
    // are (in 万 when large).
    QCOMPARE(y->min(), 0.0);
    const QStringList ticks = y->categoriesLabels();
    QVERIFY(ticks.size() >= 3);
    // The step is read back from the axis through its first two labels. endValue finds a tick by
    // its text, so two ticks written alike would give a wrong step.
    const double step = y->endValue(ticks[1]) - y->endValue(ticks[0]);
    QVERIFY(roundStep(step));
    const bool large = y->max() >= StatChart::kLargeAxis;
    for (const QString& tick : ticks)
        QCOMPARE(tick, StatChart::AxisText(y->endValue(tick), step, large));
    QAbstractSeries* series = chart->series().value(0);
    // Rooms have no expected labels, so an empty list means one colour per room and a filled one
    // means time.
    const bool time = !expected.isEmpty() || shape == OneDay;
    if (auto* bars = qobject_cast<QStackedBarSeries*>(series)) {
        if (time) {
            // One colour over time: the whole periods' set and the partial ones', hatched.
            QCOMPARE(bars->count(), 2);
            // The two sets are stacked at the same places, so their order is part of the check:
            // whole periods first, partial ones second.
            QBarSet* whole = bars->barSets()[0];
            QBarSet* partial = bars->barSets()[1];
            QCOMPARE(partial->color(), whole->color());
            QCOMPARE(partial->brush().style(), StatChart::kPartialPattern);
            // The axis title says what the hatch means when there is any.
            const bool anyCut = std::any_of(expected.begin(), expected.end(), [](const QString& l) {
                return l.endsWith(StatQueries::kPartialMark);
            });
            QCOMPARE(x->titleText().contains(QStringLiteral("斜线为不完整")), anyCut);
            for (int i = 0; i < periods; ++i) {
                const bool cut = expected.value(i).endsWith(StatQueries::kPartialMark);
                // Each period has its amount in one set only. For the cut weeks, place 0 has a
                // value in the partial set and 0 in the whole one, and place 1 the other way
                // round; an empty month has 0 in both.
                QVERIFY2((partial->at(i) != 0) == cut, qPrintable(expected.value(i)));
                QVERIFY(whole->at(i) == 0 || !cut);
                QVERIFY(whole->at(i) + partial->at(i) <= y->max());
            }
        } else {
            // Each room its own colour: one set per room holding one bar.
            QCOMPARE(bars->count(), periods);
            for (int i = 0; i < periods; ++i) {
                QBarSet* set = bars->barSets()[i];
                QCOMPARE(set->count(), periods);
                // Set i may hold a value only at place i, so that the stack shows a single bar per
                // room. A room whose own amount is 0 is excused, as it has no bar to tell apart.
                for (int j = 0; j < periods; ++j)
                    QVERIFY((set->at(j) != 0) == (j == i) || set->at(i) == 0);
                QVERIFY(set->at(i) <= y->max());
            }
        }
    } else {
        QVERIFY(time); // lines, areas and points over time only
        // Line and scatter series are both QXYSeries. An area series is not; its points are
        // counted on its upper line.
        auto* xy = qobject_cast<QXYSeries*>(series);
        if (!xy)
            xy = qobject_cast<QAreaSeries*>(series)->upperSeries();
        QCOMPARE(xy->count(), periods);
    }
    // The labels under the axis: whole texts of consecutive periods, every room labelled.
    const qreal bottom = chart->mapToScene(chart->plotArea().bottomLeft()).y();
    int shown = 0;
    QStringList seen;
    for (const Text& t : texts) {
        if (t.rect.top() < bottom || t.text == x->titleText())
            continue;
        ++shown;
        // A label may be broken over several lines. Zero-width spaces, line separators and line
        // breaks are taken out, so that it compares equal to the plain text.
        const QString label = QString(t.text).remove(QChar(0x200B)).remove(QChar(0x2028)).remove(u'\n');
        seen << label;
        if (!expected.isEmpty())
            QVERIFY2(expected.contains(label), qPrintable(label));
        QVERIFY2(!label.contains(QStringLiteral("...")), qPrintable(label));
    }
    // How many labels must remain depends on what can be left out. A reader can fill in missing
    // dates, so 6 of 31 days are enough, and one day needs its single label; room names cannot be
    // guessed, so 12 of 12 and at least 12 of 24 are asked for.
    if (shape == TwelveRooms || shape == Outlier)
        QCOMPARE(shown, periods); // every room labelled
    else if (shape == ManyRooms)  // turned, and every other one where they are too many
        QVERIFY2(shown * 2 >= periods, qPrintable(QString::number(shown)));
    else
        QVERIFY(shown >= std::min(periods, 6));
}

void TestStatCharts::checkValueLabels(QChart* chart, const QVector<Text>& texts,
                                      const QHash<QString, QString>& grid, const QStringList& labels,
                                      Shape shape) {
    QAbstractSeries* series = chart->series().value(0);
    const QRectF area = chart->plotArea();
    int labelled = 0;
    double largest = 0;
    // Value labels are told from the other texts by place alone: the centre of their box lies in
    // the plot area.
    for (const Text& t : texts) {
        const QRectF local = chart->mapFromScene(t.rect).boundingRect();
        if (!area.contains(local.center()))
            continue;
        ++labelled;
        // A label wider than its bar is kept inside the plot area at the ends, but always covers the
        // middle of its bar: one of the places under it holds its value.
        const int first = qRound(chart->mapToValue(QPointF(local.left(), local.bottom()), series).x());
        const int last = qRound(chart->mapToValue(QPointF(local.right(), local.bottom()), series).x());
        QStringList candidates;
        // Both ends are limited to the places that exist, as a wide label on the first or last bar
        // can reach past the axis. A label reaching from place 3 to place 5 may show the value of
        // 3, 4 or 5.
        for (int index = std::max(0, first); index <= std::min(int(labels.size()) - 1, last); ++index) {
            // The grid has three receipts for the one day and gridAmounts keeps only the last of
            // them, so the day's sum of 481.5 is written out here.
            const double value =
                shape == OneDay ? 200.5 + 160.5 + 120.5 : amountOf(grid.value(withoutMark(labels[index])));
            candidates << StatChart::ValueText(value);
        }
        QVERIFY2(candidates.contains(t.text), qPrintable(t.text + " not in " + candidates.join(u'|')));
        // Thousands apart, no ".00".
        QVERIFY(!t.text.endsWith(QStringLiteral(".00")));
        largest = std::max(largest, amountOf(t.text));
    }
    QVERIFY(labelled >= 1);
    double highest = 0;
    for (const QString& v : grid)
        highest = std::max(highest, amountOf(v));
    // For one day the label shows the sum 481.5 while the highest amount in the grid is a single
    // receipt of 200.5, so the two cannot be compared.
    if (shape != OneDay)
        QCOMPARE(largest, highest); // the largest value keeps its label
}

void TestStatCharts::checkPie(QChart* chart, const QVector<Text>& texts, const QHash<QString, QString>& grid,
                              int slices) {
    auto* pie = qobject_cast<QPieSeries*>(chart->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->count(), slices);
    // pieSize is a share of the smaller side of the plot area. The diameter must reach half the
    // chart's height, so that the labels do not squeeze the pie to a dot.
    const qreal diameter = pie->pieSize() * std::min(chart->plotArea().width(), chart->plotArea().height());
    QVERIFY2(diameter >= chart->size().height() / 2, qPrintable(QString::number(diameter)));
    if (slices == 1) // no white seam across a lone slice
        QCOMPARE(pie->slices().first()->borderColor(), pie->slices().first()->color());
    else
        QCOMPARE(pie->slices().first()->borderColor(), QColor(Qt::white));
    int labelled = 0;
    double shares = 0;
    QVector<QRectF> labels;
    // "name：amount（share%）", or the name above the rest where one line is too wide.
    static const QRegularExpression label(QStringLiteral("^(.+?)(?:：|\n)(.+)（(\\d+\\.\\d)%）$"));
    for (const Text& t : texts) {
        const QRegularExpressionMatch m = label.match(t.text);
        // The title can hold a colon too, as in "收款人：张三", but has no share in brackets at its end
        // and is passed over here.
        if (!m.hasMatch())
            continue;
        ++labelled;
        labels << t.rect;
        const QString name = m.captured(1), amount = m.captured(2);
        shares += m.captured(3).toDouble();
        QString room = name; // a name too long for the side of the pie is shortened
        // The text before the ellipsis is matched with the start of the grid's room names. It must
        // fit one room only, since with several the last one met in the hash would be taken.
        if (name.endsWith(QChar(0x2026)))
            for (auto it = grid.begin(); it != grid.end(); ++it)
                if (it.key().startsWith(name.chopped(1)))
                    room = it.key();
        // The joint slice has no row of its own in the grid, so its amount is not compared; it may
        // appear only where two slices are expected.
        if (name == StatChart::kOtherSlice)
            QCOMPARE(slices, 2);
        else
            QCOMPARE(amount, StatChart::ValueText(amountOf(grid.value(room))));
    }
    QCOMPARE(labelled, slices);
    // The shares are added as printed, with one decimal. Three equal slices rounded one by one
    // would show 33.3 each and 99.9 together, and fail.
    QVERIFY2(std::abs(shares - 100) < 1e-9, qPrintable(QString::number(shares)));
    // Leader lines: walked pixel by pixel, no point lies in a label.
    for (const QGraphicsPathItem* line : visibleLines(chart)) {
        const QPainterPath path = line->sceneTransform().map(line->path());
        for (qreal at = 0; at <= 1; at += 1 / std::max<qreal>(1, path.length()))
            for (const QRectF& label : labels)
                QVERIFY2(!label.adjusted(1, 1, -1, -1).contains(path.pointAtPercent(at)),
                         "a leader line crosses a label");
    }
}

// Before 统计 is pressed a chart style shows an empty chart that claims nothing; after it, an empty
// result says so.
void TestStatCharts::nothingSaidBeforeStatistics_data() {
    QTest::addColumn<bool>("sales");
    QTest::newRow("receipts") << false;
    QTest::newRow("sales") << true;
}
// Does not use run, because run presses the button at once and the state before that is what
// matters here. No receipts are inserted, so the statistics come out empty.
void TestStatCharts::nothingSaidBeforeStatistics() {
    QFETCH(bool, sales);
    // The style is stored before the window is built, so that it opens with a chart; the check
    // that the chart view is visible depends on it.
    Settings::Write(Settings::StatShowStyle, int(StatConditionsPanel::Bar));
    std::unique_ptr<TfrmStatBase> window;
    if (sales)
        window = std::make_unique<TfrmStatSale>();
    else
        window = std::make_unique<TfrmStatReceipt>();
    window->resize(1024, 768);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    QVERIFY(window->chartView()->isVisible());
    // Collects the texts afresh at each call, since the chart's items may be replaced between the
    // steps.
    const auto says = [&window](const QString& text) {
        const QVector<Text> texts = visibleTexts(window->chartView()->chart());
        return std::any_of(texts.begin(), texts.end(), [&](const Text& t) { return t.text.contains(text); });
    };
    QVERIFY(!says(StatChart::kEmptyHint));
    // Changing the style draws the chart again without running the statistics, and must not bring
    // up the hint either.
    window->findChild<QComboBox*>("cbbShowStyle")->setCurrentIndex(StatConditionsPanel::Pie);
    QVERIFY(!says(StatChart::kEmptyHint));
    window->findChild<QPushButton*>("btnStat")->click();
    QCoreApplication::processEvents();
    QVERIFY(says(StatChart::kEmptyHint));
}

void TestStatCharts::pieSharesSumToWhole_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("shares"); // tenths of a percent
    // Each share is 333.3 tenths. Rounded down they make 999, and the missing tenth is expected on
    // the first of the equal values.
    QTest::newRow("thirds") << QList<double>{1, 1, 1} << QList<int>{334, 333, 333};
    QTest::newRow("one") << QList<double>{5} << QList<int>{1000};
    // 1000 / 7 is 142.86; seven times 142 is 994, so six values get one more and the last stays at
    // 142.
    QTest::newRow("sevenths") << QList<double>{1, 1, 1, 1, 1, 1, 1}
                              << QList<int>{143, 143, 143, 143, 143, 143, 142};
    // The exact shares are 588.2, 411.8 and 0.02 tenths. Rounded down they miss one tenth, which
    // is expected at 411 with the largest remainder; the tiny value keeps a share of 0.
    QTest::newRow("uneven") << QList<double>{173160, 121212, 5.5} << QList<int>{588, 412, 0};
}
void TestStatCharts::pieSharesSumToWhole() {
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, shares);
    QVector<StatQueries::ChartPoint> points;
    for (double v : values)
        points.append({QStringLiteral("x"), v, {}});
    const QVector<int> got = StatChart::PieShares(points);
    QCOMPARE(QList<int>(got.begin(), got.end()), shares);
}

void TestStatCharts::amountTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("large");
    QTest::addColumn<QString>("value_label");
    QTest::addColumn<QString>("axis_label");
    // Thousands are parted by a no-break space, which cannot be told from a plain one in a failure
    // message. amountOf removes the same character.
    const QString nb(QChar(0x00A0));
    QTest::newRow("whole") << 160000.0 << 20000.0 << true << "160" + nb + "000"
                           << "￥16万";
    // 173160 is 17.316万, and a step of 2.5万 needs one decimal, so the axis is expected to write
    // 17.3 while the value label keeps the full amount.
    QTest::newRow("between ticks") << 173160.0 << 25000.0 << true << "173" + nb + "160"
                                   << "￥17.3万";
    QTest::newRow("cents") << 1200.5 << 500.0 << false << "1" + nb + "200.50"
                           << "1" + nb + "200.50";
    QTest::newRow("small") << 80.0 << 20.0 << false << "80"
                           << "80";
    QTest::newRow("wan") << 12000.0 << 2000.0 << true << "12" + nb + "000"
                         << "￥1.2万";
    // 1250万 is itself above a thousand and is grouped as well.
    QTest::newRow("many wan") << 12500000.0 << 2500000.0 << true << "12" + nb + "500" + nb + "000"
                              << "￥1" + nb + "250万";
    QTest::newRow("negative") << -4321.0 << 1000.0 << false << "-4" + nb + "321"
                              << "-4" + nb + "321";
    // On a large axis even 0 carries the sign and the unit, so that all ticks read alike.
    QTest::newRow("zero") << 0.0 << 50000.0 << true << "0"
                          << "￥0万";
}
void TestStatCharts::amountTexts() {
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(bool, large);
    QFETCH(QString, value_label);
    QFETCH(QString, axis_label);
    QCOMPARE(StatChart::ValueText(value), value_label);
    QCOMPARE(StatChart::AxisText(value, step, large), axis_label);
}

void TestStatCharts::resizedWindowLaysOutAgain() {
    // A month of wide amounts does not have room for every label at 1024×768, which leaves
    // something to gain when the window grows.
    const std::unique_ptr<TfrmStatBase> window = run(MonthOfDays, false, StatConditionsPanel::Bar);
    QVERIFY(window);
    QChart* chart = window->chartView()->chart();
    const QRectF before = chart->plotArea();
    const auto count = [chart] { return visibleTexts(chart).size(); };
    const qsizetype labelsBefore = count();
    window->resize(1900, 1000); // as maximised on a large screen
    QCoreApplication::processEvents();
    QCOMPARE(chart->size(), QSizeF(window->chartView()->viewport()->size()));
    // The window grows by 876 units in width; the plot area must take more than 500 of them.
    QVERIFY(chart->plotArea().width() > before.width() + 500);
    QVERIFY(count() > labelsBefore); // room for more day and value labels
    noTwoOverlap(visibleTexts(chart));
    // Now smaller than at the start: labels that had room before must go again instead of running
    // into each other.
    window->resize(700, 500);
    QCoreApplication::processEvents();
    noTwoOverlap(visibleTexts(chart));
}

void TestStatCharts::hoverShowsAValueWithoutLabel() {
    const std::unique_ptr<TfrmStatBase> window = run(MonthOfDays, false, StatConditionsPanel::Bar);
    QVERIFY(window);
    QChartView* view = window->chartView();
    QChart* chart = view->chart();
    // "43 123.45", the lowest amount of the month. The loop below makes sure it is not written in
    // the chart, as the tooltip would then prove nothing new.
    const QString first = StatChart::ValueText(43000 + 123.45);
    for (const Text& t : visibleTexts(chart))
        QVERIFY2(t.text != first, "the first day's value has a label; the test needs one without");
    // The middle of the first day's bar, in the view.
    const QPointF inChart = chart->mapToPosition(QPointF(0, 20000), chart->series().first());
    const QPoint at = view->mapFromScene(chart->mapToScene(inChart));
    // The point goes from axis values to the chart, the scene and then the viewport, and the event
    // is sent to the viewport because a graphics view receives its mouse events there.
    QTest::mouseMove(view->viewport(), at);
    // QTRY_COMPARE keeps handling events until the tooltip appears or its time runs out. The
    // tooltip gives the full date, where the axis has only "03-01".
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("2026-03-01：") + first + QStringLiteral(" 元"));
}

void TestStatCharts::savePicture(TfrmStatBase* window, const QString& name) {
    const QString dir = qEnvironmentVariable("LANTING_CHART_PICTURES");
    // Taken before the resizing below changes the window. The row's name becomes the file name, so
    // test rows need names a file can have, and the folder must exist, as nothing here creates it.
    QVERIFY(window->grab().save(QDir(dir).filePath(name + QStringLiteral(" window.png")))); // as run
    QChartView* view = window->chartView();
    // Only the window can be resized directly, so it is changed by what the view lacks or has too
    // much: a view of 1000×650 makes the window 100 narrower and 50 lower. The layout may not
    // follow exactly, hence up to four rounds; after that the picture is saved at the size
    // reached.
    for (int tries = 0; tries < 4 && view->size() != QSize(900, 600); ++tries) {
        window->resize(window->size() + QSize(900, 600) - view->size());
        QCoreApplication::processEvents();
    }
    QString error;
    QVERIFY2(StatChart::SaveChartPicture(view, QDir(dir).filePath(name + QStringLiteral(".png")), &error),
             qPrintable(error));
}

QTEST_MAIN(TestStatCharts)
#include "tst_statcharts.moc"
