/*
 * Edits the rooms on the shared base form, extended by two boxes for charge and deposit. A row
 * click fills CurrentRoom and the boxes. Adding and updating first call ReadRoomInputs, which
 * checks the boxes and copies them into CurrentRoom, then RoomNoIsFree, which compares the copied
 * number with the stored rooms, and only then write through RoomStore. Showing the form loads the
 * list and then reports room numbers stored more than once.
 */
#include "masterdata/TfrmRoom.h"
#include "app/ApplyLanguage.h"
#include "app/WindowKeys.h"
#include "core/Dialogs.h"

#include "ui_TfrmRoom.h"
#include "widgets/KeyFilters.h"
#include "widgets/StringGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Positions 1 to 4 match the column list in RoomStore::LoadRoomList, and position 0 is the running
// number. A change in one place needs the same change in the other.
enum RoomColumn { kNumber, kId, kRoomNo, kCharge, kDeposit, kColumnCount };
} // namespace

TfrmRoom::TfrmRoom(QWidget* parent) : TfrmBaseForm(parent), ui(std::make_unique<Ui::TfrmRoom>()) {
    setObjectName(QStringLiteral("TfrmRoom"));
    setWindowTitle(QStringLiteral("房间信息"));
    // The label is found by its object name in the base form, so renaming it there has to be
    // followed here.
    findChild<QLabel*>(QStringLiteral("lblName"))->setText(QStringLiteral("房号"));

    // The amount boxes stand beside the room number in the base window's edit group.
    auto* amounts = new QWidget(gbEdit());
    ui->setupUi(amounts);
    auto* layout = static_cast<QGridLayout*>(gbEdit()->layout());
    // Makes room in the first row of the grid layout: the room number moves to columns 1 and 2,
    // and the amounts take columns 3 to 5.
    layout->removeWidget(edtName());
    layout->addWidget(edtName(), 0, 1, 1, 2);
    layout->addWidget(amounts, 0, 3, 1, 3);
    setTabOrder(edtName(), ui->edtCharge);
    setTabOrder(ui->edtCharge, ui->edtDeposit);

    KeyFilters::InstallAmountKeyFilter(ui->edtCharge);
    KeyFilters::InstallAmountKeyFilter(ui->edtDeposit);
    WindowKeys::EnterClicks(btnAdd(), {ui->edtCharge, ui->edtDeposit});
    InitRoomGrid();
    ApplyLanguage(this);
}

TfrmRoom::~TfrmRoom() = default;

void TfrmRoom::InitRoomGrid() {
    StringGrid* grid = sgList();
    grid->setColCount(kColumnCount);
    grid->setRowCount(1);
    const QStringList heads{QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("房号"),
                            QStringLiteral("房费"), QStringLiteral("押金")};
    // The loop indexes heads by column, so a new entry in RoomColumn needs a heading as well.
    for (int col = 0; col < kColumnCount; ++col)
        grid->setCells(col, 0, heads[col]);
    grid->setColWidth(kNumber, 60);
    grid->setColWidth(kId, -1);
    for (int col = kRoomNo; col < grid->ColCount(); ++col)
        grid->setColWidth(col, 150);
    grid->setAlignmentCallback([](int col, int) {
        // Relies on the amounts being the last columns: everything from kCharge on is aligned
        // right.
        return col >= kCharge ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter;
    });
}

void TfrmRoom::LoadRoomList() {
    RoomStore::LoadRoomList(sgList(), gbList());
}

void TfrmRoom::FormShow() {
    LoadRoomList();
    ReportDuplicateRooms();
}

// Rooms stored twice by an older version keep working; the owner hears of them once, not at every show.
void TfrmRoom::ReportDuplicateRooms() {
    const QStringList duplicates = RoomStore::DuplicateRooms();
    // The remembered list starts empty, so a table without duplicates shows nothing. With "101（2
    // 间）" the first show reports it and the next stays silent. Once the room is corrected, the
    // empty list is remembered, and a later duplicate is reported again.
    if (duplicates == m_reportedDuplicates)
        return;
    m_reportedDuplicates = duplicates;
    if (!duplicates.isEmpty())
        Dialogs::ShowTipMsg(QStringLiteral("以下房号重复，录入收据时按最早录入的一间取房费和押金：\r%1\r"
                                           "请修改或删除多余的房间。")
                                .arg(duplicates.join(QLatin1Char('\r'))));
}

bool TfrmRoom::ReadRoomInputs() {
    // Tests the folded key instead of the raw text, so a number made only of blanks counts as
    // empty, just as the clash check would see it.
    if (RoomStore::RoomKey(edtName()->text()).isEmpty()) {
        ShowMsg(QStringLiteral("提示: 房号不能为空！"));
        edtName()->setFocus();
        return false;
    }
    const QString charge = ui->edtCharge->text().trimmed();
    const QString deposit = ui->edtDeposit->text().trimmed();
    // Pasted text passes the key filter; a word stored as a charge would break the editor's total.
    const std::pair<QLineEdit*, QString> checks[] = {
        {ui->edtCharge, QStringLiteral("提示: 房费必须是数字！")},
        {ui->edtDeposit, QStringLiteral("提示: 押金必须是数字！")}};
    // Charge is checked before deposit, and the first box that fails gets the message and the
    // focus.
    for (const auto& [box, message] : checks) {
        if (!RoomStore::IsAmount(box->text())) {
            ShowMsg(message);
            box->setFocus();
            return false;
        }
    }
    // Copied only after the checks have passed, so refused input leaves the held room unchanged.
    // The ID is not touched and remains that of the clicked row.
    CurrentRoom.RoomNo = edtName()->text().trimmed();
    CurrentRoom.Charge = charge;
    CurrentRoom.Deposit = deposit;
    return true;
}

bool TfrmRoom::RoomNoIsFree(const QString& exceptId) {
    // Expects ReadRoomInputs to have filled CurrentRoom. The message names the stored spelling, so
    // typing "a101" may report "A101".
    const auto clash = RoomStore::ClashingRoom(CurrentRoom.RoomNo, exceptId);
    if (!clash)
        return true;
    ShowMsg(QStringLiteral("提示: 房号“%1”已存在！").arg(*clash));
    edtName()->setFocus();
    return false;
}

void TfrmRoom::ClearRoomInputs() {
    edtName()->clear();
    // IsAmount refuses an empty text, so the boxes go back to "0" and a room can be added without
    // typing amounts.
    ui->edtCharge->setText(QStringLiteral("0"));
    ui->edtDeposit->setText(QStringLiteral("0"));
}

void TfrmRoom::btnAddClick() {
    autoHideMsg()->RestartCount();
    // The empty ID excludes no room, so the number is compared with all stored ones. The order
    // matters: the second check reads what the first has copied.
    if (!ReadRoomInputs() || !RoomNoIsFree(QString()))
        return;
    if (!RoomStore::InsertRoom(CurrentRoom)) {
        ShowMsg(QStringLiteral("提示: 增加失败！"));
        return;
    }
    AfterRowChanged(QStringLiteral("提示: 增加成功！"));
}

void TfrmRoom::btnUpdateClick() {
    autoHideMsg()->RestartCount();
    // The room's own ID is left out of the comparison; otherwise changing only its charge would
    // clash with itself.
    if (!ReadRoomInputs() || !RoomNoIsFree(CurrentRoom.ID))
        return;
    if (!RoomStore::UpdateRoom(CurrentRoom)) {
        ShowMsg(QStringLiteral("提示: 修改失败！"));
        return;
    }
    AfterRowChanged(QStringLiteral("提示: 修改成功！"));
}

void TfrmRoom::btnDeleteClick() {
    autoHideMsg()->RestartCount();
    // Works on the held room and does not read the boxes, so text typed there since the last
    // click, add or update has no influence on what is deleted.
    if (!ConfirmRowDelete(QStringLiteral("房号“%1”").arg(CurrentRoom.RoomNo)))
        return;
    if (!RoomStore::DeleteRoom(CurrentRoom)) {
        ShowMsg(QStringLiteral("提示: 删除失败！"));
        return;
    }
    AfterRowChanged(QStringLiteral("提示: 删除成功！"));
}

void TfrmRoom::btnCleanClick() {
    ClearRoomInputs();
}

void TfrmRoom::sgListClick() {
    const StringGrid* grid = sgList();
    const int row = grid->Row();
    // Row 0 holds the headings, and a click there must not replace the held room.
    if (row < 1)
        return;
    // The cells follow the field order of TRoom. The ID kept here is what a later update or delete
    // uses to find the row.
    CurrentRoom = {grid->Cells(kId, row), grid->Cells(kRoomNo, row), grid->Cells(kCharge, row),
                   grid->Cells(kDeposit, row)};
    edtName()->setText(CurrentRoom.RoomNo);
    ui->edtCharge->setText(CurrentRoom.Charge);
    ui->edtDeposit->setText(CurrentRoom.Deposit);
    btnUpdate()->setEnabled(true);
    btnDelete()->setEnabled(true);
}
