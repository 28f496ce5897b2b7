#pragma once
#include <QList>

class QAbstractButton;
class QDateTimeEdit;
class QObject;
class QWidget;

namespace WindowKeys {
// Esc closes (hides) the window from wherever the focus is in it, as every secondary window does; an
// open drop-down list of the window takes the Esc for itself and only closes.
void CloseOnEscape(QWidget* window);

// Whether the keys that reach receiver belong to a drop-down list, completion list or menu: one is
// open, or receiver lies in one (a list may close on the Esc before the key press arrives).
bool PopupTakesKeys(const QObject* receiver = nullptr);

// Enter in any of the controls presses the button while it is enabled, as a dialog's default button
// answers Enter; drop-down boxes and date boxes included, which otherwise let Enter go unheard.
void EnterClicks(QAbstractButton* button, const QList<QWidget*>& controls);

// Tab and Shift+Tab leave a date box at once instead of stepping through its year, month and day
// (the arrow keys and the typed digits reach those).
void TabLeavesSections(QDateTimeEdit* box);
} // namespace WindowKeys
