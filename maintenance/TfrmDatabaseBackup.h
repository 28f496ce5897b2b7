#pragma once
// The backup window: the backup folder, its picker, a backup on demand and the status line that
// also receives the result of the backup taken when the main window closes.
#include <QDateTime>
#include <QWidget>
#include <memory>
#include <utility>

namespace Ui {
class TfrmDatabaseBackup;
}

class TfrmDatabaseBackup : public QWidget {
    Q_OBJECT

public:
    // parent: the main window, over which the window is centred.
    explicit TfrmDatabaseBackup(QWidget* parent = nullptr);
    ~TfrmDatabaseBackup() override;

    // The "备份" button.
    void btnBackupClick();
    // The same backup when the main window closes; a failure is logged and noticed at the next start.
    void BackupAtClose();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void imgSelectClick();
    void btnPassphraseClick();
    static std::pair<bool, QString> backupNote(bool done);
    void showResult(bool done, const QDateTime& when, const QString& note);

    std::unique_ptr<Ui::TfrmDatabaseBackup> ui;
};
