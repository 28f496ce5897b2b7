#pragma once
// The print settings window: logo, QR code, title and bottom remark (database row 1) on one tab, the
// lian settings (Config.ini) on the other. It reads the stored settings once, when it is created;
// whatever is saved takes effect at the next print.
#include "app/AutoHideMsg.h"

#include <QWidget>
#include <memory>

class ClickableImage;
class QLineEdit;

namespace Ui {
class TfrmPrintSetting;
}

class TfrmPrintSetting : public QWidget {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("打印设置");

    explicit TfrmPrintSetting(QWidget* parent = nullptr);
    ~TfrmPrintSetting() override;

    void LoadPrintSettings();
    AutoHideMsg* autoHideMsg() const { return m_autoHideMsg; }
    const QString& logoPath() const { return m_logoPath; }
    const QString& qrCodePath() const { return m_qrCodePath; }

private:
    // One picture of the basic tab: its path box, its preview and the path the window remembers.
    struct Picture {
        QLineEdit* pathBox;
        ClickableImage* preview;
        QString* path;
    };
    Picture logo();
    Picture qrCode();

    void SelectPicture(const Picture& picture);
    // The path into its box and, when the file is there, the picture into the preview.
    static void ShowPicture(const Picture& picture);
    void btnSaveBaseClick();
    void btnSaveLianClick();
    void chkLianClick();
    void ShowSaveResult(bool saved);

    std::unique_ptr<Ui::TfrmPrintSetting> ui;
    AutoHideMsg* m_autoHideMsg;
    QString m_logoPath;
    QString m_qrCodePath;
};
