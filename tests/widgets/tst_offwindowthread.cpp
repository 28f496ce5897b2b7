// Long work off the window thread: the work runs elsewhere, the window thread keeps handling its
// events (a timer fires, so painting goes on), and the result comes back.
#include "widgets/OffWindowThread.h"

#include "tests/support/DialogScript.h"

#include <QAtomicInt>
#include <QTimer>
#include <QWidget>
#include <QtTest>

class TestOffWindowThread : public QObject {
    Q_OBJECT

private slots:
    void workRunsElsewhereWhileTheWindowThreadGoesOn() {
        QWidget window;
        window.show();
        QAtomicInt ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        int ticksSeenByWork = -1;
        const QThread* windowThread = QThread::currentThread();
        const auto result = RunOffWindowThread(&window, QStringLiteral("正在处理…"), [&] {
            const bool elsewhere = QThread::currentThread() != windowThread;
            QThread::msleep(300);
            ticksSeenByWork = ticks.loadAcquire();
            return elsewhere ? QStringLiteral("done elsewhere") : QStringLiteral("done on the window thread");
        });
        QCOMPARE(result, QStringLiteral("done elsewhere"));
        QVERIFY2(ticksSeenByWork > 5, qPrintable(QString::number(ticksSeenByWork))); // the timer kept firing
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A message met by the work is shown by the window thread, and the work gets its answer.
    void messageOfTheWorkIsShownByTheWindowThread() {
        struct ThreadRecorder : DialogScript {
            const QThread* shownBy = nullptr;
            bool message(Dialogs::MessageKind kind, const QString& title, const QString& text) override {
                shownBy = QThread::currentThread();
                return DialogScript::message(kind, title, text);
            }
        };
        auto owned = std::make_unique<ThreadRecorder>();
        ThreadRecorder& script = *owned;
        Dialogs::SetHandler(std::move(owned));
        script.confirmAnswers << false;
        const bool answer = RunOffWindowThread(nullptr, QStringLiteral("正在处理…"), [] {
            return Dialogs::ShowConfirmMsg(QStringLiteral("继续吗？"));
        });
        QVERIFY(!answer);
        QCOMPARE(script.shownBy, QThread::currentThread());
        QCOMPARE(script.texts(), QStringList{QStringLiteral("继续吗？")});
        Dialogs::SetHandler(nullptr);
    }
};

QTEST_MAIN(TestOffWindowThread)
#include "tst_offwindowthread.moc"
