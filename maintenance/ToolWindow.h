#pragma once
// The frame shared by the backup, restore and help windows: a fixed size, only a close button in the
// title bar, Esc closes, and each showing centres the window on the main window.
#include <Qt>

class QWidget;

namespace ToolWindow {

inline constexpr Qt::WindowFlags kFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Call after the form is set up: fixes the size to the form's and makes Esc close the window.
void SetUp(QWidget* window);
// Call from the show handler.
void CentreOnOwner(QWidget* window);

} // namespace ToolWindow
