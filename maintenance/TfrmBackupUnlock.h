#pragma once
// What opens an encrypted backup for a restore: the owner's key file, the key pasted as text, or the
// passphrase of a one-off backup.
#include "maintenance/AgeFile.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class TfrmBackupUnlock;
}

class TfrmBackupUnlock : public QDialog {
    Q_OBJECT

public:
    explicit TfrmBackupUnlock(QWidget* parent = nullptr);
    ~TfrmBackupUnlock() override;

    // What the controls give; nullopt with reason set when the key file or text is no key, or nothing
    // was given.
    std::optional<AgeFile::Unlock> Unlock(QString* reason) const;

private:
    void btnKeyFileClick();

    std::unique_ptr<Ui::TfrmBackupUnlock> ui;
};

namespace BackupUnlock {
// Asks for the key or passphrase of an encrypted backup; nullopt when cancelled (reason empty) or
// when what was given cannot be used (reason set).
std::optional<AgeFile::Unlock> Ask(QWidget* parent, QString* reason);
} // namespace BackupUnlock
