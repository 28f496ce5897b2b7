#include "app/SecondaryWindow.h"

#include "app/WindowKeys.h"

#include <QShowEvent>
#include <QWidget>

namespace SecondaryWindow {

void SetUpTool(QWidget* window) {
    window->setFixedSize(window->sizeHint().expandedTo(window->size()));
    WindowKeys::CloseOnEscape(window);
}

bool CentreOnNewShowing(QWidget* window, const QShowEvent* event) {
    if (event->spontaneous())
        return false;
    if (QWidget* owner = window->parentWidget())
        window->move(owner->frameGeometry().center() - window->rect().center());
    return true;
}

} // namespace SecondaryWindow
