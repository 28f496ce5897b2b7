// Shrinking windows to the screen's free area.
#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ScreenFit {

QSize FittedSize(QSize wanted, QSize available, QSize minimum) {
    // The minimum is applied last, so it wins over the screen: 1400×900 wanted on 1366×728 free
    // gives 1350×688, but a minimum height of 700 makes that 1350×700.
    return wanted.boundedTo(available - kFrameAllowance).expandedTo(minimum);
}

void FitToScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // An unset size hint is (-1, -1); taking the larger of each dimension lets the explicit
    // minimum stand in for it.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    window->resize(FittedSize(window->size(), screen->availableGeometry().size(), minimum));
}

QPoint CentredInside(const QRect& owner, QSize frame, const QRect& available) {
    const QPoint centred = owner.center() - QPoint(frame.width() / 2, frame.height() / 2);
    // A frame bigger than the area keeps its top-left corner (title bar and close button) inside.
    const int x = std::max(available.left(), std::min(centred.x(), available.right() + 1 - frame.width()));
    // bottom() is top + height - 1, hence the + 1: in an area 728 high from 0, a frame 440 high
    // starts at 288 at the lowest.
    const int y = std::max(available.top(), std::min(centred.y(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

void CentreOnOwner(QWidget* window, const QWidget* owner) {
    const QScreen* screen = owner && owner->screen() ? owner->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
    window->resize(FittedSize(window->size(), available.size(), minimum));
    // Read after the resize, so that centring uses the shrunk size.
    const QRect frame = window->frameGeometry();
    // Equal sizes mean no frame is known yet: 800×600 then counts as 816×640.
    const QSize framed = frame.size() != window->size() ? frame.size() : window->size() + kFrameAllowance;
    const QRect ownerFrame = owner ? owner->frameGeometry() : available;
    // move() places a window's frame corner, not its client area, which matches the framed size
    // used here.
    window->move(CentredInside(ownerFrame, framed, available));
}

} // namespace ScreenFit
