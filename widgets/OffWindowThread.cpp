#include "widgets/OffWindowThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Close: // a window closed under the work would be destroyed while its handler runs
        return true;
    default:
        return false;
    }
}

bool inModalWindow(QObject* receiver) {
    for (QObject* o = receiver; o; o = o->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(o))
            return widget->window()->isModal();
        if (auto* window = qobject_cast<QWindow*>(o))
            return window->modality() != Qt::NonModal;
    }
    return false;
}

// Lets input reach the busy dialog (and any message shown meanwhile) only: the Cancel button must work
// while every other window stays as still as under ExcludeUserInputEvents.
class ModalInputOnly : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        return isInput(event->type()) && !inModalWindow(receiver);
    }
};

} // namespace

namespace OffWindowThread {

void Wait(QWidget* parent, const QString& label, QThread* thread, WorkProgress* progress) {
    QEventLoop loop;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QProgressDialog busy(label, QString(), 0, 0, parent);
    busy.setObjectName(QStringLiteral("dlgBusy"));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setAutoClose(false);
    busy.setAutoReset(false);
    busy.setMinimumDuration(500);
    // The bar is driven directly: the dialog's own setValue would process events from inside a timer.
    auto* bar = new QProgressBar(&busy);
    bar->setObjectName(QStringLiteral("barBusy"));
    bar->setRange(0, 0);
    busy.setBar(bar);
    QTimer poll;
    ModalInputOnly filter;
    if (progress) {
        auto* cancel = new QPushButton(QStringLiteral("取消"), &busy);
        cancel->setObjectName(QStringLiteral("btnBusyCancel"));
        busy.setCancelButton(cancel);
        QObject::connect(&busy, &QProgressDialog::canceled, &busy, [&busy, cancel, progress] {
            progress->requestStop();
            cancel->setEnabled(false);
            busy.setLabelText(QStringLiteral("正在取消…"));
        });
        QObject::connect(&poll, &QTimer::timeout, bar, [bar, progress] {
            const long long total = progress->total();
            if (total <= 0)
                return;
            // The bar counts in ints; a total beyond them is shown in proportion.
            constexpr long long kSteps = 1000000;
            const long long done = std::min(progress->done(), total);
            bar->setRange(0, int(std::min(total, kSteps)));
            bar->setValue(int(total <= kSteps ? done : done * kSteps / total));
        });
        poll.start(100);
        qApp->installEventFilter(&filter);
    } else {
        busy.setCancelButton(nullptr); // the work cannot be stopped halfway safely
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    thread->start();
    loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    qApp->removeEventFilter(&filter);
    QGuiApplication::restoreOverrideCursor();
}

} // namespace OffWindowThread
