#pragma once
// The question at the login of the shipped administrator whose password is still empty: set one now, or
// (once per run) later, with a warning in the status line until it is set.
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmSetPassword;
}

class TfrmSetPassword : public QDialog {
    Q_OBJECT

public:
    // mayPostpone: "以后再说" is offered; it is not after the first time in a run.
    TfrmSetPassword(bool mayPostpone, QWidget* parent = nullptr);
    ~TfrmSetPassword() override;

    void btnSetPWDClick();
    void btnLaterClick();
    bool postponed() const { return m_postponed; }

private:
    std::unique_ptr<Ui::TfrmSetPassword> ui;
    bool m_postponed = false;
};

// After a login: asks the user who logged in as the shipped administrator without a password for one and
// stores it. True when the login may go on (a password set, or postponed for this run).
bool SettleFirstPassword();
