/*
 * Collects what can open an encrypted backup: BackupUnlock::Ask runs the dialog, and after OK
 * Unlock turns pasted keys, a key file and a passphrase into one AgeFile::Unlock. The sources add
 * up, so more than one may be filled in.
 */
#include "maintenance/TfrmBackupUnlock.h"

#include "app/ApplyLanguage.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "ui_TfrmBackupUnlock.h"

#include <QFile>

namespace {
// A key file is a few lines; anything much larger is not one.
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;
} // namespace

TfrmBackupUnlock::TfrmBackupUnlock(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmBackupUnlock>()) {
    ui->setupUi(this);
    connect(ui->btnKeyFile, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBackupUnlock::btnKeyFileClick));
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->btnOK->setDefault(true);
    ApplyLanguage(this);
}

TfrmBackupUnlock::~TfrmBackupUnlock() = default;

void TfrmBackupUnlock::btnKeyFileClick() {
    const QString file = Dialogs::GetOpenFileName(QStringLiteral("选择私钥文件"), QString(),
                                                  QStringLiteral("私钥文件 (*.txt *.key);;所有文件 (*)"));
    if (!file.isEmpty())
        ui->edtKeyFile->setText(file.trimmed());
}

std::optional<AgeFile::Unlock> TfrmBackupUnlock::Unlock(QString* reason) const {
    AgeFile::Unlock unlock;
    unlock.passphrase = ui->edtPassphrase->text();
    QString keys = ui->memKey->toPlainText();
    const QString keyFile = ui->edtKeyFile->text().trimmed();
    if (!keyFile.isEmpty()) {
        QFile file(keyFile);
        // The size is checked before readAll, so choosing a large file by mistake, such as a
        // backup, does not load it into memory.
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxKeyFileBytes) {
            *reason = QStringLiteral("无法读取私钥文件：%1").arg(keyFile);
            return std::nullopt;
        }
        // The line break keeps the last pasted line from running into the first line of the file.
        keys += QLatin1Char('\n') + QString::fromUtf8(file.readAll());
    }
    // Blank key text skips the parsing, so a passphrase alone is enough.
    if (!keys.trimmed().isEmpty()) {
        const auto identities = AgeFile::IdentitiesFromText(keys, reason);
        if (!identities)
            return std::nullopt;
        unlock.identities = *identities;
    }
    if (unlock.identities.isEmpty() && unlock.passphrase.isEmpty()) {
        *reason = QStringLiteral("没有给出私钥或口令。");
        return std::nullopt;
    }
    return unlock;
}

namespace BackupUnlock {
std::optional<AgeFile::Unlock> Ask(QWidget* parent, QString* reason) {
    // Cleared first because an empty reason is how the caller recognises a cancelled dialog.
    reason->clear();
    TfrmBackupUnlock dialog(parent);
    if (Dialogs::ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Unlock(reason);
}
} // namespace BackupUnlock
