#pragma once
// Driving the master-data windows as a clerk would: controls found by objectName, typing by key
// events, a list row picked by a mouse click.
#include "widgets/StringGrid.h"

#include <QLineEdit>
#include <QTest>

template <class T = QWidget> T* child(const QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// Replaces a box's text with typed keys ('\b' types a backspace).
inline void typeInto(QLineEdit* box, const QString& keys) {
    box->clear();
    box->setFocus();
    for (const QChar c : keys) {
        if (c == u'\b')
            QTest::keyClick(box, Qt::Key_Backspace);
        else if (c.unicode() < 0x80)
            QTest::keyClicks(box, QString(c));
        else // a character no key of the test keyboard types
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The data row (from 1) whose column holds text; 0 when there is none.
inline int rowOf(const StringGrid* grid, int col, const QString& text) {
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->Cells(col, row) == text)
            return row;
    return 0;
}

// Shows a window and makes it the active one, so that its Esc shortcut sees the keys.
inline bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline void clickRow(StringGrid* grid, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}
