#include "stats/TfrmStatReceipt.h"

#include "app/ApplyLanguage.h"
#include "core/ErrorGuard.h"
#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "receipts/IdentityCard.h"
#include "receipts/ReceiptLists.h"
#include "stats/StatConditionsPanel.h"
#include "ui_TfrmStatReceipt.h"
#include "widgets/StringGrid.h"

namespace {
constexpr int kGuestIDCard = 2; // of the cells ReceiptLists::GuestLines gives
} // namespace

TfrmStatReceipt::TfrmStatReceipt(QWidget* parent)
    : TfrmStatBase(parent), ui(std::make_unique<Ui::TfrmStatReceipt>()) {
    ui->setupUi(this);
    setUpStatWindow({ui->pnlConditions, ui->btnStat, ui->btnExportExcel, ui->btnExportDoc, ui->btnExportHtml,
                     ui->sgMain});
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
    InitResultGrid(ui->sgMain,
                   {QStringLiteral("序号"), QStringLiteral("收据编号"), QStringLiteral("开单日期"),
                    QStringLiteral("入住房号"), QStringLiteral("入住日期"), QStringLiteral("退房日期"),
                    QStringLiteral("房费金额"), QStringLiteral("收款人"), QStringLiteral("收据备注")},
                   {50, 100, 150, 100, 150, 150, 100, 100, 100});
    ui->sgMain->setAlignmentCallback(
        [](int col, int) { return (col == 6 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter; });
    InitResultGrid(ui->sgDetail,
                   {QStringLiteral("序号"), QStringLiteral("收据编号"), QStringLiteral("客人姓名"),
                    QStringLiteral("联系电话"), QStringLiteral("身份证号"), QStringLiteral("车牌号码"),
                    QStringLiteral("常住地址"), QStringLiteral("是否VIP")},
                   {50, 100, 100, 100, 200, 100, 300, 100});
    ui->sgDetail->setAlignmentCallback([](int, int) { return Qt::AlignHCenter | Qt::AlignVCenter; });
}

void TfrmStatReceipt::RunStatistics() {
    ui->sgMain->setRows(StatQueries::ReceiptStatistics(conditionsPanel()->conditions()));
}

void TfrmStatReceipt::sgMainClick(int row) {
    // The total row's column 1 is a count, not a receipt number: it has no guests.
    if (row < 1 || StatQueries::IsTotalRow(ui->sgMain->rowTexts(row))) {
        ui->sgDetail->clearRows();
        return;
    }
    const QString receiptNO = ui->sgMain->Cells(1, row);
    ResultSet guests;
    ADOHelper::GetQuery(
        guests,
        ADOHelper::JoinLines({QStringLiteral(" select * "), QStringLiteral(" from  tb_ReceiptDetail "),
                              QStringLiteral(" where ReceiptNO =") + ADOHelper::Quoted(receiptNO)}),
        ADOHelper::kAccess);
    QVector<QStringList> rows = ReceiptLists::GuestLines(guests);
    for (int t = 0; t < rows.size(); ++t) {
        rows[t][kGuestIDCard] = IdentityCard::ShownToCurrentUser(rows[t][kGuestIDCard]);
        rows[t] = QStringList{QString::number(t + 1), receiptNO} + rows[t];
    }
    ui->sgDetail->setRows(std::move(rows));
}

QVector<QStringList> TfrmStatReceipt::gridRows() const {
    QVector<QStringList> rows;
    rows.reserve(ui->sgMain->RowCount() - 1);
    for (int r = 1; r < ui->sgMain->RowCount(); ++r)
        rows.append(ui->sgMain->rowTexts(r));
    return rows;
}

bool TfrmStatReceipt::IsNumberCell(int col, int row) const {
    // Column 1 holds receipt numbers, which stay texts, except for the count in the total row.
    return StatQueries::kReceiptNumberColumns.contains(col) ||
           (col == StatQueries::kReceiptCountColumn && StatQueries::IsTotalRow(ui->sgMain->rowTexts(row)));
}

StatChart::Content TfrmStatReceipt::ChartContent(int style) const {
    if (style == StatConditionsPanel::Pie)
        return {StatQueries::ReceiptTotalsByRoom(gridRows()),
                {QStringLiteral("各房号房费金额"), QString(), QString()}};
    const StatQueries::PeriodTotals totals = StatQueries::ReceiptTotalsByPeriod(gridRows());
    StatChart::Titles titles{QStringLiteral("每日房费金额"), QStringLiteral("开单日期"),
                             QStringLiteral("房费金额（元）"), true};
    if (totals.period == StatQueries::Period::Week) {
        titles.chart = QStringLiteral("每周房费金额");
        titles.axisX = QStringLiteral("开单日期（每周从周一起）");
    } else if (totals.period == StatQueries::Period::Month) {
        titles.chart = QStringLiteral("每月房费金额");
    }
    return {totals.points, titles};
}
