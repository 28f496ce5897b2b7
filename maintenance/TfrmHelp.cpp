#include "maintenance/TfrmHelp.h"

#include "app/ApplyLanguage.h"
#include "app/GlobalHelper.h"
#include "app/SecondaryWindow.h"
#include "ui_TfrmHelp.h"

#include <QLabel>
#include <QMouseEvent>
#include <QShowEvent>

TfrmHelp::TfrmHelp(QWidget* parent)
    : QWidget(parent, SecondaryWindow::kToolFlags), ui(std::make_unique<Ui::TfrmHelp>()) {
    ui->setupUi(this);
    // The text keeps its leading blanks: they indent the lines under their headings.
    ui->lblHelp->setTextFormat(Qt::PlainText);
    // A click on the text reaches the window, which closes.
    ui->lblHelp->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The version of the main window's caption, for whoever asks which one a desk runs.
    auto* version = new QLabel(QStringLiteral("版本 ") + GlobalHelper::kVersion, this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignRight);
    version->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->layoutHelp->addWidget(version);
    SecondaryWindow::SetUpTool(this);
    ApplyLanguage(this);
}

TfrmHelp::~TfrmHelp() = default;

void TfrmHelp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    SecondaryWindow::CentreOnNewShowing(this, event);
}

void TfrmHelp::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    close();
}
