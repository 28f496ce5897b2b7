#include "receipts/ReceiptPanel.h"

#include "app/ApplyLanguage.h"
#include "app/GlobalHelper.h"
#include "app/ListWidgets.h"
#include "app/MyHelper.h"
#include "app/TfrmBaseForm.h"
#include "app/WindowKeys.h"
#include "core/AppErrors.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "data/ADOHelper.h"
#include "data/Settings.h"
#include "devices/CardReaderService.h"
#include "receipts/HistoryModel.h"
#include "receipts/IdentityCard.h"
#include "receipts/PrintSettings.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/ReceiptPrinting.h"
#include "report/ReportEngine.h"
#include "ui_ReceiptPanel.h"
#include "values/Money.h"
#include "values/MoneyText.h"
#include "values/TextConversion.h"
#include "widgets/KeyFilters.h"
#include "widgets/StringGrid.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>

#include <exception>

namespace {

const QStringList kGuestHeader{QStringLiteral("序号"),     QStringLiteral("客人姓名"),
                               QStringLiteral("联系电话"), QStringLiteral("身份证号"),
                               QStringLiteral("车牌号码"), QStringLiteral("常住地址"),
                               QStringLiteral("是否VIP")};
const QList<int> kGuestWidths{50, 100, 110, 180, 150, 280, 80};
// What the columns hold at their narrowest (the titles count besides): a mobile number, an 18-character
// identity number, a plate with its province.
const QStringList kGuestLeastTexts{QString(), QString(), QStringLiteral("13800000000"),
                                   QStringLiteral("11010519491231002X"), QStringLiteral("浙A12345D")};
constexpr int kGuestName = 1, kGuestPhone = 2, kGuestIDCard = 3, kGuestPlate = 4, kGuestAddress = 5;
const QStringList kHistoryHeader{
    QStringLiteral("序号"),     QStringLiteral("收据编号"), QStringLiteral("开单日期"),
    QStringLiteral("入住房号"), QStringLiteral("入住日期"), QStringLiteral("退房日期"),
    QStringLiteral("金额"),     QStringLiteral("押金"),     QStringLiteral("收款人"),
    QStringLiteral("收据备注"), QStringLiteral("付款方式"), QStringLiteral("作废")};
const QList<int> kHistoryWidths{50, 100, 170, 80, 170, 170, 70, 70, 70, 200, 80, 160};
constexpr int kHistoryReceiptNO = 1, kHistoryRoomNo = 3, kHistoryCheckIn = 4, kHistoryCheckOut = 5,
              kHistoryTotal = 6, kHistoryDeposit = 7, kHistoryPayee = 8, kHistoryRemark = 9,
              kHistoryVoid = 11;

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

// The number the next receipt gets; empty while the numbering settings are invalid (the clerk was told
// when the editor was set up, and a save with an empty number is refused).
QString nextReceiptNO() {
    try {
        return ReceiptNumbering::GetReceiptNO();
    } catch (const EConvertError&) {
        return QString();
    }
}

// A stored position outside the list selects the first entry rather than none.
void selectPosition(QComboBox* box, int position) {
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : 0);
}

// The width a cell of the grid needs to show the text whole, in whatever font the grid has.
int cellWidthFor(const StringGrid* grid, const QString& text) {
    const int textMargin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    return grid->fontMetrics().horizontalAdvance(text) + textMargin + 4;
}

QPixmap refreshPicture(const QWidget* widget) {
    return widget->style()->standardIcon(QStyle::SP_BrowserReload).pixmap(18, 18);
}

} // namespace

ReceiptPanel::ReceiptPanel(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::ReceiptPanel>()) {
    ui->setupUi(this);
    m_historyTitle = LanguageText(RunTimeTexts::kHistoryTitle);
    ui->edtHistorySearch->setPlaceholderText(LanguageText(RunTimeTexts::kHistorySearchHint));
    for (ClickableImage* image : {ui->imgRefreshRoom, ui->imgRefreshRemarkMain, ui->imgRefreshTemplate})
        image->setPicture(refreshPicture(this));

    // What is typed into the room box is what is looked up: no inline completion.
    ui->cbbRoomNo->setCompleter(nullptr);
    ui->cbbRemarkMain->setCompleter(nullptr);
    ui->cbbDays->lineEdit()->setAlignment(Qt::AlignCenter);
    KeyFilters::InstallAmountKeyFilter(ui->edtCharge, QStringLiteral("房费必须是数字！"));
    KeyFilters::InstallAmountKeyFilter(ui->edtDeposit, QStringLiteral("押金必须是数字！"));
    KeyFilters::InstallAmountKeyFilter(ui->cbbDays, QStringLiteral("天数必须是数字！"));
    ui->edtReceiptNO->installEventFilter(this);

    StringGrid* guests = ui->sgGuest;
    guests->setFixedCols(1);
    guests->setEditable(true);
    guests->setRowSelect(false);
    guests->setSortable(false);
    guests->setTabKeyNavigation(true);
    guests->setAlignmentCallback([](int, int) { return Qt::Alignment(Qt::AlignCenter); });
    sgGuestGetEditorType();
    // A failing identity number is marked, never refused: the clerk may be copying a document faithfully.
    // A line read from an expired card shows in orange throughout, its notice in every cell's tooltip.
    guests->setTextColorCallback([this](int col, int row) {
        if (col == kGuestIDCard && !GuestIDProblem(row).isEmpty())
            return QColor(Qt::red);
        return col >= 1 && !CardExpiry(row).isEmpty() ? QColor(0xC0, 0x60, 0x00) : QColor();
    });
    guests->setToolTipCallback([this](int col, int row) {
        const QString problem = col == kGuestIDCard ? GuestIDProblem(row) : QString();
        return problem.isEmpty() && col >= 1 ? CardExpiry(row) : problem;
    });

    StringGrid* history = ui->sgHistory;
    history->setEditable(false);
    history->setRowSelect(true);
    history->setSortable(true);
    // The highlight stays on its receipt through sorts and reloads: it is what printing and deleting use.
    history->setRowKeyColumn(kHistoryReceiptNO);
    history->setAlignmentCallback([](int col, int) {
        return col == kHistoryTotal || col == kHistoryDeposit
                   ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                   : Qt::Alignment(Qt::AlignCenter);
    });
    InitMainGrids();
    // The six lines never grow, so the grid shows them all without scrolling, unless the clerk pulls the
    // splitter up for more of the history: then it keeps two lines in view and scrolls.
    const int chrome = guests->headerHeight() + 2 * guests->frameWidth() +
                       guests->horizontalScrollBar()->sizeHint().height();
    guests->setMaximumHeight(chrome + ReceiptStore::kGuestLines * guests->defaultRowHeight());
    guests->setMinimumHeight(chrome + 2 * guests->defaultRowHeight());
    SetUpEditHistorySplitter();

    m_pmCleanDetail = new QMenu(this);
    m_pmCleanDetail->setObjectName(QStringLiteral("pmCleanDetail"));
    m_pmCleanDetail->addAction(ui->mniCleanSGAllInput);
    m_pmList = new QMenu(this);
    m_pmList->setObjectName(QStringLiteral("pmList"));
    m_pmList->addAction(ui->mniDeleteSelectReceipt);
    m_pmList->addSeparator();
    m_pmList->addAction(ui->mniDeleteAllReceipt);
    m_pmReturningGuest = new QMenu(this);
    m_pmReturningGuest->setObjectName(QStringLiteral("pmReturningGuest"));
    connect(guests, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmCleanDetail->popup(ui->sgGuest->viewport()->mapToGlobal(pos)); });
    connect(history, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_pmList->popup(ui->sgHistory->viewport()->mapToGlobal(pos)); });

    using ErrorGuard::Guarded;
    m_roomLookup = new RoomLookup(this);
    m_roomLookup->setObjectName(QStringLiteral("roomLookup"));
    connect(m_roomLookup, &RoomLookup::answered, this,
            [this](const RoomLookup::Answer& answer) { ErrorGuard::Run([&] { ApplyRoomAnswer(answer); }); });
    connect(ui->edtCharge, &QLineEdit::textEdited, this, [this] { m_chargeTyped = true; });
    connect(ui->edtDeposit, &QLineEdit::textEdited, this, [this] { m_depositTyped = true; });
    // The room is looked up on the clerk's edits and picks only, never when code sets the text.
    connect(ui->cbbRoomNo->lineEdit(), &QLineEdit::textEdited, this,
            Guarded(this, &ReceiptPanel::cbbRoomNoChange));
    connect(ui->cbbRoomNo, &QComboBox::activated, this, Guarded(this, &ReceiptPanel::cbbRoomNoChange));
    connect(ui->imgRefreshRoom, &ClickableImage::clicked, this,
            Guarded(this, &ReceiptPanel::imgRefreshRoomClick));
    connect(ui->imgRefreshRemarkMain, &ClickableImage::clicked, this,
            Guarded(this, &ReceiptPanel::imgRefreshRemarkMainClick));
    connect(ui->edtCharge, &QLineEdit::textChanged, this, Guarded(this, &ReceiptPanel::ChargeChanged));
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
    connect(guests, &StringGrid::cellEdited, this,
            [this](int col, int row) { ErrorGuard::Run([&] { sgGuestCellEdited(col, row); }); });
    // Every change of the lines, typed, loaded or cleared, is checked again.
    connect(guests->model(), &QAbstractItemModel::dataChanged, this,
            [this] { ErrorGuard::Run([this] { CheckGuestIDs(); }); });
    connect(ui->mniCleanSGAllInput, &QAction::triggered, this,
            Guarded(this, &ReceiptPanel::mniCleanSGAllInputClick));
    connect(ui->cbbListFilter, &QComboBox::activated, this,
            Guarded(this, &ReceiptPanel::cbbListFilterChange));
    connect(history, &StringGrid::rowDoubleClicked, this, Guarded(this, &ReceiptPanel::sgHistoryDblClick));
    SetUpHistorySearch();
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

    connect(ui->btnReadCard, &QPushButton::clicked, this, Guarded(this, &ReceiptPanel::btnReadCardClick));
    auto* readCardKey =
        new QShortcut(QKeySequence(Qt::Key_F2), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(readCardKey, &QShortcut::activated, this, Guarded(this, &ReceiptPanel::btnReadCardClick));
    connect(ui->chkAutoReadCard, &QCheckBox::clicked, this,
            Guarded(this, &ReceiptPanel::chkAutoReadCardClick));
    CardReaderService& reader = CardReaderService::Shared();
    connect(&reader, &CardReaderService::cardRead, this,
            [this](const IdCardRecord& card) { ErrorGuard::Run([&] { ApplyCard(card); }); });
    // A failed read is told in the status line: a message box would stop the clerk at every poll.
    connect(&reader, &CardReaderService::readFailed, this,
            [this](const QString& message) { emit cardReadReported(message); });

    // "新增并打印" is the editor's default button: Enter in any of its fields presses it.
    WindowKeys::EnterClicks(ui->btnAddPrint,
                            {ui->cbbRoomNo, ui->edtCharge, ui->cbbDays, ui->edtDeposit, ui->edtCheckInDate,
                             ui->cbbCheckInTime, ui->edtCheckOutDate, ui->cbbCheckOutTime, ui->cbbRemarkMain,
                             ui->cbbPayment, ui->edtReceiptNO});
    // One Tab per field, from the room box to "新增并打印".
    WindowKeys::TabLeavesSections(ui->edtCheckInDate);
    WindowKeys::TabLeavesSections(ui->edtCheckOutDate);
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

bool ReceiptPanel::HoldsUnsavedReceipt() const {
    const ReceiptStore::ReceiptInput input = EditorInput();
    if (isLoadedMode() || !TextConversion::OneLine(input.roomNo).trimmed().isEmpty())
        return true;
    for (const QStringList& cells : input.guests)
        for (const QString& cell : cells.mid(0, ReceiptStore::kGuestFields - 1)) // the VIP pick is no data
            if (!TextConversion::OneLine(cell).trimmed().isEmpty())
                return true;
    return false;
}

void ReceiptPanel::UserChanged() {
    ClearReceiptFields();
    ClearGuestGrid();
    LoadReceiptList();
}

// ---- Editor -------------------------------------------------------------------------------------------

void ReceiptPanel::SetUpEditHistorySplitter() {
    m_editHistorySplitter = new QSplitter(Qt::Vertical, this);
    m_editHistorySplitter->setObjectName(QStringLiteral("splEditHistory"));
    m_editHistorySplitter->setChildrenCollapsible(false);
    delete ui->layoutPanel->replaceWidget(ui->grpEdit, m_editHistorySplitter); // the old item is ours
    ui->layoutPanel->removeWidget(ui->grpHistory);
    m_editHistorySplitter->addWidget(ui->grpEdit);
    m_editHistorySplitter->addWidget(ui->grpHistory);
    // A taller window goes to the history; the editor keeps the height it has.
    m_editHistorySplitter->setStretchFactor(0, 0);
    m_editHistorySplitter->setStretchFactor(1, 1);
    connect(m_editHistorySplitter, &QSplitter::splitterMoved, this,
            [this] { ErrorGuard::Run([this] { splEditHistoryMoved(); }); });
}

void ReceiptPanel::RestoreEditorHeight() {
    const QList<int> sizes = m_editHistorySplitter->sizes();
    if (sizes.size() != 2)
        return;
    // The guest grid is the editor's only part that gives way: the editor is tallest with all six lines.
    const int least = ui->grpEdit->minimumSizeHint().height();
    const int tallest = least + ui->sgGuest->maximumHeight() - ui->sgGuest->minimumHeight();
    const int stored = Settings::Read(Settings::ReceiptEditorHeight);
    const int both = sizes[0] + sizes[1];
    // Within what the two boxes allow now: a screen or font changed since may not hold the old height.
    const int room = std::max(least, std::min(tallest, both - ui->grpHistory->minimumSizeHint().height()));
    const int editor = std::clamp(stored > 0 ? stored : tallest, least, room);
    m_editHistorySplitter->setSizes({editor, both - editor});
}

void ReceiptPanel::splEditHistoryMoved() {
    Settings::Write(Settings::ReceiptEditorHeight, m_editHistorySplitter->sizes().value(0));
}

void ReceiptPanel::InitMainGrids() {
    StringGrid* guests = ui->sgGuest;
    guests->setColCount(int(kGuestHeader.size()));
    guests->setRowCount(ReceiptStore::kGuestLines + 1);
    for (int c = 0; c < kGuestHeader.size(); ++c)
        guests->setCells(c, 0, kGuestHeader[c]);
    // The columns give way on a narrow screen rather than hide behind a scroll bar.
    QList<int> least;
    for (const QString& text : kGuestLeastTexts)
        least << cellWidthFor(guests, text);
    guests->setFittingColWidths(kGuestWidths, least);
    for (int r = 1; r <= ReceiptStore::kGuestLines; ++r)
        guests->setCells(0, r, QString::number(r));

    StringGrid* history = ui->sgHistory;
    history->setColCount(int(kHistoryHeader.size()));
    history->setRowCount(1);
    for (int c = 0; c < kHistoryHeader.size(); ++c)
        history->setCells(c, 0, kHistoryHeader[c]);
    // The amount columns show six-figure amounts whole, in whatever font the grid has.
    QList<int> widths = kHistoryWidths;
    const int amountWidth = cellWidthFor(history, QStringLiteral("100000.00"));
    for (int column : {kHistoryTotal, kHistoryDeposit})
        widths[column] = std::max(widths[column], amountWidth);
    history->setColWidths(widths);
    // A voided receipt stays in its place among the numbers, greyed.
    history->setTextColorCallback([history](int, int row) {
        return row >= 1 && !history->Cells(kHistoryVoid, row).isEmpty() ? QColor(Qt::gray) : QColor();
    });
}

void ReceiptPanel::FormShow() {
    ReceiptStore::EnsureUniqueReceiptNO();
    // A hurried clerk prints what the boxes show: they start at today and tomorrow.
    const QDate today = QDate::currentDate();
    ui->edtCheckInDate->setDate(today);
    ui->edtCheckOutDate->setDate(today.addDays(1));
    ui->edtPayee->setText(GlobalHelper::CurrentRealName);
    edtTotalChange(); // the capitals in the form the print settings choose
    RestoreEditorHeight();
    // Invalid numbering settings are reported once; every other field is still set up.
    try {
        ui->edtReceiptNO->setText(ReceiptNumbering::GetReceiptNO());
    } catch (const EConvertError& e) {
        ui->edtReceiptNO->clear();
        Dialogs::ShowErrorMsg(
            QStringLiteral("收据编号设置无效：%1\r请在收据编号设置中改正，或在保存前输入收据编号。")
                .arg(e.message()));
    }
    FillRoomNoList();
    LookUpRoom();
    imgRefreshRemarkMainClick();
    MyHelper::LoadTemplateComboBox(ui->cbbTemplate);
    // Selecting the saved choices writes nothing back: the reactions are bound to the clerk's picks.
    selectPosition(ui->cbbListFilter, Settings::Read(Settings::ReceiptListFilter));
    SelectSavedTemplate();
    FillPaymentList();
    selectPosition(ui->cbbCheckInTime, Settings::Read(Settings::CheckInTime));
    selectPosition(ui->cbbCheckOutTime, Settings::Read(Settings::CheckOutTime));
    LoadReceiptList();
    ui->sgHistory->setRow(1); // the newest receipt, until the clerk picks another
    ApplyCardReaderSettings();
}

// The administrator's list, the last stored method picked; one no longer listed is offered still.
void ReceiptPanel::FillPaymentList() {
    ui->cbbPayment->clear();
    ui->cbbPayment->addItems(ReceiptStore::PaymentMethods());
    SelectPayment(Settings::Read(Settings::LastPaymentMethod));
    if (ui->cbbPayment->currentIndex() < 0)
        ui->cbbPayment->setCurrentIndex(0);
}

// An empty method (a receipt stored before methods were kept) selects none, so that it is stored empty again.
void ReceiptPanel::SelectPayment(const QString& method) {
    if (method.isEmpty()) {
        ui->cbbPayment->setCurrentIndex(-1);
        return;
    }
    if (ui->cbbPayment->findText(method) < 0)
        ui->cbbPayment->addItem(method);
    ui->cbbPayment->setCurrentIndex(ui->cbbPayment->findText(method));
}

void ReceiptPanel::FillRoomNoList() {
    ADOHelper::BindComboBox1(ui->cbbRoomNo, ReceiptLists::RoomNoListStatement(), QStringLiteral("RoomNo"),
                             ADOHelper::kAccess);
}

void ReceiptPanel::LookUpRoom() {
    m_chargeTyped = m_depositTyped = false;
    m_roomLookup->request(ui->cbbRoomNo->currentText());
}

// Only the newest request's answer counts, and only once: the clerk may have typed on, and a save may
// have put it in already.
void ReceiptPanel::ApplyRoomAnswer(const RoomLookup::Answer& answer) {
    if (answer.sequence != m_roomLookup->newest() || answer.sequence <= m_roomAnswered)
        return;
    m_roomAnswered = answer.sequence;
    if (!answer.found)
        return; // no room, or none could be read: the boxes keep what they hold
    if (!m_chargeTyped)
        ui->edtCharge->setText(answer.charge);
    if (!m_depositTyped)
        ui->edtDeposit->setText(answer.deposit);
}

void ReceiptPanel::SettleRoomLookup() {
    if (m_roomAnswered < m_roomLookup->newest())
        ApplyRoomAnswer(m_roomLookup->settle());
}

void ReceiptPanel::DropRoomLookup() {
    m_roomAnswered = m_roomLookup->newest();
}

void ReceiptPanel::ClearReceiptFields() {
    DropRoomLookup();
    m_storedTotalKept = false;
    ui->cbbRoomNo->setEditText(QString());
    ui->edtCharge->setText(QStringLiteral("0"));
    ui->edtDeposit->setText(QStringLiteral("0"));
    ui->lblReceiptNO->setText(QStringLiteral("0"));
    ui->edtTotal->setText(QStringLiteral("0.00"));
    edtTotalChange(); // the same text sends no change, and the capitals form may have changed
    ui->edtPayee->setText(GlobalHelper::CurrentRealName);
    FillPaymentList();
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
    m_cardLines.clear();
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

// An emptied amount box counts as 0: the clerk is about to type the new amount, and a message box would
// swallow the next keys.
static double amountOf(const QString& text) {
    return text.trimmed().isEmpty() ? 0.0 : TextConversion::StrToFloat(text);
}

// A charge put in by anyone but the load of a receipt is the total's new ground.
void ReceiptPanel::ChargeChanged() {
    if (!m_loadingAmounts)
        m_storedTotalKept = false;
    edtChargeChange();
}

void ReceiptPanel::edtChargeChange() {
    if (m_storedTotalKept)
        return; // the loaded receipt's total stands until a charge is typed
    const double charge = amountOf(ui->edtCharge->text());
    const double days = amountOf(ui->cbbDays->currentText());
    // The product of the two doubles, rounded once: rounding the charge first would change the totals of
    // charges with a third decimal (10.005 × 2 gives 20.01, not 20.02), and stored totals must not change.
    const double product = charge * days;
    // Beyond what money holds no receipt can be saved (the save refuses far lower); the clerk still sees
    // the product.
    const std::optional<Money> total = Money::tryFromDouble(product);
    ui->edtTotal->setText(total ? total->text() : MyHelper::MoneyText(product));
    const MyHelper::CapitalsForm form = PrintSettings::ReadTotalBigForm();
    ui->edtTotalBig->setText(total ? total->capitals(form) : MyHelper::MoneyToCapitals(product, form));
}

void ReceiptPanel::edtTotalChange() {
    ui->edtTotalBig->setText(
        MyHelper::MoneyToCapitals(amountOf(ui->edtTotal->text()), PrintSettings::ReadTotalBigForm()));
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
    if (watched == ui->edtHistorySearch && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !ui->edtHistorySearch->text().isEmpty()) {
        ui->edtHistorySearch->clear(); // the emptied box reloads the whole list
        return true;
    }
    if (watched == ui->edtReceiptNO) {
        const auto* mouse = dynamic_cast<QMouseEvent*>(event); // the box sees other events too
        if (mouse && event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
            // The release that ends a double click is no further click.
            m_afterDoubleClick = true;
            ErrorGuard::Run([this] { edtReceiptNODblClick(); });
        } else if (mouse && event->type() == QEvent::MouseButtonRelease &&
                   mouse->button() == Qt::LeftButton) {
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

QString ReceiptPanel::GuestIDProblem(int row) const {
    return IdentityCard::Problem(
        IdentityCard::Check(ui->sgGuest->Cells(kGuestIDCard, row), QDate::currentDate()));
}

void ReceiptPanel::CheckGuestIDs() {
    QStringList problems;
    for (int r = 1; r <= ReceiptStore::kGuestLines; ++r)
        if (const QString problem = GuestIDProblem(r); !problem.isEmpty())
            problems << QStringLiteral("第%1行：%2").arg(r).arg(problem);
    const QString message = problems.join(QStringLiteral("；"));
    if (message == m_guestCheck)
        return;
    m_guestCheck = message;
    emit guestCheckChanged(message);
}

void ReceiptPanel::sgGuestCellEdited(int col, int row) {
    if (m_saving)
        return;
    StringGrid* grid = ui->sgGuest;
    // A guest's fields are single lines, whatever was pasted into the cell.
    if (const QString line = TextConversion::OneLine(grid->Cells(col, row)); line != grid->Cells(col, row))
        grid->setCells(col, row, line);
    if (col != kGuestIDCard)
        return;
    const QString number = IdentityCard::Normalized(grid->Cells(col, row));
    if (number != grid->Cells(col, row))
        grid->setCells(col, row, number);
    OfferReturningGuest(row);
}

void ReceiptPanel::OfferReturningGuest(int row) {
    StringGrid* grid = ui->sgGuest;
    const std::optional<ReceiptStore::GuestStay> stay =
        ReceiptStore::LatestStay(grid->Cells(kGuestIDCard, row));
    if (!stay)
        return;
    const QStringList offered{stay->name, stay->phone, stay->plateNo, stay->address};
    const QList<int> columns{kGuestName, kGuestPhone, kGuestPlate, kGuestAddress};
    QStringList present;
    for (int col : columns)
        present << grid->Cells(col, row);
    if (present == offered)
        return;
    QStringList shown;
    for (const QString& text : offered)
        if (!text.isEmpty())
            shown << text;
    m_pmReturningGuest->clear();
    QAction* accept = m_pmReturningGuest->addAction(
        QStringLiteral("老客人：%1（回车填入）").arg(shown.join(QStringLiteral("，"))));
    accept->setObjectName(QStringLiteral("mniAcceptReturningGuest"));
    connect(accept, &QAction::triggered, this, [this, row, offered, columns] {
        // An editor Tab has opened meanwhile on the line is given the taken text by its view.
        ErrorGuard::Run([&] {
            for (int i = 0; i < columns.size(); ++i)
                ui->sgGuest->setCells(columns[i], row, offered[i]);
        });
    });
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, kGuestIDCard));
    m_pmReturningGuest->popup(grid->viewport()->mapToGlobal(cell.bottomLeft()));
    m_pmReturningGuest->setActiveAction(accept);
}

// ---- ID-card reader -----------------------------------------------------------------------------------

void ReceiptPanel::ApplyCardReaderSettings() {
    CardReaderService& reader = CardReaderService::Shared();
    const QString port = Settings::Read(Settings::CardReaderPort);
    if (reader.port() != port)
        reader.setPort(port);
    const bool automatic = Settings::Read(Settings::AutoReadCard);
    ui->chkAutoReadCard->setChecked(automatic);
    // Without a device the poll says once that there is none.
    reader.setPolling(automatic);
}

void ReceiptPanel::btnReadCardClick() {
    if (Settings::Read(Settings::CardReaderPort).isEmpty()) {
        Dialogs::ShowTipMsg(
            QStringLiteral("还没有设置身份证阅读器。\r请用USB线或串口线连接二代身份证阅读器，然后在"
                           "菜单【身份证阅读器】中选择它的设备（或选“自动”），点“测试”，再点“保存”。\r"
                           "在Linux上，使用本程序的用户须属于 dialout 组才能打开串口设备。"));
        return;
    }
    ApplyCardReaderSettings();
    emit cardReadReported(QStringLiteral("正在读卡…"));
    CardReaderService::Shared().readNow();
}

void ReceiptPanel::chkAutoReadCardClick() {
    Settings::Write(Settings::AutoReadCard, ui->chkAutoReadCard->isChecked());
    ApplyCardReaderSettings();
}

QString ReceiptPanel::CardExpiry(int row) const {
    return m_cardLines.expiryOf(row, ui->sgGuest->Cells(kGuestIDCard, row));
}

void ReceiptPanel::ApplyCard(const IdCardRecord& card) {
    // A line being saved, loaded or cleared is not written into halfway.
    if (m_saving) {
        emit cardReadReported(
            QStringLiteral("正在保存收据，%1的身份证未填入，请稍后重新读卡").arg(card.name));
        return;
    }
    CommitGuestEdit(); // what the clerk is typing counts: that line is not empty
    const CardGuestLine::Placement placement =
        CardGuestLine::Place(EditorInput().guests, card, QDate::currentDate());
    if (placement.line > 0) {
        const QString number = IdentityCard::Normalized(card.idNumber);
        m_cardLines.mark(placement.line, number, placement.expiry);
        ui->sgGuest->setCells(kGuestName, placement.line, card.name);
        ui->sgGuest->setCells(kGuestIDCard, placement.line, number);
        ui->sgGuest->setCells(kGuestAddress, placement.line, card.address);
    }
    emit cardReadReported(placement.message);
    if (placement.line > 0)
        OfferReturningGuest(placement.line);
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
    input.remark = ui->cbbRemarkMain->currentText();
    input.payment = ui->cbbPayment->currentText();
    // A kept total has no charge and days of its own: they stay unknown rather than half guessed.
    if (!m_storedTotalKept) {
        input.charge = ui->edtCharge->text();
        input.days = ui->cbbDays->currentText();
    }
    for (int r = 1; r <= ReceiptStore::kGuestLines; ++r) {
        QStringList cells;
        for (int c = 1; c <= ReceiptStore::kGuestFields; ++c)
            cells << ui->sgGuest->Cells(c, r);
        input.guests << cells;
    }
    input.cardLines = m_cardLines.readFromCard(input.guests);
    return input;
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

void ReceiptPanel::ReportRefusal(const ReceiptStore::SaveOutcome& outcome) {
    if (!outcome.refusal.isEmpty())
        Dialogs::ShowErrorMsg(outcome.refusal);
}

// The printed receipt spells the total out in nine capital boxes, from 佰万 down to 分: a total of
// 10 000 000.00 or more would print a wrong amount, so it is refused before anything is stored.
bool ReceiptPanel::TotalFitsTheReceipt() const {
    if (amountOf(ui->edtTotal->text()) < ReceiptPanel::kTotalLimit)
        return true;
    Dialogs::ShowErrorMsg(QStringLiteral("合计金额“%1”太大：收据的大写金额最多只能写到9999999.99元，"
                                         "请检查房费和天数。")
                              .arg(ui->edtTotal->text()));
    return false;
}

QDateTime ReceiptPanel::EditorDateTime(const QDateEdit* date, const QComboBox* time) {
    const QTime hour = QTime::fromString(time->currentText(), QStringLiteral("HH:mm"));
    return QDateTime(date->date(), hour.isValid() ? hour : QTime(0, 0));
}

// What the clerk is told or asked before anything is stored: a refusal ends the save, a No too.
bool ReceiptPanel::EditorMaySave(const QString& replacing) const {
    const ReceiptStore::ReceiptInput input = EditorInput();
    if (const int line = ReceiptStore::FirstNamelessLine(input.guests)) {
        Dialogs::ShowErrorMsg(ReceiptStore::NamelessLineRefusal(line));
        return false;
    }
    const QDateTime checkIn = EditorDateTime(ui->edtCheckInDate, ui->cbbCheckInTime);
    const QDateTime checkOut = EditorDateTime(ui->edtCheckOutDate, ui->cbbCheckOutTime);
    if (checkOut < checkIn) {
        Dialogs::ShowErrorMsg(QStringLiteral("退房时间（%1）早于入住时间（%2），收据未保存。")
                                  .arg(checkOut.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                       checkIn.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        return false;
    }
    if (!TotalFitsTheReceipt())
        return false;
    if (TextConversion::OneLine(input.roomNo).trimmed().isEmpty() &&
        ReceiptStore::CollectGuests(input.guests).isEmpty() &&
        !Dialogs::ShowDangerConfirmMsg(QStringLiteral("这张收据没有房间号也没有客人，仍然保存吗？")))
        return false;
    // Hourly rooms and late check-outs are normal: the clerk decides. A kept total owes nothing to the days.
    const qint64 nights = checkIn.date().daysTo(checkOut.date());
    const double days = amountOf(ui->cbbDays->currentText());
    if (!m_storedTotalKept && days != double(nights) &&
        !Dialogs::ShowConfirmMsg(
            QStringLiteral("天数是 %1 天，入住日期到退房日期是 %2 晚，两者不同。\r仍然保存吗？")
                .arg(ui->cbbDays->currentText().trimmed())
                .arg(nights)))
        return false;
    if (const auto stay = ReceiptStore::FindOverlappingStay(input.roomNo, checkIn, checkOut, replacing);
        stay && !Dialogs::ShowDangerConfirmMsg(ReceiptStore::OverlapQuestion(input.roomNo, *stay)))
        return false;
    return true;
}

QString ReceiptPanel::AddReceipt() {
    if (m_saving)
        return QString();
    SaveGuard guard(m_saving);
    SettleRoomLookup();
    CommitGuestEdit();
    if (!EditorMaySave())
        return QString();
    const ReceiptStore::ReceiptInput input = EditorInput();
    // A refused save stores nothing; the editor and the running number stay as they are.
    const ReceiptStore::SaveOutcome outcome = ReceiptStore::AddReceipt(input, QDateTime::currentDateTime());
    if (!outcome.stored) {
        ReportRefusal(outcome);
        return QString();
    }
    if (!input.payment.isEmpty())
        Settings::Write(Settings::LastPaymentMethod, input.payment);
    LoadReceiptList();
    ClearReceiptFields();
    ClearGuestGrid();
    // The clerk is shown the number as stored: another one when the typed one was taken, the typed one
    // in its stored form when that differs.
    if (ReceiptStore::NormalizedReceiptNO(input.receiptNO) != outcome.receiptNO)
        Dialogs::ShowTipMsg(QStringLiteral("收据编号“%1”已被使用，本收据已保存为“%2”。")
                                .arg(input.receiptNO, outcome.receiptNO));
    else if (input.receiptNO != outcome.receiptNO)
        Dialogs::ShowTipMsg(QStringLiteral("本收据已保存为“%1”。").arg(outcome.receiptNO));
    ui->edtReceiptNO->setText(nextReceiptNO());
    return outcome.receiptNO;
}

void ReceiptPanel::btnOnlyAddClick() {
    AddReceipt();
}

void ReceiptPanel::btnAddPrintClick() {
    const QString stored = AddReceipt();
    if (stored.isEmpty())
        return; // nothing new to print
    // The stored receipt is made current in the list and printed by its number, wherever it sorts.
    ui->sgHistory->setRow(ui->sgHistory->findRow(kHistoryReceiptNO, stored));
    PrintReceipt(stored);
}

void ReceiptPanel::btnEditClick() {
    if (m_saving || !isLoadedMode())
        return;
    SaveGuard guard(m_saving);
    SettleRoomLookup();
    CommitGuestEdit();
    if (!EditorMaySave(ui->lblReceiptNO->text()))
        return;
    StringGrid* history = ui->sgHistory;
    const bool changedIsCurrent =
        history->Row() >= 1 && history->Cells(kHistoryReceiptNO, history->Row()) == ui->lblReceiptNO->text();
    // The old rows go and the new ones come in one transaction: a refused insert keeps the old receipt.
    const ReceiptStore::SaveOutcome outcome =
        ReceiptStore::ChangeReceipt(ui->lblReceiptNO->text(), EditorInput(), QDateTime::currentDateTime());
    if (!outcome.stored) {
        ReportRefusal(outcome);
        return;
    }
    LoadReceiptList();
    if (changedIsCurrent) // the highlight follows the changed receipt to its new number
        history->setRow(history->findRow(kHistoryReceiptNO, outcome.receiptNO));
    ui->edtReceiptNO->setText(nextReceiptNO());
    ClearReceiptFields();
    ClearGuestGrid();
}

// A deleted or voided receipt that is loaded in the editor can no longer be changed: "修改" would bring it
// back, or drop its void mark.
void ReceiptPanel::ReleaseLoaded(const QString& receiptNO) {
    if (isLoadedMode() && ADOHelper::JetLower(ui->lblReceiptNO->text()) == ADOHelper::JetLower(receiptNO)) {
        ui->lblReceiptNO->setText(QStringLiteral("0"));
        ui->btnEdit->setEnabled(false);
    }
}

void ReceiptPanel::VoidReceipt(const QString& receiptNO) {
    const QString reason =
        Dialogs::AskTypedConfirmation(QStringLiteral("请输入收据“%1”的作废原因：").arg(receiptNO));
    if (reason.isNull())
        return;
    SaveGuard guard(m_saving);
    const ReceiptStore::SaveOutcome outcome = ReceiptStore::VoidReceipt(receiptNO, reason);
    if (!outcome.stored) {
        ReportRefusal(outcome);
        return;
    }
    ReleaseLoaded(receiptNO);
    const int row = ui->sgHistory->Row();
    LoadReceiptList();
    ui->sgHistory->setRow(row);
}

void ReceiptPanel::mniDeleteSelectReceiptClick() {
    if (!GlobalHelper::IsAdministrator()) {
        Dialogs::ShowTipMsg(kOnlyAdminsDelete);
        return;
    }
    const int row = ui->sgHistory->Row();
    if (m_saving || row < 1) // no receipt is selected in an empty list
        return;
    const QString number = ui->sgHistory->Cells(kHistoryReceiptNO, row);
    // The numbers must run without gaps for the accountant: voiding is offered first.
    if (ui->sgHistory->Cells(kHistoryVoid, row).isEmpty() &&
        Dialogs::ShowConfirmMsg(
            QStringLiteral("作废收据“%1”，而不删除吗？\r作废的收据留在记录中，不计入统计；选“否”删除。")
                .arg(number))) {
        VoidReceipt(number);
        return;
    }
    if (!ConfirmRowDelete(QStringLiteral("收据“%1”").arg(number)))
        return;
    SaveGuard guard(m_saving);
    m_writer = {};
    DeleteReceipt(number);
    if (!StoreGathered())
        return;
    ReleaseLoaded(number);
    LoadReceiptList();
}

void ReceiptPanel::mniDeleteAllReceiptClick() {
    if (!GlobalHelper::IsAdministrator()) {
        Dialogs::ShowTipMsg(kOnlyAdminsDelete);
        return;
    }
    if (m_saving)
        return;
    if (!AllReceiptsDeletionConfirmed())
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

// Wiping the whole history takes typing how many receipts go (or 删除), so neither Enter nor a slipped
// click can do it; full-width digits count as typed.
bool ReceiptPanel::AllReceiptsDeletionConfirmed() {
    const int count = HistoryModel::Open(ReceiptLists::AllReceipts, QDate::currentDate())->rowCount();
    const QString typed =
        Dialogs::AskTypedConfirmation(QStringLiteral("将删除全部收据（共 %1 张），删除后不能恢复！\r\r"
                                                     "确认删除请输入收据张数 %1 或“删除”，按【取消】取消操作")
                                          .arg(count));
    if (typed.isNull())
        return false;
    const QString answer = ReceiptStore::NormalizedReceiptNO(typed); // read as a typed number is
    if (answer == QString::number(count) || answer == QStringLiteral("删除"))
        return true;
    Dialogs::ShowTipMsg(QStringLiteral("输入的不是收据张数 %1 或“删除”，未删除任何收据。").arg(count));
    return false;
}

// ---- History ------------------------------------------------------------------------------------------

void ReceiptPanel::LoadReceiptList() {
    // Counted before the grid is touched: a list that cannot be read leaves the last one standing. The
    // grid reads the rows it shows from the database, so a reload costs the count and one page.
    auto list = HistoryModel::Open(ui->cbbListFilter->currentIndex(), QDate::currentDate(),
                                   ui->edtHistorySearch->text());
    ui->grpHistory->setTitle(m_historyTitle.arg(list->rowCount()));
    ui->sgHistory->setRowSource(std::move(list));
}

// The search runs on Enter, not on every key: each search reads the history afresh. Emptying the box, by
// its clear button or Esc, shows the whole range again.
void ReceiptPanel::SetUpHistorySearch() {
    QLineEdit* search = ui->edtHistorySearch;
    connect(search, &QLineEdit::returnPressed, this,
            ErrorGuard::Guarded(this, &ReceiptPanel::LoadReceiptList));
    connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            ErrorGuard::Run([this] { LoadReceiptList(); });
    });
    search->installEventFilter(this);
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
    if (!history->Cells(kHistoryVoid, row).isEmpty()) {
        Dialogs::ShowTipMsg(
            QStringLiteral("收据“%1”已作废，不能修改。").arg(history->Cells(kHistoryReceiptNO, row)));
        return;
    }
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
    const ReceiptStore::StoredAmounts amounts = ReceiptStore::ReadAmounts(number);
    LoadAmounts(amounts);
    SelectPayment(amounts.payment);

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

// The stored charge and days come back with the receipt; its stored total stays unless they give that very
// total. A receipt stored without them shows no charge and keeps its total until the clerk types one.
void ReceiptPanel::LoadAmounts(const ReceiptStore::StoredAmounts& amounts) {
    const QString storedTotal = ui->edtTotal->text();
    m_storedTotalKept = true;
    m_loadingAmounts = true;
    if (!amounts.days.isEmpty())
        ui->cbbDays->setEditText(amounts.days);
    ui->edtCharge->setText(amounts.charge);
    m_loadingAmounts = false;
    if (amounts.charge.isEmpty() || amounts.days.isEmpty())
        return;
    m_storedTotalKept = false;
    edtChargeChange();
    if (ui->edtTotal->text() != storedTotal) {
        m_storedTotalKept = true;
        ui->edtTotal->setText(storedTotal);
    }
}

void ReceiptPanel::EnterLoadedMode(const QString& receiptNO) {
    ui->lblReceiptNO->setText(receiptNO);
    ui->btnEdit->setEnabled(true);
}

// ---- Template list and printing ----------------------------------------------------------------------

// By name: a template file added or removed moves the positions of the others.
void ReceiptPanel::cbbTemplateChange() {
    Settings::Write(Settings::ReceiptTemplateName, ui->cbbTemplate->currentText());
    Settings::Write(Settings::ReceiptTemplateIndex, ui->cbbTemplate->currentIndex());
}

void ReceiptPanel::SelectSavedTemplate() {
    const QString name = Settings::Read(Settings::ReceiptTemplateName);
    // A settings file from before the name was kept holds the position only.
    ui->cbbTemplate->setCurrentIndex(name.isEmpty() ? Settings::Read(Settings::ReceiptTemplateIndex)
                                                    : ui->cbbTemplate->findText(name));
}

void ReceiptPanel::imgRefreshTemplateClick() {
    MyHelper::LoadTemplateComboBox(ui->cbbTemplate);
}

// The one road to printing a receipt: "预览收据", "打印收据" and "新增并打印" all end here.
void ReceiptPanel::PrintReceipt() {
    StringGrid* history = ui->sgHistory;
    // An empty list has no current receipt: the number then matches none.
    PrintReceipt(history->Row() >= 1 ? history->Cells(kHistoryReceiptNO, history->Row()) : QString());
}

void ReceiptPanel::PrintReceipt(const QString& receiptNO) {
    report::ReportEngine engine;
    ReceiptPrinting::BuildReceiptReport(engine, receiptNO, ui->cbbTemplate->currentText());
    // The receipt's number names the print job and the proposed PDF file, so that exports do not all
    // come out under the template's name.
    engine.showPreparedReport(this, receiptNO.isEmpty() ? ui->cbbTemplate->currentText() : receiptNO);
}

void ReceiptPanel::btnPreviewReceiptClick() {
    PrintReceipt();
}

void ReceiptPanel::btnPrintReceiptClick() {
    PrintReceipt();
}
