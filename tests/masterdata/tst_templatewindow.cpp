// The template window: the list from the template folder, refreshing it, opening the folder and
// opening the designer on a row's file (a missing file opens a new, empty template).
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include "data/AppPaths.h"
#include "designer/ReportDesigner.h"
#include "masterdata/TfrmTemplate.h"
#include "widgets/StringGrid.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

// Row 0 holds the headings, so reading starts at row 1 and a grid without templates gives an empty
// list. The names keep their display order.
QStringList gridNames(const StringGrid* grid) {
    QStringList names;
    for (int row = 1; row < grid->RowCount(); ++row)
        names << grid->Cells(1, row);
    return names;
}

// Grid rows count the heading row and the model's do not: grid row 2 is model row 1, hence the row
// - 1. visualRect answers in viewport coordinates, so the click has to go to the viewport and not
// to the grid itself.
void doubleClickRow(StringGrid* grid, int row) {
    grid->setRow(row);
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Creates an empty file, or empties an existing one. A failed QVERIFY returns from this helper
// alone: the test counts as failed, but its caller runs on.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Catches what the window hands to the desktop's file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // called open that takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// Every test declares its TestFixture before the window, so the window is destroyed first and the
// fixture outlives it.
class TestTemplateWindow : public QObject {
    Q_OBJECT

private slots:
    void listsTheTemplatesOfTheFolder() {
        TestFixture fixture;
        TfrmTemplate window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        StringGrid* grid = window.findChild<StringGrid*>(QStringLiteral("sg"));
        QVERIFY(grid);
        QCOMPARE(window.windowTitle(), QStringLiteral("设计打印模板"));
        QCOMPARE(grid->Cells(0, 0), QStringLiteral("序号"));
        QCOMPARE(grid->Cells(1, 0), QStringLiteral("模板名称"));
        const QStringList expected = QDir(AppPaths::TemplateFolder())
                                         .entryList({QStringLiteral("*.fr3")}, QDir::Files)
                                         .replaceInStrings(QStringLiteral(".fr3"), QString());
        // Guards the comparison below, which two empty sets would also pass.
        QVERIFY(expected.size() >= 7);
        const QStringList names = gridNames(grid);
        // Compared as sets, so the order of the templates is left open; the loop below checks the
        // numbering that goes with whatever order is shown.
        QCOMPARE(QSet<QString>(names.begin(), names.end()), QSet<QString>(expected.begin(), expected.end()));
        for (int row = 1; row < grid->RowCount(); ++row)
            QCOMPARE(grid->Cells(0, row), QString::number(row));
        QCOMPARE(grid->ColWidth(0), 60);
        // The name column takes what the number column and a reserve of 30 leave: a grid 580 wide
        // gives 580 - 60 - 30 = 490.
        QCOMPARE(grid->ColWidth(1), grid->width() - 60 - 30);
        window.resize(800, 400);
        // Nothing waits between the resize and this check, so the column has to follow within the
        // resize itself.
        QCOMPARE(grid->ColWidth(1), grid->width() - 60 - 30);
        QCOMPARE(grid->toolTip(), QStringLiteral("双击修改"));
    }

    void refreshReadsTheFolderAgain() {
        TestFixture fixture;
        TfrmTemplate window;
        StringGrid* grid = window.sg();
        const int before = grid->RowCount();
        touch(AppPaths::TemplateFolder() + QStringLiteral("/新模板.fr3"));
        touch(AppPaths::TemplateFolder() + QStringLiteral("/大写.FR3"));
        QCOMPARE(grid->RowCount(), before); // showing or waiting does not refresh it
        window.findChild<QPushButton*>(QStringLiteral("btnRefresh"))->click();
        // Two files came in but one row is added, because an upper-case .FR3 is not listed. The
        // window was never shown, so before + 1 also proves that its constructor had already read
        // the folder.
        QCOMPARE(grid->RowCount(), before + 1);
        QVERIFY(gridNames(grid).contains(QStringLiteral("新模板")));
        QVERIFY(!gridNames(grid).contains(QStringLiteral("大写")));
    }

    void openFolderHandsTheFolderToTheDesktop() {
        TestFixture fixture;
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        TfrmTemplate window;
        auto* button = window.findChild<QPushButton*>(QStringLiteral("btnOpenFolder"));
        button->click();
        QCOMPARE(catcher.urls.size(), 1);
        // canonicalPath resolves links on both sides, so two spellings of the same folder compare
        // equal. It needs an existing folder, so this check comes before the removal.
        QCOMPARE(QDir(catcher.urls.first().toLocalFile()).canonicalPath(),
                 QDir(AppPaths::TemplateFolder()).canonicalPath());
        QVERIFY(QDir(AppPaths::TemplateFolder()).removeRecursively());
        button->click();
        QCOMPARE(catcher.urls.size(), 1); // a missing folder: nothing happens
        window.findChild<QPushButton*>(QStringLiteral("btnRefresh"))->click();
        // Refreshing with the folder gone empties the list down to the heading row.
        QCOMPARE(window.sg()->RowCount(), 1);
        // URL handlers apply to the whole application. Left in place, this one would take the URL
        // in the next test, which needs the click to reach the platform.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // Without a file manager (the test platform opens no folder) the clerk is told what to install.
    void openFolderWithoutAFileManagerSaysWhatToInstall() {
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        TfrmTemplate window;
        window.findChild<QPushButton*>(QStringLiteral("btnOpenFolder"))->click();
        QCOMPARE(script.messages.size(), 1);
        QVERIFY2(script.messages[0].text.contains(QStringLiteral("xdg-utils")),
                 qPrintable(script.messages[0].text));
    }

    void doubleClickOpensTheDesignerOnTheRowsFile_data() {
        QTest::addColumn<bool>("deleteFirst");
        QTest::newRow("existing file") << false;
        QTest::newRow("file deleted after listing") << true;
    }
    void doubleClickOpensTheDesignerOnTheRowsFile() {
        QFETCH(bool, deleteFirst);
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        TfrmTemplate window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        StringGrid* grid = window.sg();
        const int row = 2;
        // Built while the row is still listed and before the file may be removed, since both the
        // removal and the later comparison use it.
        const QString path =
            AppPaths::TemplateFolder() + QLatin1Char('/') + grid->Cells(1, row) + QStringLiteral(".fr3");
        if (deleteFirst)
            QVERIFY(QFile::remove(path));
        report::Report seen;
        QString seenFile;
        // Runs in place of the clerk while the designer is open. The report and file name are
        // copied out because the dialog may be gone once the double click returns; Rejected closes
        // it without accepting.
        script.onDialog = [&](QDialog& dialog) {
            auto* designer = qobject_cast<report::ReportDesigner*>(&dialog);
            if (designer) {
                seen = designer->report();
                seenFile = designer->fileName();
            }
            return int(QDialog::Rejected);
        };
        doubleClickRow(grid, row);
        QCOMPARE(script.dialogsRun, QStringList{QStringLiteral("ReportDesigner")});
        QVERIFY(script.messages.isEmpty());
        // absoluteFilePath also works for a file that does not exist, where canonicalFilePath
        // would return an empty string and make the deleted case meaningless.
        QCOMPARE(QFileInfo(seenFile).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(seen.pages.size(), 1);
        if (deleteFirst) {
            QCOMPARE(seen, report::Report::newBlank()); // A4 portrait, 10 mm margins, nothing on it
            QCOMPARE(seen.pages.first().paperWidth, 210.0);
            QCOMPARE(seen.pages.first().paperHeight, 297.0);
            QCOMPARE(seen.pages.first().leftMargin, 10.0);
            QVERIFY(!QFile::exists(path)); // closing without a change writes nothing
        } else {
            QVERIFY(!seen.pages.first().bands.isEmpty());
        }
    }

    void escapeHidesTheWindow() {
        TestFixture fixture;
        TfrmTemplate window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The key goes to the list and not to the window, so Escape has to work from the control
        // the clerk is using.
        QTest::keyClick(window.sg(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestTemplateWindow)
#include "tst_templatewindow.moc"
