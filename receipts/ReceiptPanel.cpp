#include "receipts/ReceiptPanel.h"

#include "app/GlobalHelper.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "data/ADOHelper.h"
#include "data/MyHelper.h"
#include "data/Settings.h"
#include "receipts/KeyFilters.h"
#include "receipts/MoneyText.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/TextConversion.h"
#include "ui_ReceiptPanel.h"
#include "widgets/StringGrid.h"

#include <QAbstractItemDelegate>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include <exception>

namespace {

const QStringList kGuestHeader{QStringLiteral("序号"),     QStringLiteral("客人姓名"),
                               QStringLiteral("联系电话"), QStringLiteral("身份证号"),
                               QStringLiteral("车牌号码"), QStringLiteral("常住地址"),
                               QStringLiteral("是否VIP")};
const QList<int> kGuestWidths{50, 100, 110, 180, 150, 280, 80};
const QStringList kHistoryHeader{QStringLiteral("序号"),     QStringLiteral("收据编号"),
                                 QStringLiteral("开单日期"), QStringLiteral("入住房号"),
                                 QStringLiteral("入住日期"), QStringLiteral("退房日期"),
                                 QStringLiteral("房费"),     QStringLiteral("押金"),
                                 QStringLiteral("收款人"),   QStringLiteral("收据备注")};
const QList<int> kHistoryWidths{50, 100, 170, 80, 170, 170, 70, 70, 70, 200};
constexpr int kHistoryReceiptNO = 1, kHistoryRoomNo = 3, kHistoryCheckIn = 4, kHistoryCheckOut = 5,
              kHistoryTotal = 6, kHistoryDeposit = 7, kHistoryPayee = 8, kHistoryRemark = 9;

const QString kOnlyAdminsDelete = QStringLiteral("只有管理员才能删除收据！");
const QString kOnlyAdminsChange = QStringLiteral("只有管理员才能修改收据！");

// Marks a save or delete as running, so that a second click meanwhile starts nothing.
class SaveGuard {
public:
    explicit SaveGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~SaveGuard() { m_flag = false; }
    SaveGuard(const SaveGuard&) = delete;
    SaveGuard& operator=(const SaveGuard&) = delete;

private:
    bool& m_flag;
};

// A stored position outside the list selects the first entry rather than none.
void selectPosition(QComboBox* box, int position) {
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : 0);
}

QPixmap refreshPicture(const QWidget* widget) {
    return widget->style()->standardIcon(QStyle::SP_BrowserReload).pixmap(18, 18);
}

} // namespace

ReceiptPanel::ReceiptPanel(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::ReceiptPanel>()) {
    ui->setupUi(this);
    for (ClickableImage* image : {ui->imgRefreshRoom, ui->imgRefreshRemarkMain, ui->imgRefreshTemplate})
        image->setPicture(refreshPicture(this));

    // What is typed into the room box is what is looked up: no inline completion.
    ui->cbbRoomNo->setCompleter(nullptr);
    ui->cbbRemarkMain->setCompleter(nullptr);
    ui->cbbDays->lineEdit()->setAlignment(Qt::AlignCenter);
    KeyFilters::InstallAmountKeyFilter(ui->edtCharge);
    KeyFilters::InstallAmountKeyFilter(ui->edtDeposit);
    KeyFilters::InstallAmountKeyFilter(ui->cbbDays);
    ui->edtReceiptNO->installEventFilter(this);

    StringGrid* guests = ui->sgGuest;
    guests->setFixedCols(1);
    guests->setEditable(true);
    guests->setRowSelect(false);
    guests->setSortable(false);
    guests->setTabKeyNavigation(true);
    guests->setAlignmentCallback([](int, int) { return Qt::Alignment(Qt::AlignCenter); });
    sgGuestGetEditorType();

    StringGrid* history = ui->sgHistory;
    history->setEditable(false);
    history->setRowSelect(true);
    history->setSortable(true);
    history->setAlignmentCallback([](int col, int) {
        return col == kHistoryTotal || col == kHistoryDeposit
                   ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                   : Qt::Alignment(Qt::AlignCenter);
    });
    InitMainGrids();
    // The six lines never grow, so the grid shows them all without scrolling.
    guests->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    guests->setFixedHeight(guests->headerHeight() + ReceiptStore::kGuestLines * guests->defaultRowHeight() +
                           2 * guests->frameWidth() + guests->horizontalScrollBar()->sizeHint().height());

    m_pmCleanDetail = new QMenu(this);
    m_pmCleanDetail->setObjectName(QStringLiteral("pmCleanDetail"));
    m_pmCleanDetail->addAction(ui->mniCleanSGAllInput);
    m_pmList = new QMenu(this);
    m_pmList->setObjectName(QStringLiteral("pmList"));
    m_pmList->addAction(ui->mniDeleteSelectReceipt);
    m_pmList->addSeparator();
    m_pmList->addAction(ui->mniDeleteAllReceipt);
    connect(guests, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmCleanDetail->popup(ui->sgGuest->viewport()->mapToGlobal(pos)); });
    connect(history, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmList->popup(ui->sgHistory->viewport()->mapToGlobal(pos)); });

    using ErrorGuard::Guarded;
    // The room is looked up on the clerk's edits and picks only, never when code sets the text.
    connect(ui->cbbRoomNo->lineEdit(), &QLineEdit::textEdited, this,
            Guarded(this, &ReceiptPanel::cbbRoomNoChange));
    connect(ui->cbbRoomNo, &QComboBox::activated, this, Guarded(this, &ReceiptPanel::cbbRoomNoChange));
    connect(ui->imgRefreshRoom, &ClickableImage::clicked, this,
            Guarded(this, &ReceiptPanel::imgRefreshRoomClick));
    connect(ui->imgRefreshRemarkMain, &ClickableImage::clicked, this,
            Guarded(this, &ReceiptPanel::imgRefreshRemarkMainClick));
    connect(ui->edtCharge, &QLineEdit::textChanged, this, Guarded(this, &ReceiptPanel::edtChargeChange));
    connect(ui->cbbDays, &QComboBox::currentTextChanged, this, Guarded(this, &ReceiptPanel::edtChargeChange));
    connect(ui->edtTotal, &QLineEdit::textChanged, this, Guarded(this, &ReceiptPanel::edtTotalChange));
    // Only the clerk's pick is remembered; selecting from code writes nothing.
    connect(ui->cbbCheckInTime, &QComboBox::activated, this,
            Guarded(this, &ReceiptPanel::cbbCheckInTimeChange));
    connect(ui->cbbCheckOutTime, &QComboBox::activated, this,
            Guarded(this, &ReceiptPanel::cbbCheckOutTimeChange));
    connect(ui->btnOnlyAdd, &QPushButton::clicked, this, Guarded(this, &ReceiptPanel::btnOnlyAddClick));
    connect(ui->btnAddPrint, &QPushButton::clicked, this, Guarded(this, &ReceiptPanel::btnAddPrintClick));
    connect(ui->btnEdit, &QPushButton::clicked, this, Guarded(this, &ReceiptPanel::btnEditClick));
    connect(ui->btnClean, &QPushButton::clicked, this, Guarded(this, &ReceiptPanel::btnCleanClick));
    connect(ui->mniCleanSGAllInput, &QAction::triggered, this,
            Guarded(this, &ReceiptPanel::mniCleanSGAllInputClick));
    connect(ui->cbbListFilter, &QComboBox::activated, this,
            Guarded(this, &ReceiptPanel::cbbListFilterChange));
    connect(history, &StringGrid::rowDoubleClicked, this, Guarded(this, &ReceiptPanel::sgHistoryDblClick));
    connect(ui->mniDeleteSelectReceipt, &QAction::triggered, this,
            Guarded(this, &ReceiptPanel::mniDeleteSelectReceiptClick));
    connect(ui->mniDeleteAllReceipt, &QAction::triggered, this,
            Guarded(this, &ReceiptPanel::mniDeleteAllReceiptClick));
    connect(ui->cbbTemplate, &QComboBox::activated, this, Guarded(this, &ReceiptPanel::cbbTemplateChange));
    connect(ui->imgRefreshTemplate, &ClickableImage::clicked, this,
            Guarded(this, &ReceiptPanel::imgRefreshTemplateClick));
    connect(ui->btnPreviewReceipt, &QPushButton::clicked, this,
            Guarded(this, &ReceiptPanel::btnPreviewReceiptClick));
    connect(ui->btnPrintReceipt, &QPushButton::clicked, this,
            Guarded(this, &ReceiptPanel::btnPrintReceiptClick));

    // "新增并打印" is the editor's default button: Enter in one of its boxes presses it.
    for (QLineEdit* edit : {ui->cbbRoomNo->lineEdit(), ui->edtCharge, ui->cbbDays->lineEdit(), ui->edtDeposit,
                            ui->cbbRemarkMain->lineEdit(), ui->edtReceiptNO})
        connect(edit, &QLineEdit::returnPressed, ui->btnAddPrint, &QPushButton::click);
}

ReceiptPanel::~ReceiptPanel() = default;

QLineEdit* ReceiptPanel::receiptNOField() const {
    return ui->edtReceiptNO;
}
StringGrid* ReceiptPanel::historyGrid() const {
    return ui->sgHistory;
}
StringGrid* ReceiptPanel::guestGrid() const {
    return ui->sgGuest;
}
QComboBox* ReceiptPanel::templateBox() const {
    return ui->cbbTemplate;
}
bool ReceiptPanel::isLoadedMode() const {
    return ui->btnEdit->isEnabled();
}

// ---- Editor -------------------------------------------------------------------------------------------

void ReceiptPanel::InitMainGrids() {
    StringGrid* guests = ui->sgGuest;
    guests->setColCount(int(kGuestHeader.size()));
    guests->setRowCount(ReceiptStore::kGuestLines + 1);
    for (int c = 0; c < kGuestHeader.size(); ++c)
        guests->setCells(c, 0, kGuestHeader[c]);
    guests->setColWidths(kGuestWidths);
    for (int r = 1; r <= ReceiptStore::kGuestLines; ++r)
        guests->setCells(0, r, QString::number(r));

    StringGrid* history = ui->sgHistory;
    history->setColCount(int(kHistoryHeader.size()));
    history->setRowCount(1);
    for (int c = 0; c < kHistoryHeader.size(); ++c)
        history->setCells(c, 0, kHistoryHeader[c]);
    history->setColWidths(kHistoryWidths);
}

void ReceiptPanel::FormShow() {
    ui->edtPayee->setText(GlobalHelper::CurrentRealName);
    ui->edtReceiptNO->setText(ReceiptNumbering::GetReceiptNO());
    FillRoomNoList();
    LookUpRoom();
    imgRefreshRemarkMainClick();
    MyHelper::LoadTemplateComboBox(ui->cbbTemplate);
    // Selecting the saved choices writes nothing back: the reactions are bound to the clerk's picks.
    selectPosition(ui->cbbListFilter, Settings::Read(Settings::ReceiptListFilter));
    ui->cbbTemplate->setCurrentIndex(Settings::Read(Settings::ReceiptTemplateIndex));
    selectPosition(ui->cbbCheckInTime, Settings::Read(Settings::CheckInTime));
    selectPosition(ui->cbbCheckOutTime, Settings::Read(Settings::CheckOutTime));
    LoadReceiptList();
}

void ReceiptPanel::FillRoomNoList() {
    ADOHelper::BindComboBox1(ui->cbbRoomNo, ReceiptLists::RoomNoListStatement(), QStringLiteral("RoomNo"),
                             ADOHelper::kAccess);
}

void ReceiptPanel::LookUpRoom() {
    ResultSet rooms;
    ADOHelper::GetQuery(rooms, ReceiptLists::RoomLookupStatement(ui->cbbRoomNo->currentText()),
                        ADOHelper::kAccess);
    if (rooms.recordCount() < 1)
        return;
    rooms.first();
    ui->edtCharge->setText(rooms.fieldAsString(QStringLiteral("Charge")));
    ui->edtDeposit->setText(rooms.fieldAsString(QStringLiteral("Deposit")));
}

void ReceiptPanel::ClearReceiptFields() {
    ui->cbbRoomNo->setEditText(QString());
    ui->edtCharge->setText(QStringLiteral("0"));
    ui->edtDeposit->setText(QStringLiteral("0"));
    ui->lblReceiptNO->setText(QStringLiteral("0"));
    ui->edtTotal->setText(QStringLiteral("0.00"));
    ui->edtPayee->setText(GlobalHelper::CurrentRealName);
    // A cleared editor holds no loaded receipt, so "修改" can never store under a stale number.
    ui->btnEdit->setEnabled(false);
}

void ReceiptPanel::ClearGuestGrid() {
    StringGrid* grid = ui->sgGuest;
    // A cell being edited is dropped, not written back after the clearing.
    const QModelIndex current = grid->currentIndex();
    if (QWidget* editor = current.isValid() ? grid->indexWidget(current) : nullptr)
        emit grid->itemDelegateForIndex(current)->closeEditor(editor, QAbstractItemDelegate::NoHint);
    grid->clearNormalCells();
    grid->setRow(1);
    grid->setCol(1);
}

// What the clerk is typing into a guest cell counts, even when the save button is pressed without
// leaving the cell first.
void ReceiptPanel::CommitGuestEdit() {
    StringGrid* grid = ui->sgGuest;
    const QModelIndex current = grid->currentIndex();
    QWidget* editor = current.isValid() ? grid->indexWidget(current) : nullptr;
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(current);
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void ReceiptPanel::cbbRoomNoChange() {
    LookUpRoom();
}

void ReceiptPanel::imgRefreshRoomClick() {
    FillRoomNoList();
    LookUpRoom();
}

void ReceiptPanel::imgRefreshRemarkMainClick() {
    MyHelper::BindNameComboBox(QStringLiteral("tb_Remark"), ui->cbbRemarkMain);
}

void ReceiptPanel::edtChargeChange() {
    const double charge = TextConversion::StrToFloat(ui->edtCharge->text());
    const double days = TextConversion::StrToFloat(ui->cbbDays->currentText());
    const double total = charge * days;
    ui->edtTotal->setText(MyHelper::MoneyText(total));
    ui->edtTotalBig->setText(MyHelper::MoneyToCapitals(total));
}

void ReceiptPanel::edtTotalChange() {
    ui->edtTotalBig->setText(MyHelper::MoneyToCapitals(TextConversion::StrToFloat(ui->edtTotal->text())));
}

void ReceiptPanel::cbbCheckInTimeChange() {
    Settings::Write(Settings::CheckInTime, ui->cbbCheckInTime->currentIndex());
}

void ReceiptPanel::cbbCheckOutTimeChange() {
    Settings::Write(Settings::CheckOutTime, ui->cbbCheckOutTime->currentIndex());
}

void ReceiptPanel::edtReceiptNOClick() {
    ui->edtReceiptNO->setText(ReceiptNumbering::GetReceiptNO());
}

void ReceiptPanel::edtReceiptNODblClick() {
    emit receiptNOWindowRequested();
}

bool ReceiptPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edtReceiptNO) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
            // The release that ends a double click is no further click.
            m_afterDoubleClick = true;
            ErrorGuard::Run([this] { edtReceiptNODblClick(); });
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            if (m_afterDoubleClick)
                m_afterDoubleClick = false;
            else if (ui->edtReceiptNO->rect().contains(mouse->position().toPoint()))
                ErrorGuard::Run([this] { edtReceiptNOClick(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReceiptPanel::btnCleanClick() {
    ClearReceiptFields();
    ClearGuestGrid();
}

void ReceiptPanel::mniCleanSGAllInputClick() {
    ClearGuestGrid();
}

void ReceiptPanel::sgGuestGetEditorType() {
    // Column 6 edits through a drop-down box that still takes any typed text; the others are plain text.
    ui->sgGuest->setPickList(6, {QStringLiteral("是"), QStringLiteral("否")});
}

// ---- Store --------------------------------------------------------------------------------------------

ReceiptStore::ReceiptInput ReceiptPanel::EditorInput() const {
    ReceiptStore::ReceiptInput input;
    input.receiptNO = ui->edtReceiptNO->text();
    input.roomNo = ui->cbbRoomNo->currentText();
    input.deposit = ui->edtDeposit->text();
    input.checkInDate = ui->edtCheckInDate->text();
    input.checkInTime = ui->cbbCheckInTime->currentText();
    input.checkOutDate = ui->edtCheckOutDate->text();
    input.checkOutTime = ui->cbbCheckOutTime->currentText();
    input.payee = ui->edtPayee->text();
    input.total = ui->edtTotal->text();
    input.totalBig = ui->edtTotalBig->text();
    input.remark = ui->cbbRemarkMain->currentText();
    return input;
}

void ReceiptPanel::CollectReceipt() {
    CurrentReceipt = ReceiptStore::CollectReceipt(EditorInput(), QDateTime::currentDateTime());
}

bool ReceiptPanel::ReceiptNOExists() const {
    return ReceiptStore::ReceiptNOExists(CurrentReceipt);
}

void ReceiptPanel::InsertReceiptMain() {
    m_writer.InsertReceiptMain(CurrentReceipt);
}

void ReceiptPanel::InsertReceiptDetails() {
    CommitGuestEdit();
    for (int r = 1; r <= ReceiptStore::kGuestLines; ++r) {
        if (ui->sgGuest->Cells(1, r).trimmed().isEmpty())
            continue;
        QStringList cells;
        for (int c = 1; c <= ReceiptStore::kGuestFields; ++c)
            cells << ui->sgGuest->Cells(c, r);
        CurrentGuest = ReceiptStore::CollectGuest(r, cells, CurrentReceipt.ReceiptNO);
        m_writer.InsertReceiptDetails({CurrentGuest});
    }
}

void ReceiptPanel::DeleteReceipt(const QString& receiptNO) {
    m_writer.DeleteReceipt(receiptNO);
}

void ReceiptPanel::DeleteAllReceipts() {
    m_writer.DeleteAllReceipts();
}

bool ReceiptPanel::StoreGathered() {
    return m_writer.Commit();
}

bool ReceiptPanel::AddReceipt() {
    if (m_saving)
        return false;
    SaveGuard guard(m_saving);
    m_writer = {};
    CommitGuestEdit();
    CollectReceipt();
    if (ReceiptNOExists()) {
        // Taken, its letter case disregarded: the configured next number replaces it, untested.
        const QString next = ReceiptNumbering::GetReceiptNO();
        ui->edtReceiptNO->setText(next);
        CurrentReceipt.ReceiptNO = ADOHelper::Quoted(next);
    }
    InsertReceiptMain();
    InsertReceiptDetails();
    // A refused save stores nothing; the editor and the running number stay as they are.
    if (!StoreGathered())
        return false;
    // The stored receipt has used its number: the counter moves on even when the list cannot be read
    // back, and a counter that cannot move is reported after the list shows the new receipt.
    std::exception_ptr advanceFailure;
    try {
        ReceiptNumbering::AdvanceReceiptNO();
    } catch (...) {
        advanceFailure = std::current_exception();
    }
    LoadReceiptList();
    if (advanceFailure)
        std::rethrow_exception(advanceFailure);
    ui->edtReceiptNO->setText(ReceiptNumbering::GetReceiptNO());
    ClearReceiptFields();
    ClearGuestGrid();
    return true;
}

void ReceiptPanel::btnOnlyAddClick() {
    AddReceipt();
}

void ReceiptPanel::btnAddPrintClick() {
    if (!AddReceipt())
        return; // nothing new to print: row 1 would be another receipt
    ui->sgHistory->setRow(1);
    PrintReceipt();
}

void ReceiptPanel::btnEditClick() {
    if (m_saving || !isLoadedMode())
        return;
    SaveGuard guard(m_saving);
    m_writer = {};
    CommitGuestEdit();
    // The old rows go and the new ones come in one transaction: a refused insert keeps the old receipt.
    DeleteReceipt(ui->lblReceiptNO->text());
    CollectReceipt();
    InsertReceiptMain();
    InsertReceiptDetails();
    if (!StoreGathered())
        return;
    LoadReceiptList();
    ui->edtReceiptNO->setText(ReceiptNumbering::GetReceiptNO());
    ui->btnEdit->setEnabled(false);
    ClearReceiptFields();
    ClearGuestGrid();
}

void ReceiptPanel::mniDeleteSelectReceiptClick() {
    if (!GlobalHelper::IsAdministrator()) {
        Dialogs::ShowTipMsg(kOnlyAdminsDelete);
        return;
    }
    const int row = ui->sgHistory->Row();
    if (m_saving || row < 1) // no receipt is selected in an empty list
        return;
    SaveGuard guard(m_saving);
    m_writer = {};
    // The edited-receipt number is left alone: a receipt loaded for changing stays the one "修改" replaces.
    DeleteReceipt(ui->sgHistory->Cells(kHistoryReceiptNO, row));
    if (!StoreGathered())
        return;
    LoadReceiptList();
}

void ReceiptPanel::mniDeleteAllReceiptClick() {
    if (!GlobalHelper::IsAdministrator()) {
        Dialogs::ShowTipMsg(kOnlyAdminsDelete);
        return;
    }
    if (m_saving)
        return;
    if (!Dialogs::ShowConfirmMsg(
            QStringLiteral("将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作")))
        return;
    SaveGuard guard(m_saving);
    m_writer = {};
    DeleteAllReceipts();
    if (!StoreGathered())
        return;
    LoadReceiptList();
    ClearReceiptFields();
    ClearGuestGrid();
}

// ---- History ------------------------------------------------------------------------------------------

void ReceiptPanel::LoadReceiptList() {
    ResultSet rows;
    ADOHelper::GetQuery(
        rows, ReceiptLists::ReceiptListStatement(ui->cbbListFilter->currentIndex(), QDate::currentDate()),
        ADOHelper::kAccess);
    // Built before the grid is touched: a list that cannot be read leaves the last one standing.
    QVector<QStringList> data = ReceiptLists::HistoryRows(rows);
    rows.close(); // its memory back before the grid swaps its old rows for these
    ui->grpHistory->setTitle(QStringLiteral("【收据记录：") + QString::number(data.size()) +
                             QStringLiteral("】"));
    ui->sgHistory->setRows(std::move(data));
}

void ReceiptPanel::cbbListFilterChange() {
    LoadReceiptList();
    Settings::Write(Settings::ReceiptListFilter, ui->cbbListFilter->currentIndex());
}

void ReceiptPanel::LoadDateTime(const QString& text, QDateEdit* date, QComboBox* time) {
    const QDateTime value = TextConversion::StrToDateTime(text);
    date->setDate(value.date());
    ADOHelper::SetComboBoxItemIndex(time, value.toString(QStringLiteral("HH:mm")));
}

void ReceiptPanel::sgHistoryDblClick() {
    StringGrid* history = ui->sgHistory;
    const int row = history->Row();
    if (row < 1)
        return;
    if (!GlobalHelper::IsAdministrator()) {
        Dialogs::ShowTipMsg(kOnlyAdminsChange);
        return;
    }
    if (m_saving)
        return;
    ClearReceiptFields();
    ClearGuestGrid();
    const QString number = history->Cells(kHistoryReceiptNO, row);
    if (number.isEmpty())
        return;
    ui->edtReceiptNO->setText(number);
    ui->edtTotal->setText(
        MyHelper::MoneyText(TextConversion::StrToFloat(history->Cells(kHistoryTotal, row))));
    ui->cbbRoomNo->setEditText(history->Cells(kHistoryRoomNo, row));
    LoadDateTime(history->Cells(kHistoryCheckIn, row), ui->edtCheckInDate, ui->cbbCheckInTime);
    LoadDateTime(history->Cells(kHistoryCheckOut, row), ui->edtCheckOutDate, ui->cbbCheckOutTime);
    ui->edtDeposit->setText(history->Cells(kHistoryDeposit, row));
    ui->edtPayee->setText(history->Cells(kHistoryPayee, row));
    ui->cbbRemarkMain->setEditText(history->Cells(kHistoryRemark, row));

    ResultSet rows;
    ADOHelper::GetQuery(rows, ReceiptLists::ReceiptGuestsStatement(number), ADOHelper::kAccess);
    const QVector<QStringList> lines = ReceiptLists::GuestLines(rows);
    // The guests fill the lines from the top in their stored order; gaps in their numbers close up.
    for (int t = 0; t < lines.size() && t < ReceiptStore::kGuestLines; ++t)
        for (int c = 0; c < ReceiptStore::kGuestFields; ++c)
            ui->sgGuest->setCells(c + 1, t + 1, lines[t][c]);

    // Only a completely loaded receipt may be changed: a load that stopped halfway leaves the editor new.
    EnterLoadedMode(number);
    if (lines.size() > ReceiptStore::kGuestLines)
        Dialogs::ShowTipMsg(QStringLiteral("该收据有 %1 位客人，编辑区只能显示前 %2 位。")
                                .arg(lines.size())
                                .arg(ReceiptStore::kGuestLines));
}

void ReceiptPanel::EnterLoadedMode(const QString& receiptNO) {
    ui->lblReceiptNO->setText(receiptNO);
    ui->btnEdit->setEnabled(true);
}

// ---- Template list and printing ----------------------------------------------------------------------

void ReceiptPanel::cbbTemplateChange() {
    Settings::Write(Settings::ReceiptTemplateIndex, ui->cbbTemplate->currentIndex());
}

void ReceiptPanel::imgRefreshTemplateClick() {
    MyHelper::LoadTemplateComboBox(ui->cbbTemplate);
}

void ReceiptPanel::btnPreviewReceiptClick() {
    PrintReceipt();
}

void ReceiptPanel::btnPrintReceiptClick() {
    PrintReceipt();
}
