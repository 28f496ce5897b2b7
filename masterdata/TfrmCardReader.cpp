/*
 * Lets the user choose the card reader's device, test it and save the choice. A test is
 * asynchronous: the click hands the port to CardReaderService and returns, and the tested signal
 * later fills the status label and enables the button again. Saving writes the setting and also
 * passes the port to the shared service.
 */
#include "masterdata/TfrmCardReader.h"

#include "app/ApplyLanguage.h"
#include "app/WindowKeys.h"
#include "core/ErrorGuard.h"
#include "data/Settings.h"
#include "devices/CardReaderService.h"
#include "ui_TfrmCardReader.h"

TfrmCardReader::TfrmCardReader(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmCardReader>()) {
    ui->setupUi(this);
    WindowKeys::CloseOnEscape(this);
    using ErrorGuard::Guarded;
    connect(ui->btnRefreshPorts, &QPushButton::clicked, this,
            Guarded(this, &TfrmCardReader::btnRefreshPortsClick));
    connect(ui->btnTestCardReader, &QPushButton::clicked, this,
            Guarded(this, &TfrmCardReader::btnTestCardReaderClick));
    connect(ui->btnSaveCardReader, &QPushButton::clicked, this,
            Guarded(this, &TfrmCardReader::btnSaveCardReaderClick));
    // The answer comes from the reader's thread; the window only shows it.
    connect(&CardReaderService::Shared(), &CardReaderService::tested, this,
            [this](const QString& port, const ReaderStatus& status) {
                // The port comes with the answer instead of from the box, whose text may have
                // changed since the test began.
                ui->lblCardReaderStatus->setText(TestReport(port, status));
                ui->btnTestCardReader->setEnabled(true);
            });
    ErrorGuard::Run([this] { FillPortList(); });
    ApplyLanguage(this);
}

TfrmCardReader::~TfrmCardReader() = default;

void TfrmCardReader::FillPortList() {
    QComboBox* box = ui->cbbCardReaderPort;
    box->clear();
    box->addItem(Settings::kCardReaderAuto);
    box->addItems(IdCardReader::PresentPorts());
    // A saved device that is not present now (unplugged, or a path the list does not show) stays chosen.
    box->setEditText(Settings::Read(Settings::CardReaderPort));
}

QString TfrmCardReader::ChosenPort() const {
    // The box is editable, so its text may be typed by hand and carry blanks at the ends.
    return ui->cbbCardReaderPort->currentText().trimmed();
}

QString TfrmCardReader::TestReport(const QString& port, const ReaderStatus& status) {
    // samId is used only for a reader that answered without error; otherwise the text is built
    // from the error and its detail.
    if (status.error == CardError::None)
        return QStringLiteral("阅读器正常（%1），模块编号：%2").arg(port, status.samId);
    return CardErrorText(status.error, status.detail);
}

void TfrmCardReader::btnRefreshPortsClick() {
    // FillPortList ends by putting the saved port into the box, so a choice not yet saved is
    // remembered here and put back afterwards.
    const QString chosen = ChosenPort();
    FillPortList();
    ui->cbbCardReaderPort->setEditText(chosen);
}

void TfrmCardReader::btnTestCardReaderClick() {
    const QString port = ChosenPort();
    // Returns before the button is disabled: with no test started, no answer would come to enable
    // it again.
    if (port.isEmpty()) {
        ui->lblCardReaderStatus->setText(QStringLiteral("请先选择阅读器设备"));
        return;
    }
    ui->lblCardReaderStatus->setText(QStringLiteral("正在测试…"));
    ui->btnTestCardReader->setEnabled(false);
    CardReaderService::Shared().test(port);
}

void TfrmCardReader::btnSaveCardReaderClick() {
    const QString port = ChosenPort();
    const bool saved = Settings::Write(Settings::CardReaderPort, port);
    // The service takes the port even when the file could not be written; the label then tells the
    // user that the choice was not saved.
    CardReaderService::Shared().setPort(port);
    ui->lblCardReaderStatus->setText(saved ? QStringLiteral("已保存")
                                           : QStringLiteral("设置文件写不进去，未保存"));
}
