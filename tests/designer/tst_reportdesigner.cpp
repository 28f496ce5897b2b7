// The report designer on shipped templates: selecting and moving with the mouse and with
// Ctrl + arrows, editing a text by double-click, adding and deleting objects and bands, undo and
// redo, the field picker, saving into the same file, and that what it saves prints as it shows;
// a template of several pages is switched page by page and saved with all of them.
#include "tests/report/ReportTestUtil.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include "data/AppPaths.h"
#include "designer/DesignerRender.h"
#include "designer/DesignerScene.h"
#include "designer/DesignerTextDialog.h"
#include "designer/ReportDesigner.h"
#include "receipts/ReceiptTemplateContract.h"
#include "report/Fr3Format.h"
#include "report/ReportEngine.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>
#include <memory>

using namespace report;

namespace {

// The shipped template most tests open. They count on its bands ReportTitle1, Header1, MasterData1
// and ReportSummary1, and on the texts mmTitle and mmLian1, so renaming one of these in the
// template breaks them.
const QString kFixedRows = QStringLiteral("三等分（固定行数）");

// Only builds the path and does not look at the disk, so it serves equally for templates that a
// test is about to create.
QString templatePath(const QString& name) {
    return AppPaths::TemplateFolder() + QLatin1Char('/') + name + QStringLiteral(".fr3");
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tolerance absorbs the rounding of the pixel conversion: 12.004 mm counts as on the grid,
// 12.02 mm does not.
bool onGrid(double px) { // a whole number of millimetres
    const double mm = PxToMm(px);
    return std::abs(mm - std::round(mm)) < 0.01;
}

// A designer open on a template file, shown offscreen.
struct Opened {
    // Declared before the designer, which is built on it: members are destroyed in reverse order,
    // so the designer goes first while its engine still exists.
    ReportEngine engine;
    std::unique_ptr<ReportDesigner> designer;

    // The path may name a file that does not exist; the designer then starts with a blank report.
    // The window has to be shown before the mouse helpers are used, because they work with
    // viewport positions.
    explicit Opened(const QString& path) {
        engine.loadFromFile(path, false);
        designer = std::make_unique<ReportDesigner>(engine, ReceiptTemplate::Contract());
        designer->resize(1200, 800);
        designer->show();
        // A window that is not exposed in time only prints a warning, and the test goes on.
        if (!QTest::qWaitForWindowExposed(designer.get()))
            qWarning("designer not exposed");
    }
    DesignerView* view() const { return designer->view(); }
    QWidget* viewport() const { return designer->view()->viewport(); }
    DesignerScene* scene() const { return designer->scene(); }
    // Gives a reference into the designer's report, so a test that compares with an earlier state
    // must copy the object before it edits. An unknown name gives a default object instead of a
    // null pointer, and the caller's comparison then fails rather than crashing.
    const ReportObject& object(const QString& name) const {
        static const ReportObject none;
        const ReportObject* o = designer->report().findObject(name);
        return o ? *o : none;
    }
    // The result holds only for the current scroll position; scrolling the view afterwards makes
    // it stale.
    QPoint at(const QPointF& scenePos) const { return view()->mapFromScene(scenePos); }
    // Scrolls before it maps, since the scroll changes the mapping. Points taken earlier with at()
    // may no longer fit after this call.
    QPoint centreOf(const QString& name) const {
        designer->view()->ensureVisible(scene()->objectRect(name));
        return at(scene()->objectRect(name).center());
    }
    // The action is looked up by its object name, which must exist: the pointer is used without a
    // check.
    void trigger(const char* action) const {
        designer->findChild<QAction*>(QLatin1String(action))->trigger();
    }
    // Presses, travels in six steps and releases, so the view sees a moving pointer rather than
    // one jump. Multiplying before dividing makes the last step land exactly on the target: 37
    // pixels give offsets of 6, 12, 19, 25, 31 and 37.
    void drag(const QPoint& from, const QPoint& to) const {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(viewport(), from + (to - from) * i / steps);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data supplies the rows
// for the slot of the same name and is not run as a test. Each test makes its own fixture and
// designer, so no edit or saved file is carried over to the next one.
class TestReportDesigner : public QObject {
    Q_OBJECT

private slots:
    // A template with objects the designer does not draw: one message naming them as it opens.
    void openingToldWhatDoesNotPrint() {
        TestFixture fixture;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("图表.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reporttest::Fr3(QStringLiteral(
            "<TfrxReportTitle Name=\"T\" Width=\"700\" Height=\"100\">"
            "<TfrxChartView Name=\"Chart1\" Width=\"200\" Height=\"90\"/>"
            "<TfrxCrossView Name=\"Cross1\" Top=\"50\" Width=\"200\" Height=\"40\"/></TfrxReportTitle>")));
        // Closing writes the buffered bytes out; the engine opens the file by its path further
        // down and must find it complete.
        file.close();
        // The second round leaves the engine without a loaded file, which proves that the message
        // comes from the load's warnings and not from opening the designer.
        for (const bool withWarnings : {true, false}) {
            ReportEngine engine;
            if (withWarnings)
                engine.loadFromFile(path);
            // Installed anew in each round, so that the counts of dialogs and messages below start
            // from nothing.
            DialogScript& script = DialogScript::Install();
            // Stands in for the user: DesignReport runs the designer as a dialog, and this answer
            // ends it at once.
            script.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
            DesignReport(engine, ReceiptTemplate::Contract());
            QCOMPARE(script.dialogsRun.size(), 1); // the designer itself
            if (!withWarnings) {
                QVERIFY(script.messages.isEmpty());
                continue;
            }
            // Two objects that cannot be drawn still give a single message. It quotes the template
            // by its file name without the extension and lists both class names.
            QCOMPARE(script.messages.size(), 1);
            const QString text = script.messages.first().text;
            QVERIFY2(text.startsWith(QStringLiteral("模板“图表”有以下内容不会按原样打印：")),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("TfrxChartView")) &&
                         text.contains(QStringLiteral("TfrxCrossView")),
                     qPrintable(text));
        }
    }

    // The three steps right and one step down merge into one undo step, while the resize with
    // Shift is a step of its own. The first undo therefore takes back only the width, and the
    // second takes back all four moves.
    void ctrlArrowsMoveByOnePixelAndUndoRedo() {
        // Comes first in the test because it sets up the program folder in which the template path
        // is then formed.
        TestFixture fixture;
        Opened o(templatePath(kFixedRows));
        // A copy, because a reference would follow the edits and every comparison with it would be
        // pointless.
        const ReportObject before = o.object(QStringLiteral("mmTitle"));
        // A press and release on the same spot only selects; the exact offsets checked below would
        // show it if the click also moved the text.
        QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, o.centreOf(QStringLiteral("mmTitle")));
        QCOMPARE(o.designer->selection().objects, QStringList{QStringLiteral("mmTitle")});

        for (int i = 0; i < 3; ++i)
            QTest::keyClick(o.view(), Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(o.view(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(o.object(QStringLiteral("mmTitle")).left, before.left + 3);
        QCOMPARE(o.object(QStringLiteral("mmTitle")).top, before.top + 1);
        // The model keeps pixels while the panel shows millimetres with two decimals, so the
        // expected value is rounded the same way: 10.1234 mm reads as 10.12.
        QCOMPARE(o.designer->findChild<QDoubleSpinBox*>(QStringLiteral("spnLeft"))->value(),
                 std::round(PxToMm(before.left + 3) * 100) / 100);
        QTest::keyClick(o.view(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(o.object(QStringLiteral("mmTitle")).width, before.width + 1);
        QVERIFY(o.designer->isModified());
        QVERIFY(o.designer->windowTitle().endsWith(QStringLiteral(" *")));

        o.trigger("actUndo"); // the resize
        QCOMPARE(o.object(QStringLiteral("mmTitle")).width, before.width);
        QCOMPARE(o.object(QStringLiteral("mmTitle")).left, before.left + 3);
        o.trigger("actUndo"); // the run of key moves is one step
        // Comparing the whole object shows that the moves left nothing else changed, and with the
        // stack back at its start the template counts as unmodified again.
        QCOMPARE(o.object(QStringLiteral("mmTitle")), before);
        QVERIFY(!o.designer->isModified());
        // The selection survives the undo, so the user can go on with the same object.
        QCOMPARE(o.designer->selection().objects, QStringList{QStringLiteral("mmTitle")});
        // One redo replays the whole run of key moves, three pixels right and one down.
        o.trigger("actRedo");
        QCOMPARE(o.object(QStringLiteral("mmTitle")).left, before.left + 3);
        QCOMPARE(o.object(QStringLiteral("mmTitle")).top, before.top + 1);
        QCOMPARE(o.engine.report().findObject(QStringLiteral("mmTitle"))->left,
                 before.left + 3); // the engine's model
    }

    // A drag snaps to whole millimetres, unlike the arrow keys with their single pixels. The
    // second half checks that the place of the drop decides which band owns the object.
    void mouseDragSnapsAndMovesIntoAnotherBand() {
        TestFixture fixture;
        Opened o(templatePath(kFixedRows));
        const ReportObject before = o.object(QStringLiteral("mmTitle"));
        const QPoint from = o.centreOf(QStringLiteral("mmTitle"));
        o.drag(from, from + QPoint(37, 0));
        const ReportObject& moved = o.object(QStringLiteral("mmTitle"));
        // The bound is well below the 37 pixels of the drag because snapping can shift the final
        // position either way.
        QVERIFY2(moved.left > before.left + 20, qPrintable(QString::number(moved.left)));
        QVERIFY(onGrid(moved.left));
        // A purely horizontal drag must not snap the vertical position as well, even if that was
        // off the grid.
        QCOMPARE(moved.top, before.top);

        // Dropped inside the summary band, the text belongs to that band from then on.
        const QRectF summary = o.scene()->bandRect(QStringLiteral("ReportSummary1"));
        const QPoint lian = o.centreOf(QStringLiteral("mmLian1"));
        // The text keeps its own horizontal position and aims 20 pixels below the top of the
        // summary band, so only the vertical move decides the outcome.
        const QPointF target(o.scene()->objectRect(QStringLiteral("mmLian1")).center().x(),
                             summary.top() + 20);
        // The band has to be in view, since the release must happen at a point inside the
        // viewport.
        o.view()->ensureVisible(summary);
        o.drag(o.centreOf(QStringLiteral("mmLian1")), o.at(target));
        Q_UNUSED(lian);
        const Band* band = o.designer->report().findBand(QStringLiteral("ReportSummary1"));
        // A negative index means that the band does not hold the object. Checking both bands
        // proves a move: the text has arrived here and is gone from the title band.
        QVERIFY(band->indexOfObject(QStringLiteral("mmLian1")) >= 0);
        QVERIFY(o.designer->report()
                    .findBand(QStringLiteral("ReportTitle1"))
                    ->indexOfObject(QStringLiteral("mmLian1")) < 0);
        const ReportObject& inSummary = o.object(QStringLiteral("mmLian1"));
        // Positions are relative to the owning band, so the top must have been converted to the
        // new band and lie between zero and its height.
        QVERIFY(inSummary.top >= 0 && inSummary.top < band->height);
        QVERIFY(onGrid(inSummary.top));
        // Changing the owner and the position is one step, so a single undo puts the text back
        // into its old band.
        o.trigger("actUndo");
        QVERIFY(o.designer->report()
                    .findBand(QStringLiteral("ReportTitle1"))
                    ->indexOfObject(QStringLiteral("mmLian1")) >= 0);
    }

    void draggingABandsLowerEdgeChangesItsHeight() {
        TestFixture fixture;
        Opened o(templatePath(kFixedRows));
        // Copied by value, since the height is needed again after the drag has changed it.
        const Band title = *o.designer->report().findBand(QStringLiteral("ReportTitle1"));
        const double headerTop = o.designer->report().findBand(QStringLiteral("Header1"))->top;
        const QRectF body = o.scene()->bandRect(QStringLiteral("ReportTitle1"));
        // A band is resized by its lower edge; the point lies on that edge, five pixels in from
        // the left end.
        const QPointF edge(body.left() + 5, body.bottom());
        const QPoint from = o.at(edge);
        o.drag(from, from + QPoint(0, 30));
        const Band& grown = *o.designer->report().findBand(QStringLiteral("ReportTitle1"));
        // The pointer moves 30 pixels, but the height snaps to whole millimetres, so only a clear
        // growth is required here.
        QVERIFY(grown.height > title.height + 10);
        QVERIFY(onGrid(grown.height));
        // The band below keeps its distance.
        QCOMPARE(o.designer->report().findBand(QStringLiteral("Header1"))->top,
                 std::round((headerTop + grown.height - title.height) * 100) / 100);
        // Dragging the edge also selects the band.
        QCOMPARE(o.designer->selection().band, QStringLiteral("ReportTitle1"));
    }

    void doubleClickEditsTheText_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("cancel") << false;
    }
    // The hook plays the user inside the text box. Both rows make the same edits there, so only
    // the way the box is closed decides whether the report changes.
    void doubleClickEditsTheText() {
        QFETCH(bool, accept);
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        Opened o(templatePath(kFixedRows));
        const QString before = o.object(QStringLiteral("mmTitle")).text;
        QString shown;
        // Runs while the double-click below is still being handled, so the variables it captures
        // by reference are filled when mouseDClick returns. Any other dialog is rejected
        // untouched.
        script.onDialog = [&](QDialog& dialog) {
            auto* box = qobject_cast<DesignerTextDialog*>(&dialog);
            if (!box)
                return int(QDialog::Rejected);
            auto* editor = box->findChild<QPlainTextEdit*>(QStringLiteral("edtText"));
            shown = editor->toPlainText();
            editor->setPlainText(QStringLiteral("澜汀大酒店\n住宿收据 "));
            // Setting the text leaves the cursor at the start; without this move the expression
            // would go in front of the text.
            editor->moveCursor(QTextCursor::End);
            box->insertExpression(QStringLiteral("[Main.\"RoomNo\"]"));
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        };
        QTest::mouseDClick(o.viewport(), Qt::LeftButton, {}, o.centreOf(QStringLiteral("mmTitle")));
        // Exactly one dialog may have run, and it is recognised by its object name.
        QCOMPARE(script.dialogsRun, QStringList{QStringLiteral("dlgEditText")});
        QCOMPARE(shown, before);
        // The editor separates lines with a bare line feed, while the report stores carriage
        // return and line feed, so the accepted text comes back with the longer break.
        QCOMPARE(o.object(QStringLiteral("mmTitle")).text,
                 accept ? QStringLiteral("澜汀大酒店\r\n住宿收据 [Main.\"RoomNo\"]") : before);
        QCOMPARE(o.designer->isModified(), accept);
    }

    // Works through one long series of edits on a single undo stack, then unwinds it completely.
    // Each operation must therefore undo exactly, or the last comparison with the original fails.
    void addAndDeleteObjectsAndBands() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        script.onDialog = [](QDialog&) { return int(QDialog::Rejected); }; // the new text keeps its default
        Opened o(templatePath(kFixedRows));
        // A full copy taken before the first edit, as the reference for the end of the test.
        const Report original = o.designer->report();

        // The text tool: a click in a band places a new text there, on the grid.
        o.trigger("actAddText");
        const QRectF summary = o.scene()->bandRect(QStringLiteral("ReportSummary1"));
        o.view()->ensureVisible(summary);
        // Deliberately off the grid: 120.3 mm must become 120 mm. The offset counts from the
        // corner of the band, as the object's own position does.
        const QPointF click = summary.topLeft() + QPointF(MmToPx(120.3), MmToPx(5.2));
        QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, o.at(click));
        // The new text becomes the only selected object, and that is how the test learns the name
        // it was given.
        QCOMPARE(o.designer->selection().objects.size(), 1);
        const QString name = o.designer->selection().objects.first();
        const Band* band = o.designer->report().findBand(QStringLiteral("ReportSummary1"));
        QVERIFY(band->indexOfObject(name) >= 0);
        const ReportObject added = o.object(name);
        QCOMPARE(added.kind, ObjectKind::Memo);
        QCOMPARE(added.text, QStringLiteral("文本"));
        QVERIFY(onGrid(added.left) && onGrid(added.top));
        // Half a millimetre plus a little for rounding: as the position is already known to be a
        // whole millimetre, only 120 fits within it.
        QVERIFY(std::abs(added.left - MmToPx(120)) < 0.5 * kPxPerMm + 0.01);
        QCOMPARE(script.dialogsRun,
                 QStringList{QStringLiteral("dlgEditText")}); // the text box opened at once

        QTest::keyClick(o.view(), Qt::Key_Delete);
        QVERIFY(!o.designer->report().findObject(name));
        o.trigger("actUndo");
        // The undo must bring back the same object with its name and every property, not a fresh
        // one at the same place.
        QCOMPARE(o.object(name), added);
        o.trigger("actRedo");
        QVERIFY(!o.designer->report().findObject(name));

        // Other kinds through the same operation, and a band below the selected one.
        for (ObjectKind kind : {ObjectKind::Picture, ObjectKind::Line, ObjectKind::Shape}) {
            const QString n = o.designer->addObject(kind, QStringLiteral("Header1"), QPointF(10, 2));
            QCOMPARE(o.object(n).kind, kind);
        }
        // The selected band decides where the next band goes: directly under the title, and above
        // the header that followed it.
        o.designer->selectBand(QStringLiteral("ReportTitle1"));
        const double headerTop = o.designer->report().findBand(QStringLiteral("Header1"))->top;
        const QString child = o.designer->addBand(BandKind::Child);
        // Pointers into the report may not survive the next edit, so the checks after the deletion
        // look the bands up again by name.
        const Band* added2 = o.designer->report().findBand(child);
        QVERIFY(added2);
        const Band* title = o.designer->report().findBand(QStringLiteral("ReportTitle1"));
        QCOMPARE(title->child, child); // printed after the band it was put under
        // The new band fits between the title and the header without touching either, which is
        // possible only because the header was pushed down.
        QVERIFY(added2->top > title->bottom() &&
                added2->bottom() < o.designer->report().findBand(QStringLiteral("Header1"))->top);
        QVERIFY(o.designer->report().findBand(QStringLiteral("Header1"))->top > headerTop);
        QTest::keyClick(o.view(), Qt::Key_Delete); // the new band is selected
        QVERIFY(!o.designer->report().findBand(child));
        // Deleting the band closes the gap completely, so the header returns to exactly its former
        // position.
        QCOMPARE(o.designer->report().findBand(QStringLiteral("Header1"))->top, headerTop);

        // Runs until the stack is empty, so the test does not depend on how many steps each
        // operation made.
        while (o.designer->undoStack()->canUndo())
            o.trigger("actUndo");
        QCOMPARE(o.designer->report(), original);
        QVERIFY(!o.designer->isModified());
    }

    // The tree has the data sets at the top level and their fields below them. A double-click on a
    // field appends its expression to the selected text, or makes a new text when nothing is
    // selected.
    void fieldPickerInsertsExpressions() {
        TestFixture fixture;
        Opened o(templatePath(kFixedRows));
        auto* tree = o.designer->findChild<QTreeWidget*>(QStringLiteral("tvFields"));
        QVERIFY(tree);
        // An empty search result gives a null pointer here, which the next check reports.
        QTreeWidgetItem* main = tree->findItems(QStringLiteral("Main"), Qt::MatchExactly).value(0);
        QVERIFY(main);
        QStringList fields;
        QTreeWidgetItem* receiptNO = nullptr;
        for (int i = 0; i < main->childCount(); ++i) {
            fields << main->child(i)->text(0);
            if (main->child(i)->text(0) == QStringLiteral("ReceiptNO"))
                receiptNO = main->child(i);
        }
        for (const QString& field :
             {QStringLiteral("ReceiptDate"), QStringLiteral("TotalBig1"), QStringLiteral("Remark")})
            QVERIFY(fields.contains(field));
        // Without the recursive flag the search looks only at top-level items, so this finds data
        // sets and not fields of the same name.
        QVERIFY(tree->findItems(QStringLiteral("Setting"), Qt::MatchExactly).size() == 1);
        QVERIFY(tree->findItems(QStringLiteral("Detail"), Qt::MatchExactly).size() == 1);

        o.designer->selectObjects({QStringLiteral("mmTitle")});
        const QString before = o.object(QStringLiteral("mmTitle")).text;
        // The signal is emitted directly, so the test does not need the item to be expanded and
        // scrolled into view.
        emit tree->itemDoubleClicked(receiptNO, 0);
        // The expression is added at the end and the existing text stays in front of it.
        QCOMPARE(o.object(QStringLiteral("mmTitle")).text, before + QStringLiteral("[Main.\"ReceiptNO\"]"));

        // Nothing selected: a new text with the expression in the first band.
        o.designer->setSelection({});
        emit tree->itemDoubleClicked(receiptNO, 0);
        const QStringList selected = o.designer->selection().objects;
        QCOMPARE(selected.size(), 1);
        QCOMPARE(o.object(selected.first()).text, QStringLiteral("[Main.\"ReceiptNO\"]"));
        QVERIFY(
            o.designer->report().findBand(QStringLiteral("ReportTitle1"))->indexOfObject(selected.first()) >=
            0);
    }

    // The first half edits, saves and reads the file back; the second half loads the saved file
    // into a fresh engine, prints it and compares each plain object with the designer's drawing of
    // it.
    void savesIntoTheSameFileAndPrintsAsShown() {
        TestFixture fixture;
        const QString path = templatePath(kFixedRows);
        {
            // The inner block destroys the designer before printing begins, so the second half
            // depends only on what reached the file.
            Opened o(path);
            o.designer->selectObjects({QStringLiteral("mmTitle")});
            o.designer->nudgeSelection(3, 0);
            o.designer->setObjectText(QStringLiteral("mmTitle"),
                                      QStringLiteral("澜汀大酒店\r\n[Setting.\"ReceiptTitle\"]"));
            auto* fontSize = o.designer->findChild<QDoubleSpinBox*>(QStringLiteral("spnFontSize"));
            fontSize->setValue(18);
            // A point size is stored as a negative pixel height at 96 dots per inch: 18 × 96 / 72
            // = 24, hence -24.
            QCOMPARE(o.object(QStringLiteral("mmTitle")).font.height, -24);
            o.designer->addObject(ObjectKind::Line, QStringLiteral("ReportSummary1"), QPointF(0, MmToPx(2)));
            o.designer->addObject(ObjectKind::Memo, QStringLiteral("Header1"), QPointF(MmToPx(50), 0));
            // Together the edits cover a move, a text, a font, two kinds of new objects and a new
            // band, so the comparison after reloading has something of each to lose.
            o.designer->addBand(BandKind::PageFooter);
            o.trigger("actSave");
            QVERIFY(!o.designer->isModified());
            QVERIFY(!o.designer->windowTitle().endsWith(QStringLiteral(" *")));

            const Report reloaded = LoadFr3File(path);
            QCOMPARE(reloaded, o.designer->report());
            // Writing the reloaded report again must give the same bytes, so repeated opening and
            // saving does not slowly change a template.
            QCOMPARE(WriteFr3(reloaded), fileBytes(path)); // written once, stable
        }

        // Every object prints as the designer draws it: same box, lines, font and text position.
        ReportEngine engine;
        engine.loadFromFile(path);
        // The data has to be in place before the report is prepared, because its expressions take
        // their values from these sources.
        ReceiptTemplate::MakeSampleData(2).addTo(engine.dataSources());
        engine.prepareReport();
        const PreparedReport& pages = engine.preparedReport();
        QVERIFY(pages.pageCount() >= 1);
        int compared = 0;
        for (const DisplayItem& printed : pages.pages.first().items) {
            // Each printed item carries the name of the object it came from, which links it back
            // to the template.
            const ReportObject* object = engine.report().findObject(printed.objectName);
            QVERIFY(object);
            if (object->text.contains(QLatin1Char('['))) // expressions print their values instead
                continue;
            const ObjectPicture shown(*object);
            QVERIFY(shown.item());
            // Only the sizes are compared, not the places: a printed box lies where its band
            // landed on the page. For the same reason the line is compared below by the distance
            // between its end points.
            QCOMPARE(shown.item()->rect.size(), printed.rect.size());
            QCOMPARE(shown.item()->lines, printed.lines);
            QCOMPARE(shown.item()->font, printed.font);
            QCOMPARE(shown.item()->textTop, printed.textTop);
            QCOMPARE(shown.item()->p2 - shown.item()->p1, printed.p2 - printed.p1);
            ++compared;
        }
        // Guards against a hollow pass, in which nearly every item was skipped and nothing was
        // compared.
        QVERIFY(compared > 20);
    }

    void closingAsksAboutUnsavedChanges_data() {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("answer");
        // Nothing is asked in this row, so its answer stays unused.
        QTest::newRow("unchanged") << false << true;
        QTest::newRow("changed, save") << true << true;
        QTest::newRow("changed, discard") << true << false;
    }
    void closingAsksAboutUnsavedChanges() {
        QFETCH(bool, change);
        QFETCH(bool, answer);
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        // Queued beforehand, because the question is asked and answered inside the close action.
        script.confirmAnswers.enqueue(answer);
        const QString path = templatePath(kFixedRows);
        // Taken before the designer opens, so that it shows any write to the file, including one
        // made while opening.
        const QByteArray original = fileBytes(path);
        Opened o(path);
        const Report loaded = o.engine.report();
        if (change)
            o.designer->setObjectText(QStringLiteral("mmLian1"), QStringLiteral("客户联"));
        o.trigger("actClose");
        QVERIFY(!o.designer->isVisible());
        // An unchanged template closes silently; a changed one asks exactly once.
        QCOMPARE(script.texts(),
                 change ? QStringList{QStringLiteral("模板已修改，是否保存？")} : QStringList());
        if (change && answer) {
            // After saving, the dialog result is Accepted and the new text is already in the file.
            QCOMPARE(o.designer->result(), int(QDialog::Accepted));
            QCOMPARE(LoadFr3File(path).findObject(QStringLiteral("mmLian1"))->text, QStringLiteral("客户联"));
        } else {
            QCOMPARE(fileBytes(path), original);
            QCOMPARE(o.engine.report(), loaded); // a discarded edit leaves the report object as the file is
        }
    }

    // Every panel control changes its own property of the selection in one undoable step and
    // shows the stored value again when the selection comes back to it.
    void panelControlsEditAndReload_data() {
        QTest::addColumn<QString>("target"); // memo, band or page
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("value"); // none: a check box is toggled
        // A memo row works on a newly added text, a band row on MasterData1, and a page row on an
        // empty selection. For a drop-down list a number is the index to choose, while a text is
        // typed into an editable box.
        const QString memo = QStringLiteral("memo"), band = QStringLiteral("band"),
                      page = QStringLiteral("page");
        QTest::newRow("left") << memo << "spnLeft" << QVariant(12.5);
        QTest::newRow("height") << memo << "spnHeight" << QVariant(9.0);
        QTest::newRow("visible") << memo << "chkVisible" << QVariant();
        QTest::newRow("font name") << memo << "cbbFontName" << QVariant(QStringLiteral("黑体"));
        QTest::newRow("font size") << memo << "spnFontSize" << QVariant(15.0);
        QTest::newRow("italic") << memo << "chkItalic" << QVariant();
        QTest::newRow("align") << memo << "cbbHAlign" << QVariant(2);
        QTest::newRow("valign") << memo << "cbbVAlign" << QVariant(2);
        QTest::newRow("grow") << memo << "chkGrow" << QVariant();
        QTest::newRow("frame side") << memo << "chkFrameBottom" << QVariant();
        QTest::newRow("frame width") << memo << "spnFrameWidth" << QVariant(2.5);
        QTest::newRow("fill") << memo << "chkFill" << QVariant();
        QTest::newRow("band data set") << band << "cbbBandDataSet" << QVariant(QStringLiteral("Main"));
        QTest::newRow("band stretched") << band << "chkBandStretched" << QVariant();
        QTest::newRow("band visible") << band << "chkBandVisible" << QVariant();
        QTest::newRow("paper width") << page << "spnPaperWidth" << QVariant(200.0);
        QTest::newRow("orientation") << page << "cbbOrientation" << QVariant(1);
        QTest::newRow("margin") << page << "spnMarginBottom" << QVariant(7.5);
        QTest::newRow("paper preset") << page << "cbbPaperSize" << QVariant(2);
    }

    // Sets one control as a user would, checks that this made one undo step, leaves the selection
    // and returns to it, reads the control again and finally undoes the edit.
    void panelControlsEditAndReload() {
        QFETCH(QString, target);
        QFETCH(QString, control);
        QFETCH(QVariant, value);
        TestFixture fixture;
        Opened o(templatePath(kFixedRows));
        // Left empty for the page rows: with neither an object nor a band selected, the panel
        // shows the page's controls.
        DesignerSelection selected;
        if (target == QStringLiteral("memo"))
            selected.objects = {o.designer->addObject(ObjectKind::Memo, QStringLiteral("ReportTitle1"), {})};
        else if (target == QStringLiteral("band"))
            selected.band = QStringLiteral("MasterData1");
        o.designer->setSelection(selected);
        // Taken after the memo was added and selected, so neither the comparison nor the step
        // count includes that preparation.
        const Report before = o.designer->report();
        const int steps = o.designer->undoStack()->count();

        QWidget* widget = o.designer->findChild<QWidget*>(control);
        // The control must be on the panel shown for this kind of selection; merely existing on a
        // hidden panel is not enough.
        QVERIFY(widget && widget->isVisibleTo(o.designer.get()));
        auto* box = qobject_cast<QCheckBox*>(widget);
        auto* spin = qobject_cast<QDoubleSpinBox*>(widget);
        auto* combo = qobject_cast<QComboBox*>(widget);
        // The opposite of the present state is guaranteed to be a change, whatever the template
        // holds.
        if (box)
            value = !box->isChecked();
        if (box)
            box->setChecked(value.toBool());
        else if (spin)
            spin->setValue(value.toDouble());
        else if (combo && combo->isEditable()) {
            combo->setCurrentText(value.toString());
            // Setting the text by code does not end an edit, so the signal that the user's Enter
            // or leaving the box would cause is sent by hand.
            emit combo->lineEdit()->editingFinished();
        } else if (combo) {
            combo->setCurrentIndex(value.toInt());
            // Qt sends this signal only for a choice made by the user, not for setCurrentIndex, so
            // it is sent here as well.
            emit combo->activated(value.toInt());
        }
        // Also fails when a row's value equals the one already stored, since such a row would test
        // nothing.
        QVERIFY(o.designer->report() != before);
        QCOMPARE(o.designer->undoStack()->count(), steps + 1);

        // Another band is selected in between, which makes the panel load different values; on the
        // way back the control has to read its value from the report again.
        o.designer->setSelection({{}, QStringLiteral("ReportTitle1")});
        o.designer->setSelection(selected);
        const QVariant shown = box                            ? QVariant(box->isChecked())
                               : spin                         ? QVariant(spin->value())
                               : combo && combo->isEditable() ? QVariant(combo->currentText())
                                                              : QVariant(combo->currentIndex());
        QCOMPARE(shown, value);
        o.trigger("actUndo");
        // One undo restores the whole report, even where a single control, such as the paper
        // preset, may set several properties.
        QCOMPARE(o.designer->report(), before);
    }

    // Opening a path without a file gives a blank, unmodified report, and the first save creates
    // the file under that path.
    void aMissingFileStartsANewA4Template() {
        TestFixture fixture;
        // Adding a text opens its text box at once; rejecting it lets the test go on with the
        // default text.
        DialogScript::Install().onDialog = [](QDialog&) { return int(QDialog::Rejected); };
        const QString path = templatePath(QStringLiteral("新收据"));
        Opened o(path);
        QCOMPARE(o.designer->report(), Report::newBlank());
        QVERIFY(!o.designer->isModified());
        // With no band yet, a text goes onto the page itself.
        o.trigger("actAddText");
        // Measured from the origin of the page's content, 20 mm across and 15 mm down.
        const QPointF click = o.scene()->contentOrigin() + QPointF(MmToPx(20), MmToPx(15));
        QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, o.at(click));
        // The object sits in the page's own list, as there is no band to hold it.
        QCOMPARE(o.designer->report().pages.first().objects.size(), 1);
        QVERIFY(o.designer->save());
        const Report reloaded = LoadFr3File(path);
        QCOMPARE(reloaded, o.designer->report());
        // A blank report is A4 upright, 210 by 297 mm, with a top margin of 10 mm.
        QCOMPARE(reloaded.pages.first().paperWidth, 210.0);
        QCOMPARE(reloaded.pages.first().paperHeight, 297.0);
        QCOMPARE(reloaded.pages.first().topMargin, 10.0);
    }

    // The panel's frame width is the whole frame's: a side with a width of its own takes it too,
    // while a side's own colour stays until the frame colour is changed.
    void panelFrameWidthReachesSidesWithTheirOwn() {
        TestFixture fixture;
        Opened o(templatePath(kFixedRows));
        const QString name = o.designer->addObject(ObjectKind::Memo, QStringLiteral("ReportTitle1"), {});
        // Works on the selection, which after addObject is the new text. It gives all four sides a
        // frame and the left one a width and a colour of its own.
        o.designer->editSelectedObjects(QStringLiteral("边框"), kMergeNone, [](ReportObject& m) {
            m.frame.sides = kFrameAll;
            m.frame.lines[kSideLeft].width = 3;
            m.frame.lines[kSideLeft].color = 255;
        });
        // Selected again after the edit, so the panel's controls start from the frame just set.
        o.designer->selectObjects({name});
        o.designer->findChild<QDoubleSpinBox*>(QStringLiteral("spnFrameWidth"))->setValue(1.5);
        const FrameSpec& frame = o.object(name).frame;
        // The left side's own width of 3 has given way to 1.5, while its own colour 255 is kept.
        // The top side had no width of its own and takes the same 1.5.
        QCOMPARE(frame.line(kSideLeft).width, 1.5);
        QCOMPARE(frame.line(kSideLeft).color, qint64(255));
        QCOMPARE(frame.line(kSideTop).width, 1.5);
    }

    // Two pages, each with a band and a text of its own; the second page is landscape A5. The
    // first page's text has a frame whose sides differ, which the save keeps.
    void everyPageOfATemplateIsShownAndEdited() {
        TestFixture fixture;
        DialogScript::Install();
        const QString path = templatePath(QStringLiteral("两页模板"));
        {
            // The block ends the file's life and so closes it, which puts the whole content on
            // disk before it is loaded below.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
                    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">"
                    "<TfrxReportTitle Name=\"Title1\" Top=\"20\" Height=\"60\" Width=\"718\">"
                    "<TfrxMemoView Name=\"mmFirst\" Left=\"10\" Top=\"10\" Width=\"200\" Height=\"30\" "
                    "Frame.Typ=\"15\" Frame.LeftLine.Color=\"255\" Frame.BottomLine.Style=\"fsDouble\" "
                    "Text=\"第一页的文字\"/></TfrxReportTitle></TfrxReportPage>"
                    "<TfrxReportPage Name=\"Page2\" PaperWidth=\"210\" PaperHeight=\"148\" "
                    "Orientation=\"poLandscape\">"
                    "<TfrxReportTitle Name=\"Title2\" Top=\"20\" Height=\"80\" Width=\"718\">"
                    "<TfrxMemoView Name=\"mmSecond\" Left=\"40\" Top=\"20\" Width=\"200\" Height=\"30\" "
                    "Text=\"第二页的文字\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>")
                    .toUtf8());
        }
        // Read without the designer, as the measure for the first page, which must come through
        // the save unchanged.
        const Report original = LoadFr3File(path);
        Opened o(path);
        auto* tabs = o.designer->findChild<QTabBar*>(QStringLiteral("tabPages"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("第1页"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("第2页"));
        QCOMPARE(tabs->currentIndex(), 0);
        // An object that is not on the page shown has an empty rectangle in the scene, which is
        // how the test tells which page is on the canvas.
        QVERIFY(!o.scene()->objectRect(QStringLiteral("mmFirst")).isEmpty());
        QVERIFY(o.scene()->objectRect(QStringLiteral("mmSecond")).isEmpty());

        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(o.designer->pageIndex(), 1);
        QVERIFY(o.scene()->objectRect(QStringLiteral("mmFirst")).isEmpty());
        QVERIFY(!o.scene()->objectRect(QStringLiteral("mmSecond")).isEmpty());
        // The canvas is the second page's paper: landscape A5.
        QVERIFY(o.scene()->pageRect().width() > o.scene()->pageRect().height());

        QTest::mouseClick(o.viewport(), Qt::LeftButton, {}, o.centreOf(QStringLiteral("mmSecond")));
        QCOMPARE(o.designer->selection().objects, QStringList{QStringLiteral("mmSecond")});
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(o.view(), Qt::Key_Right, Qt::ControlModifier);
        // The text starts at 40, and four key presses of one pixel each make 44.
        QCOMPARE(o.object(QStringLiteral("mmSecond")).left, 44.0);
        // Added last so that it is the step the undo below takes back; the key moves before it
        // stay in place.
        o.designer->addObject(ObjectKind::Memo, QStringLiteral("Title2"), QPointF(MmToPx(100), 0));

        // Back on page 1, an undo of the page-2 edit brings page 2 back onto the canvas.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(o.designer->pageIndex(), 0);
        o.trigger("actUndo");
        QCOMPARE(o.designer->pageIndex(), 1);
        QCOMPARE(tabs->currentIndex(), 1);
        // Puts the added text back, so the saved second page has two objects.
        o.trigger("actRedo");

        QVERIFY(o.designer->save());
        const Report saved = LoadFr3File(path);
        QCOMPARE(saved.pages.size(), 2);
        // Compares the page as a whole; the checks below name the frame's side colour and double
        // line, so that a loss there is easy to recognise.
        QCOMPARE(saved.pages[0], original.pages[0]); // page 1 untouched, its frame's own sides too
        QCOMPARE(saved.findObject(QStringLiteral("mmFirst"))->frame.line(kSideLeft).color, qint64(255));
        QCOMPARE(saved.findObject(QStringLiteral("mmFirst"))->frame.line(kSideBottom).style,
                 LineStyle::Double);
        QCOMPARE(saved.pages[1].orientation, Orientation::Landscape);
        QCOMPARE(saved.findObject(QStringLiteral("mmSecond"))->left, 44.0);
        QCOMPARE(saved.pages[1].bands[0].objects.size(), 2);
        QCOMPARE(saved, o.designer->report());
    }
};

// Supplies the main function with an application object, which widgets need. The generated file
// included after it is required because the Q_OBJECT class is defined in a source file and not in
// a header.
QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
