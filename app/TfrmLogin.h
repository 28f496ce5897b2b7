#pragma once
// The login window: full screen, borderless, on top. Enter logs in from anywhere in the window;
// Esc ends the program (an open user-name list only closes).
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmLogin;
}

class TfrmLogin : public QDialog {
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    void actLoginExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormShow();
    void FormKeyPress(int key);

    std::unique_ptr<Ui::TfrmLogin> ui;
};

// Shows the login window modally; true when a user logged in. The window is gone when it returns.
bool ShowLogin();
