/*
 * Makes a backup key pair, shows its secret half, and switches backup encryption to the public
 * half once the secret has been written to a file or printed. btnCreateClick only fills m_pending;
 * btnSaveClick and btnPrintClick each put the key outside the program and then call adopt, which
 * changes the recipient. FormShow derives the button states from the stored recipient and
 * m_pending, so it has to run after either changes. forgetSecret drops the pair on hiding,
 * removal, a new creation and destruction.
 */
#include "maintenance/TfrmBackupKey.h"

#include "app/ApplyLanguage.h"
#include "app/GlobalHelper.h"
#include "app/SecondaryWindow.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "maintenance/BackupKey.h"
#include "maintenance/DatabaseBackup.h"
#include "ui_TfrmBackupKey.h"
#include "values/SystemFormats.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>

TfrmBackupKey::TfrmBackupKey(QWidget* parent)
    : QWidget(parent, SecondaryWindow::kToolFlags), ui(std::make_unique<Ui::TfrmBackupKey>()) {
    ui->setupUi(this);
    SecondaryWindow::SetUpTool(this);
    connect(ui->btnCreate, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBackupKey::btnCreateClick));
    connect(ui->btnSave, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBackupKey::btnSaveClick));
    connect(ui->btnPrint, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBackupKey::btnPrintClick));
    connect(ui->btnRemove, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBackupKey::btnRemoveClick));
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    ApplyLanguage(this);
}

// The body runs before the members are destroyed, so forgetSecret can still reach the widgets
// through ui.
TfrmBackupKey::~TfrmBackupKey() {
    forgetSecret();
}

void TfrmBackupKey::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (SecondaryWindow::CentreOnNewShowing(this, event))
        ErrorGuard::Run([this] { FormShow(); });
}

// The secret key is shown this once: hiding the window forgets it. A key that never left the program
// was never adopted, so no backup can have been encrypted for it.
void TfrmBackupKey::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    forgetSecret();
    FormShow();
}

// Removal depends on the stored recipient, saving and printing on m_pending: with a key in force
// but none just made, only removal is enabled of the three.
void TfrmBackupKey::FormShow() {
    const QString recipient = DatabaseBackup::BackupRecipient();
    ui->lblRecipient->setText(recipient.isEmpty() ? QStringLiteral("当前没有备份密钥：备份不加密。")
                                                  : QStringLiteral("当前备份公钥：%1").arg(recipient));
    ui->btnRemove->setEnabled(!recipient.isEmpty());
    ui->btnSave->setEnabled(m_pending.has_value());
    ui->btnPrint->setEnabled(m_pending.has_value());
}

// The time is appended directly, so callers end their text with a blank.
void TfrmBackupKey::showStatus(const QString& text) {
    ui->lblMsg->setText(text + QDateTime::currentDateTime().toString(SystemFormats::kLongTime));
}

// m_adopted is reset with the pair: if it stayed true after key A was saved, adopt would return
// early for a later key B and backups would go on being encrypted for A.
void TfrmBackupKey::forgetSecret() {
    m_pending.reset();
    m_adopted = false;
    ui->memSecret->clear();
    ui->lblWarning->clear();
}

void TfrmBackupKey::btnCreateClick() {
    if (!GlobalHelper::IsAdministrator()) {
        showStatus(QStringLiteral("提示：只有管理员才能设置备份加密 "));
        return;
    }
    // Asked only when a key is already in force. Refusing leaves a pending key as it was, because
    // forgetSecret comes after the question.
    if (!DatabaseBackup::BackupRecipient().isEmpty() &&
        !Dialogs::ShowDangerConfirmMsg(
            QStringLiteral("已经有备份密钥。换成新密钥后，新的备份只能用新私钥打开，"
                           "以前的备份仍然需要原来的私钥。\r\r确定要创建新的备份密钥吗？")))
        return;
    forgetSecret();
    m_pending = AgeFile::GenerateKeyPair();
    // Taken once, so the file and the printed sheet are given the same creation time however much
    // later they are made.
    m_created = QDateTime::currentDateTime();
    ui->memSecret->setPlainText(m_pending->secretKey);
    ui->lblWarning->setText(
        QStringLiteral("这是备份私钥，只显示这一次！请现在保存到文件或打印出来，锁在保险柜中。"
                       "丢失私钥，加密的备份将无法还原；他人得到私钥，就能读出全部客人信息。"
                       "保存或打印之后，新密钥才会启用。"));
    FormShow();
    showStatus(QStringLiteral("提示：新密钥尚未启用，请保存或打印私钥 "));
}

// Needs m_pending set, which both callers check first. Saving and then printing the same key
// changes the recipient on the first call only. After a failure m_adopted stays false and the pair
// stays pending, so saving or printing again retries.
void TfrmBackupKey::adopt() {
    if (m_adopted)
        return;
    if (!DatabaseBackup::ChangeBackupRecipient(m_pending->recipient)) {
        ui->lblMsg->setText(QStringLiteral("提示：启用备份密钥失败！") +
                            DatabaseBackup::FailureNote(DatabaseBackup::LastFailure()));
        return;
    }
    m_adopted = true;
    FormShow();
    showStatus(QStringLiteral("提示：备份密钥已启用，此后的备份都将加密 "));
}

void TfrmBackupKey::btnSaveClick() {
    if (!m_pending)
        return;
    const QString path =
        Dialogs::GetSaveFileName(QStringLiteral("保存备份私钥"), QStringLiteral("lanting-backup-key.txt"),
                                 QStringLiteral("私钥文件 (*.txt)"));
    if (path.isEmpty())
        return;
    QString reason;
    // Writing comes before adopt: a failed write returns with the recipient unchanged, so it
    // cannot switch backups to a key that was not stored.
    if (!BackupKey::SaveKeyFile(path, *m_pending, m_created, &reason)) {
        ui->lblMsg->setText(QStringLiteral("提示：保存私钥失败！") + DatabaseBackup::FailureNote(reason));
        return;
    }
    adopt();
}

void TfrmBackupKey::btnPrintClick() {
    if (!m_pending)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("备份私钥"));
    QPrintDialog dialog(&printer, this);
    if (Dialogs::ExecDialog(dialog) != QDialog::Accepted)
        return;
    QString reason;
    if (!BackupKey::PaintKeySheet(printer, *m_pending, m_created, &reason)) {
        ui->lblMsg->setText(QStringLiteral("提示：打印私钥失败！") + DatabaseBackup::FailureNote(reason));
        return;
    }
    adopt();
}

void TfrmBackupKey::btnRemoveClick() {
    if (!GlobalHelper::IsAdministrator()) {
        showStatus(QStringLiteral("提示：只有管理员才能设置备份加密 "));
        return;
    }
    if (!Dialogs::ShowDangerConfirmMsg(QStringLiteral(
            "删除备份密钥后，此后的备份将不再加密。以前的加密备份仍需原来的私钥。\r\r确定要删除吗？")))
        return;
    if (!DatabaseBackup::ChangeBackupRecipient(QString())) {
        ui->lblMsg->setText(QStringLiteral("提示：删除备份密钥失败！") +
                            DatabaseBackup::FailureNote(DatabaseBackup::LastFailure()));
        return;
    }
    // The removed key may be the one still on show with m_adopted true; if kept, it could be saved
    // again while adopt returned early and backups stayed plain.
    forgetSecret();
    FormShow();
    showStatus(QStringLiteral("提示：备份密钥已删除，此后的备份不再加密 "));
}
