// Shrinking windows to the screen's free area.
#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace ScreenFit {

QSize FittedSize(QSize wanted, QSize available, QSize minimum) {
    return wanted.boundedTo(available - kFrameAllowance).expandedTo(minimum);
}

void FitToScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    window->resize(FittedSize(window->size(), screen->availableGeometry().size(), minimum));
}

} // namespace ScreenFit
