#include "app/WindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

class EnterFilter : public QObject {
public:
    EnterFilter(QAbstractButton* button, QObject* parent) : QObject(parent), m_button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || WindowKeys::PopupTakesKeys(watched))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (m_button->isEnabled() && m_button->isVisible())
            m_button->click();
        return true;
    }

private:
    QAbstractButton* m_button;
};

class TabFilter : public QObject {
public:
    explicit TabFilter(QDateTimeEdit* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        QDateTimeEdit* box = m_box;
        // From the last section the box's own Tab handling moves the focus on; from the first,
        // Shift+Tab moves it back.
        if (key == Qt::Key_Tab)
            box->setCurrentSectionIndex(box->sectionCount() - 1);
        else if (key == Qt::Key_Backtab)
            box->setCurrentSectionIndex(0);
        return false;
    }

private:
    QDateTimeEdit* m_box;
};

class EscapeFilter : public QObject {
public:
    explicit EscapeFilter(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || WindowKeys::PopupTakesKeys())
            return false;
        m_window->close();
        return true;
    }

private:
    QWidget* m_window;
};

// A control and the line edit inside it (an editable drop-down, a date box): the keys reach whichever
// holds the focus.
void watchWithInnerEdits(QWidget* control, QObject* filter) {
    control->installEventFilter(filter);
    const auto edits = control->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits)
        edit->installEventFilter(filter);
}

} // namespace

namespace WindowKeys {

bool PopupTakesKeys(const QObject* receiver) {
    if (QApplication::activePopupWidget())
        return true;
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget && widget->window()->windowType() == Qt::Popup;
}

// The Esc is taken where it arrives at the window, after its controls had their turn: a drop-down list
// or a cell editor keeps its own Esc, which a window shortcut would take first (a list that closes on
// the shortcut check would let the shortcut fire as well).
void CloseOnEscape(QWidget* window) {
    window->installEventFilter(new EscapeFilter(window));
}

void EnterClicks(QAbstractButton* button, const QList<QWidget*>& controls) {
    auto* filter = new EnterFilter(button, button);
    for (QWidget* control : controls)
        watchWithInnerEdits(control, filter);
}

void TabLeavesSections(QDateTimeEdit* box) {
    watchWithInnerEdits(box, new TabFilter(box));
}

} // namespace WindowKeys
