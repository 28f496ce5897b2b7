#include "maintenance/TfrmDatabaseBackup.h"

#include "app/ApplyLanguage.h"
#include "app/SecondaryWindow.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/TfrmBackupPassphrase.h"
#include "ui_TfrmDatabaseBackup.h"
#include "values/SystemFormats.h"
#include "widgets/OffWindowThread.h"

#include <QDateTime>
#include <QShowEvent>
#include <QStyle>

TfrmDatabaseBackup::TfrmDatabaseBackup(QWidget* parent)
    : QWidget(parent, SecondaryWindow::kToolFlags), ui(std::make_unique<Ui::TfrmDatabaseBackup>()) {
    ui->setupUi(this);
    ui->imgSelect->setPicture(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(48));
    ui->imgSelect->setToolTip(QStringLiteral("选择备份目录"));
    SecondaryWindow::SetUpTool(this);

    connect(ui->imgSelect, &ClickableImage::clicked, this,
            ErrorGuard::Guarded(this, &TfrmDatabaseBackup::imgSelectClick));
    connect(ui->btnBackup, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmDatabaseBackup::btnBackupClick));
    connect(ui->btnPassphrase, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmDatabaseBackup::btnPassphraseClick));
    connect(ui->btnOpen, &QPushButton::clicked, this,
            [] { ErrorGuard::Run(DatabaseBackup::OpenBackupFolder); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    ApplyLanguage(this);
}

// The Ui type is complete only in this file, and unique_ptr needs that to delete it.
TfrmDatabaseBackup::~TfrmDatabaseBackup() = default;

void TfrmDatabaseBackup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (SecondaryWindow::CentreOnNewShowing(this, event))
        ErrorGuard::Run([this] { FormShow(); });
}

void TfrmDatabaseBackup::FormShow() {
    ui->edtPath->setText(DatabaseBackup::BackupFolder());
    ui->lblEncryption->setText(DatabaseBackup::BackupRecipient().isEmpty()
                                   ? QStringLiteral("注意：备份没有加密，拿到备份文件的人能读出全部客人信息。"
                                                    "管理员可在 系统功能 → 备份加密 中设置备份密钥。")
                                   : QStringLiteral("备份已加密，只有持有备份私钥的人才能打开。"));
}

void TfrmDatabaseBackup::imgSelectClick() {
    const QString folder = Dialogs::GetExistingDirectory(QStringLiteral("选择备份目录"));
    // An empty result means the picker was cancelled, and the folder stays as it was.
    if (folder.isEmpty())
        return;
    // The choice is stored before it is shown, so an exception here leaves the old path in the
    // box.
    DatabaseBackup::ChooseBackupFolder(folder);
    ui->edtPath->setText(folder);
}

void TfrmDatabaseBackup::btnBackupClick() {
    // The box's text is the folder: an owner who types the path of a USB stick gets the backup there,
    // and that folder is kept for the next backups, as if picked.
    const QString folder = ui->edtPath->text().trimmed();
    const QDateTime now = QDateTime::currentDateTime();
    const auto [done, note] = RunOffWindowThread(this, QStringLiteral("正在备份数据…"), [folder, now] {
        return backupNote(DatabaseBackup::RunBackup(folder, now));
    });
    if (done && folder != DatabaseBackup::BackupFolder())
        DatabaseBackup::ChooseBackupFolder(folder);
    showResult(done, now, note);
}

// A one-off backup for someone without the key file, encrypted with a passphrase whatever the key.
void TfrmDatabaseBackup::btnPassphraseClick() {
    TfrmBackupPassphrase dialog(this);
    if (Dialogs::ExecDialog(dialog) != QDialog::Accepted)
        return;
    QString reason;
    const QString passphrase = dialog.Passphrase(&reason);
    const QDateTime now = QDateTime::currentDateTime();
    if (passphrase.isEmpty()) {
        showResult(false, now, reason);
        return;
    }
    const auto [done, note] = RunOffWindowThread(this, QStringLiteral("正在备份数据…"), [now, passphrase] {
        return backupNote(
            DatabaseBackup::RunPassphraseBackup(DatabaseBackup::BackupFolder(), now, passphrase));
    });
    showResult(done, now, note);
}

void TfrmDatabaseBackup::BackupAtClose() {
    // On the window thread: the program is ending, and closing shows nothing.
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = DatabaseBackup::BackupFolder();
    const auto [done, note] = backupNote(DatabaseBackup::RunBackup(folder, now));
    showResult(done, now, note);
    if (!done)
        DatabaseBackup::RecordClosingFailure(DatabaseBackup::LastFailure());
}

// What showResult says of a backup just made on this thread: the file written, or why it failed (both
// are kept per thread, so they are read where the backup ran).
std::pair<bool, QString> TfrmDatabaseBackup::backupNote(bool done) {
    return {done, done ? DatabaseBackup::LastBackupFile() : DatabaseBackup::LastFailure()};
}

// note: the file written after a success, the reason after a failure.
void TfrmDatabaseBackup::showResult(bool done, const QDateTime& when, const QString& note) {
    const QString time = when.toString(SystemFormats::kLongTime);
    ui->lblMsg->setText(
        done ? QStringLiteral("提示：备份数据成功 ") + time + QStringLiteral("\n备份文件：") + note
             : QStringLiteral("提示：备份数据失败 ") + time + DatabaseBackup::FailureNote(note));
}
