// The program's entry: login first, then every window once, then the event loop.
#include "app/GlobalHelper.h"
#include "app/TfrmLogin.h"
#include "core/Dialogs.h"
#include "data/AppPaths.h"
#include "data/LanguageHelper.h"
#include "data/Settings.h"
#include "maintenance/TfrmMain.h"
#include "program/WindowCatalog.h"
#include "report/ReportFonts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(TfrmMain::kProductName);
    QApplication::setQuitOnLastWindowClosed(false);

    AppPaths::SecureDataFolder();
    GlobalHelper::CurrentLanguage = Settings::Read(Settings::CurrentLanguage);
    Dialogs::LoadQtTranslations(LanguageHelper::QtLocaleFor(GlobalHelper::CurrentLanguage));
    if (!ShowLogin())
        return 0;

    // Opening the CJK fonts once here keeps the first print after start as quick as the others.
    report::PreloadFonts();

    TfrmMain mainWindow;
    mainWindow.setObjectName(QStringLiteral("TfrmMain"));
    mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));

    // Closing the main window ends the program, whatever secondary windows are open; they only hide.
    QObject::connect(&mainWindow, &TfrmMain::closed, &app, &QApplication::quit);
    mainWindow.show();
    return QApplication::exec();
}
