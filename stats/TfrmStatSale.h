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
    QVector<StatQueries::ChartPoint> ChartPoints(int style) const override;
    StatChart::Titles ChartTitles(int style) const override;
    QList<int> NumberColumns() const override { return StatQueries::kSaleNumberColumns; }

private:
    std::unique_ptr<Ui::TfrmStatSale> ui;
};
