/*
 * Waits for the data layer's report that the data file was replaced, then shows the notice and
 * ends the program.
 */
#include "shell/RestoredElsewhere.h"

#include "core/Dialogs.h"
#include "data/ADOHelper.h"

#include <QApplication>

RestoredElsewhere::RestoredElsewhere(QObject* parent)
    : QObject(parent), m_endProgram([] { QApplication::exit(0); }) {
    setObjectName(QStringLiteral("RestoredElsewhere"));
    // Noticed on whichever thread ran the statement; told on the window thread.
    ADOHelper::SetFileReplacedHandler(
        [this] { QMetaObject::invokeMethod(this, &RestoredElsewhere::tell, Qt::QueuedConnection); });
}

RestoredElsewhere::~RestoredElsewhere() {
    // The handler captures this object, so it must be gone before the object is.
    ADOHelper::SetFileReplacedHandler({});
}

void RestoredElsewhere::tell() {
    Dialogs::ShowTipMsg(QStringLiteral("提示：另一台电脑已还原数据，请重新运行程序！"));
    m_endProgram();
}
