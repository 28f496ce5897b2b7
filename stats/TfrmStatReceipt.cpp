/*
 * Lists receipts in one grid and, on a click, the guests of the clicked receipt in a second grid
 * below it. A statistics run opens a model that the list then draws its rows from; the same
 * model's count tells receipt rows from the total row for clicks and number cells. The guest grid
 * remembers its receipt only through its own column 1, which the next run reads back. The chart
 * takes grouped sums under the conditions of the shown statistics, so it needs neither the model
 * nor the list's sort order.
 */
#include "stats/TfrmStatReceipt.h"

#include "app/ApplyLanguage.h"
#include "core/ErrorGuard.h"
#include "receipts/IdentityCard.h"
#include "stats/ReceiptStatModel.h"
#include "stats/StatConditionsPanel.h"
#include "ui_TfrmStatReceipt.h"
#include "widgets/StringGrid.h"

TfrmStatReceipt::TfrmStatReceipt(QWidget* parent)
    : TfrmStatBase(parent), ui(std::make_unique<Ui::TfrmStatReceipt>()) {
    ui->setupUi(this);
    // The widgets exist only once setupUi has run, so the parts can't be handed over earlier.
    setUpStatWindow({ui->pnlConditions, ui->btnStat, ui->btnExportExcel, ui->btnExportDoc, ui->btnExportHtml,
                     ui->sgMain, ui->splMain});
    connect(ui->sgMain, &StringGrid::cellClicked, this,
            [this](int, int row) { ErrorGuard::Run([&] { sgMainClick(row); }); });
    ErrorGuard::Run([this] { InitStatGrids(); });
    ApplyLanguage(this);
}

TfrmStatReceipt::~TfrmStatReceipt() = default;

StringGrid* TfrmStatReceipt::sgMain() const {
    return ui->sgMain;
}
StringGrid* TfrmStatReceipt::sgDetail() const {
    return ui->sgDetail;
}

void TfrmStatReceipt::InitStatGrids() {
    // Column positions are relied on elsewhere: sgMainClick reads the receipt number from column
    // 1, and column 6, the amount, is the right-aligned one. Nine titles go with nine widths, so a
    // new column needs both.
    InitResultGrid(ui->sgMain,
                   {QStringLiteral("序号"), QStringLiteral("收据编号"), QStringLiteral("开单日期"),
                    QStringLiteral("入住房号"), QStringLiteral("入住日期"), QStringLiteral("退房日期"),
                    QStringLiteral("房费金额"), QStringLiteral("收款人"), QStringLiteral("收据备注")},
                   {50, 100, 150, 100, 150, 150, 100, 100, 100});
    ui->sgMain->setAlignmentCallback(
        [](int col, int) { return (col == 6 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter; });
    // The database orders the receipts by a column title, the total row kept last.
    ui->sgMain->setSortable(true);
    InitResultGrid(ui->sgDetail,
                   {QStringLiteral("序号"), QStringLiteral("收据编号"), QStringLiteral("客人姓名"),
                    QStringLiteral("联系电话"), QStringLiteral("身份证号"), QStringLiteral("车牌号码"),
                    QStringLiteral("常住地址"), QStringLiteral("是否VIP")},
                   {50, 100, 100, 100, 200, 100, 300, 100});
    ui->sgDetail->setAlignmentCallback([](int, int) { return Qt::AlignHCenter | Qt::AlignVCenter; });
}

void TfrmStatReceipt::RunStatistics() {
    m_model = ReceiptStatModel::Open(conditionsPanel()->conditions());
    ui->sgMain->setRowSource(m_model);
    KeepGuestsOfListedReceipt();
}

void TfrmStatReceipt::KeepGuestsOfListedReceipt() {
    // Row 0 is the header, so fewer than two rows means no guests are shown and Cells(1, 1) would
    // name no receipt. Any guest row would do, as sgMainClick writes the same receipt number into
    // each.
    if (ui->sgDetail->RowCount() < 2)
        return;
    if (!StatQueries::ReceiptStatHolds(shownConditions(), ui->sgDetail->Cells(1, 1)))
        ui->sgDetail->clearRows();
}

void TfrmStatReceipt::sgMainClick(int row) {
    // The total row's column 1 is a count, not a receipt number: it has no guests.
    if (row < 1 || row > receiptCount()) {
        // With three receipts, rows 1 to 3 are receipts, row 0 is the header and row 4 the total.
        // Before the first statistics the count is 0, so each click ends here.
        ui->sgDetail->clearRows();
        return;
    }
    // The grid's own row, in whatever order it was sorted to.
    const QString receiptNO = ui->sgMain->Cells(1, row);
    QVector<QStringList> rows;
    for (const StatQueries::GuestRow& guest : StatQueries::ReceiptGuests(receiptNO))
        rows.append({QString::number(rows.size() + 1), receiptNO, guest.name, guest.phone,
                     IdentityCard::ShownToCurrentUser(guest.idCard), guest.plateNo, guest.address,
                     guest.vip});
    ui->sgDetail->setRows(std::move(rows));
}

bool TfrmStatReceipt::IsNumberCell(int col, int row) const {
    // Column 1 holds receipt numbers, which stay texts, except for the count in the total row.
    return StatQueries::kReceiptNumberColumns.contains(col) ||
           (col == StatQueries::kReceiptCountColumn && row == receiptCount() + 1);
}

// The model is null until the first statistics; 0 then keeps the row tests above valid.
int TfrmStatReceipt::receiptCount() const {
    return m_model ? m_model->receiptCount() : 0;
}

StatChart::Content TfrmStatReceipt::ChartContent(int style) const {
    const StatQueries::StatConditions& shown = shownConditions();
    if (style == StatConditionsPanel::Pie)
        return {StatQueries::ReceiptTotalsByRoom(
                    StatQueries::GroupedSums(shown, StatQueries::StatGroup::Room, false)),
                {StatQueries::ChartTitle(shown, QStringLiteral("各房号房费")), QString(), QString()}};
    // A period reaching past the days asked for, or past today, is not whole.
    const QDate today = QDate::currentDate();
    // Without a receipt date condition the start stays a null date and the end is today. With one,
    // an end of the 31st asked for on the 20th becomes the 20th.
    const QDate from = shown.useReceiptDate ? shown.beginDate : QDate();
    const QDate to = shown.useReceiptDate ? std::min(shown.endDate, today) : today;
    const StatQueries::PeriodTotals totals = StatQueries::ReceiptTotalsByPeriod(
        StatQueries::GroupedSums(shown, StatQueries::StatGroup::Day, false), from, to);
    QString kind = QStringLiteral("每日房费");
    StatChart::Titles titles{QString(), QStringLiteral("开单日期"), QStringLiteral("房费金额（元）"), true};
    if (totals.period == StatQueries::Period::Week) {
        kind = QStringLiteral("每周房费");
        titles.axisX = QStringLiteral("开单日期（每周从周一起）");
    } else if (totals.period == StatQueries::Period::Month) {
        kind = QStringLiteral("每月房费");
    }
    titles.chart = StatQueries::ChartTitle(shown, kind);
    // The hatch needs a key where no partial period's label has room under its bar.
    const bool cut = std::any_of(totals.points.cbegin(), totals.points.cend(),
                                 [](const StatQueries::ChartPoint& p) { return p.partial; });
    if (cut && style == StatConditionsPanel::Bar) {
        const QString key = QStringLiteral("斜线为不完整");
        // The key goes inside a bracket already there: "开单日期（每周从周一起）" becomes
        // "开单日期（每周从周一起；斜线为不完整）", while plain "开单日期" gets a bracket of its own.
        if (titles.axisX.endsWith(QStringLiteral("）")))
            titles.axisX.insert(titles.axisX.size() - 1, QStringLiteral("；") + key);
        else
            titles.axisX += QStringLiteral("（") + key + QStringLiteral("）");
    }
    return {totals.points, titles};
}
