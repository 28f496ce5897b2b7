// The program's entry: login first, then every window once, then the event loop.
#include "app/GlobalHelper.h"
#include "app/TfrmLogin.h"
#include "data/Settings.h"
#include "maintenance/TfrmMain.h"
#include "masterdata/TfrmTemplate.h"
#include "receipts/TfrmReceiptNO.h"
#include "report/ReportFonts.h"
#include "stats/TfrmStatReceipt.h"
#include "stats/TfrmStatSale.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(TfrmMain::kProductName);
    QApplication::setQuitOnLastWindowClosed(false);

    GlobalHelper::CurrentLanguage = Settings::Read(Settings::CurrentLanguage);
    if (!ShowLogin())
        return 0;

    // Opening the CJK fonts once here keeps the first print after start as quick as the others.
    report::PreloadFonts();

    TfrmMain mainWindow;
    mainWindow.setObjectName(QStringLiteral("TfrmMain"));
    SecondaryWindows windows; // each window joins here, in the start-up order, as it is built
    windows.StatSale = new TfrmStatSale(&mainWindow);
    windows.StatReceipt = new TfrmStatReceipt(&mainWindow);
    windows.Template = new TfrmTemplate(&mainWindow);
    windows.ReceiptNO = new TfrmReceiptNO(&mainWindow);
    mainWindow.setSecondaryWindows(windows);

    // Closing the main window ends the program, whatever secondary windows are open; they only hide.
    QObject::connect(&mainWindow, &TfrmMain::closed, &app, &QApplication::quit);
    mainWindow.show();
    return QApplication::exec();
}
