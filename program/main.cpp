// The program's entry: the command line, the data folder and its database, login first, then every
// window once, then the event loop.
#include "app/GlobalHelper.h"
#include "app/TfrmLogin.h"
#include "core/Dialogs.h"
#include "data/AppPaths.h"
#include "data/LanguageHelper.h"
#include "data/Settings.h"
#include "program/StartUp.h"
#include "report/ReportFonts.h"
#include "shell/TfrmMain.h"
#include "shell/WindowCatalog.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    // --help and --version answer without a display (the manual page is made from them at build time).
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    const StartUp::CommandLine early = StartUp::ParseCommandLine(rawArguments);
    if (early.help || early.version) {
        std::fputs((early.help ? StartUp::HelpText() : StartUp::VersionText()).toUtf8().constData(), stdout);
        return 0;
    }
    if (early.backup) {
        // The nightly backup runs from a timer: no display, no login.
        QCoreApplication console(argc, argv);
        if (!early.error.isEmpty()) {
            std::fprintf(stderr, "lanting-receipt: %s\n", qPrintable(early.error));
            return 2;
        }
        return StartUp::RunBackupCommand(early);
    }

    // Without a display Qt would abort; the self-test draws its windows off screen instead.
    if (const QString missing = StartUp::MissingDisplay(rawArguments); !missing.isEmpty()) {
        if (!early.selfTest) {
            std::fprintf(stderr, "lanting-receipt: %s\n", missing.toUtf8().constData());
            return 1;
        }
        StartUp::UseOffscreenPlatform();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(TfrmMain::kProductName);
    QApplication::setApplicationVersion(QStringLiteral(LANTING_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("cn.lanting.receipt"));
    QApplication::setWindowIcon(StartUp::ProgramIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    const StartUp::CommandLine line = StartUp::ParseCommandLine(QApplication::arguments());
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "lanting-receipt: %s\nTry 'lanting-receipt --help'.\n", qPrintable(line.error));
        return 2;
    }

    bool loginShown = false;
    if (line.selfTest && !StartUp::BeginSelfTest(&loginShown))
        return 1;
    if (!StartUp::PrepareDataFolder(line.dataDir))
        return 1;
    AppPaths::SecureDataFolder();
    StartUp::WarnIfDataReadOnly();
    GlobalHelper::CurrentLanguage = Settings::Read(Settings::CurrentLanguage);
    Dialogs::LoadQtTranslations(LanguageHelper::QtLocaleFor(GlobalHelper::CurrentLanguage));
    if (!StartUp::UpgradeDatabase())
        return 1;
    if (!ShowLogin())
        return line.selfTest && (!loginShown || StartUp::SelfTestSawMessage()) ? 1 : 0;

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
