/*
 * Asks how many years of guest data to keep and shows how many receipt lines the choice would
 * affect. Prepare sets the day to count back from; after that a change in the year box recomputes
 * the cutoff and the count. The dialog itself purges nothing: it is accepted or rejected, and
 * Years and Cutoff give the choice.
 */
#include "maintenance/TfrmPurgeGuests.h"

#include "app/ApplyLanguage.h"
#include "core/ErrorGuard.h"
#include "receipts/GuestRetention.h"
#include "ui_TfrmPurgeGuests.h"
#include "values/SystemFormats.h"

#include <QSignalBlocker>

TfrmPurgeGuests::TfrmPurgeGuests(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmPurgeGuests>()) {
    ui->setupUi(this);
    connect(ui->spnYears, &QSpinBox::valueChanged, this,
            ErrorGuard::Guarded(this, &TfrmPurgeGuests::spnYearsChange));
    connect(ui->btnPurge, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // With the focus in the year box, Enter cancels instead of starting the purge.
    ui->btnCancel->setDefault(true);
    ApplyLanguage(this);
}

TfrmPurgeGuests::~TfrmPurgeGuests() = default;

void TfrmPurgeGuests::Prepare(const QDate& today, int years) {
    m_today = today;
    // setValue signals only when the value differs, so the signal is blocked and the call below
    // counts exactly once in either case.
    const QSignalBlocker quiet(ui->spnYears);
    ui->spnYears->setValue(years);
    spnYearsChange();
}

int TfrmPurgeGuests::Years() const {
    return ui->spnYears->value();
}

QDate TfrmPurgeGuests::Cutoff() const {
    return GuestRetention::Cutoff(m_today, Years());
}

void TfrmPurgeGuests::spnYearsChange() {
    const int lines = GuestRetention::CountExpired(Cutoff());
    // A negative count empties the label; zero is still shown as a number.
    ui->lblCount->setText(lines < 0 ? QString()
                                    : QStringLiteral("%1 以前的收据中有 %2 行客人信息将被清理。")
                                          .arg(Cutoff().toString(SystemFormats::kShortDate))
                                          .arg(lines));
}
