#pragma once
// The receipt statistics window: the receipts that meet the conditions, one per row with a total
// row at the end, the guests of the clicked receipt below them, a chart of the totals per day (per
// room for the pie) and the export of the list.
#include "stats/TfrmStatBase.h"

class ReceiptStatModel;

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
    StatChart::Content ChartContent(int style) const override;
    bool IsNumberCell(int col, int row) const override;

private:
    // The guests shown stay while their receipt is still listed; otherwise the guest grid empties.
    void KeepGuestsOfListedReceipt();

    std::unique_ptr<Ui::TfrmStatReceipt> ui;
    // What the grid shows, in the list's own order (the grid keeps its sorted forms); the chart reads
    // the database's sums instead.
    std::shared_ptr<const ReceiptStatModel> m_model;
    int receiptCount() const;
};
