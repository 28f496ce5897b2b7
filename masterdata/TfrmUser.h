#pragma once
// The users window: accounts with their power and status, and who may change which of them ("admin"
// above every administrator, an ordinary user only over their own account).
#include "app/AutoHideMsg.h"
#include "masterdata/UserStore.h"

#include <QWidget>
#include <memory>

class StringGrid;

namespace Ui {
class TfrmUser;
}

class TfrmUser : public QWidget {
    Q_OBJECT

public:
    // parent: the main window, over which the window is centred.
    explicit TfrmUser(QWidget* parent = nullptr);
    ~TfrmUser() override;

    const TUser& selectedUser() const { return SelectedUser; }
    AutoHideMsg* autoHideMsg() const { return m_autoHideMsg; }

    void InitUserGrid();
    void LoadUserList();
    void ResetUserEditor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void sgListClick();
    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    // Reads the trimmed boxes into SelectedUser; false with a message when they cannot be stored.
    bool ValidateUserInput();
    void ShowMsg(const QString& text);

    std::unique_ptr<Ui::TfrmUser> ui;
    AutoHideMsg* m_autoHideMsg;
    TUser SelectedUser;
};
