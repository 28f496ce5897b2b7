#pragma once
// The main window's frame: caption, title-bar items, menu bar and remembered window state. The
// receipt editor and history live in its central area.
#include "app/GlobalHelper.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QToolButton;
class ReceiptPanel;

namespace Ui {
class TfrmMain;
}

// The windows the menus open. Created once after the login, in this order; a window that is not
// there (nullptr) leaves its menu item disabled.
struct SecondaryWindows {
    QWidget* Room = nullptr;
    QWidget* Remark = nullptr;
    QWidget* PrintSetting = nullptr;
    QWidget* User = nullptr;
    QWidget* StatSale = nullptr;
    QWidget* StatReceipt = nullptr;
    QWidget* Template = nullptr;
    QWidget* DatabaseBackup = nullptr;
    QWidget* DatabaseRestore = nullptr;
    QWidget* Help = nullptr;
    QWidget* Translate = nullptr;
    QWidget* ReceiptNO = nullptr;
    QWidget* AuditLog = nullptr;
    QWidget* PurgeGuests = nullptr;
    QWidget* BackupKey = nullptr;
    QWidget* CardReader = nullptr;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString kProductName = QStringLiteral("澜汀收据");
    static inline const QString kVersion = GlobalHelper::kVersion;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    void setSecondaryWindows(const SecondaryWindows& windows);
    const SecondaryWindows& secondaryWindows() const { return m_windows; }
    // Runs when the main window closes, before the program ends (the automatic backup).
    void setCloseAction(std::function<void()> action) { m_closeAction = std::move(action); }

    void SetMainTitle();
    // The saved skin and its ticks in the "界面样式" menu; runs once while the window is created.
    void ApplySavedSkin();

    // The receipt editor (upper half) and the history list (lower half).
    ReceiptPanel* receiptPanel() const { return m_receipts; }
    // Shows the receipt-number window without blocking, creating it first when there is none yet.
    void ShowReceiptNOWindow();
    // "切换用户": back to the login window without ending the program; what the windows show follows the
    // user who logs in. An unsaved receipt in the editor is asked about first; a login given up ends the
    // program, as at start.
    void SwitchUser();

signals:
    // The main window has closed: the program ends.
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void ShowBackupNotice();
    void BuildLanguageMenu();
    void mniLanguageItemClick(QAction* item);
    void RememberWindowState();
    void ShowSecondary(QWidget* window);
    void EnableWindowItems();
    // The title-bar item, the editor and the history as the current user sees them.
    void ShowCurrentUser();

    void tlbr1Items0Click();
    void mniSystemClick(QAction* item);
    void mniBaseDataClick(QAction* item);
    void mniTemplateClick();
    void mniPrintSettingClick();
    void mniCardReaderClick();
    void mniStatClick(QAction* item);
    void mniHelperClick();
    void mniSkinClick(QAction* item);

    std::unique_ptr<Ui::TfrmMain> ui;
    QToolButton* m_calculatorItem = nullptr;
    QLabel* m_userItem = nullptr;
    QString m_currentUserText; // "当前用户：%1 [ %2 ]" in the current language
    SecondaryWindows m_windows;
    std::function<void()> m_closeAction;
    ReceiptPanel* m_receipts = nullptr;
    bool m_receiptsLoaded = false;
};
