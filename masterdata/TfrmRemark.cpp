/*
 * Maintains the remark texts of tb_Remark with the grid, edit box and buttons of the base form.
 * Clicking a row copies its ID and text into CurrentRemark, and updating and deleting act on that
 * ID, so they depend on a row having been clicked. Adding and updating first read the edit box
 * into CurrentRemark. Each successful change ends in AfterRowChanged, while a failure only shows a
 * message.
 */
#include "masterdata/TfrmRemark.h"
#include "app/ApplyLanguage.h"

#include "app/GlobalHelper.h"
#include "app/MyHelper.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "widgets/StringGrid.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The values are grid positions, and kColumnCount has to stay last because it serves as the number
// of columns.
enum RemarkColumn { kNumber, kId, kName, kColumnCount };

AuditTrail::Entry remarkEntry(const QString& action, const QString& remark) {
    return {QString(), GlobalHelper::CurrentUserName, action, remark, QString(), QString()};
}
} // namespace

TfrmRemark::TfrmRemark(QWidget* parent) : TfrmBaseForm(parent) {
    setObjectName(QStringLiteral("TfrmRemark"));
    setWindowTitle(QStringLiteral("备注"));
    InitRemarkGrid();
    ApplyLanguage(this);
}

void TfrmRemark::InitRemarkGrid() {
    StringGrid* grid = sgList();
    grid->setColCount(kColumnCount);
    // Row 0 carries the headings, so the remarks begin at row 1.
    grid->setRowCount(1);
    grid->setCells(kNumber, 0, QStringLiteral("序号"));
    grid->setCells(kId, 0, QStringLiteral("ID"));
    grid->setCells(kName, 0, QStringLiteral("备注"));
    grid->setColWidth(kNumber, 60);
    // The column is needed whatever its width: sgListClick takes the remark's ID from its cell.
    grid->setColWidth(kId, -1);
    grid->setColWidth(kName, 700);
    grid->setAlignmentCallback([](int col, int) {
        return col == kNumber ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
    });
}

void TfrmRemark::LoadRemarkList() {
    MyHelper::BindNameGrid(kTable, sgList(), gbList());
}

void TfrmRemark::FormShow() {
    LoadRemarkList();
}

void TfrmRemark::ReadRemarkInput() {
    // Only the name is replaced; the ID stays that of the last clicked row, which is how an update
    // finds its target.
    CurrentRemark.Name = edtName()->text().trimmed();
}

void TfrmRemark::ClearRemarkInput() {
    edtName()->clear();
}

void TfrmRemark::btnAddClick() {
    autoHideMsg()->RestartCount();
    ReadRemarkInput();
    // The statement gets the quoted text and the audit entry the plain one.
    if (!MyHelper::InsertName(kTable, ADOHelper::Quoted(CurrentRemark.Name),
                              remarkEntry(AuditTrail::kAddRemark, CurrentRemark.Name))) {
        ShowMsg(QStringLiteral("提示: 增加失败！"));
        return;
    }
    AfterRowChanged(QStringLiteral("提示: 增加成功！"));
}

void TfrmRemark::btnUpdateClick() {
    autoHideMsg()->RestartCount();
    ReadRemarkInput();
    if (!MyHelper::UpdateName(kTable, CurrentRemark.ID, ADOHelper::Quoted(CurrentRemark.Name),
                              remarkEntry(AuditTrail::kChangeRemark, CurrentRemark.Name))) {
        ShowMsg(QStringLiteral("提示: 修改失败！"));
        return;
    }
    AfterRowChanged(QStringLiteral("提示: 修改成功！"));
}

void TfrmRemark::btnDeleteClick() {
    autoHideMsg()->RestartCount();
    // The edit box is not read here: the prompt and the entry use the text held since the last row
    // click, or since the last add or update read the box.
    if (!ConfirmRowDelete(QStringLiteral("备注“%1”").arg(CurrentRemark.Name)))
        return;
    if (!MyHelper::DeleteById(kTable, CurrentRemark.ID,
                              remarkEntry(AuditTrail::kDeleteRemark, CurrentRemark.Name))) {
        ShowMsg(QStringLiteral("提示: 删除失败！"));
        return;
    }
    AfterRowChanged(QStringLiteral("提示: 删除成功！"));
}

void TfrmRemark::btnCleanClick() {
    // Empties the box only; CurrentRemark still holds the clicked row.
    ClearRemarkInput();
}

void TfrmRemark::sgListClick() {
    const StringGrid* grid = sgList();
    const int row = grid->Row();
    if (row < 1)
        return;
    CurrentRemark = {grid->Cells(kId, row), grid->Cells(kName, row)};
    edtName()->setText(CurrentRemark.Name);
    btnUpdate()->setEnabled(true);
    btnDelete()->setEnabled(true);
}
