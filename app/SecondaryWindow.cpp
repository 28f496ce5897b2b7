#include "app/SecondaryWindow.h"

#include "app/WindowKeys.h"
#include "widgets/ScreenFit.h"

#include <QShowEvent>
#include <QWidget>

namespace SecondaryWindow {

void SetUpTool(QWidget* window) {
    window->setFixedSize(window->sizeHint().expandedTo(window->size()));
    WindowKeys::CloseOnEscape(window);
}

void PlaceForShowing(QWidget* window) {
    if (window->isVisible() || window->isMinimized())
        return; // already up, or only coming back from the task bar: it stays where the clerk left it
    if (const QWidget* owner = window->parentWidget())
        ScreenFit::CentreOnOwner(window, owner);
}

bool CentreOnNewShowing(QWidget* window, const QShowEvent* event) {
    if (event->spontaneous())
        return false;
    if (const QWidget* owner = window->parentWidget())
        ScreenFit::CentreOnOwner(window, owner);
    return true;
}

} // namespace SecondaryWindow
