#pragma once
// The choice of the "清理过期客人信息" command: how many years of receipts keep their guests' data, with
// the number of guest lines that choice would blank. The purge itself is GuestPurge's.
#include <QDate>
#include <QDialog>
#include <memory>

namespace Ui {
class TfrmPurgeGuests;
}

class TfrmPurgeGuests : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPurgeGuests(QWidget* parent = nullptr);
    ~TfrmPurgeGuests() override;

    // Before each showing: the day the years are counted back from and the years proposed.
    void Prepare(const QDate& today, int years);

    int Years() const;
    QDate Cutoff() const;

private:
    void spnYearsChange();

    std::unique_ptr<Ui::TfrmPurgeGuests> ui;
    QDate m_today;
};
