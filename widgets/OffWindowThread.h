#pragma once
// Long work (a backup, a restore, the server's tools, an export) runs on a thread of its own while the
// window thread keeps repainting: a busy dialog appears after half a second and the wait cursor shows.
// Input to the program's other windows waits (or, for work that can be stopped, is dropped) until the
// work is done, so no other handler can run halfway through it. The work must not touch widgets; what
// it needs to tell it returns.
#include "widgets/WorkProgress.h"

#include <QString>
#include <QThread>
#include <memory>
#include <optional>

class QWidget;

namespace OffWindowThread {
// Runs thread to its end while the window thread goes on. With progress the dialog shows a bar and a
// Cancel button that asks the work to stop; without it the dialog only says the program is busy.
void Wait(QWidget* parent, const QString& label, QThread* thread, WorkProgress* progress);
} // namespace OffWindowThread

template <class Work> auto RunOffWindowThread(QWidget* parent, const QString& label, Work work) {
    std::optional<decltype(work())> result;
    const std::unique_ptr<QThread> thread(QThread::create([&] { result.emplace(work()); }));
    OffWindowThread::Wait(parent, label, thread.get(), nullptr);
    return std::move(*result);
}

// The same for work that reports how far it has come and stops early when progress asks it to: only
// for work that leaves nothing half done when it stops.
template <class Work> auto RunStoppableOffWindowThread(QWidget* parent, const QString& label, Work work) {
    WorkProgress progress;
    std::optional<decltype(work(progress))> result;
    const std::unique_ptr<QThread> thread(QThread::create([&] { result.emplace(work(progress)); }));
    OffWindowThread::Wait(parent, label, thread.get(), &progress);
    return std::move(*result);
}
