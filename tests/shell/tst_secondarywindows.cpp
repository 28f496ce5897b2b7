// Every secondary window, opened from the main window's menu on a 1366×768 screen, stands wholly inside
// the screen at its first showing and centred on the main window as far as the screen allows, wherever
// the main window stands. The small tool windows have only a close button in their frame.
#include "data/Settings.h"
#include "shell/WindowCatalog.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
constexpr QSize kScreen{1366, 768};
} // namespace

class TestSecondaryWindows : public QObject {
    Q_OBJECT

    // The one window of the main window that is showing; null when none or more than one.
    static QWidget* shownWindow(const QWidget& mainWindow) {
        QWidget* shown = nullptr;
        for (QWidget* child : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() || !child->isVisible())
                continue;
            if (shown)
                return nullptr;
            shown = child;
        }
        return shown;
    }

    // On one axis: centred on the owner (within what the frame estimate may shift), unless centring
    // would cross an edge of the area; then against that edge (within the same estimate).
    static bool placedOnAxis(int ownerCentre, int start, int length, int areaStart, int areaEnd, int slack) {
        const int centredStart = ownerCentre - length / 2;
        if (centredStart < areaStart)
            return start - areaStart <= 2 * slack;
        if (centredStart + length - 1 > areaEnd)
            return areaEnd - (start + length - 1) <= 2 * slack;
        return std::abs(start - centredStart) <= slack;
    }

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(QPoint(0, 0), kScreen));
    }

    void opensInsideTheScreenCentredOnTheMainWindow_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QPoint>("mainAt");
        const struct {
            const char* name;
            QPoint at;
        } placements[] = {{"main window at the top left", {0, 0}},
                          {"main window pushed right and down", {600, 400}},
                          {"main window pushed left and up", {-700, -500}}};
        for (const char* item : {"mniUserMgr", "mniBackupDatabase", "mniRestoreDatabase", "mniTranslate",
                                 "mniReceiptNO", "mniCashieer", "mniRemark", "mniTemplate", "mniPrintSetting",
                                 "mniStatDelivery", "mniStatSale", "mniHelp"})
            for (const auto& placement : placements)
                QTest::addRow("%s, %s", item, placement.name) << QString::fromLatin1(item) << placement.at;
    }
    void opensInsideTheScreenCentredOnTheMainWindow() {
        QFETCH(QString, item);
        QFETCH(QPoint, mainAt);
        TestFixture fixture;
        DialogScript& script = DialogScript::Install();
        TfrmMain mainWindow;
        mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));
        mainWindow.show();
        mainWindow.move(mainAt);
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        auto* action = mainWindow.findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
        QWidget* window = shownWindow(mainWindow);
        QVERIFY2(window, "exactly one secondary window is shown");
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const QRect available = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(available.contains(frame),
                 qPrintable(
                     u"%1,%2 %3×%4"_s.arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        const QPoint centre = mainWindow.frameGeometry().center();
        const QSize slack = ScreenFit::kFrameAllowance / 2 + QSize(1, 1);
        const QString where = u"at %1,%2, main window centre %3,%4"_s.arg(frame.x())
                                  .arg(frame.y())
                                  .arg(centre.x())
                                  .arg(centre.y());
        QVERIFY2(placedOnAxis(centre.x(), frame.x(), frame.width(), available.left(), available.right(),
                              slack.width()),
                 qPrintable(where));
        QVERIFY2(placedOnAxis(centre.y(), frame.y(), frame.height(), available.top(), available.bottom(),
                              slack.height()),
                 qPrintable(where));
        script.messages.clear(); // what a window says when it loads is not this test's business
    }

    void toolWindowsHaveOnlyACloseButton() {
        TestFixture fixture;
        DialogScript::Install();
        TfrmMain mainWindow;
        mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));
        const SecondaryWindows& windows = mainWindow.secondaryWindows();
        for (QWidget* window : {windows.DatabaseBackup, windows.DatabaseRestore, windows.Help}) {
            const Qt::WindowFlags flags = window->windowFlags();
            QVERIFY(flags & Qt::CustomizeWindowHint); // only the buttons asked for
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QVERIFY2(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                Qt::WindowContextHelpButtonHint)),
                     qPrintable(window->objectName() + u" %1"_s.arg(int(flags), 0, 16)));
            QCOMPARE(window->minimumSize(), window->maximumSize());
        }
    }
};

// The offscreen platform is given a screen of the size of a small desk computer's before it starts.
int main(int argc, char* argv[]) {
    QTemporaryDir dir;
    const QString config = dir.filePath(u"screen.json"_s);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QStringLiteral(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": %1, "height": %2,
                                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(kScreen.width())
                   .arg(kScreen.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestSecondaryWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secondarywindows.moc"
