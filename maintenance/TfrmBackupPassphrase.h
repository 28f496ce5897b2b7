#pragma once
// The passphrase of a one-off backup, typed twice.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmBackupPassphrase;
}

class TfrmBackupPassphrase : public QDialog {
    Q_OBJECT

public:
    explicit TfrmBackupPassphrase(QWidget* parent = nullptr);
    ~TfrmBackupPassphrase() override;

    // The passphrase when both boxes agree and it is not empty; otherwise empty with reason set.
    QString Passphrase(QString* reason) const;

private:
    std::unique_ptr<Ui::TfrmBackupPassphrase> ui;
};
