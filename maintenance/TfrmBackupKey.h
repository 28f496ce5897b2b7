#pragma once
// The owner's backup key (系统功能 → 备份加密, administrators): makes a key pair, shows its secret key
// once, saves it to a file or prints it, and only then makes its public key the one every backup is
// encrypted for; removing the key makes backups plain again.
#include "maintenance/AgeFile.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class TfrmBackupKey;
}

class TfrmBackupKey : public QWidget {
    Q_OBJECT

public:
    explicit TfrmBackupKey(QWidget* parent = nullptr);
    ~TfrmBackupKey() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void btnCreateClick();
    void btnSaveClick();
    void btnPrintClick();
    void btnRemoveClick();
    // The new key has left the program (file or paper): from now on backups are encrypted for it.
    void adopt();
    void forgetSecret();
    void showStatus(const QString& text);

    std::unique_ptr<Ui::TfrmBackupKey> ui;
    std::optional<AgeFile::KeyPair> m_pending; // made, shown, not yet kept safe or adopted
    QDateTime m_created;
    bool m_adopted = false;
};
