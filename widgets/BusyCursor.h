#pragma once
// The wait cursor over the whole program while a long step runs on the window thread (a backup, a
// restore), so the clerk sees it is working; the previous cursor returns when the object goes.
#include <QGuiApplication>

class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
