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
        else
            QTest::keyClicks(box, QString(c));
    }
}

// The data row (from 1) whose column holds text; 0 when there is none.
inline int rowOf(const StringGrid* grid, int col, const QString& text) {
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->Cells(col, row) == text)
            return row;
    return 0;
}

inline void clickRow(StringGrid* grid, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}
