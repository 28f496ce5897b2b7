// The login window, driven as a clerk would: type, press Enter or Esc.
#include "app/GlobalHelper.h"
#include "app/LoginUserStore.h"
#include "app/TfrmLogin.h"
#include "data/ADOHelper.h"
#include "data/IniHelper.h"
#include "data/PasswordHash.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PopupKeys.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// One text serves a wrong password, an unknown name and an inactive user alike, so the tests
// compare it whole. Its line breaks are carriage returns, not line feeds.
const QString kFailure =
    QStringLiteral("登录失败，可能存在以下原因：\r\r1、用户名或密码错误；\r2、帐号失效。");
}

// The tests drive a real TfrmLogin and judge it by the window's result, the messages the script
// collected and the globals in GlobalHelper.
class TestLogin : public DataTestCase {
    Q_OBJECT

    void addUser(const QString& name, const QString& real, const QString& password, const QString& power,
                 const QString& status) {
        // The five values are filled in by a single arg call, so a "%1" inside a value would not
        // be replaced again. The password goes in hashed, as the login compares it with a hash.
        fixture->execRaw(
            QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) values(%1, %2, %3, "
                           "%4, %5)")
                .arg(ADOHelper::Quoted(name), ADOHelper::Quoted(real),
                     ADOHelper::Quoted(PasswordHash::Hash(password)), ADOHelper::Quoted(power),
                     ADOHelper::Quoted(status)));
    }

    // Types into the window and presses Enter in the password box.
    void typeAndEnter(TfrmLogin& window, const QString& name, const QString& password) {
        // The widgets are found by object name, so renaming one in the form makes findChild return
        // null here. setEditText puts the name in at once, past any completion while typing;
        // typedNameKeepsItsCase covers real keys. The key click is delivered before keyClick
        // returns, so callers can check the result straight away.
        auto* box = window.findChild<QComboBox*>("cbUserName");
        auto* pwd = window.findChild<QLineEdit*>("edtPWD");
        box->setEditText(name);
        pwd->setText(password);
        QTest::keyClick(pwd, Qt::Key_Return);
    }

    // Answers the question for a password of the shipped administrator: "以后再说", or the password typed
    // twice; counts how often it was asked and whether putting it off was offered.
    int passwordAsked = 0;
    QList<bool> laterOffered;
    void answerPasswordQuestion(const QString& first = QString(), const QString& second = QString()) {
        // The answer runs later, when the dialog opens, so both texts are captured by value.
        // Dialogs other than the password question are rejected.
        script->onDialog = [this, first, second](QDialog& dialog) {
            if (dialog.objectName() != u"TfrmSetPassword")
                return int(QDialog::Rejected);
            ++passwordAsked;
            auto* later = dialog.findChild<QPushButton*>("btnLater");
            // Noted before any button is pressed, so the list holds the state in which the
            // question was put, one entry per asking.
            laterOffered << later->isEnabled();
            dialog.findChild<QLineEdit*>("edtNewPWD")->setText(first);
            dialog.findChild<QLineEdit*>("edtRepeatPWD")->setText(second);
            // Two empty texts mean putting it off. A single blank is not empty, so blanks still go
            // through the set button. If putting off is not offered, nothing is pressed and the
            // dialog's result stays 0, which is Rejected.
            if (!first.isEmpty() || !second.isEmpty())
                QTest::mouseClick(dialog.findChild<QPushButton*>("btnSetPWD"), Qt::LeftButton);
            else if (later->isEnabled())
                QTest::mouseClick(later, Qt::LeftButton);
            return dialog.result();
        };
    }

    // GlobalHelper's values are static and outlive a test function. A PasswordPostponed left true
    // would take the offer of putting off away from the next test, and a leftover user name would
    // spoil the checks for an empty one.
    void prepare() override {
        GlobalHelper::CurrentUserName.clear();
        GlobalHelper::CurrentRealName.clear();
        GlobalHelper::CurrentPower.clear();
        GlobalHelper::CurrentPasswordEmpty = false;
        GlobalHelper::PasswordPostponed = false;
        passwordAsked = 0;
        laterOffered.clear();
        answerPasswordQuestion(); // put off: these tests are about the login itself
    }

private slots:
    void attempts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("loggedInAs"); // empty: refused
        QTest::newRow("shipped admin, empty password") << "admin"
                                                       << ""
                                                       << "admin";
        // The name is matched regardless of letter case, and the logged-in name is the stored one,
        // "admin", not the typed "ADMIN".
        QTest::newRow("capitals") << "ADMIN"
                                  << ""
                                  << "admin";
        QTest::newRow("blank password trimmed") << "admin"
                                                << "   "
                                                << "admin";
        QTest::newRow("ordinary user") << "li"
                                       << "Secret1"
                                       << "li";
        QTest::newRow("password trimmed") << "li"
                                          << "  Secret1 "
                                          << "li";
        // Blanks around the password are dropped, but one before the name makes it a different
        // name. The password here is right, so only the name can be the cause of the refusal.
        QTest::newRow("name not trimmed") << " li"
                                          << "Secret1"
                                          << "";
        QTest::newRow("wrong password") << "li"
                                        << "secret2"
                                        << "";
        // The password is the right one and the user an administrator, which leaves the status
        // alone to refuse the login.
        QTest::newRow("inactive user") << "zhang"
                                       << "pass"
                                       << "";
        QTest::newRow("unknown user") << "nobody"
                                      << ""
                                      << "";
        QTest::newRow("quotes in name and password") << "o'neil"
                                                     << "p'w' or ''='"
                                                     << "o'neil";
        // The quotes are part of the name, so this is refused like any other unknown user.
        QTest::newRow("injection attempt") << "x' or '1'='1"
                                           << ""
                                           << "";
    }
    void attempts() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, loggedInAs);
        addUser("li", "李四", "Secret1", "普通用户", "有效");
        addUser("zhang", "张三", "pass", "管理员", "失效");
        addUser("o'neil", "O'Neil", "p'w' or ''='", "普通用户", "有效");

        TfrmLogin window;
        window.show();
        typeAndEnter(window, name, password);
        auto* pwd = window.findChild<QLineEdit*>("edtPWD");
        if (loggedInAs.isEmpty()) {
            // Rejected is 0, which is also the result of a dialog that has not ended. Only the
            // visibility check tells a refused login from a closed window.
            QCOMPARE(window.result(), int(QDialog::Rejected));
            QVERIFY(window.isVisible());
            QCOMPARE(script->messages.size(), 1);
            QCOMPARE(script->messages[0].title, QStringLiteral("提示"));
            QCOMPARE(script->messages[0].text, kFailure);
            QCOMPARE(pwd->text(), QString());
            QVERIFY(GlobalHelper::CurrentUserName.isEmpty());
            // A refusal leaves the configured "admin" in place. None of the refused rows types
            // exactly "admin", so a name written too early would show; "?" would mean the key is
            // gone.
            QCOMPARE(IniHelper::ReadIniString("Main", "LastLogin", "?"), QStringLiteral("admin"));
        } else {
            QCOMPARE(window.result(), int(QDialog::Accepted));
            QVERIFY(script->messages.isEmpty());
            QCOMPARE(GlobalHelper::CurrentUserName, loggedInAs);
            // For the row "capitals" the two differ: the current user is "admin", while LastLogin
            // holds "ADMIN".
            QCOMPARE(IniHelper::ReadIniString("Main", "LastLogin", "?"), name); // as typed
        }
    }

    // The shipped admin without a password is asked for one at its login: set, it replaces the empty one
    // (typed twice alike, blanks trimmed as the login trims them); put off, the login goes on once per run
    // and the second time only setting one lets the administrator in.
    void shippedAdministratorSetsAPassword_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("tip"); // empty: the password is set
        // The repeat differs only by the blanks around it, so the two count as alike.
        QTest::newRow("set") << u"Neu1"_s << u" Neu1 "_s << QString();
        QTest::newRow("not alike") << u"Neu1"_s << u"Neu2"_s << u"两次输入的密码不一致，请重新输入。"_s;
        QTest::newRow("blanks") << u"  "_s << u"  "_s << u"密码不能为空。"_s;
    }
    void shippedAdministratorSetsAPassword() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, tip);
        // Replaces the answer that prepare() installed, which would have put the question off.
        answerPasswordQuestion(first, second);
        TfrmLogin window;
        window.show();
        typeAndEnter(window, u"admin"_s, QString());
        QCOMPARE(passwordAsked, 1);
        const bool set = tip.isEmpty();
        QCOMPARE(window.result(), set ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // A failed attempt gives two messages in this order: the dialog's reason, then the login's
        // own, because the dialog ended without a password being set.
        const QStringList told = set ? QStringList{} : QStringList{tip, u"请先为管理员 admin 设置密码。"_s};
        QCOMPARE(script->texts(), told);
        QCOMPARE(GlobalHelper::CurrentUserName, set ? u"admin"_s : QString());
        // The flag follows the stored password, not the login: after a refusal it is true although
        // no user is logged in.
        QCOMPARE(GlobalHelper::CurrentPasswordEmpty, !set);
        const auto admins = LoginUserStore::ActiveUsersNamed(u"admin"_s);
        QCOMPARE(admins.size(), 1);
        // Just one of the two passwords must fit the stored hash: the trimmed "Neu1" once set,
        // otherwise still the empty one. Checking both shows that a refused dialog left the user
        // unchanged.
        QCOMPARE(PasswordHash::Verify(u"Neu1"_s, admins.first().passwordHash), set);
        QCOMPARE(PasswordHash::Verify(QString(), admins.first().passwordHash), !set);
        // Setting the password leaves one audit entry and a refused try none. The count comes back
        // as text, hence the string comparison.
        QCOMPARE(
            fixture->queryRaw(u"select count(*) from tb_AuditLog where Operation = '修改用户（含密码）'"_s),
            QStringList{set ? u"1"_s : u"0"_s});
        script->clear();
    }

    void passwordPutOffOncePerRun() {
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Each attempt has a fresh window, so the fact that the question was put off once must
            // be kept outside the window. In the second round putting off is disabled, the
            // scripted answer presses nothing and the login is refused.
            TfrmLogin window;
            window.show();
            typeAndEnter(window, u"admin"_s, QString());
            QCOMPARE(window.result(), attempt == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected));
        }
        QCOMPARE(laterOffered, (QList<bool>{true, false}));
        QCOMPARE(script->texts(), QStringList{u"请先为管理员 admin 设置密码。"_s});
        // The first attempt had logged "admin" in, so an empty name here means the second, refused
        // one cleared it.
        QVERIFY(GlobalHelper::CurrentUserName.isEmpty());
        script->clear();
    }

    // Typed key by key, the name reaches LastLogin in the letter case the clerk typed.
    void typedNameKeepsItsCase() {
        TfrmLogin window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* box = window.findChild<QComboBox*>("cbUserName");
        box->setFocus();
        // The box already shows the last login; with its text selected, the first key replaces it
        // instead of adding to it.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, "ADMIN");
        QCOMPARE(box->currentText(), QStringLiteral("ADMIN"));
        // An editable QComboBox completes without regard to letter case by default, so the list's
        // "admin" could take the place of what was typed. Leaving the box by Tab lets that happen,
        // if it does, before the name is used.
        QTest::keyClick(box, Qt::Key_Tab);
        QTest::keyClick(window.findChild<QLineEdit*>("edtPWD"), Qt::Key_Return);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(IniHelper::ReadIniString("Main", "LastLogin", "?"), QStringLiteral("ADMIN"));
    }

    void currentUserRecord() {
        // Real name and login name differ, so a mix-up of the two would show. The account is not
        // the shipped one, which proves the administrator's rights come from the stored Power.
        addUser("wang", "王五", "", "管理员", "有效");
        TfrmLogin window;
        window.show();
        typeAndEnter(window, "wang", "");
        QCOMPARE(GlobalHelper::CurrentRealName, QStringLiteral("王五"));
        QCOMPARE(GlobalHelper::CurrentPower, QStringLiteral("管理员"));
        QVERIFY(GlobalHelper::IsAdministrator());
    }

    void userListAndLastLogin_data() {
        QTest::addColumn<QString>("lastLogin"); // "<none>": key removed
        QTest::addColumn<QString>("shown");
        QTest::newRow("no key") << "<none>"
                                << "admin";
        // LastLogin is shown as it stands, even for a name the list does not offer; only a missing
        // key falls back to "admin".
        QTest::newRow("deleted user") << "gone"
                                      << "gone";
        QTest::newRow("inactive user") << "zhang"
                                       << "zhang";
    }
    void userListAndLastLogin() {
        QFETCH(QString, lastLogin);
        QFETCH(QString, shown);
        addUser("zhang", "张三", "pass", "管理员", "失效");
        addUser("li", "李四", "x", "普通用户", "有效");
        QFile config(fixture->configFile());
        QVERIFY(config.open(QIODevice::ReadOnly));
        QByteArray text = config.readAll();
        config.close();
        text.replace("LastLogin=admin\r\n",
                     lastLogin == "<none>" ? "" : "LastLogin=" + lastLogin.toUtf8() + "\r\n");
        // Truncate matters when the new text is shorter, as with the key removed: otherwise the
        // old tail would stay in the file.
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(text);
        config.close();

        TfrmLogin window;
        window.show();
        auto* box = window.findChild<QComboBox*>("cbUserName");
        // Three users exist, but "zhang" is inactive, which leaves "admin" and "li" in that order.
        QCOMPARE(box->count(), 2); // active users only
        QCOMPARE(box->itemText(0), QStringLiteral("admin"));
        QCOMPARE(box->itemText(1), QStringLiteral("li"));
        QCOMPARE(box->currentText(), shown);
        // On a platform that never activates the window no widget has the focus, and the check
        // then passes without proving anything.
        QVERIFY(window.findChild<QLineEdit*>("edtPWD")->hasFocus() || !QApplication::focusWidget());
        // Neither "gone" nor "zhang" can log in with the empty password, so one refusal follows.
        // "admin" is left out because the empty password is its right one.
        if (shown != "admin") {
            QTest::keyClick(window.findChild<QLineEdit*>("edtPWD"), Qt::Key_Return);
            QCOMPARE(script->texts(), QStringList{kFailure});
        }
    }

    // The rule of the names the list offers, which the restore's check of a backup's administrator
    // shares: stored bytes that are UTF-8, something visible, no control character.
    void loginNameRule_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("offered");
        QTest::newRow("plain") << QByteArray("admin") << true;
        QTest::newRow("Chinese with a blank") << QByteArray("张 三") << true;
        // Such a character takes two UTF-16 units in a QString, so a rule that judged each unit
        // alone could wrongly refuse it.
        QTest::newRow("beyond the BMP") << QByteArray("\xF0\x9F\x98\x80") << true;
        QTest::newRow("not UTF-8") << QByteArray("\xFF") << false;
        // The lead byte announces a three-byte character, of which only two bytes are there.
        QTest::newRow("half of a character") << QByteArray("ab\xE5\xBC") << false;
        // The length is given because the constructor would otherwise stop at the NUL and test a
        // plain "ad".
        QTest::newRow("NUL") << QByteArray("ad\0min", 6) << false;
        QTest::newRow("NUL alone") << QByteArray(1, '\0') << false;
        QTest::newRow("line break") << QByteArray("ad\nmin") << false;
        // The bytes after the two spaces are one more blank, outside ASCII, so testing for the
        // ASCII space alone would not be enough.
        QTest::newRow("blanks only") << QByteArray("  \xE3\x80\x80") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // These bytes are valid UTF-8 but still refused: fromUtf8 puts this same character in
        // place of broken bytes, so a decoded name containing it can't be told from a damaged one.
        QTest::newRow("replacement character") << QByteArray("\xEF\xBF\xBD") << false;
    }
    void loginNameRule() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, offered);
        QCOMPARE(LoginUserStore::IsLoginName(QByteArrayView(stored)), offered);
        // The text form of the rule is tried only with offered names, since decoding may already
        // have altered the refused bytes.
        if (offered)
            QVERIFY(LoginUserStore::IsLoginName(QString::fromUtf8(stored)));
        // What the database hands back for those bytes is judged alike.
        fixture->execRaw(
            QStringLiteral(
                "insert into tb_User(UserName, Power, Status) values(CAST(X'%1' AS TEXT), '管理员', '有效')")
                .arg(QString::fromLatin1(stored.toHex())));
        TfrmLogin window;
        window.show();
        auto* box = window.findChild<QComboBox*>("cbUserName");
        // The shipped admin is always there, so an offered name makes two entries. That holds for
        // the row "plain" too, where a second "admin" is stored and counted. The name was inserted
        // as a hex literal cast to text, so that a NUL or broken UTF-8 reaches the table
        // unchanged.
        QCOMPARE(box->count(), offered ? 2 : 1);
        QCOMPARE(box->itemText(0), QStringLiteral("admin"));
    }

    void escapeEndsTheLogin() {
        TfrmLogin window;
        window.show();
        QTest::keyClick(window.findChild<QComboBox*>("cbUserName"), Qt::Key_Escape);
        QCOMPARE(window.result(), int(QDialog::Rejected));
        // The result alone would prove nothing, as Rejected equals the initial 0; the window must
        // also be gone.
        QVERIFY(!window.isVisible());
    }

    // An open user-name list takes the Esc for itself: the list closes and the login stays.
    void escapeOnTheOpenUserListClosesTheListOnly() {
        addUser(QStringLiteral("clerk"), QStringLiteral("李四"), QStringLiteral("c"),
                QStringLiteral("普通用户"), QStringLiteral("有效"));
        TfrmLogin window;
        window.show();
        window.activateWindow();
        // The list is a popup that takes keys for itself, so the test waits until the window is
        // active before opening it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* box = window.findChild<QComboBox*>("cbUserName");
        QVERIFY(escapeInOpenList(box));
        QVERIFY(window.isVisible());
        // 0 is what a rejected login gives as well, so the visibility check before this is what
        // shows the login goes on.
        QCOMPARE(window.result(), 0);
        QTest::keyClick(box, Qt::Key_Escape); // with the list closed, Esc ends the login as before
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    void missingDatabaseIsReportedAndWindowStays() {
        // Removed before the window is built, so the first error comes from opening the window and
        // not from a login attempt.
        QFile::remove(fixture->databaseFile());
        TfrmLogin window;
        window.show();
        QCOMPARE(script->messages.size(), 1);
        QCOMPARE(script->messages[0].kind, Dialogs::MessageKind::Error);
        QVERIFY(script->messages[0].text.contains(fixture->databaseFile()));
        // The attempt reports a database error of its own, not the usual text about a wrong name
        // or password, and leaves the window open for another try.
        typeAndEnter(window, "admin", "");
        QCOMPARE(script->messages.size(), 2);
        QCOMPARE(script->messages[1].kind, Dialogs::MessageKind::Error);
        QVERIFY(window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN supplies main() with the application object the widgets need. The class with Q_OBJECT
// is declared in a .cpp file, so its moc output has to be included at the end, after the class.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
