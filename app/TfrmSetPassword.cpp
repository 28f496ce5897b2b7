/*
 * Asks for a first password and turns the window's outcome into a yes or no for the login. A
 * stored password accepts the dialog and a postponement rejects it, with m_postponed set to mark
 * that choice.
 */
#include "app/TfrmSetPassword.h"

#include "app/ApplyLanguage.h"
#include "app/GlobalHelper.h"
#include "app/LoginUserStore.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "ui_TfrmSetPassword.h"

#include <QPushButton>

TfrmSetPassword::TfrmSetPassword(bool mayPostpone, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSetPassword>()) {
    ui->setupUi(this);
    ui->btnLater->setEnabled(mayPostpone);
    connect(ui->btnSetPWD, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmSetPassword::btnSetPWDClick));
    connect(ui->btnLater, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmSetPassword::btnLaterClick));
    ApplyLanguage(this);
}

// Defined here because unique_ptr needs the complete Ui class to delete it.
TfrmSetPassword::~TfrmSetPassword() = default;

void TfrmSetPassword::btnSetPWDClick() {
    // The login trims what is typed, so a password of blanks would be no password.
    const QString password = ui->edtNewPWD->text().trimmed();
    if (password.isEmpty()) {
        Dialogs::ShowTipMsg(QStringLiteral("密码不能为空。"));
        return;
    }
    // Both entries are trimmed, so "abc " and "abc" match.
    if (password != ui->edtRepeatPWD->text().trimmed()) {
        Dialogs::ShowTipMsg(QStringLiteral("两次输入的密码不一致，请重新输入。"));
        ui->edtRepeatPWD->clear();
        return;
    }
    if (!LoginUserStore::SetPassword(GlobalHelper::CurrentUserName, password))
        return; // the database layer has shown why
    // Cleared only once the password is stored; a failed store leaves the window open.
    GlobalHelper::CurrentPasswordEmpty = false;
    accept();
}

void TfrmSetPassword::btnLaterClick() {
    m_postponed = true;
    reject();
}

bool SettleFirstPassword() {
    if (!GlobalHelper::CurrentPasswordEmpty)
        return true;
    // After one postponement the flag is true, so the later button is disabled.
    TfrmSetPassword window(!GlobalHelper::PasswordPostponed);
    window.setObjectName(QStringLiteral("TfrmSetPassword"));
    if (Dialogs::ExecDialog(window) == QDialog::Accepted)
        return true;
    // Esc also rejects, but without m_postponed, so the login is refused.
    if (!window.postponed())
        return false;
    GlobalHelper::PasswordPostponed = true;
    return true;
}
