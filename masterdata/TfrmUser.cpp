/*
 * Keeps accounts through a list and an editor that follows the highlighted row. Selecting a row
 * copies it into SelectedUser and the boxes and sets the buttons from UserStore::RightsForRow; row
 * 0, the caption row, stands for no selection and resets the editor for a new account. Adding and
 * updating pass through ValidateUserInput, which reads the boxes back into SelectedUser, before
 * UserStore is called. After a successful change the list is reloaded and the editor reset, in
 * that order.
 */
#include "masterdata/TfrmUser.h"
#include "app/ApplyLanguage.h"

#include "app/GlobalHelper.h"
#include "app/ListWidgets.h"
#include "app/SecondaryWindow.h"
#include "app/TfrmBaseForm.h"
#include "app/WindowKeys.h"
#include "core/ErrorGuard.h"
#include "data/ADOHelper.h"
#include "ui_TfrmUser.h"
#include "widgets/StringGrid.h"

#include <QShowEvent>

namespace {
// The order must match the captions and widths in InitUserGrid and the fields
// UserStore::LoadUserList binds after the row number.
enum UserColumn { kNumber, kId, kUserName, kRealName, kPower, kStatus, kColumnCount };
} // namespace

TfrmUser::TfrmUser(QWidget* parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfrmUser>()) {
    ui->setupUi(this);
    WindowKeys::CloseOnEscape(this);
    m_autoHideMsg = new AutoHideMsg(
        this, [this](const QString& text) { ui->lblMsg->setText(text); }, QStringLiteral("提示"));

    using ErrorGuard::Guarded;
    connect(ui->btnAdd, &QPushButton::clicked, this, Guarded(this, &TfrmUser::btnAddClick));
    connect(ui->btnUpdate, &QPushButton::clicked, this, Guarded(this, &TfrmUser::btnUpdateClick));
    connect(ui->btnDelete, &QPushButton::clicked, this, Guarded(this, &TfrmUser::btnDeleteClick));
    connect(ui->btnClean, &QPushButton::clicked, this, Guarded(this, &TfrmUser::ResetUserEditor));
    // The editor always holds the highlighted user, however the highlight got there; none resets it.
    connect(ui->sgList, &StringGrid::currentRowChanged, this, [this](int row) {
        ErrorGuard::Run([this, row] { row >= 1 ? sgListClick() : ResetUserEditor(); });
    });
    // Clicking the row that is already highlighted changes no row, so this second connection is
    // what puts the listed names, power and status back into the boxes.
    connect(ui->sgList, &StringGrid::cellClicked, this,
            [this](int, int) { ErrorGuard::Run([this] { sgListClick(); }); });
    WindowKeys::EnterClicks(ui->btnAdd, {ui->edtUserName, ui->edtRealName, ui->edtPWD, ui->edtConfPWD,
                                         ui->cbStatus, ui->cbPower});
    // Empty password boxes keep a password on "修改"; emptying it is asked for by this tick alone.
    connect(ui->chkClearPWD, &QCheckBox::toggled, this, [this](bool clear) {
        // Ticking empties and locks both password boxes, so ValidateUserInput then reads an empty
        // password and finds the two equal. Unticking unlocks them but does not bring the typed
        // text back.
        for (QLineEdit* box : {ui->edtPWD, ui->edtConfPWD}) {
            if (clear)
                box->clear();
            box->setEnabled(!clear);
        }
    });
    InitUserGrid();
    ApplyLanguage(this);
}

TfrmUser::~TfrmUser() = default;

void TfrmUser::InitUserGrid() {
    StringGrid* grid = ui->sgList;
    grid->setRowSelect(true);
    grid->setRowKeyColumn(kId);
    grid->setEditable(false);
    grid->setDefaultRowHeight(30);
    grid->setHeaderHeight(30);
    grid->setColCount(kColumnCount);
    grid->setRowCount(1);
    const QStringList heads{QStringLiteral("序号"),     QStringLiteral("ID"),       QStringLiteral("用户名"),
                            QStringLiteral("真实姓名"), QStringLiteral("用户权限"), QStringLiteral("状态")};
    for (int col = 0; col < kColumnCount; ++col)
        grid->setCells(col, 0, heads[col]);
    // One width for each column in enum order; the ID column has no real width, yet sgListClick
    // reads its cells.
    grid->setColWidths({60, -1, 150, 150, 150, 150});
    grid->setAlignmentCallback([](int col, int) {
        return col == kNumber ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
    });
}

void TfrmUser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list is loaded only when CentreOnNewShowing reports true, so not every show event
    // reloads it and resets the add button.
    if (SecondaryWindow::CentreOnNewShowing(this, event))
        ErrorGuard::Run([this] { FormShow(); });
}

void TfrmUser::FormShow() {
    LoadUserList();
    ui->btnAdd->setEnabled(GlobalHelper::IsAdministrator());
}

void TfrmUser::LoadUserList() {
    UserStore::LoadUserList(ui->sgList);
}

void TfrmUser::ShowMsg(const QString& text) {
    m_autoHideMsg->RestartCount();
    m_autoHideMsg->ShowMsg(text);
}

void TfrmUser::sgListClick() {
    const StringGrid* grid = ui->sgList;
    const int row = grid->Row();
    if (row < 1)
        return;
    // The grid has no password column, so SelectedUser.Password keeps its earlier value here.
    // ValidateUserInput overwrites it before an insert or update uses it.
    SelectedUser.ID = grid->Cells(kId, row);
    SelectedUser.UserName = grid->Cells(kUserName, row);
    SelectedUser.RealName = grid->Cells(kRealName, row);
    SelectedUser.Power = grid->Cells(kPower, row);
    SelectedUser.Status = grid->Cells(kStatus, row);
    ui->edtUserName->setText(SelectedUser.UserName);
    ui->edtRealName->setText(SelectedUser.RealName);
    ADOHelper::SetComboBoxItemIndex(ui->cbPower, SelectedUser.Power);
    ADOHelper::SetComboBoxItemIndex(ui->cbStatus, SelectedUser.Status);

    // A user name never changes: the name box and "增加" stay locked whatever the row.
    ui->edtUserName->setEnabled(false);
    ui->btnAdd->setEnabled(false);
    // An administrator on an ordinary user's row gets open boxes and both buttons. An ordinary
    // user on their own row gets only the update button, with power and status locked.
    const UserStore::RowRights rights = UserStore::RightsForRow(
        GlobalHelper::CurrentPower, GlobalHelper::CurrentUserName, SelectedUser.UserName);
    ui->cbPower->setEnabled(!rights.boxesLocked);
    ui->cbStatus->setEnabled(!rights.boxesLocked);
    ui->btnUpdate->setEnabled(rights.canUpdate);
    ui->btnDelete->setEnabled(rights.canDelete);
    // A tick set for one user must not carry over to the next. If it was set, clearing it fires
    // the toggled handler, which unlocks the password boxes again.
    ui->chkClearPWD->setChecked(false);
    ui->chkClearPWD->setEnabled(rights.canUpdate);
}

// Every box is read before the first check, so SelectedUser changes even when the result is false.
// The ID is left alone and still belongs to the row last selected.
bool TfrmUser::ValidateUserInput() {
    SelectedUser.UserName = ui->edtUserName->text().trimmed();
    SelectedUser.RealName = ui->edtRealName->text().trimmed();
    SelectedUser.Password = ui->edtPWD->text().trimmed();
    SelectedUser.Power = ui->cbPower->currentText().trimmed();
    SelectedUser.Status = ui->cbStatus->currentText().trimmed();
    if (SelectedUser.UserName.isEmpty()) {
        ShowMsg(QStringLiteral("提示: 用户名不能为空！"));
        ui->edtUserName->setFocus();
        return false;
    }
    if (SelectedUser.RealName.isEmpty()) {
        ShowMsg(QStringLiteral("提示: 真实姓名不能为空！"));
        ui->edtRealName->setFocus();
        return false;
    }
    // Both sides are trimmed, so "abc" and "abc " count as equal. Two empty boxes pass as well,
    // which btnUpdateClick needs in order to keep a password.
    if (SelectedUser.Password != ui->edtConfPWD->text().trimmed()) {
        ShowMsg(QStringLiteral("提示: 两次输入的密码不相同！"));
        return false;
    }
    return true;
}

void TfrmUser::btnAddClick() {
    m_autoHideMsg->RestartCount();
    if (!ValidateUserInput())
        return;
    // The names are checked before the insert so that the user learns which one is taken and gets
    // the focus on that box; the insert itself could only report a general failure.
    if (UserStore::UserNameExists(SelectedUser.UserName)) {
        ShowMsg(QStringLiteral("提示: 用户名已存在！"));
        ui->edtUserName->setFocus();
        return;
    }
    if (UserStore::RealNameExists(SelectedUser.RealName)) {
        ShowMsg(QStringLiteral("提示: 真实姓名已存在！"));
        ui->edtRealName->setFocus();
        return;
    }
    if (!UserStore::InsertUser(SelectedUser)) {
        ShowMsg(QStringLiteral("提示: 增加失败！"));
        return;
    }
    ShowMsg(QStringLiteral("提示: 增加成功！"));
    // The reset follows the reload because it moves the highlight to row 0, whatever row the
    // reload left highlighted.
    LoadUserList();
    ResetUserEditor();
}

void TfrmUser::btnUpdateClick() {
    m_autoHideMsg->RestartCount();
    if (!ValidateUserInput())
        return;
    // The full name is the payee on receipts: two accounts with one name could not be told apart.
    if (UserStore::RealNameOfAnother(SelectedUser.RealName, SelectedUser.ID)) {
        ShowMsg(QStringLiteral("提示: 真实姓名已存在！"));
        ui->edtRealName->setFocus();
        return;
    }
    // Two empty password boxes leave the password alone, so changing a colleague's full name does not
    // take their password away; "清空密码" empties it on purpose.
    const bool keepPassword = SelectedUser.Password.isEmpty() && !ui->chkClearPWD->isChecked();
    if (!UserStore::UpdateUser(SelectedUser, keepPassword)) {
        ShowMsg(QStringLiteral("提示: 修改失败！"));
        return;
    }
    ShowMsg(QStringLiteral("提示: 修改成功！"));
    LoadUserList();
    ResetUserEditor();
}

void TfrmUser::btnDeleteClick() {
    m_autoHideMsg->RestartCount();
    if (!ConfirmRowDelete(QStringLiteral("用户“%1”").arg(SelectedUser.UserName)))
        return;
    // The prompt shows the user name, but the deletion goes by the ID of the selected row.
    if (!UserStore::DeleteUser(SelectedUser.ID)) {
        ShowMsg(QStringLiteral("提示: 删除失败！"));
        return;
    }
    ShowMsg(QStringLiteral("提示: 删除成功！"));
    LoadUserList();
    ResetUserEditor();
}

void TfrmUser::ResetUserEditor() {
    ui->sgList->setRow(0); // an editor for a new user highlights no row
    ui->btnAdd->setEnabled(GlobalHelper::IsAdministrator());
    ui->btnUpdate->setEnabled(false);
    ui->btnDelete->setEnabled(false);
    // Undoes the locks sgListClick set: the name box is locked for every selected row, the other
    // two depending on the rights.
    for (QWidget* box : std::initializer_list<QWidget*>{ui->edtUserName, ui->cbStatus, ui->cbPower})
        box->setEnabled(true);
    for (QLineEdit* box : {ui->edtUserName, ui->edtRealName, ui->edtPWD, ui->edtConfPWD})
        box->clear();
    // Clearing the tick also unlocks the password boxes through its toggled handler.
    ui->chkClearPWD->setChecked(false);
    ui->chkClearPWD->setEnabled(false);
    // A forgotten power box must not make an administrator: a new account starts with the lesser rights.
    ui->cbPower->setCurrentIndex(ui->cbPower->findText(GlobalHelper::kPowerOrdinary));
    ui->cbStatus->setCurrentIndex(0);
}
