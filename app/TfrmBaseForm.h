#pragma once
// The list-and-editor window the rooms and remarks windows derive from: an edit group with a name
// box, a status line and four buttons above a numbered list whose hidden column 1 holds the ID.
// Derived windows add their own fields and give the buttons their work.
#include <QWidget>
#include <memory>

#include "app/AutoHideMsg.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;

namespace Ui {
class TfrmBaseForm;
}

class TfrmBaseForm : public QWidget {
    Q_OBJECT

public:
    explicit TfrmBaseForm(QWidget* parent = nullptr);
    ~TfrmBaseForm() override;

protected:
    // The buttons' and the list's work, given by the derived window.
    virtual void btnAddClick() {}
    virtual void btnUpdateClick() {}
    virtual void btnDeleteClick() {}
    virtual void btnCleanClick() {}
    virtual void sgListClick() {}
    virtual void FormShow() {}

    void showEvent(QShowEvent* event) override;

    QLineEdit* edtName() const;
    QLabel* lblMsg() const;
    QPushButton* btnAdd() const;
    QPushButton* btnUpdate() const;
    QPushButton* btnDelete() const;
    QPushButton* btnClean() const;
    QGroupBox* gbList() const;
    QGroupBox* gbEdit() const;
    StringGrid* sgList() const;
    AutoHideMsg* autoHideMsg() const { return m_autoHideMsg; }

    // Shows a status message for the full five seconds.
    void ShowMsg(const QString& text);
    // After a successful add, change or delete: the message, the list read again (FormShow), then
    // ClearCurrentRow.
    void AfterRowChanged(const QString& message);
    // No row highlighted: "修改" and "删除" disabled, the boxes reset for a new row (btnCleanClick).
    void ClearCurrentRow();

private:
    // The editor follows the highlighted row; none (0) resets it.
    void FollowCurrentRow(int row);

    std::unique_ptr<Ui::TfrmBaseForm> ui;
    AutoHideMsg* m_autoHideMsg;
};

// Asks before a row is deleted, naming it (what: "房号“104”"); No is the default. True for Yes.
bool ConfirmRowDelete(const QString& what);
