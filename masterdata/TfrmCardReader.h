#pragma once
// The ID-card reader's settings window: which serial device the reader is on (or "自动"), a 测试 that
// asks the reader for its module status and ID, and 保存 into Config.ini.
#include "devices/IdCardReader.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmCardReader;
}

class TfrmCardReader : public QWidget {
    Q_OBJECT

public:
    explicit TfrmCardReader(QWidget* parent = nullptr);
    ~TfrmCardReader() override;

    // The device list: "自动", then the serial devices present, the saved choice selected.
    void FillPortList();
    // What 测试 tells about the device that answered (or did not).
    static QString TestReport(const QString& port, const ReaderStatus& status);

private:
    QString ChosenPort() const;
    void btnRefreshPortsClick();
    void btnTestCardReaderClick();
    void btnSaveCardReaderClick();

    std::unique_ptr<Ui::TfrmCardReader> ui;
};
