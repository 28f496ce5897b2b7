/*
 * Keeps an editor in step with the highlighted row of a list. Row changes and clicks in the grid
 * lead to sgListClick, or to a reset when no data row is highlighted, and the derived window's
 * overrides do the loading and saving. The button, grid and show handlers run under ErrorGuard.
 */
#include "app/TfrmBaseForm.h"

#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "ui_TfrmBaseForm.h"
#include "widgets/StringGrid.h"

#include "app/WindowKeys.h"

TfrmBaseForm::TfrmBaseForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfrmBaseForm>()) {
    ui->setupUi(this);
    WindowKeys::CloseOnEscape(this);
    m_autoHideMsg = new AutoHideMsg(
        this, [this](const QString& text) { ui->lblMsg->setText(text); }, QStringLiteral("提示"));

    StringGrid* grid = ui->sgList;
    grid->setRowSelect(true);
    grid->setEditable(false);
    grid->setDefaultRowHeight(30);
    grid->setHeaderHeight(30);

    // Pointers to virtual members are resolved at the call, so these connections reach the derived
    // window's overrides although the base constructor makes them.
    connect(ui->btnAdd, &QPushButton::clicked, this, ErrorGuard::Guarded(this, &TfrmBaseForm::btnAddClick));
    connect(ui->btnUpdate, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBaseForm::btnUpdateClick));
    connect(ui->btnDelete, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBaseForm::btnDeleteClick));
    // Goes to ClearCurrentRow, not straight to btnCleanClick, so the highlight and the two row
    // buttons are reset along with the boxes.
    connect(ui->btnClean, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmBaseForm::ClearCurrentRow));
    // The editor always holds the highlighted row, however the highlight got there (mouse, arrow keys,
    // a reload that lost the row); a click on the highlighted row loads it again.
    grid->setRowKeyColumn(1);
    connect(grid, &StringGrid::currentRowChanged, this,
            [this](int row) { ErrorGuard::Run([this, row] { FollowCurrentRow(row); }); });
    connect(grid, &StringGrid::cellClicked, this,
            [this](int, int) { ErrorGuard::Run([this] { sgListClick(); }); });
    WindowKeys::EnterClicks(ui->btnAdd, {ui->edtName});
}

bool ConfirmRowDelete(const QString& what) {
    return Dialogs::ShowDangerConfirmMsg(
        QStringLiteral("将删除") + what +
        QStringLiteral("，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"));
}

// Defined here, where Ui::TfrmBaseForm is complete; unique_ptr cannot delete a type that is only
// declared, as in the header.
TfrmBaseForm::~TfrmBaseForm() = default;

void TfrmBaseForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ErrorGuard::Run([this] { FormShow(); });
}

void TfrmBaseForm::ShowMsg(const QString& text) {
    // Without the restart, a message posted when the count stands at 1 would be gone at the next
    // tick, within a second.
    m_autoHideMsg->RestartCount();
    m_autoHideMsg->ShowMsg(text);
}

void TfrmBaseForm::AfterRowChanged(const QString& message) {
    ShowMsg(message);
    FormShow();
    // Comes after the reload, so a row that is still highlighted then does not stay in the editor.
    ClearCurrentRow();
}

void TfrmBaseForm::FollowCurrentRow(int row) {
    if (row >= 1) {
        sgListClick();
        return;
    }
    ui->btnUpdate->setEnabled(false);
    ui->btnDelete->setEnabled(false);
    btnCleanClick();
}

void TfrmBaseForm::ClearCurrentRow() {
    ui->sgList->setRow(0);
    // Called directly, so the reset does not depend on the grid reporting a change when row 0 was
    // already current. btnCleanClick may therefore run twice and has to bear it.
    FollowCurrentRow(0);
}

QLineEdit* TfrmBaseForm::edtName() const {
    return ui->edtName;
}
QLabel* TfrmBaseForm::lblMsg() const {
    return ui->lblMsg;
}
QPushButton* TfrmBaseForm::btnAdd() const {
    return ui->btnAdd;
}
QPushButton* TfrmBaseForm::btnUpdate() const {
    return ui->btnUpdate;
}
QPushButton* TfrmBaseForm::btnDelete() const {
    return ui->btnDelete;
}
QPushButton* TfrmBaseForm::btnClean() const {
    return ui->btnClean;
}
QGroupBox* TfrmBaseForm::gbList() const {
    return ui->gbList;
}
QGroupBox* TfrmBaseForm::gbEdit() const {
    return ui->gbEdit;
}
StringGrid* TfrmBaseForm::sgList() const {
    return ui->sgList;
}
