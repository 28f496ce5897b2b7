#pragma once
// Windows are designed at a comfortable size; on a small screen (1366×768 less a task bar) that size
// would put the bottom of the window under the task bar, so a window is shrunk to the screen's free
// area before it is first shown, never below its own minimum.
#include <QRect>
#include <QSize>

class QWidget;

namespace ScreenFit {

// Room the window manager's frame and title bar take around the client area.
inline constexpr QSize kFrameAllowance{16, 40};

// The size a window of `wanted` size gets on a free area of `available`, given its `minimum`.
QSize FittedSize(QSize wanted, QSize available, QSize minimum);

// Resizes `window` to fit the free area of the screen it is on (the primary screen before it is shown).
void FitToScreen(QWidget* window);

// Where a window whose frame is `frame` big goes to stand centred on `owner` (a frame rectangle) yet
// wholly inside `available`: centred first, then pushed back in from any edge it crosses.
QPoint CentredInside(const QRect& owner, QSize frame, const QRect& available);

// Shrinks `window` to the free area of `owner`'s screen and centres it on `owner` inside that area;
// before the window manager has framed the window, its frame is taken as kFrameAllowance.
void CentreOnOwner(QWidget* window, const QWidget* owner);

} // namespace ScreenFit
