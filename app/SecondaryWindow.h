#pragma once
// What the secondary windows share: each showing that is not the window coming back from the task bar
// centres it on the main window (its owner) and reloads it; the small tool windows (backup, restore,
// help) also have a fixed size and only a close button in the title bar.
#include <Qt>

class QShowEvent;
class QWidget;

namespace SecondaryWindow {

inline constexpr Qt::WindowFlags kToolFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Call after the form is set up: fixes the size to the form's and makes Esc close the window.
void SetUpTool(QWidget* window);

// Call before showing a window that is hidden: shrinks it to the free area of the main window's screen
// and centres it on the main window (its owner) inside that area.
void PlaceForShowing(QWidget* window);

// Call from the show handler: places the window as PlaceForShowing does and answers true for a new showing;
// false (and nothing moved) when the window only comes back from the task bar.
bool CentreOnNewShowing(QWidget* window, const QShowEvent* event);

} // namespace SecondaryWindow
