#pragma once
// Long work (a backup, a restore, the server's tools) runs on a thread of its own while the window
// thread keeps repainting: a busy dialog appears after half a second and the wait cursor shows. Input
// to the program's windows waits until the work is done, so no other handler can run halfway through
// it. The work must not touch widgets or show dialogs; what it needs to tell it returns.
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>
#include <optional>

template <class Work> auto RunOffWindowThread(QWidget* parent, const QString& label, Work work) {
    std::optional<decltype(work())> result;
    QEventLoop loop;
    QThread* thread = QThread::create([&] { result.emplace(work()); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QProgressDialog busy(label, QString(), 0, 0, parent);
    busy.setObjectName(QStringLiteral("dlgBusy"));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setMinimumDuration(500);
    busy.setCancelButton(nullptr); // the work cannot be stopped halfway safely
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    QGuiApplication::restoreOverrideCursor();
    return std::move(*result);
}
