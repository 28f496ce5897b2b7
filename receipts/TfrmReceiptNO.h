#pragma once
// The receipt-number window: custom prefix, date part and running number of the next receipt number.
#include "app/AutoHideMsg.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui {
class TfrmReceiptNO;
}

class TfrmReceiptNO : public QWidget {
    Q_OBJECT

public:
    // parent: the main window, over which the window is centred and kept.
    explicit TfrmReceiptNO(QWidget* parent = nullptr);
    ~TfrmReceiptNO() override;

    // The editor's receipt-number field, which "保存" refreshes with the new next number.
    void setReceiptNOField(QLineEdit* field) { m_receiptNOField = field; }

    void LoadReceiptNOSettings();
    void UpdateReceiptNOPreview();

    AutoHideMsg* autoHideMsg() const { return m_autoHideMsg; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void chkPreCustomClick();
    void btnSaveClick();

    std::unique_ptr<Ui::TfrmReceiptNO> ui;
    AutoHideMsg* m_autoHideMsg;
    QPointer<QLineEdit> m_receiptNOField;
};
