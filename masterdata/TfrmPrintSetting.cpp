/*
 * Shows the print settings and hands the edited values to PrintSettingStore. The constructor
 * connects the controls and then calls LoadPrintSettings, which fills the lian controls first and
 * the database texts and pictures after them. The two save buttons work separately, each
 * collecting its own controls. Logo and QR code share SelectPicture and ShowPicture, which reach
 * the right box, preview and remembered path through a Picture. Results of saving appear for a
 * moment in the window caption.
 */
#include "masterdata/TfrmPrintSetting.h"
#include "app/ApplyLanguage.h"

#include "app/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "masterdata/PrintSettingStore.h"
#include "report/Fr3Format.h"
#include "report/ReportError.h"
#include "ui_TfrmPrintSetting.h"
#include "widgets/ClickableImage.h"
#include "widgets/KeyFilters.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QTime>

namespace {
const QString kPictureDialogTitle = QStringLiteral("选择 Logo 图片");
const QString kPictureFilter = QStringLiteral("jpg (*.jpg);;png (*.png);;bmp (*.bmp)");
} // namespace

TfrmPrintSetting::TfrmPrintSetting(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmPrintSetting>()) {
    ui->setupUi(this);
    // Takes the larger value in each direction: a size hint of 600 by 400 gives a window of 600 by
    // 420.
    setFixedSize(sizeHint().expandedTo(QSize(560, 420)));
    WindowKeys::CloseOnEscape(this);
    // Messages go into the caption; the saves do not restart the count, so one lasts one to five seconds.
    m_autoHideMsg = new AutoHideMsg(
        this, [this](const QString& text) { setWindowTitle(text); }, kCaption);
    KeyFilters::InstallStrictDigitKeyFilter(ui->edtPrintCopies);
    ui->mmBottomRemark->setPlainText(QStringLiteral(" ")); // the form's loader drops a text of blanks
    ui->imgLogo->setStretch(true);
    ui->imgQRCode->setStretch(true);
    const QPixmap folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(20, 20);
    ui->imgSelectLogo->setPicture(folderIcon);
    ui->imgSelectQRCode->setPicture(folderIcon);

    using ErrorGuard::Guarded;
    // ShowPicture may throw, and an exception must not leave a Qt slot, so the call runs inside
    // ErrorGuard::Run.
    auto selectLogo = [this] { ErrorGuard::Run([this] { SelectPicture(logo()); }); };
    auto selectQRCode = [this] { ErrorGuard::Run([this] { SelectPicture(qrCode()); }); };
    connect(ui->imgLogo, &ClickableImage::clicked, this, selectLogo);
    connect(ui->imgSelectLogo, &ClickableImage::clicked, this, selectLogo);
    connect(ui->imgQRCode, &ClickableImage::clicked, this, selectQRCode);
    connect(ui->imgSelectQRCode, &ClickableImage::clicked, this, selectQRCode);
    connect(ui->btnSaveBase, &QPushButton::clicked, this, Guarded(this, &TfrmPrintSetting::btnSaveBaseClick));
    connect(ui->btnSaveLian, &QPushButton::clicked, this, Guarded(this, &TfrmPrintSetting::btnSaveLianClick));
    // The clicked signal comes from the user's click and not from setChecked, which is why
    // LoadPrintSettings calls chkLianClick itself.
    for (QCheckBox* box : {ui->chkLian1, ui->chkLian2, ui->chkLian3})
        connect(box, &QCheckBox::clicked, this, Guarded(this, &TfrmPrintSetting::chkLianClick));

    ErrorGuard::Run([this] { LoadPrintSettings(); });
    ApplyLanguage(this);
}

TfrmPrintSetting::~TfrmPrintSetting() = default;

TfrmPrintSetting::Picture TfrmPrintSetting::logo() {
    // A Picture only points at the window's own controls and member, so writing through path
    // changes m_logoPath directly.
    return {ui->edtLogo, ui->imgLogo, &m_logoPath};
}
TfrmPrintSetting::Picture TfrmPrintSetting::qrCode() {
    return {ui->edtQRCode, ui->imgQRCode, &m_qrCodePath};
}

void TfrmPrintSetting::LoadPrintSettings() {
    const PrintSettings lians = PrintSettings::Read();
    (lians.onePaperOneLian ? ui->rbtnOnePaperOneLian : ui->rbtnOnePaperMuitiLian)->setChecked(true);
    ui->edtPrintCopies->setText(lians.copiesText);
    ui->chkLian2->setChecked(lians.lian2);
    ui->chkLian3->setChecked(lians.lian3);
    ui->edtLian1->setText(lians.shownCaption(1));
    ui->edtLian2->setText(lians.shownCaption(2));
    ui->edtLian3->setText(lians.shownCaption(3));
    ui->chkMaskIDCard->setChecked(lians.maskIDCard);
    // The index is the enum's number, here and in btnSaveLianClick, so the entries of the box must
    // stand in the order of the enum.
    ui->cbbTotalBigForm->setCurrentIndex(int(lians.totalBigForm));
    // Cleared first, so that a second call does not list the choices twice.
    ui->cbbCapitalBoxMark->clear();
    ui->cbbCapitalBoxMark->addItems(PrintSettings::BoxMarkChoices());
    ui->cbbCapitalBoxMark->setCurrentIndex(int(lians.boxMark));
    chkLianClick();

    const std::optional<PrintSettingStore::BaseSettings> base = PrintSettingStore::ReadBaseSettings();
    // Without the row the basic tab keeps what the constructor put there; the lian controls are
    // already filled by now.
    if (!base)
        return;
    m_logoPath = base->logo;
    m_qrCodePath = base->qrCode;
    ui->edtRecepitTitle->setText(base->receiptTitle);
    ui->mmBottomRemark->setPlainText(base->bottomRemark);
    // The pictures last: a file the loader cannot read stops here, with the texts already shown.
    ShowPicture(logo());
    ShowPicture(qrCode());
}

void TfrmPrintSetting::ShowPicture(const Picture& picture) {
    // The path goes into its box even when no file is there, because btnSaveBaseClick takes the
    // path from the box.
    picture.pathBox->setText(*picture.path);
    if (!QFileInfo::exists(*picture.path))
        return;
    // Read as printing reads it: a picture the receipt could not carry shows no preview, and the
    // clerk sees the very message printing would give.
    try {
        picture.preview->setPicture(QPixmap::fromImage(report::PictureFromFile(*picture.path).image));
    } catch (const report::EReportError&) {
        // Removes an earlier picture that would otherwise stand beside the new path. The exception
        // then goes on to the ErrorGuard::Run that surrounds the loading or the click.
        picture.preview->clearPicture();
        throw;
    }
}

void TfrmPrintSetting::SelectPicture(const Picture& picture) {
    // A cancelled dialog gives an empty string, which leaves the remembered path as it was.
    const QString chosen = Dialogs::GetOpenFileName(kPictureDialogTitle, QString(), kPictureFilter);
    // Cutting the apostrophe out would store a file that is not there; the clerk renames instead.
    if (chosen.contains(QLatin1Char('\'')))
        Dialogs::ShowTipMsg(QStringLiteral("图片路径“%1”中含有单引号（'），不能使用。\n"
                                           "请把图片改名或移到路径中没有单引号的文件夹，再重新选择。")
                                .arg(QDir::toNativeSeparators(chosen)));
    else if (!chosen.isEmpty())
        *picture.path = chosen;
    // Also runs after a cancel or a refused file: with "D:/a.png" remembered, the box shows that
    // path again, even if something else had been typed into it. A blank remembered path leaves
    // box and preview alone.
    if (!picture.path->trimmed().isEmpty())
        ShowPicture(picture);
}

void TfrmPrintSetting::btnSaveBaseClick() {
    // The boxes decide, so a path typed by hand is saved too. The members follow, and the next
    // SelectPicture starts from what was saved.
    m_logoPath = ui->edtLogo->text().trimmed();
    m_qrCodePath = ui->edtQRCode->text().trimmed();
    // The values stand in the field order of BaseSettings. Trimming turns the single blank the
    // constructor puts into the remark box into an empty text.
    ShowSaveResult(
        PrintSettingStore::SaveBaseSettings({m_logoPath, m_qrCodePath, ui->edtRecepitTitle->text().trimmed(),
                                             ui->mmBottomRemark->toPlainText().trimmed()}));
}

void TfrmPrintSetting::btnSaveLianClick() {
    PrintSettings lians;
    lians.onePaperOneLian = ui->rbtnOnePaperOneLian->isChecked();
    lians.copiesText = ui->edtPrintCopies->text();
    lians.lian2 = ui->chkLian2->isChecked();
    lians.lian3 = ui->chkLian3->isChecked();
    // captions counts from 0 while shownCaption counts from 1, so captions[0] belongs to the box
    // filled from shownCaption(1). A disabled box still returns its text, so the caption of an
    // unticked lian is passed on as well.
    lians.captions[0] = ui->edtLian1->text();
    lians.captions[1] = ui->edtLian2->text();
    lians.captions[2] = ui->edtLian3->text();
    lians.maskIDCard = ui->chkMaskIDCard->isChecked();
    lians.totalBigForm = MyHelper::CapitalsForm(ui->cbbTotalBigForm->currentIndex());
    // currentIndex is -1 when nothing is selected; that becomes 0, the first choice, while an
    // index of 2 stays 2.
    lians.boxMark = PrintSettings::BoxMark(std::max(0, ui->cbbCapitalBoxMark->currentIndex()));
    PrintSettingStore::SaveLianSettings(lians);
    ShowSaveResult(true);
}

void TfrmPrintSetting::ShowSaveResult(bool saved) {
    // The message replaces the whole window title, hence the caption in front, as in "打印设置 提示:
    // 保存成功 14:05:09". The time lets two saves in a row be told apart.
    m_autoHideMsg->ShowMsg(kCaption +
                           (saved ? QStringLiteral(" 提示: 保存成功 ") : QStringLiteral(" 提示: 保存失败 ")) +
                           QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void TfrmPrintSetting::chkLianClick() {
    // Only the enabled state follows the tick; the caption text stays, so ticking the box again
    // brings it back into use.
    ui->edtLian1->setEnabled(ui->chkLian1->isChecked());
    ui->edtLian2->setEnabled(ui->chkLian2->isChecked());
    ui->edtLian3->setEnabled(ui->chkLian3->isChecked());
}
