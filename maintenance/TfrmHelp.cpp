#include "maintenance/TfrmHelp.h"

#include "app/ApplyLanguage.h"
#include "maintenance/ToolWindow.h"
#include "ui_TfrmHelp.h"

#include <QMouseEvent>
#include <QShowEvent>

TfrmHelp::TfrmHelp(QWidget* parent)
    : QWidget(parent, ToolWindow::kFlags), ui(std::make_unique<Ui::TfrmHelp>()) {
    ui->setupUi(this);
    // The text keeps its leading blanks: they indent the lines under their headings.
    ui->lblHelp->setTextFormat(Qt::PlainText);
    // A click on the text reaches the window, which closes.
    ui->lblHelp->setAttribute(Qt::WA_TransparentForMouseEvents);
    ToolWindow::SetUp(this);
    ApplyLanguage(this);
}

TfrmHelp::~TfrmHelp() = default;

void TfrmHelp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ToolWindow::CentreOnOwner(this);
}

void TfrmHelp::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    close();
}
