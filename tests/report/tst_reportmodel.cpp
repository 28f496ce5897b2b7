// The template model is a value: a copy edited through the lookups (as undo snapshots and the
// engine's text setters do) must leave the report it was copied from as it was.
#include "report/Fr3Format.h"
#include "report/ReportEngine.h"
#include "report/ReportModel.h"

#include <QtTest>
#include <functional>

using namespace report;

using Edit = std::function<void(Report&)>;
Q_DECLARE_METATYPE(Edit)

namespace {

// Two bands with a memo each and a line on the page itself.
Report sample() {
    Report report = Report::newBlank();
    Band title;
    title.kind = BandKind::ReportTitle;
    title.name = QStringLiteral("Title");
    title.height = 40;
    title.objects.append(
        ReportObject::makeMemo(QStringLiteral("Caption"), 0, 0, 200, 20, QStringLiteral("收据")));
    report.addBand(0, title);
    Band data;
    data.kind = BandKind::MasterData;
    data.name = QStringLiteral("Data");
    data.top = 60;
    data.height = 20;
    data.objects.append(
        ReportObject::makeMemo(QStringLiteral("Guest"), 0, 0, 100, 20, QStringLiteral("[Detail.\"Name\"]")));
    report.addBand(0, data);
    report.pages[0].objects.append(ReportObject::makeLine(QStringLiteral("Rule"), 0, 200, 700, 0));
    return report;
}

} // namespace

class TestReportModel : public QObject {
    Q_OBJECT

private slots:
    void editingACopyLeavesTheOriginal_data() {
        QTest::addColumn<Edit>("edit");
        QTest::newRow("findObject in a band")
            << Edit([](Report& r) { r.findObject(QStringLiteral("Caption"))->text = QStringLiteral("改"); });
        QTest::newRow("findObject on the page")
            << Edit([](Report& r) { r.findObject(QStringLiteral("Rule"))->width = 10; });
        QTest::newRow("findBand") << Edit([](Report& r) { r.findBand(QStringLiteral("Data"))->height = 99; });
        QTest::newRow("findBand's object list") << Edit([](Report& r) {
            r.findBand(QStringLiteral("Title"))
                ->objects.append(ReportObject::makeMemo(QStringLiteral("Extra"), 0, 20, 50, 20));
        });
        QTest::newRow("addObject into a band") << Edit([](Report& r) {
            r.addObject(QStringLiteral("Data"),
                        ReportObject::makeMemo(QStringLiteral("Phone"), 100, 0, 80, 20))
                .text = QStringLiteral("[Detail.\"Phone\"]");
        });
        QTest::newRow("rename") << Edit([](Report& r) {
            QVERIFY(r.rename(QStringLiteral("Guest"), QStringLiteral("GuestName")));
            QVERIFY(r.rename(QStringLiteral("Data"), QStringLiteral("Guests")));
        });
        QTest::newRow("moveObjectToBand") << Edit(
            [](Report& r) { QVERIFY(r.moveObjectToBand(QStringLiteral("Rule"), QStringLiteral("Title"))); });
        QTest::newRow("engine setters") << Edit([](Report& r) {
            ReportEngine engine;
            engine.setReport(r);
            QVERIFY(engine.setMemoText(QStringLiteral("Caption"), QStringLiteral("押金收据")));
            QVERIFY(engine.setVisible(QStringLiteral("Data"), false));
            r = engine.report();
        });
    }

    void editingACopyLeavesTheOriginal() {
        QFETCH(Edit, edit);
        const Report original = sample();
        // Taken apart from the original's storage, so sharing cannot hide a change.
        const QByteArray snapshot = WriteFr3(original);
        Report copy = original;
        edit(copy);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(WriteFr3(copy) != snapshot); // the edit took
        QCOMPARE(WriteFr3(original), snapshot);
        QVERIFY(ReadFr3(snapshot) == original);
    }

    void lookupsFindWhatTheNameNames() {
        Report report = sample();
        QCOMPARE(report.findObject(QStringLiteral("Guest"))->text, QStringLiteral("[Detail.\"Name\"]"));
        QCOMPARE(report.findObject(QStringLiteral("Rule"))->kind, ObjectKind::Line);
        QCOMPARE(report.findBand(QStringLiteral("Data"))->kind, BandKind::MasterData);
        QVERIFY(!report.findObject(QStringLiteral("Data"))); // a band, not an object
        QVERIFY(!report.findBand(QStringLiteral("Guest")));
        QVERIFY(!report.findObject(QString()));
        QVERIFY(!report.findBand(QStringLiteral("None")));
        // The pointer reaches the report's own tree: an edit through it shows in the report.
        report.findObject(QStringLiteral("Guest"))->left = 12;
        QCOMPARE(std::as_const(report).findBand(QStringLiteral("Data"))->objects.first().left, 12.0);
    }
};

QTEST_MAIN(TestReportModel)
#include "tst_reportmodel.moc"
