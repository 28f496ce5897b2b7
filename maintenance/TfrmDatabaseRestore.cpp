/*
 * Replaces the database with a chosen backup. btnRestoreClick checks for an administrator, asks
 * for confirmation, obtains a key or passphrase if the file is encrypted, and runs the restore off
 * the window thread. Success ends the program through m_endProgram; the other results only change
 * the status line and leave the window open.
 */
#include "maintenance/TfrmDatabaseRestore.h"

#include "app/ApplyLanguage.h"
#include "app/GlobalHelper.h"
#include "app/SecondaryWindow.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/TfrmBackupUnlock.h"
#include "ui_TfrmDatabaseRestore.h"
#include "values/SystemFormats.h"
#include "widgets/OffWindowThread.h"

#include <QApplication>
#include <QDateTime>
#include <QShowEvent>
#include <QStyle>

using DatabaseBackup::RestoreResult;

// m_endProgram starts as leaving the event loop with code 0, so a restore can end the program even
// when setEndProgram was not called.
TfrmDatabaseRestore::TfrmDatabaseRestore(QWidget* parent)
    : QWidget(parent, SecondaryWindow::kToolFlags), ui(std::make_unique<Ui::TfrmDatabaseRestore>()),
      m_endProgram([] { QApplication::exit(0); }) {
    ui->setupUi(this);
    ui->imgSelect->setPicture(style()->standardIcon(QStyle::SP_DialogOpenButton).pixmap(48));
    ui->imgSelect->setToolTip(QStringLiteral("选择备份文件"));
    SecondaryWindow::SetUpTool(this);

    connect(ui->imgSelect, &ClickableImage::clicked, this,
            ErrorGuard::Guarded(this, &TfrmDatabaseRestore::imgSelectClick));
    connect(ui->btnRestore, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmDatabaseRestore::btnRestoreClick));
    connect(ui->btnOpen, &QPushButton::clicked, this,
            [] { ErrorGuard::Run(DatabaseBackup::OpenBackupFolder); });
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    ApplyLanguage(this);
}

TfrmDatabaseRestore::~TfrmDatabaseRestore() = default;

void TfrmDatabaseRestore::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The result is ignored: unlike the backup window, this one has no content to refresh, and a
    // path chosen earlier stays in the box.
    SecondaryWindow::CentreOnNewShowing(this, event);
}

void TfrmDatabaseRestore::imgSelectClick() {
    const QString file = Dialogs::GetOpenFileName(
        QStringLiteral("选择备份文件"), DatabaseBackup::BackupFolder(), QStringLiteral("bak (*.bak *.age)"));
    if (!file.isEmpty())
        ui->edtPath->setText(file.trimmed());
}

void TfrmDatabaseRestore::showStatus(const QString& text) {
    ui->lblMsg->setText(text + QDateTime::currentDateTime().toString(SystemFormats::kLongTime));
}

void TfrmDatabaseRestore::btnRestoreClick() {
    if (!GlobalHelper::IsAdministrator()) {
        showStatus(QStringLiteral("提示：只有管理员才能还原数据 "));
        return;
    }
    if (!Dialogs::ShowDangerConfirmMsg(
            QStringLiteral("还原数据会将当前软件中所有的数据恢复到备份时的状态，且不能恢复！"
                           "\r\r选【是】执行操作，选【否】取消操作")))
        return;
    // Read once, so the encryption check and the restore work on the same path even if the box
    // changes in between.
    const QString chosen = ui->edtPath->text();
    AgeFile::Unlock unlock;
    if (DatabaseBackup::IsEncryptedBackup(chosen)) {
        QString reason;
        const auto given = BackupUnlock::Ask(this, &reason);
        // An empty reason means the dialog was cancelled, and the status line keeps its text;
        // otherwise the key or passphrase was unusable and the reason is shown. Either way the
        // database has not been touched.
        if (!given) {
            if (!reason.isEmpty())
                ui->lblMsg->setText(QStringLiteral("提示：还原数据失败！") +
                                    DatabaseBackup::FailureNote(reason));
            return;
        }
        unlock = *given;
    }
    // The lambda copies the path and unlock, so it uses no widget from the other thread.
    // LastFailure is kept per thread and must be read inside the lambda; read after the call, it
    // would be the window thread's own value.
    const auto [result, failure] =
        RunOffWindowThread(this, QStringLiteral("正在还原数据…"), [chosen, unlock] {
            const RestoreResult restored =
                DatabaseBackup::RunRestore(chosen, QDateTime::currentDateTime(), unlock);
            return std::pair(restored, DatabaseBackup::LastFailure());
        });
    switch (result) {
    case RestoreResult::Restored:
        Dialogs::ShowTipMsg(QStringLiteral("提示：还原数据成功，请重新运行程序！"));
        // Called after the message has been shown, so the user learns that the program must be
        // started again before it ends.
        m_endProgram();
        break;
    case RestoreResult::NotAdministrator:
        showStatus(QStringLiteral("提示：只有管理员才能还原数据 "));
        break;
    case RestoreResult::NoFile:
        showStatus(QStringLiteral("提示：请选择备份文件进行还原 "));
        break;
    case RestoreResult::Failed:
        ui->lblMsg->setText(QStringLiteral("提示：还原数据失败！") + DatabaseBackup::FailureNote(failure));
        break;
    }
}
