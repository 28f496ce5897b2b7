// How bands and their objects are laid out: growth pushing what lies below it. The tests read the
// prepared pages' display lists.
#include "ReportTestUtil.h"

#include <QtTest>

using namespace report;
using reporttest::bandXml;
using reporttest::build;
using reporttest::Fr3;
using reporttest::kTop;

class TestBandLayout : public QObject {
    Q_OBJECT

private slots:
    void growthPushesWhatLiesBelow_data();
    void growthPushesWhatLiesBelow();
};

void TestBandLayout::growthPushesWhatLiesBelow_data() {
    QTest::addColumn<QString>("object"); // the element placed against the growing memo
    QTest::addColumn<double>("top");
    QTest::addColumn<QString>("expected"); // "growth": moved by it, "reach": to its new bottom

    const auto memoAt = [](double left, double width, const QString& shift = {}) {
        return QStringLiteral(
                   "<TfrxMemoView Name=\"X\" Left=\"%1\" Width=\"%2\" Height=\"10\" %3 Text=\"x\"/>")
            .arg(left)
            .arg(width)
            .arg(shift.isEmpty() ? QString() : QStringLiteral("ShiftMode=\"%1\"").arg(shift));
    };
    const auto lineAt = [](double left) {
        return QStringLiteral(
                   "<TfrxLineView Name=\"X\" Left=\"%1\" Width=\"0\" Height=\"10\" Frame.Typ=\"1\"/>")
            .arg(left);
    };
    // The growing memo spans 0..80 and is 20 high by design.
    QTest::newRow("below") << memoAt(0, 80) << 30.0 << "growth";
    QTest::newRow("below, partly overlapping") << memoAt(60, 80) << 30.0 << "growth";
    QTest::newRow("touching its right side") << memoAt(80, 80) << 30.0 << "";
    QTest::newRow("far to the side") << memoAt(400, 80) << 30.0 << "";
    QTest::newRow("starting inside its box") << memoAt(0, 80) << 19.0 << "";
    QTest::newRow("within half a pixel of its bottom") << memoAt(0, 80) << 19.6 << "growth";
    QTest::newRow("vertical line under it") << lineAt(40) << 30.0 << "growth";
    QTest::newRow("vertical line on its edge") << lineAt(80) << 30.0 << "";
    QTest::newRow("never shifts") << memoAt(0, 80, QStringLiteral("smDontShift")) << 30.0 << "";
    QTest::newRow("when overlapped, reached")
        << memoAt(0, 80, QStringLiteral("smWhenOverlapped")) << 25.0 << "reach";
    QTest::newRow("when overlapped, clear")
        << memoAt(0, 80, QStringLiteral("smWhenOverlapped")) << 380.0 << "";
    // Pushed only by the wide bar at 200, which the growth moved without making it taller.
    QTest::newRow("through a moved object") << memoAt(250, 50) << 220.0 << "growth";
}

void TestBandLayout::growthPushesWhatLiesBelow() {
    QFETCH(QString, object);
    QFETCH(double, top);
    QFETCH(QString, expected);
    object.replace(QStringLiteral("Name=\"X\""), QStringLiteral("Name=\"X\" Top=\"%1\"").arg(top));
    const QString grows =
        QStringLiteral("<TfrxMemoView Name=\"G\" Width=\"80\" Height=\"20\" "
                       "StretchMode=\"smActualHeight\" Text=\"一二三四五六七八九十一二三四五六七八九十\"/>");
    const QString bar =
        QStringLiteral("<TfrxMemoView Name=\"Bar\" Top=\"200\" Width=\"300\" Height=\"10\"/>");
    const PreparedReport r = build(Fr3(bandXml(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 400,
                                               QStringLiteral("Stretched=\"True\""), grows + bar + object)));
    const DisplayItem* g = r.findItem(0, QStringLiteral("G"));
    const double growth = g->rect.height() - 20;
    QVERIFY(growth > 20);
    QCOMPARE(r.findItem(0, QStringLiteral("Bar"))->rect.top(), kTop + 200 + growth);
    const double want = expected == QLatin1String("growth")  ? top + growth
                        : expected == QLatin1String("reach") ? 20 + growth
                                                             : top;
    QCOMPARE(r.findItem(0, QStringLiteral("X"))->rect.top(), kTop + want);
}

QTEST_MAIN(TestBandLayout)
#include "tst_bandlayout.moc"
