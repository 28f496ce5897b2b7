#pragma once
// The restore window: an administrator replaces the database with a backup copy; the program ends
// afterwards so that it restarts on the restored data.
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TfrmDatabaseRestore;
}

class TfrmDatabaseRestore : public QWidget {
    Q_OBJECT

public:
    // parent: the main window, over which the window is centred.
    explicit TfrmDatabaseRestore(QWidget* parent = nullptr);
    ~TfrmDatabaseRestore() override;

    // What ends the program after a restore (the program quits the event loop; tests record it).
    void setEndProgram(std::function<void()> endProgram) { m_endProgram = std::move(endProgram); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void imgSelectClick();
    void btnRestoreClick();
    void showStatus(const QString& text);

    std::unique_ptr<Ui::TfrmDatabaseRestore> ui;
    std::function<void()> m_endProgram;
};
