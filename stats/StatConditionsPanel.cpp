/*
 * Ties the condition widgets to the stored settings and gathers their present values into one
 * StatConditions. A single table of switches drives both the wiring in the constructor and the
 * reload in InitStatConditions. The show style reaches showStyleChanged by two routes: a change of
 * the combo box is checked and stored first, while RestoreShowStyle reads the stored style and
 * leaves the setting alone. Both checks depend on m_timeStyles, so setTimeStylesOffered has to run
 * before RestoreShowStyle.
 */
#include "stats/StatConditionsPanel.h"

#include "app/MyHelper.h"
#include "core/ErrorGuard.h"
#include "data/Settings.h"
#include "ui_StatConditionsPanel.h"

#include <QStandardItemModel>
#include <QStyle>

namespace {

struct Switch {
    QCheckBox* box;
    const Settings::Key<bool>* key;
    QList<QWidget*> editors;
};

// Built anew from the widgets at each call, so setupUi must have run. A further switch needs a row
// here and its fields in conditions().
QList<Switch> switchesOf(Ui::StatConditionsPanel* ui) {
    return {{ui->chkReceiptDate, &Settings::StatReceiptDate, {ui->edtBegein, ui->edtEnd}},
            {ui->chkReceiptNO, &Settings::StatReceiptNO, {ui->edtReceiptNO}},
            {ui->chkRoomNo, &Settings::StatRoomNo, {ui->cbbRoomNo, ui->imgRefreshRoomNo}},
            {ui->chkCheckIn, &Settings::StatCheckIn, {ui->edtCheckIn}},
            {ui->chkCheckOut, &Settings::StatCheckOut, {ui->edtCheckOut}},
            {ui->chkPayee, &Settings::StatPayee, {ui->cbbPayee, ui->imgRefreshPayee}}};
}

void enableEditors(const Switch& s, bool on) {
    for (QWidget* editor : s.editors)
        editor->setEnabled(on);
}

} // namespace

StatConditionsPanel::StatConditionsPanel(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::StatConditionsPanel>()) {
    ui->setupUi(this);
    const QPixmap refresh = style()->standardIcon(QStyle::SP_BrowserReload).pixmap(18, 18);
    ui->imgRefreshRoomNo->setPicture(refresh);
    ui->imgRefreshPayee->setPicture(refresh);

    // Ticking follows the box at once; only a click by the clerk is written to the configuration.
    for (const Switch& s : switchesOf(ui.get())) {
        // s is captured by copy: the list is a temporary that is gone after the loop, while the
        // connections last as long as the panel.
        connect(s.box, &QCheckBox::toggled, this, [s](bool on) { enableEditors(s, on); });
        connect(s.box, &QCheckBox::clicked, this,
                [s](bool on) { ErrorGuard::Run([&] { Settings::Write(*s.key, on); }); });
    }
    connect(ui->imgRefreshRoomNo, &ClickableImage::clicked, this,
            ErrorGuard::Guarded(this, &StatConditionsPanel::imgRefreshRoomNoClick));
    connect(ui->imgRefreshPayee, &ClickableImage::clicked, this,
            ErrorGuard::Guarded(this, &StatConditionsPanel::imgRefreshPayeeClick));
    connect(ui->cbbShowStyle, &QComboBox::currentIndexChanged, this,
            [this](int index) { ErrorGuard::Run([&] { cbbShowStyleChange(index); }); });
}

// Defined here because deleting through the unique_ptr needs the complete Ui class, which the
// header merely declares.
StatConditionsPanel::~StatConditionsPanel() = default;

void StatConditionsPanel::setTimeStylesOffered(bool on) {
    m_timeStyles = on;
    // If the model is of another kind, no entry is greyed out and offered() alone turns these
    // styles away.
    auto* model = qobject_cast<QStandardItemModel*>(ui->cbbShowStyle->model());
    for (int style : {Line, Area, Point})
        if (QStandardItem* item = model ? model->item(style) : nullptr)
            item->setEnabled(on);
}

bool StatConditionsPanel::offered(int style) const {
    return m_timeStyles || (style != Line && style != Area && style != Point);
}

void StatConditionsPanel::RestoreShowStyle() {
    const int stored = Settings::Read(Settings::StatShowStyle);
    // A stored number outside the list falls back to 0: with six entries, 9 becomes Figures.
    int index = stored >= 0 && stored < ui->cbbShowStyle->count() ? stored : 0;
    if (!offered(index))
        index = Bar; // the other window's choice stays stored for it
    // Selecting the index already current would send no signal, so listeners are told directly.
    if (index == ui->cbbShowStyle->currentIndex()) {
        emit showStyleChanged(index);
        return;
    }
    {
        // Without the blocker the selection would run cbbShowStyleChange, which writes the setting
        // and would replace a style kept for the other window with Bar.
        const QSignalBlocker quiet(ui->cbbShowStyle);
        ui->cbbShowStyle->setCurrentIndex(index);
    }
    emit showStyleChanged(index);
}

void StatConditionsPanel::InitStatConditions() {
    const QDate today = QDate::currentDate();
    ui->edtBegein->setDate(QDate(today.year(), today.month(), 1));
    ui->edtEnd->setDate(today);
    ui->edtCheckIn->setDate(today);
    ui->edtCheckOut->setDate(today);
    for (const Switch& s : switchesOf(ui.get())) {
        const bool on = Settings::Read(*s.key);
        s.box->setChecked(on);
        // setChecked sends toggled only when the state changes, so the editors are set explicitly
        // for a box that already had the stored state. It never sends clicked, so nothing is
        // written back.
        enableEditors(s, on);
    }
    imgRefreshPayeeClick();
    imgRefreshRoomNoClick();
}

void StatConditionsPanel::imgRefreshRoomNoClick() {
    MyHelper::BindTopComboBox(QStringLiteral("tb_Room"), QStringLiteral("RoomNo"), ui->cbbRoomNo);
}

void StatConditionsPanel::imgRefreshPayeeClick() {
    MyHelper::BindTopComboBox(QStringLiteral("tb_User"), QStringLiteral("RealName"), ui->cbbPayee);
}

void StatConditionsPanel::cbbShowStyleChange(int index) {
    if (!offered(index)) {
        // This selection sends the signal again, and the nested call stores and announces Bar;
        // hence the return.
        ui->cbbShowStyle->setCurrentIndex(Bar);
        return;
    }
    Settings::Write(Settings::StatShowStyle, index);
    emit showStyleChanged(index);
}

StatQueries::StatConditions StatConditionsPanel::conditions() const {
    // Editor values are copied even when their switch is off, so a reader must test the use flag
    // before the value.
    StatQueries::StatConditions c;
    c.useReceiptDate = ui->chkReceiptDate->isChecked();
    c.beginDate = ui->edtBegein->date();
    c.endDate = ui->edtEnd->date();
    c.useReceiptNO = ui->chkReceiptNO->isChecked();
    c.receiptNO = ui->edtReceiptNO->text();
    c.useRoomNo = ui->chkRoomNo->isChecked();
    c.roomNo = ui->cbbRoomNo->currentText();
    c.useCheckIn = ui->chkCheckIn->isChecked();
    c.checkIn = ui->edtCheckIn->date();
    c.useCheckOut = ui->chkCheckOut->isChecked();
    c.checkOut = ui->edtCheckOut->date();
    c.usePayee = ui->chkPayee->isChecked();
    c.payee = ui->cbbPayee->currentText();
    return c;
}

int StatConditionsPanel::showStyle() const {
    return ui->cbbShowStyle->currentIndex();
}
