// The shared window pieces: the self-clearing status line, the error guard and the real message boxes.
#include "app/AutoHideMsg.h"
#include "core/AppErrors.h"
#include "core/ErrorGuard.h"
#include "tests/support/DialogScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Checks the status line by calling its tick directly, so no time passes, and the error guard by
// throwing inside it. The message boxes are tested as real modal windows, for which the recording
// handler is taken out and installed again afterwards. Elsewhere DialogScript catches what would
// have been shown.
class TestSharedPieces : public QObject {
    Q_OBJECT

private slots:
    void statusLineClearsAfterFiveTicks() {
        QString shown = "提示";
        // The status line writes through this callback, and its last argument is the idle text it
        // puts back when the count runs out.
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
        // This is the fifth tick since the start but only the third since the message. It restores
        // the idle text and sets the count back to 5.
        msg.tick();
        QCOMPARE(shown, QStringLiteral("提示"));
        QCOMPARE(msg.count(), 5);

        msg.tick();
        // One tick of the new count is already used. Without the restart, the fourth tick of the
        // loop would clear the message.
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
        // The warning has to be announced before it is logged, and the case fails if it never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "'abc' is not a valid integer value"); // logged for support too
        ErrorGuard::Run([&] {
            reached = 1;
            throw EConvertError("'abc' is not a valid integer value");
            reached = 2;
        });
        // The value 1 shows that the handler stopped at the throw and that the exception went no
        // further than the guard.
        QCOMPARE(reached, 1);
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages[0].kind, Dialogs::MessageKind::Error);
        QCOMPARE(script.messages[0].text, QStringLiteral("'abc' is not a valid integer value"));
        // Standard exceptions are caught too, and their what text is shown.
        ErrorGuard::Run([] { throw std::runtime_error("plain"); });
        QCOMPARE(script.messages.last().text, QStringLiteral("plain"));
    }

    // The real boxes: a question whose Yes destroys data has No as its default button, so Enter keeps
    // the data; the buttons speak Chinese.
    void realQuestionBoxes_data() {
        QTest::addColumn<bool>("danger");
        QTest::addColumn<QString>("defaultButton");
        QTest::newRow("question") << false << QStringLiteral("是(&Y)");
        QTest::newRow("question that destroys data") << true << QStringLiteral("否(&N)");
    }
    void realQuestionBoxes() {
        QFETCH(bool, danger);
        QFETCH(QString, defaultButton);
        // Without the translations the buttons would carry Qt's English texts.
        QVERIFY(Dialogs::LoadQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
        // With no handler set, the question opens a real box.
        Dialogs::SetHandler(nullptr);
        QString shownDefault;
        QStringList buttons;
        // The question blocks in its own event loop, so the timer is set beforehand and fires
        // while the box is open.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            QTest::keyClick(box, Qt::Key_Return); // Enter presses the default button
        });
        const bool yes = danger ? Dialogs::ShowDangerConfirmMsg(QStringLiteral("将删除全部收据"))
                                : Dialogs::ShowConfirmMsg(QStringLiteral("是否保存？"));
        // The recorder goes back before the checks, because a failed check leaves the case and
        // later cases would then open real boxes.
        DialogScript::Install();
        QCOMPARE(shownDefault, defaultButton);
        // Enter answers with the default button: Yes for the plain question, No for the one that
        // destroys data.
        QCOMPARE(yes, !danger);
        // The order of the buttons depends on the platform's style.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")}));
    }
};

QTEST_MAIN(TestSharedPieces)
#include "tst_sharedpieces.moc"
