/*
 * Shows and edits the pieces of the next receipt number: a custom prefix, a date part and a
 * running number. A new showing loads them from the stored settings, an edit or a ticked box
 * redraws the joined preview, and saving checks the running number before it writes the settings.
 * Until then changes live in the widgets alone.
 */
#include "receipts/TfrmReceiptNO.h"

#include "app/ApplyLanguage.h"
#include "app/SecondaryWindow.h"
#include "app/WindowKeys.h"
#include "core/ErrorGuard.h"
#include "data/Settings.h"
#include "receipts/ReceiptNumbering.h"
#include "ui_TfrmReceiptNO.h"
#include "widgets/KeyFilters.h"

#include <QDate>
#include <QLineEdit>
#include <QShowEvent>

using namespace ReceiptNumbering;

TfrmReceiptNO::TfrmReceiptNO(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmReceiptNO>()) {
    ui->setupUi(this);
    setFixedSize(sizeHint().expandedTo(QSize(380, 240)));
    WindowKeys::CloseOnEscape(this);
    KeyFilters::InstallDigitKeyFilter(ui->edtBeginNum);
    // The status line's idle text differs from the layout's first text; messages last one to five seconds.
    m_autoHideMsg = new AutoHideMsg(
        this, [this](const QString& text) { ui->lblMsg->setText(text); }, QStringLiteral("提示:"));

    auto preview = ErrorGuard::Guarded(this, &TfrmReceiptNO::chkPreCustomClick);
    connect(ui->chkPreCustom, &QCheckBox::toggled, this, preview);
    connect(ui->chkPreDate, &QCheckBox::toggled, this, preview);
    connect(ui->edtPreCustom, &QLineEdit::textChanged, this, preview);
    connect(ui->edtPreDate, &QLineEdit::textChanged, this, preview);
    connect(ui->edtBeginNum, &QLineEdit::textChanged, this, preview);
    connect(ui->btnSave, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmReceiptNO::btnSaveClick));
    ApplyLanguage(this);
}

// Defaulted here, where the Ui class is complete; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TfrmReceiptNO::~TfrmReceiptNO() = default;

void TfrmReceiptNO::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (SecondaryWindow::CentreOnNewShowing(this, event))
        ErrorGuard::Run([this] { FormShow(); });
}

void TfrmReceiptNO::FormShow() {
    LoadReceiptNOSettings();
}

// Filling the widgets fires their change signals, so the preview is redrawn from half-loaded
// values on the way. The closing call is still needed: toggled and textChanged stay silent when a
// value does not change.
void TfrmReceiptNO::LoadReceiptNOSettings() {
    ui->edtPreDate->setText(DatePart(QDate::currentDate()));
    const QString prefix = Settings::Read(Settings::ReceiptNOPreCustom);
    ui->edtPreCustom->setText(prefix);
    // The prefix has no stored switch of its own: it is on exactly when a text is stored, so
    // btnSaveClick stores an empty text for an unticked box.
    ui->chkPreCustom->setChecked(!prefix.isEmpty());
    ui->chkPreDate->setChecked(IsDatePartOn()); // a switch that is no Boolean text stops the loading here
    ui->edtBeginNum->setText(ReadBeginNum());
    UpdateReceiptNOPreview();
}

void TfrmReceiptNO::chkPreCustomClick() {
    UpdateReceiptNOPreview();
}

void TfrmReceiptNO::UpdateReceiptNOPreview() {
    ui->edtPreCustom->setEnabled(ui->chkPreCustom->isChecked());
    ui->edtPreDate->setEnabled(ui->chkPreDate->isChecked());
    const QString prefix = ui->chkPreCustom->isChecked() ? ui->edtPreCustom->text().trimmed() : QString();
    const QString datePart = ui->chkPreDate->isChecked() ? ui->edtPreDate->text().trimmed() : QString();
    ui->lblPreview->setText(prefix + datePart + ui->edtBeginNum->text().trimmed());
}

void TfrmReceiptNO::btnSaveClick() {
    // Every later save advances this number: one that cannot be counted up would stop them all.
    const QString beginNum = ui->edtBeginNum->text().trimmed();
    // Checked before the first write, so a refused number leaves the settings as they were. The
    // bound in the message is one less than 2147483647, the largest signed 32-bit integer, which
    // leaves room for one more step.
    if (!IsCountableBeginNum(beginNum)) {
        m_autoHideMsg->ShowMsg(QStringLiteral("提示: 自定义起始数必须是不大于2147483646的数字！"));
        ui->edtBeginNum->setFocus();
        return;
    }
    Settings::Write(Settings::ReceiptNOPreCustom,
                    ui->chkPreCustom->isChecked() ? ui->edtPreCustom->text().trimmed() : QString());
    Settings::Write(Settings::ReceiptNOPreDate,
                    ui->chkPreDate->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
    WriteBeginNum(beginNum);
    // The QPointer turns null if the field is destroyed first. The settings are written before
    // this, so the field shows the new number.
    if (m_receiptNOField)
        m_receiptNOField->setText(GetReceiptNO());
    m_autoHideMsg->ShowMsg(QStringLiteral("提示: 保存成功！"));
}
