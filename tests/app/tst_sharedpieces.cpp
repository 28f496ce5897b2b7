// The shared window pieces: the self-clearing status line and the error guard.
#include "app/AutoHideMsg.h"
#include "core/AppErrors.h"
#include "core/ErrorGuard.h"
#include "tests/support/DialogScript.h"

#include <QtTest>

class TestSharedPieces : public QObject {
    Q_OBJECT

private slots:
    void statusLineClearsAfterFiveTicks() {
        QString shown = "提示";
        AutoHideMsg msg(
            nullptr, [&](const QString& t) { shown = t; }, "提示");
        QCOMPARE(msg.timer()->objectName(), QStringLiteral("tmrAutoHideMsg"));
        QCOMPARE(msg.timer()->interval(), 1000);
        msg.tick();
        msg.tick(); // a message shown mid-count without a restart lasts only the rest of it
        msg.ShowMsg("提示: 增加成功！");
        msg.tick();
        msg.tick();
        QCOMPARE(shown, QStringLiteral("提示: 增加成功！"));
        msg.tick();
        QCOMPARE(shown, QStringLiteral("提示"));
        QCOMPARE(msg.count(), 5);

        msg.tick();
        msg.RestartCount();
        msg.ShowMsg("提示: 删除成功！");
        for (int i = 0; i < 4; ++i)
            msg.tick();
        QCOMPARE(shown, QStringLiteral("提示: 删除成功！"));
        msg.tick();
        QCOMPARE(shown, QStringLiteral("提示"));
    }

    void guardShowsTheErrorAndStopsTheHandler() {
        DialogScript& script = DialogScript::Install();
        int reached = 0;
        ErrorGuard::Run([&] {
            reached = 1;
            throw EConvertError("'abc' is not a valid integer value");
            reached = 2;
        });
        QCOMPARE(reached, 1);
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages[0].kind, Dialogs::MessageKind::Error);
        QCOMPARE(script.messages[0].text, QStringLiteral("'abc' is not a valid integer value"));
        ErrorGuard::Run([] { throw std::runtime_error("plain"); });
        QCOMPARE(script.messages.last().text, QStringLiteral("plain"));
    }
};

QTEST_MAIN(TestSharedPieces)
#include "tst_sharedpieces.moc"
