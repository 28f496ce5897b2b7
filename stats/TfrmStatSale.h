#pragma once
// The sales statistics window: per room number the sums of the totals and deposits of the receipts
// that meet the conditions, their count and average, highest first with a total row, as figures or
// as a chart of the totals per room, and the export of the list.
#include "stats/TfrmStatBase.h"

#include <memory>

namespace Ui {
class TfrmStatSale;
}

class TfrmStatSale : public TfrmStatBase {
    Q_OBJECT

public:
    explicit TfrmStatSale(QWidget* parent = nullptr);
    ~TfrmStatSale() override;

    StringGrid* sg1() const;
    void InitSaleGrid();

protected:
    void RunStatistics() override;
    StatChart::Content ChartContent(int style) const override;
    bool IsNumberCell(int col, int) const override { return StatQueries::kSaleNumberColumns.contains(col); }

private:
    std::unique_ptr<Ui::TfrmStatSale> ui;
    StatQueries::SaleStatTable m_table; // what the grid shows; the chart draws from it too
};
