#pragma once
class QWidget;

namespace WindowKeys {
// Esc closes (hides) the window from wherever the focus is in it, as every secondary window does.
void CloseOnEscape(QWidget* window);
} // namespace WindowKeys
