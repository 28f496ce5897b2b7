/*
 * Shows receipt sums per room in one grid and draws the chart from the same table, without a
 * second query of its own. A run must therefore store the table before the chart is asked for its
 * content.
 */
#include "stats/TfrmStatSale.h"

#include "app/ApplyLanguage.h"
#include "core/ErrorGuard.h"
#include "stats/StatConditionsPanel.h"
#include "ui_TfrmStatSale.h"
#include "widgets/StringGrid.h"

TfrmStatSale::TfrmStatSale(QWidget* parent) : TfrmStatBase(parent), ui(std::make_unique<Ui::TfrmStatSale>()) {
    ui->setupUi(this);
    setUpStatWindow({ui->pnlConditions, ui->btnStat, ui->btnExportExcel, ui->btnExportDoc, ui->btnExportHtml,
                     ui->sg1, ui->gbResult});
    ui->pnlConditions->setTimeStylesOffered(false); // rooms are no course over time
    ErrorGuard::Run([this] { InitSaleGrid(); });
    ApplyLanguage(this);
}

TfrmStatSale::~TfrmStatSale() = default;

StringGrid* TfrmStatSale::sg1() const {
    return ui->sg1;
}

void TfrmStatSale::InitSaleGrid() {
    StringGrid* grid = ui->sg1;
    InitResultGrid(grid,
                   {QStringLiteral("序号"), QStringLiteral("房号"), QStringLiteral("房费"),
                    QStringLiteral("押金"), QStringLiteral("收据数"), QStringLiteral("平均房费")},
                   {50, 300, 120, 120, 100, 120});
    // Columns 4 and 5, the receipt count and the average, stand right; the others are centred.
    grid->setAlignmentCallback(
        [](int col, int) { return (col >= 4 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter; });
}

// Conditions come from the panel as it stands at the run; the table is kept because the grid
// receives only its texts.
void TfrmStatSale::RunStatistics() {
    m_table = StatQueries::SaleStatistics(conditionsPanel()->conditions());
    ui->sg1->setRows(StatQueries::SaleStatTexts(m_table));
}

StatChart::Content TfrmStatSale::ChartContent(int style) const {
    const QVector<StatQueries::ChartPoint> points = StatQueries::SaleTotalsByRoom(m_table);
    const QString title = StatQueries::ChartTitle(shownConditions(), QStringLiteral("各房号房费"));
    // A pie has no axes, so both axis titles stay empty; the points are the same for either style.
    if (style == StatConditionsPanel::Pie)
        return {points, {title, QString(), QString()}};
    return {points, {title, QStringLiteral("房号"), QStringLiteral("房费（元）")}};
}
