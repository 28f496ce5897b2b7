#pragma once
// Keys typed into an open drop-down list, as the clerk types them.
#include <QApplication>
#include <QComboBox>
#include <QTest>

// Opens the box's list and presses Esc in it; true when the list opened and then closed.
inline bool escapeInOpenList(QComboBox* box) {
    box->showPopup();
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        return false;
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    return QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; });
}
