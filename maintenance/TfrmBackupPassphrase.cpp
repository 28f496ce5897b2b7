/*
 * Takes a passphrase typed twice; OK closes the dialog without checking it, so the caller
 * validates afterwards through Passphrase.
 */
#include "maintenance/TfrmBackupPassphrase.h"

#include "app/ApplyLanguage.h"
#include "ui_TfrmBackupPassphrase.h"

TfrmBackupPassphrase::TfrmBackupPassphrase(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmBackupPassphrase>()) {
    ui->setupUi(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->btnOK->setDefault(true);
    ApplyLanguage(this);
}

TfrmBackupPassphrase::~TfrmBackupPassphrase() = default;

// Compared exactly as typed, so a trailing blank in one box counts as a mismatch. On success
// reason is left untouched.
QString TfrmBackupPassphrase::Passphrase(QString* reason) const {
    const QString passphrase = ui->edtPassphrase->text();
    if (passphrase.isEmpty())
        *reason = QStringLiteral("口令不能为空。");
    else if (passphrase != ui->edtConfirm->text())
        *reason = QStringLiteral("两次输入的口令不一致。");
    else
        return passphrase;
    return QString();
}
