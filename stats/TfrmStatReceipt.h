#pragma once
// The receipt statistics window: the receipts that meet the conditions, one per row with a total
// row at the end, the guests of the clicked receipt below them, a chart of the totals per day (per
// room for the pie) and the export of the list.
#include "stats/TfrmStatBase.h"

#include <memory>

namespace Ui {
class TfrmStatReceipt;
}

class TfrmStatReceipt : public TfrmStatBase {
    Q_OBJECT

public:
    explicit TfrmStatReceipt(QWidget* parent = nullptr);
    ~TfrmStatReceipt() override;

    StringGrid* sgMain() const;
    StringGrid* sgDetail() const;

    void InitStatGrids();
    void sgMainClick(int row);

protected:
    void RunStatistics() override;
    QVector<StatQueries::ChartPoint> ChartPoints(int style) const override;
    StatChart::Titles ChartTitles(int style) const override;
    QList<int> NumberColumns() const override { return StatQueries::kReceiptNumberColumns; }

private:
    QVector<QStringList> gridRows() const;

    std::unique_ptr<Ui::TfrmStatReceipt> ui;
};
