#include "maintenance/TfrmDatabaseBackup.h"

#include "app/ApplyLanguage.h"
#include "app/SecondaryWindow.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "data/SystemFormats.h"
#include "maintenance/DatabaseBackup.h"
#include "ui_TfrmDatabaseBackup.h"
#include "widgets/BusyCursor.h"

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
}

void TfrmDatabaseBackup::imgSelectClick() {
    const QString folder = Dialogs::GetExistingDirectory(QStringLiteral("选择备份目录"));
    if (folder.isEmpty())
        return;
    DatabaseBackup::ChooseBackupFolder(folder);
    ui->edtPath->setText(folder);
}

void TfrmDatabaseBackup::btnBackupClick() {
    runBackup();
}

void TfrmDatabaseBackup::BackupAtClose() {
    if (!runBackup())
        DatabaseBackup::RecordClosingFailure();
}

bool TfrmDatabaseBackup::runBackup() {
    // The folder typed into the path box is not used: only the picker changes the backup folder.
    const QDateTime now = QDateTime::currentDateTime();
    bool done;
    {
        const BusyCursor busy;
        done = DatabaseBackup::RunBackup(DatabaseBackup::BackupFolder(), now);
    }
    ui->lblMsg->setText(
        (done ? QStringLiteral("提示：备份数据成功 ") : QStringLiteral("提示：备份数据失败 ")) +
        now.toString(SystemFormats::kLongTime) + DatabaseBackup::FailureNote());
    return done;
}
