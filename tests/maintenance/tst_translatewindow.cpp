// The language menu and the custom texts window on the real windows.
#include "app/GlobalHelper.h"
#include "data/AppPaths.h"
#include "data/LanguageHelper.h"
#include "data/Settings.h"
#include "maintenance/TfrmTranslate.h"
#include "shell/TfrmMain.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Checks that a chosen language is stored and that custom texts edited in the grid can be read
// back at once. prepare writes two language files, 甲 with three entries and 乙 with none, and makes
// 甲 current, so the row counts, colours and values expected below follow from those files. The
// tests work on the real windows and read the results back through the grid, Settings and
// LanguageHelper::GetLanguageValues. Grid rows count the title row as 0 while model rows start at
// the first entry, so textColor turns grid row 1 into model row 0.
QColor textColor(StringGrid* grid, int col, int row) {
    return grid->model()->index(row - 1, col).data(Qt::ForegroundRole).value<QColor>();
}

} // namespace

class TestTranslateWindow : public DataTestCase {
    Q_OBJECT

    void prepare() override {
        // Files left in the folder could add menu items, and languageMenu sorts the items into
        // just two variables.
        QDir(AppPaths::LanguageFolder()).removeRecursively();
        // One entry of each kind: a text that differs from the built-in one, a text equal to it,
        // and a value of blanks.
        QVERIFY(!TestFixture::WriteLanguageFile(u"甲"_s,
                                                u"[Translations]\r\n增加=Add\r\n删除=删除\r\n修改=   \r\n"_s)
                     .isEmpty());
        QVERIFY(!TestFixture::WriteLanguageFile(u"乙"_s, u"[Translations]\r\n"_s).isEmpty());
        Settings::Write(Settings::CurrentLanguage, u"甲"_s);
        GlobalHelper::CurrentLanguage = u"甲"_s;
    }

private slots:
    void languageMenu() {
        TfrmMain window;
        auto* menu = window.findChild<QMenu*>("mniLanguage");
        QVERIFY(menu);
        QAction *first = nullptr, *second = nullptr;
        // Whatever is not 甲 lands in second, so a third language would overwrite it; prepare
        // writes exactly two.
        for (QAction* item : menu->actions())
            (item->data().toString() == u"甲"_s ? first : second) = item;
        QVERIFY(first && second);
        QVERIFY(first->isChecked());
        QVERIFY(!second->isChecked());

        second->trigger();
        QVERIFY(second->isChecked());
        QVERIFY(!first->isChecked());
        QCOMPARE(Settings::Read(Settings::CurrentLanguage), u"乙"_s);
        QCOMPARE(script->texts(), QStringList{u"设置成功，重启软件后生效！"_s});

        second->trigger(); // the current one again: written and said again
        QCOMPARE(script->texts().size(), 2);
        QCOMPARE(Settings::Read(Settings::CurrentLanguage), u"乙"_s);
    }

    void gridShowsEntriesInRed() {
        TfrmTranslate window;
        StringGrid* grid = window.findChild<StringGrid*>("sg");
        QVERIFY(grid);
        // The title row and the three entries of 甲.
        QCOMPARE(grid->RowCount(), 4);
        QCOMPARE(grid->rowTexts(1), (QStringList{u"1"_s, u"增加"_s, u"Add"_s}));
        QCOMPARE(textColor(grid, 1, 1), QColor(Qt::red));
        QCOMPARE(textColor(grid, 2, 1), QColor(Qt::red));
        QVERIFY(textColor(grid, 0, 1) != QColor(Qt::red));
        QVERIFY(!textColor(grid, 1, 2).isValid());        // same text twice: normal colour
        QCOMPARE(textColor(grid, 2, 3), QColor(Qt::red)); // a blank value is still a difference
    }

    void editIsWrittenAtOnce() {
        TfrmTranslate window;
        window.show();
        StringGrid* grid = window.findChild<StringGrid*>("sg");
        // Model row 0 is grid row 1. Column 1 holds the built-in text, which must not be editable.
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable));
        grid->setRow(2);
        grid->setCol(2);
        // Model row 1 is grid row 2, the cell made current above. Its entry starts as 删除=删除 in the
        // normal colour, so the edit also has to turn it red.
        QVERIFY(grid->model()->setData(grid->model()->index(1, 2), u"Delete"_s, Qt::EditRole));
        QCOMPARE(LanguageHelper::GetLanguageValues().at(1), u"Delete"_s);
        QCOMPARE(textColor(grid, 2, 2), QColor(Qt::red));
    }

    // Enter writes the typed text and moves on to the custom text below, ready for typing; Enter without
    // an open cell moves on too.
    void enterMovesToTheNextCell() {
        TfrmTranslate window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        StringGrid* grid = window.findChild<StringGrid*>("sg");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 2));
        // The focused widget is asked for again at each key, because opening the cell moves the
        // focus from the grid to the cell's editor.
        for (const char key : {'P', 'l', 'u', 's'}) // the first key opens the cell, the rest go into it
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Polled, since the move to the next cell may need the event loop to run first.
        QTRY_COMPARE(grid->Row(), 2);
        QCOMPARE(grid->Col(), 2);
        QCOMPARE(LanguageHelper::GetLanguageValues().at(0), u"Plus"_s);
        QTRY_VERIFY(grid->indexWidget(grid->currentIndex()) != nullptr); // the next cell is open
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);    // leave it unchanged
        QTRY_VERIFY(grid->indexWidget(grid->currentIndex()) == nullptr);
        QVERIFY(window.isVisible());
        // Sent to the grid itself with no editor open: it moves from row 2 to row 3 and must leave
        // the second entry at 删除.
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->Row(), 3);
        QCOMPARE(LanguageHelper::GetLanguageValues().at(1), u"删除"_s);
    }

    void doubleClickRestores_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("value");
        QTest::newRow("number column") << 0 << u"增加"_s;
        QTest::newRow("built-in text") << 1 << u"增加"_s;
        QTest::newRow("custom text does nothing") << 2 << u"Add"_s;
    }
    void doubleClickRestores() {
        QFETCH(int, col);
        QFETCH(QString, value);
        TfrmTranslate window;
        window.show();
        StringGrid* grid = window.findChild<StringGrid*>("sg");
        grid->setRow(1);
        // The data rows differ in this column alone, so the double click has to go by the grid's
        // current cell.
        grid->setCol(col);
        window.sgDblClick(1);
        QCOMPARE(grid->Cells(2, 1), value);
        QCOMPARE(LanguageHelper::GetLanguageValues().at(0), value);
    }

    void refreshFollowsTheChosenLanguage() {
        TfrmTranslate window;
        StringGrid* grid = window.findChild<StringGrid*>("sg");
        // The stored setting changes while GlobalHelper::CurrentLanguage stays 甲, so the refresh
        // has to go by the setting.
        Settings::Write(Settings::CurrentLanguage, u"乙"_s);
        QCOMPARE(grid->RowCount(), 4); // still the language of the start
        QTest::mouseClick(window.findChild<QPushButton*>("btnRefresh"), Qt::LeftButton);
        // 乙 has a section but no entries, which leaves the title row.
        QCOMPARE(grid->RowCount(), 1);
    }
};

QTEST_MAIN(TestTranslateWindow)
#include "tst_translatewindow.moc"
