/*
 * Takes the program from its command line to the point where the login can open, and runs the
 * unattended backup and the self-test. PrepareDataFolder comes before the read-only check and the
 * schema upgrade, because it settles the folder that AppPaths answers for. Start failures go
 * through tell to standard error and to Dialogs. The two unattended runs first install
 * ConsoleDialogs as the handler, so no message or window waits for a person, and selfTestMessage
 * remembers that one was refused.
 */
#include "program/StartUp.h"

#include "core/Dialogs.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/SchemaUpgrade.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/ScheduledBackup.h"
#include "maintenance/TemporaryLeftovers.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

// The icons are compiled into this static library, whose resources need registering by hand.
static void registerIcons() {
    // The static initialiser runs the registration once, however often icons are asked for. The
    // function stays outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace StartUp {
namespace {

// Set by BeginSelfTest and not cleared again; it keeps tell and UpgradeDatabase from printing a
// text that ConsoleDialogs prints too.
bool selfTestRunning = false;
bool selfTestMessage = false; // a message or window was refused by ConsoleDialogs

void printError(const QString& text) {
    std::fprintf(stderr, "lanting-receipt: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// Why the program cannot start, in a message box and for whoever started it from a terminal.
void tell(const QString& why) {
    if (!selfTestRunning) // the self-test's messages go to standard error anyway
        printError(why);
    Dialogs::ShowErrorMsg(why);
}

// For a run without a person to answer (the self-test, the command-line backup): every message and modal
// window is written to standard error and answered No or cancelled at once, and remembered. The one
// window named shownWindow runs for real: the self-test watches for the login window.
class ConsoleDialogs : public Dialogs::Handler {
public:
    explicit ConsoleDialogs(QString shownWindow = {}) : m_shownWindow(std::move(shownWindow)) {}
    bool message(Dialogs::MessageKind, const QString& title, const QString& text) override {
        selfTestMessage = true;
        printError(title + QStringLiteral("：") + text);
        return false;
    }
    QString openFileName(const QString& caption, const QString&, const QString&) override {
        return refuse(caption);
    }
    QString saveFileName(const QString& caption, const QString&, const QString&) override {
        return refuse(caption);
    }
    QString existingDirectory(const QString& caption, const QString&) override { return refuse(caption); }
    QString typedAnswer(const QString& title, const QString&) override { return refuse(title); }
    int execDialog(QDialog& dialog) override {
        // The backup run names no window. Without the emptiness test a dialog that has no object
        // name would match the empty m_shownWindow and block in exec.
        if (!m_shownWindow.isEmpty() && dialog.objectName() == m_shownWindow)
            return dialog.exec();
        refuse(dialog.windowTitle());
        return QDialog::Rejected;
    }

private:
    QString m_shownWindow;

    static QString refuse(const QString& caption) {
        selfTestMessage = true;
        printError(QStringLiteral("无人操作，不打开窗口“%1”").arg(caption));
        return {};
    }
};

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    // Starts at 1 to skip the program's name. An error does not end the loop, so with several
    // mistakes the last one is reported, and a repeated option keeps its last value.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            line.help = true;
        else if (argument == QLatin1String("-v") || argument == QLatin1String("--version"))
            line.version = true;
        else if (argument == QLatin1String("--self-test"))
            line.selfTest = true;
        else if (argument == QLatin1String("--backup")) {
            line.backup = true;
            // The folder is optional, so the next word is taken only when it does not look like an
            // option: "--backup --data-dir /x" leaves backupFolder empty and still reads
            // --data-dir. A folder whose name starts with "-" needs the "--backup=" form.
            if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-')))
                line.backupFolder = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--backup="))) {
            line.backup = true;
            // Nothing after the equals sign leaves the folder empty, which means the configured
            // one.
            line.backupFolder = argument.mid(QStringLiteral("--backup=").size());
        } else if (argument.startsWith(QLatin1String("--data-dir=")))
            line.dataDir = argument.section(QLatin1Char('='), 1);
        else if (argument == QLatin1String("--data-dir") && i + 1 < arguments.size())
            line.dataDir = arguments.at(++i);
        else if (argument == QLatin1String("--data-dir"))
            line.error = QStringLiteral("--data-dir needs a folder");
        else
            line.error = QStringLiteral("unknown argument: %1").arg(argument);
    }
    // "--data-dir=" with nothing behind it leaves dataDir empty, the same as when the option is
    // not given, so it is looked for separately. An error already found is kept.
    if (line.error.isEmpty() && arguments.contains(QStringLiteral("--data-dir=")))
        line.error = QStringLiteral("--data-dir needs a folder");
    return line;
}

QString VersionText() {
    // LANTING_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    return QStringLiteral("lanting-receipt " LANTING_VERSION "\n");
}

QString HelpText() {
    return QStringLiteral(
        "Usage: lanting-receipt [OPTION]...\n"
        "澜汀收据 (Lanting Receipt): check-in receipts for hotels and guesthouses.\n"
        "\n"
        "Options:\n"
        "  -h, --help          show this help and exit\n"
        "  -v, --version       show the version and exit\n"
        "      --data-dir DIR  keep the database, settings, language files and templates in DIR\n"
        "                      (created from the installed files when missing)\n"
        "      --self-test     start as usual, report whether the login window came up, and quit;\n"
        "                      messages go to standard error and fail it, and it needs no display\n"
        "      --backup [FOLDER]  back up the database into FOLDER (or the configured backup\n"
        "                      folder) without a display or login, print the backup's path and\n"
        "                      quit; encrypted when [Backup] Recipient is set, and the oldest of\n"
        "                      this command's own backups beyond [Backup] Keep (30) are removed\n"
        "\n"
        "Environment:\n"
        "  LANTING_RECEIPT_DATA_DIR  the data folder when --data-dir is not given\n"
        "\n"
        "Files:\n"
        "  The data folder is Data/ beside the executable when there is one (a portable copy),\n"
        "  otherwise $XDG_DATA_HOME/lanting-receipt/Data (~/.local/share/lanting-receipt/Data),\n"
        "  laid out on first start from /usr/share/lanting-receipt. Unless the settings name another,\n"
        "  backups go to 澜汀收据（备份目录） beside that data folder (in the home folder for a\n"
        "  portable copy).\n");
}

bool PrepareDataFolder(const QString& requested) {
    const QString folder = AppPaths::ChooseDataFolder(requested);
    if (folder == AppPaths::DataFolder())
        return true; // a program folder's own Data/ is used exactly as it is
    AppPaths::SetDataFolder(folder);
    // The answer is the reason for a failure, so an empty text means that the folder is ready.
    const QString failure = AppPaths::SeedDataFolder(folder, AppPaths::SharedFilesFolder());
    if (failure.isEmpty())
        return true;
    tell(QStringLiteral("数据目录“%1”无法使用：%2").arg(folder, failure));
    return false;
}

bool WarnIfDataReadOnly() {
    // Receipts kept on a server do not depend on the data folder being writable.
    if (ADOHelper::UsesServer())
        return true;
    const QString problem = AppPaths::DataWriteProblem();
    if (problem.isEmpty())
        return true;
    tell(AppPaths::ReadOnlyDataMessage(problem));
    return false;
}

bool UpgradeDatabase() {
    // What an interrupted backup or restore left goes before anything else reads the folders.
    TemporaryLeftovers::RemoveAtStart(QFileInfo(AppPaths::DatabaseFile()).absolutePath(),
                                      DatabaseBackup::BackupFolder());
    // Handed over as a callback, so the backup folder and the time are read when the upgrade asks
    // for the backup, not here.
    const auto backup = [] {
        return DatabaseBackup::RunBackupBeforeUpgrade(DatabaseBackup::BackupFolder(),
                                                      QDateTime::currentDateTime());
    };
    const bool onServer = ADOHelper::UsesServer();
    const SchemaUpgrade::Outcome outcome =
        onServer ? SchemaUpgrade::UpgradeServer(ADOHelper::GetConnString(ADOHelper::kPostgreSql), backup)
                 : SchemaUpgrade::UpgradeSqlite(AppPaths::DatabaseFile(), backup);
    if (outcome.usable() && !outcome.message.isEmpty()) {
        // What the upgrade changed in the rows (renumbered receipts): the clerk should know.
        if (!selfTestRunning)
            printError(outcome.message);
        Dialogs::ShowTipMsg(outcome.message);
    }
    // Unreachable lets the start go on although nothing was upgraded; other unusable outcomes are
    // told and end it.
    if (outcome.usable() || outcome.kind == SchemaUpgrade::Outcome::Unreachable)
        return true;
    tell(outcome.message);
    return false;
}

int RunBackupCommand(const CommandLine& line) {
    // Installed before the first step that may call tell: this run has only a QCoreApplication,
    // which cannot show a message box.
    Dialogs::SetHandler(std::make_unique<ConsoleDialogs>());
    if (!PrepareDataFolder(line.dataDir))
        return 1;
    AppPaths::SecureDataFolder();
    const ScheduledBackup::Outcome outcome =
        ScheduledBackup::Run(line.backupFolder, QDateTime::currentDateTime());
    if (!outcome.done) {
        std::fprintf(stderr, "lanting-receipt: 备份数据失败：%s\n", qPrintable(outcome.failure));
        return 1;
    }
    // The path goes to standard output and failures to standard error, so a script can capture the
    // path alone.
    std::fprintf(stdout, "%s\n", qPrintable(outcome.file));
    return 0;
}

QIcon ProgramIcon() {
    // The ":/icons/" paths below resolve only once the resources are registered.
    registerIcons();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/lanting-receipt-%1.png").arg(size));
    return icon;
}

QString MissingDisplay(const QStringList& arguments) {
    // One variable with a value is enough; one set to an empty text counts as not set.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return {};
    // QApplication removes "-platform" from its own argument list, so the caller has to pass the
    // raw arguments for this test to find it.
    if (arguments.contains(QStringLiteral("-platform")))
        return {};
    return QStringLiteral("没有可用的图形显示（DISPLAY、WAYLAND_DISPLAY 都未设置），无法打开窗口。");
}

void UseOffscreenPlatform() {
    // Works only before the QApplication is constructed, which reads the variable to choose its
    // platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool SelfTestSawMessage() {
    // Nothing resets the flag, so a single message since the handler was installed is enough.
    return selfTestMessage;
}

namespace {

// Without a font for Chinese every caption of the login window would show as boxes.
bool canShowChinese() {
    // The font database needs the application object, one reason why BeginSelfTest cannot run
    // earlier.
    return !QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty();
}

// The deadline holds however the start is held up: a statement waiting for a server blocks the event
// loop, not the alarm.
void selfTestDeadline(int) {
    static const char kLate[] = "login window not shown in time\n";
    // A signal handler may call only async-signal-safe functions, hence write and _exit in place
    // of stdio and exit. The size less 1 leaves out the terminating zero.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLate, sizeof kLate - 1);
    ::_exit(1);
}

void watchForLogin(bool* shown) {
    // The alarm is set to 10 - 1 = 9 seconds, so the process ends with its own message inside the
    // promised limit.
    std::signal(SIGALRM, selfTestDeadline);
    ::alarm(kSelfTestSeconds - 1);
    // Started before the login exists: the timer keeps firing inside the dialog's own modal event
    // loop and looks for the window every 50 ms. The variable behind shown must therefore outlive
    // this function.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, shown] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* login = qobject_cast<QDialog*>(window);
            // The object name has to be the one given to ConsoleDialogs in BeginSelfTest; with a
            // different name there the login would be refused and not appear.
            if (!login || login->objectName() != QLatin1String("TfrmLogin") || !login->isVisible())
                continue;
            std::fputs("login window shown\n", stdout);
            std::fflush(stdout);
            *shown = true;
            ::alarm(0); // what is left is the ordinary end
            // Stopped before the login closes, so no later tick reports it again. The rejection
            // ends the dialog as a cancelled login, which makes main return.
            timer->stop();
            login->reject();
            return;
        }
    });
    timer->start(50);
}

} // namespace

bool BeginSelfTest(bool* shown) {
    selfTestRunning = true;
    // In place before the data folder and the database are touched, so that a message from those
    // steps is printed and counted instead of waiting for a click.
    Dialogs::SetHandler(std::make_unique<ConsoleDialogs>(QStringLiteral("TfrmLogin")));
    if (!canShowChinese()) {
        printError(QStringLiteral("没有能显示中文的字体，登录窗口的文字会显示成方框。请安装 fonts-noto-cjk、"
                                  "fonts-wqy-microhei 或 fonts-wqy-zenhei。"));
        return false;
    }
    // The deadline runs from here and so also covers preparing the folder and upgrading the
    // database.
    watchForLogin(shown);
    return true;
}

} // namespace StartUp
