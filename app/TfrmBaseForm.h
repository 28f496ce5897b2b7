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
    // After a successful change or delete: the message, the list read again (FormShow), no row picked
    // for "修改" and "删除", the boxes reset (btnCleanClick).
    void AfterRowChanged(const QString& message);

private:
    std::unique_ptr<Ui::TfrmBaseForm> ui;
    AutoHideMsg* m_autoHideMsg;
};
