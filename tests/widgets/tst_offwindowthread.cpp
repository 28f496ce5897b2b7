// Long work off the window thread: the work runs elsewhere, the window thread keeps handling its
// events (a timer fires, so painting goes on), and the result comes back; work that can be stopped
// hears the busy dialog's Cancel button.
#include "widgets/OffWindowThread.h"

#include "tests/support/DialogScript.h"

#include <QApplication>
#include <QAtomicInt>
#include <QProgressBar>
#include <QPushButton>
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

    // Stoppable work: the bar follows its progress, the Cancel button reaches it through the busy dialog
    // while a click on the window behind reaches nothing.
    void cancelButtonStopsTheWork() {
        QWidget window;
        auto* behind = new QPushButton(QStringLiteral("统计"), &window);
        int behindClicks = 0;
        connect(behind, &QPushButton::clicked, [&] { ++behindClicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int barValue = -1;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            QTest::mouseClick(behind, Qt::LeftButton);
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() != u"dlgBusy" || !top->isVisible())
                    continue;
                barValue = top->findChild<QProgressBar*>(QStringLiteral("barBusy"))->value();
                auto* cancel = top->findChild<QPushButton*>(QStringLiteral("btnBusyCancel"));
                if (cancel->isEnabled())
                    QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        timer.start(20);
        const int stoppedAt =
            RunStoppableOffWindowThread(&window, QStringLiteral("正在导出…"), [](WorkProgress& p) {
                p.setTotal(1000);
                for (int i = 0; i < 1000; ++i) { // about 10 s unless stopped
                    if (p.stopRequested())
                        return i;
                    p.setDone(i);
                    QThread::msleep(10);
                }
                return 1000;
            });
        timer.stop();
        QVERIFY2(stoppedAt > 40 && stoppedAt < 1000, qPrintable(QString::number(stoppedAt)));
        QVERIFY2(barValue > 0 && barValue <= stoppedAt, qPrintable(QString::number(barValue)));
        QCOMPARE(behindClicks, 0);
        QTest::mouseClick(behind, Qt::LeftButton); // and input flows again afterwards
        QCOMPARE(behindClicks, 1);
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
