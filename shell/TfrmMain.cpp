/*
 * Runs the main window: it holds the receipt panel, and its menus and title-bar items lead to the
 * other windows and commands. Several menus pass the clicked action to one handler, which picks
 * the command by the number in the action's data. Most secondary windows arrive through
 * setSecondaryWindows, which also enables the items that have a window; the receipt-number window
 * can be built on demand. Showing the window loads the receipts once, a change of its state is
 * saved for the next start, and closing it runs the backup and then the close action.
 */
#include "shell/TfrmMain.h"

#include "app/ApplyLanguage.h"
#include "app/DesktopLaunch.h"
#include "app/GlobalHelper.h"
#include "app/SecondaryWindow.h"
#include "app/TfrmLogin.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "data/AppPaths.h"
#include "data/LanguageHelper.h"
#include "data/Settings.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/GuestPurge.h"
#include "maintenance/ServerCopy.h"
#include "maintenance/Skins.h"
#include "maintenance/TfrmDatabaseBackup.h"
#include "maintenance/TfrmPurgeGuests.h"
#include "receipts/ReceiptPanel.h"
#include "receipts/TfrmReceiptNO.h"
#include "shell/RestoredElsewhere.h"
#include "stats/TfrmStatReceipt.h"
#include "ui_TfrmMain.h"
#include "widgets/ScreenFit.h"
#include "widgets/StringGrid.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDate>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>

namespace {

// A null action gives -1, and data that is missing or not a number gives 0. The menu handlers
// ignore both, except that mniSkinClick takes 0 as a skin name.
int tagOf(const QAction* item) {
    return item ? item->data().toInt() : -1;
}

// One spacer on either side of the title-bar items takes up the spare width, which keeps the items
// in the middle.
QWidget* expandingSpacer(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TfrmMain>()) {
    ui->setupUi(this);

    // Title-bar items, centred: the calculator and the current user.
    m_calculatorItem = new QToolButton(ui->tlbr1);
    m_calculatorItem->setObjectName(QStringLiteral("tlbr1Items0"));
    m_calculatorItem->setText(QStringLiteral("计算器"));
    m_calculatorItem->setToolTip(QStringLiteral("打开系统计算器"));
    m_userItem = new QLabel(ui->tlbr1);
    m_userItem->setObjectName(QStringLiteral("tlbr1Items1"));
    ui->tlbr1->addWidget(expandingSpacer(ui->tlbr1));
    ui->tlbr1->addWidget(m_calculatorItem);
    ui->tlbr1->addSeparator();
    ui->tlbr1->addWidget(m_userItem);
    ui->tlbr1->addWidget(expandingSpacer(ui->tlbr1));
    connect(m_calculatorItem, &QToolButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmMain::tlbr1Items0Click));

    // QMenu::triggered passes on the chosen action, so one connection serves a whole menu.
    // ErrorGuard::Run wraps the call because exceptions must not travel through Qt's signal
    // delivery.
    auto dispatch = [this](void (TfrmMain::*handler)(QAction*)) {
        return [this, handler](QAction* item) { ErrorGuard::Run([&] { (this->*handler)(item); }); };
    };
    connect(ui->mniSystem, &QMenu::triggered, this, dispatch(&TfrmMain::mniSystemClick));
    connect(ui->mniBaseData, &QMenu::triggered, this, dispatch(&TfrmMain::mniBaseDataClick));
    connect(ui->mniStat, &QMenu::triggered, this, dispatch(&TfrmMain::mniStatClick));
    connect(ui->mniSkin, &QMenu::triggered, this, dispatch(&TfrmMain::mniSkinClick));
    connect(ui->mniTemplate, &QAction::triggered, this,
            ErrorGuard::Guarded(this, &TfrmMain::mniTemplateClick));
    connect(ui->mniPrintSetting, &QAction::triggered, this,
            ErrorGuard::Guarded(this, &TfrmMain::mniPrintSettingClick));
    connect(ui->mniCardReader, &QAction::triggered, this,
            ErrorGuard::Guarded(this, &TfrmMain::mniCardReaderClick));
    connect(ui->mniHelp, &QAction::triggered, this, ErrorGuard::Guarded(this, &TfrmMain::mniHelperClick));

    new RestoredElsewhere(this);

    // Creation steps, in order.
    GlobalHelper::CurrentLanguage = Settings::Read(Settings::CurrentLanguage);
    // Needs CurrentLanguage to be set already, since it decides which item starts out ticked.
    BuildLanguageMenu();
    m_receipts = new ReceiptPanel(ui->pnlReceipts); // sets up the guest and history grids
    ui->layoutReceipts->addWidget(m_receipts);
    connect(m_receipts, &ReceiptPanel::receiptNOWindowRequested, this,
            ErrorGuard::Guarded(this, &TfrmMain::ShowReceiptNOWindow));
    // The guests' identity-number check speaks in the status line until the lines pass again.
    connect(m_receipts, &ReceiptPanel::guestCheckChanged, this, [this](const QString& message) {
        if (message.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(message);
    });
    // Shares the status bar's one temporary message with the guest check, so the later text
    // replaces the earlier.
    connect(m_receipts, &ReceiptPanel::cardReadReported, this,
            [this](const QString& message) { statusBar()->showMessage(message); });
    ApplySavedSkin();
    SetMainTitle();
    EnableWindowItems();
    ApplyLanguage(this);
    // Looked up once and kept, so the user label stays in the language of this start even after
    // mniLanguageItemClick has changed CurrentLanguage.
    m_currentUserText = LanguageText(RunTimeTexts::kCurrentUser);
    ScreenFit::FitToScreen(this); // after the texts: a longer translation may raise the minimum
    if (Settings::Read(Settings::WindowState) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setSecondaryWindows(const SecondaryWindows& windows) {
    m_windows = windows;
    if (auto* receiptNO = qobject_cast<TfrmReceiptNO*>(m_windows.ReceiptNO))
        receiptNO->setReceiptNOField(m_receipts->receiptNOField());
    EnableWindowItems();
}

void TfrmMain::EnableWindowItems() {
    // An item whose window is not built is disabled rather than silently dead. The receipt-number
    // item is always there: it builds its window when there is none.
    const struct {
        // A row ties a menu action to the SecondaryWindows member it needs, and the loop reads
        // that member of m_windows through the member pointer. A new window needs a row here as
        // well as a call in its click handler.
        QAction* item;
        QWidget* SecondaryWindows::*window;
    } items[] = {
        {ui->mniUserMgr, &SecondaryWindows::User},
        {ui->mniBackupDatabase, &SecondaryWindows::DatabaseBackup},
        {ui->mniRestoreDatabase, &SecondaryWindows::DatabaseRestore},
        {ui->mniTranslate, &SecondaryWindows::Translate},
        {ui->mniCashieer, &SecondaryWindows::Room},
        {ui->mniRemark, &SecondaryWindows::Remark},
        {ui->mniTemplate, &SecondaryWindows::Template},
        {ui->mniPrintSetting, &SecondaryWindows::PrintSetting},
        {ui->mniCardReader, &SecondaryWindows::CardReader},
        {ui->mniStatDelivery, &SecondaryWindows::StatReceipt},
        {ui->mniStatSale, &SecondaryWindows::StatSale},
        {ui->mniHelp, &SecondaryWindows::Help},
        {ui->mniAuditLog, &SecondaryWindows::AuditLog},
        {ui->mniPurgeGuests, &SecondaryWindows::PurgeGuests},
        {ui->mniBackupKey, &SecondaryWindows::BackupKey},
    };
    for (const auto& entry : items)
        entry.item->setEnabled(m_windows.*entry.window != nullptr);
}

void TfrmMain::ShowReceiptNOWindow() {
    if (!m_windows.ReceiptNO) {
        auto* window = new TfrmReceiptNO(this);
        window->setReceiptNOField(m_receipts->receiptNOField());
        // Stored with the other windows, so the next call shows this same window instead of
        // building a second one.
        m_windows.ReceiptNO = window;
    }
    ShowSecondary(m_windows.ReceiptNO);
}

void TfrmMain::SetMainTitle() {
    setWindowTitle(kProductName + QLatin1Char(' ') + kVersion);
}

void TfrmMain::ApplySavedSkin() {
    const bool active = Settings::Read(Settings::ActiveSkin);
    Skins::SetActive(active);
    ui->mniActiveSkin->setChecked(active);
    const QString skin = Settings::Read(Settings::Skin);
    // The setting holds the bare name that the menu shows; the suffix is added just for Skins.
    Skins::SetSkin(skin + Skins::kInternalSuffix);
    for (QAction* item : ui->mniSkin->actions())
        if (item->text() == skin)
            item->setChecked(true);
}

void TfrmMain::mniSkinClick(QAction* item) {
    switch (tagOf(item)) {
    case 1: // the click has already flipped the tick
        Skins::SetActive(item->isChecked());
        Settings::Write(Settings::ActiveSkin, item->isChecked());
        break;
    case 0: {
        // Skinning stays as it is: a skin chosen while it is off shows when it is switched on.
        const QList<QAction*> items = ui->mniSkin->actions();
        // Starting at 1 leaves the first item's tick alone. The clicked item loses its tick here
        // too and gets it back below, so choosing the skin already in use does not leave it
        // unticked.
        for (qsizetype i = 1; i < items.size(); ++i)
            items[i]->setChecked(false);
        Settings::Write(Settings::Skin, item->text());
        Skins::SetSkin(item->text() + Skins::kInternalSuffix);
        item->setChecked(true);
        break;
    }
    default:
        break;
    }
}

void TfrmMain::BuildLanguageMenu() {
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const QString& name : LanguageHelper::GetLanguageList()) {
        QAction* item = ui->mniLanguage->addAction(name);
        // A language is shown by its own name in every language.
        item->setData(name);
        item->setProperty("plainText", true);
        item->setCheckable(true);
        item->setChecked(name == GlobalHelper::CurrentLanguage);
        group->addAction(item);
    }
    connect(group, &QActionGroup::triggered, this,
            [this](QAction* item) { ErrorGuard::Run([&] { mniLanguageItemClick(item); }); });
}

void TfrmMain::mniLanguageItemClick(QAction* item) {
    const QString name = item->data().toString();
    // Code that reads the language from now on sees the new one, while the texts the constructor
    // has already applied to this window stay as they are.
    GlobalHelper::CurrentLanguage = name;
    for (QAction* other : ui->mniLanguage->actions())
        other->setChecked(other == item);
    Settings::Write(Settings::CurrentLanguage, name);
    Dialogs::ShowPlainMsg(QStringLiteral("设置成功，重启软件后生效！"));
}

// Qt does not support exceptions that leave an event handler, so FormShow runs inside ErrorGuard.
void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    ErrorGuard::Run([this] { FormShow(); });
}

void TfrmMain::FormShow() {
    DatabaseBackup::LoadBackupFolder();
    ShowCurrentUser();
    // The receipts load once per run, not again when the window comes back from the task bar.
    if (!m_receiptsLoaded) {
        // Set before the load, so a load that throws is not repeated at the next show; the backup
        // notice is then passed over as well.
        m_receiptsLoaded = true;
        m_receipts->FormShow();
        ShowBackupNotice();
    }
}

// Runs on show, on activation and after a switch of user, so it must bear repetition: the warning
// label is found again by its object name, and later calls just show or hide it. The two-text form
// of arg fills both places in one pass, so a name containing %2 is not filled in a second time.
void TfrmMain::ShowCurrentUser() {
    m_userItem->setText(m_currentUserText.arg(GlobalHelper::CurrentRealName, GlobalHelper::CurrentPower));
    // A postponed password is a standing warning, not a message that the next one replaces.
    auto* warning = statusBar()->findChild<QLabel*>(QStringLiteral("lblPasswordWarning"));
    if (!warning && GlobalHelper::CurrentPasswordEmpty) {
        warning =
            new QLabel(QStringLiteral("管理员 admin 还没有设置密码，请在“用户管理”中设置。"), statusBar());
        warning->setObjectName(QStringLiteral("lblPasswordWarning"));
        statusBar()->addPermanentWidget(warning);
    }
    if (warning)
        warning->setVisible(GlobalHelper::CurrentPasswordEmpty);
}

// The order matters. The question comes before anything is changed, so declining leaves the
// session as it was. Windows are hidden and the statistics grid is emptied before the login
// appears, and the panel is told last, once the new user has logged in.
void TfrmMain::SwitchUser() {
    if (m_receipts->HoldsUnsavedReceipt() &&
        !Dialogs::ShowDangerConfirmMsg(
            QStringLiteral("编辑区的收据尚未保存，切换用户后将清空。\r仍然切换用户吗？")))
        return;
    // The windows open for the user who leaves close; each reads the rights anew when it is shown again.
    const auto owned = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The direct children also include parts of the main window itself, such as its status bar;
    // isWindow() picks out the separate windows. They are hidden and not deleted, so the pointers
    // in m_windows remain usable.
    for (QWidget* window : owned)
        if (window->isWindow())
            window->hide();
    // Identity numbers are masked as they are read: the guests read for the last user go with them.
    if (auto* stat = qobject_cast<TfrmStatReceipt*>(m_windows.StatReceipt))
        stat->sgDetail()->clearRows();
    // Giving up the login ends the program through close(), so closeEvent still gets to run the
    // backup.
    if (!ShowLogin()) {
        close();
        return;
    }
    ShowCurrentUser();
    m_receipts->UserChanged();
}

void TfrmMain::ShowBackupNotice() {
    // Closing shows nothing, so a failed backup at the last closing is told here, once.
    const QString failure = DatabaseBackup::TakeClosingFailure();
    if (failure.isEmpty())
        return;
    auto* notice = new QLabel(QStringLiteral("上次自动备份失败：") + failure, statusBar());
    notice->setObjectName(QStringLiteral("lblBackupNotice"));
    // An ordinary status-bar widget is covered while a temporary message shows and returns
    // afterwards, unlike the password warning, which is added as a permanent widget.
    statusBar()->addWidget(notice, 1);
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        RememberWindowState();
    else if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ShowCurrentUser(); // back from the user window, where a password may have been set
}

// A maximized window that is then minimized carries both flags. Returning early leaves the stored
// 1 untouched, so the next start opens maximized, and a minimized state is not saved.
void TfrmMain::RememberWindowState() {
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    Settings::Write(Settings::WindowState, (state & Qt::WindowMaximized) ? 1 : 0);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The backup at every close; whatever becomes of it, the program still ends.
    if (auto* backup = qobject_cast<TfrmDatabaseBackup*>(m_windows.DatabaseBackup))
        ErrorGuard::Run([backup] { backup->BackupAtClose(); });
    // Guarded apart from the backup, so a backup that throws does not keep the close action from
    // running.
    if (m_closeAction)
        ErrorGuard::Run(m_closeAction);
    event->accept();
    emit closed();
}

// Also serves a window that is already open, which raise and activateWindow bring to the front.
// The place is set before show(), so the window does not appear in one spot and then jump. A null
// pointer is ignored.
void TfrmMain::ShowSecondary(QWidget* window) {
    if (!window)
        return;
    SecondaryWindow::PlaceForShowing(window); // whatever the window manager would choose
    window->show();
    window->raise();
    window->activateWindow();
}

void TfrmMain::tlbr1Items0Click() {
    // The desktop's calculator, whichever of the usual ones is installed.
    DesktopLaunch::StartFirstOf({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                 QStringLiteral("galculator"), QStringLiteral("mate-calc"),
                                 QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")},
                                QStringLiteral("计算器"), DesktopLaunch::kCalculatorPackages);
}

// The case numbers must equal the data values of the menu's actions; a number without a case does
// nothing. Commands 4 and 6 call their modules directly and use no secondary window.
void TfrmMain::mniSystemClick(QAction* item) {
    switch (tagOf(item)) {
    case 1:
        ShowSecondary(m_windows.User);
        break;
    case 2:
        ShowSecondary(m_windows.DatabaseBackup);
        break;
    case 3:
        ShowSecondary(m_windows.DatabaseRestore);
        break;
    case 4:
        DatabaseBackup::OpenBackupFolder();
        break;
    case 5:
        ShowSecondary(m_windows.Translate);
        break;
    case 6:
        ServerCopy::CopyToServerCommand(this);
        break;
    case 7:
        // The right is checked at the click, because EnableWindowItems goes by the window's
        // existence alone and SwitchUser can change the user during the run.
        if (GlobalHelper::IsAdministrator())
            ShowSecondary(m_windows.AuditLog);
        else
            Dialogs::ShowTipMsg(QStringLiteral("只有管理员可以查看操作日志。"));
        break;
    case 8:
        // The window is handed to PurgeCommand instead of being shown from here; when there is
        // none, the cast gives null and nothing happens.
        if (auto* choice = qobject_cast<TfrmPurgeGuests*>(m_windows.PurgeGuests))
            GuestPurge::PurgeCommand(*choice, QDate::currentDate());
        break;
    case 9:
        if (GlobalHelper::IsAdministrator())
            ShowSecondary(m_windows.BackupKey);
        else
            Dialogs::ShowTipMsg(QStringLiteral("只有管理员可以设置备份加密。"));
        break;
    case 10:
        SwitchUser();
        break;
    default:
        break;
    }
}

void TfrmMain::mniBaseDataClick(QAction* item) {
    switch (tagOf(item)) {
    case 1:
        // Does not go straight to ShowSecondary, which would do nothing while this window has not
        // been built.
        ShowReceiptNOWindow();
        break;
    case 2:
        ShowSecondary(m_windows.Room);
        break;
    case 3:
        ShowSecondary(m_windows.Remark);
        break;
    default:
        break;
    }
}

// This item and the two below are single actions with their own triggered connections, so no tag
// is read.
void TfrmMain::mniTemplateClick() {
    ShowSecondary(m_windows.Template);
}
void TfrmMain::mniPrintSettingClick() {
    ShowSecondary(m_windows.PrintSetting);
}
void TfrmMain::mniCardReaderClick() {
    ShowSecondary(m_windows.CardReader);
}

void TfrmMain::mniStatClick(QAction* item) {
    switch (tagOf(item)) {
    case 1:
        ShowSecondary(m_windows.StatReceipt);
        break;
    case 2:
        ShowSecondary(m_windows.StatSale);
        break;
    default:
        break;
    }
}

void TfrmMain::mniHelperClick() {
    ShowSecondary(m_windows.Help);
}
