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
    if (folder.isEmpty())
        return;
    DatabaseBackup::ChooseBackupFolder(folder);
    ui->edtPath->setText(folder);
}

void TfrmDatabaseBackup::btnBackupClick() {
    const QDateTime now = QDateTime::currentDateTime();
    const auto [done, failure] = RunOffWindowThread(this, QStringLiteral("正在备份数据…"), [now] {
        const bool backedUp = DatabaseBackup::RunBackup(DatabaseBackup::BackupFolder(), now);
        return std::pair(backedUp, DatabaseBackup::LastFailure());
    });
    showResult(done, now, failure);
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
    const auto [done, failure] = RunOffWindowThread(this, QStringLiteral("正在备份数据…"), [now, passphrase] {
        const bool backedUp =
            DatabaseBackup::RunPassphraseBackup(DatabaseBackup::BackupFolder(), now, passphrase);
        return std::pair(backedUp, DatabaseBackup::LastFailure());
    });
    showResult(done, now, failure);
}

void TfrmDatabaseBackup::BackupAtClose() {
    // On the window thread: the program is ending, and closing shows nothing.
    const QDateTime now = QDateTime::currentDateTime();
    const bool done = DatabaseBackup::RunBackup(DatabaseBackup::BackupFolder(), now);
    showResult(done, now, DatabaseBackup::LastFailure());
    if (!done)
        DatabaseBackup::RecordClosingFailure(DatabaseBackup::LastFailure());
}

// The folder typed into the path box is never used: only the picker changes the backup folder.
void TfrmDatabaseBackup::showResult(bool done, const QDateTime& when, const QString& failure) {
    ui->lblMsg->setText(
        (done ? QStringLiteral("提示：备份数据成功 ") : QStringLiteral("提示：备份数据失败 ")) +
        when.toString(SystemFormats::kLongTime) + DatabaseBackup::FailureNote(failure));
}
