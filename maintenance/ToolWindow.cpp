/*
 * Fixes a window's size, makes Esc close it and centres it on its parent.
 */
#include "maintenance/ToolWindow.h"

#include "app/WindowKeys.h"

#include <QWidget>

namespace ToolWindow {

void SetUp(QWidget* window) {
    // The larger of each dimension wins: a hint of 300x200 and a size of 280x240 give 300x240.
    window->setFixedSize(window->sizeHint().expandedTo(window->size()));
    WindowKeys::CloseOnEscape(window);
}

void CentreOnOwner(QWidget* window) {
    if (QWidget* owner = window->parentWidget())
        window->move(owner->frameGeometry().center() - window->rect().center());
}

} // namespace ToolWindow
