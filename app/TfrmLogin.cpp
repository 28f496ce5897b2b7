/*
 * Runs the login as a frameless dialog over the whole primary screen and reports whether it was
 * accepted. Each showing reloads the user names, and a click on the login picture or the Enter key
 * both end in actLoginExecute. That step lets Login::TryLogin fill the shared current-user record
 * and then asks SettleFirstPassword before accepting. If either refuses, the dialog stays open
 * with the password box emptied and focused.
 */
#include "app/TfrmLogin.h"

#include "app/ApplyLanguage.h"
#include "app/GlobalHelper.h"
#include "app/Login.h"
#include "app/TfrmSetPassword.h"
#include "app/WindowKeys.h"
#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "ui_TfrmLogin.h"

#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

// The window's button pictures are drawn, not shipped: a rounded plate with a caption.
QPixmap buttonPicture(const QString& caption, const QColor& colour) {
    QPixmap pixmap(240, 80);
    // A new pixmap holds undefined pixels; without this the area outside the rounded corners would
    // show them.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // The inset of 2 on each side leaves a 236 by 76 plate, so its smoothed edge is not cut off by
    // the pixmap's border.
    painter.drawRoundedRect(pixmap.rect().adjusted(2, 2, -2, -2), 16, 16);
    QFont font = painter.font();
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    // The pen was switched off to draw the plate without an outline; text is drawn with the pen,
    // so it has to be set again.
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, caption);
    return pixmap;
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmLogin>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    // The name is kept as typed: a completion that ignores case would turn "ADMIN" into "admin".
    if (QCompleter* completer = ui->cbUserName->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);

    // Pictures and the edit box's texts are no window texts: they are looked up here.
    const QString login = LanguageText(RunTimeTexts::kLogin);
    const QString close = LanguageText(RunTimeTexts::kClose);
    ui->imgLogin->setPicture(buttonPicture(login, QColor(0x2e, 0x7d, 0x32)));
    ui->imgExit->setPicture(buttonPicture(close, QColor(0x9e, 0x9e, 0x9e)));
    ui->imgLogin->setToolTip(login);
    ui->imgExit->setToolTip(close);
    ui->edtPWD->setPlaceholderText(LanguageText(RunTimeTexts::kPasswordHint));
    // A placeholder disappears once something is typed; the tool tip keeps the hint within reach.
    ui->edtPWD->setToolTip(ui->edtPWD->placeholderText());
    ui->imgLogin->setScaling(ClickableImage::Scaling::Fit);
    ui->imgExit->setScaling(ClickableImage::Scaling::Fit);
    QFont titleFont = ui->lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    ui->lblTitle->setFont(titleFont);
    // Makes the panel paint its own background, so the window's gradient does not show through
    // behind the controls.
    ui->spnlLoginUI->setAutoFillBackground(true);

    connect(ui->imgLogin, &ClickableImage::clicked, this,
            ErrorGuard::Guarded(this, &TfrmLogin::actLoginExecute));
    connect(ui->imgExit, &ClickableImage::clicked, this, &QDialog::reject);

    // Key preview: the window sees Enter and Esc before its controls do.
    const auto children = findChildren<QWidget*>();
    // The filter reaches only the controls that exist by now, so one created later would need it
    // installed separately. findChildren leaves out the window itself, hence the extra call after
    // the loop.
    for (QWidget* child : children)
        child->installEventFilter(this);
    installEventFilter(this);
    // Comes last because it replaces the texts the controls hold at this moment.
    ApplyLanguage(this);
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::paintEvent(QPaintEvent*) {
    // Stands in for the stretched background picture.
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(0x1c, 0x4e, 0x6e));
    gradient.setColorAt(1, QColor(0x6f, 0xa8, 0xc7));
    painter.fillRect(rect(), gradient);
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Loading the names reads the database, which can throw, and an exception must not escape into
    // Qt's event delivery.
    ErrorGuard::Run([this] { FormShow(); });
}

void TfrmLogin::FormShow() {
    // The last login name is filled in by the next call, so the password is usually what remains
    // to be typed. Focus is set first and does not depend on the database read.
    ui->edtPWD->setFocus();
    Login::LoadLoginUserList(ui->cbUserName);
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    // An open user-name list takes its own Enter (pick) and Esc (close the list only).
    if (event->type() == QEvent::KeyPress && !WindowKeys::PopupTakesKeys(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true after
        // handling them ends the event here, so neither the control nor the dialog's own Enter and
        // Esc handling acts on it a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            FormKeyPress(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::FormKeyPress(int key) {
    // The filter passes on three keys, so whatever is not Esc here is one of the two Enter keys.
    if (key == Qt::Key_Escape)
        reject();
    else
        ErrorGuard::Run([this] { actLoginExecute(); });
}

void TfrmLogin::actLoginExecute() {
    if (Login::TryLogin(ui->cbUserName->currentText(), ui->edtPWD->text())) {
        if (SettleFirstPassword()) {
            accept();
            return;
        }
        // Without a password this time, the administrator stays out.
        GlobalHelper::CurrentUserName.clear();
        GlobalHelper::CurrentRealName.clear();
        GlobalHelper::CurrentPower.clear();
        Dialogs::ShowTipMsg(QStringLiteral("请先为管理员 admin 设置密码。"));
        ui->edtPWD->clear();
        ui->edtPWD->setFocus();
        return;
    }
    // TryLogin returns a plain false for an unknown name, a wrong password and an inactive account
    // alike, so the message lists the possible causes. The typed name stays in its box for another
    // attempt.
    Dialogs::ShowTipMsg(
        QStringLiteral("登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。"));
    ui->edtPWD->clear();
    ui->edtPWD->setFocus();
}

bool ShowLogin() {
    auto login = std::make_unique<TfrmLogin>();
    login->setObjectName(QStringLiteral("TfrmLogin"));
    // Esc and the exit picture end in reject(), which gives false here; the dialog object is
    // destroyed on return, and the result of a successful login lives on in GlobalHelper.
    return Dialogs::ExecDialog(*login) == QDialog::Accepted;
}
