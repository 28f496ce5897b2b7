#pragma once
// Driving the master-data windows as a clerk would: controls found by objectName, typing by key
// events, a list row picked by a mouse click.
#include "widgets/StringGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <functional>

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
    return grid->findRow(col, text);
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

inline void clickHeader(StringGrid* grid, int col) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Walks a clerk's path through a list window whose column 2 names the row: "click:X" clicks the row
// named X, "down" and "up" press the arrow keys in the list, "sort" clicks column 2's title, "reload"
// hides and shows the window (which reads the list again), "clean" presses "清空". Any other step goes to
// `other`, which does the window's own work (adding, changing, editing the table behind its back).
inline void walkList(QWidget* window, const QStringList& steps,
                     const std::function<void(const QString&)>& other) {
    auto* grid = window->findChild<StringGrid*>(QStringLiteral("sgList"));
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("click:"))) {
            clickRow(grid, rowOf(grid, 2, step.mid(6)));
        } else if (step == QLatin1String("down") || step == QLatin1String("up")) {
            grid->setFocus();
            QTest::keyClick(grid, step == QLatin1String("down") ? Qt::Key_Down : Qt::Key_Up);
        } else if (step == QLatin1String("sort")) {
            clickHeader(grid, 2);
        } else if (step == QLatin1String("reload")) {
            window->hide();
            window->show();
        } else if (step == QLatin1String("clean")) {
            QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("btnClean")), Qt::LeftButton);
        } else {
            other(step);
        }
    }
}
