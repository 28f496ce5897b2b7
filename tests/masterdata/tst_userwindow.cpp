// The users window: who may change which account (every combination of current power, current user
// and clicked row), adding with its checks, changing with and without a new password, deleting, and
// passwords stored only as hashes that the login accepts.
#include "tests/masterdata/MasterWindowKit.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "tests/support/PopupKeys.h"

#include "app/GlobalHelper.h"
#include "app/ListWidgets.h"
#include "app/Login.h"
#include "data/ADOHelper.h"
#include "data/PasswordHash.h"
#include "masterdata/TfrmUser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// Drives the window through its child widgets, found by object name, and checks the outcome in the
// message label, in tb_User through raw queries and by logging in. The tests count on prepare()
// having seeded its three accounts beside the existing admin, so they start from four rows. open()
// then sets the current user and shows the window. Tests that change an account expect the seeded
// state again at their start, so none may build on another's result.
class TestUserWindow : public DataTestCase {
    Q_OBJECT

    // Hashing is slow on purpose: each password is hashed once for the whole run.
    QHash<QString, QString> hashes;

    // Writes an active account straight to the table, past the window's checks. The values go into
    // the SQL text as they are, so none may contain an apostrophe. The four-argument arg() fills
    // all places in one pass, so a percent sign inside a value is not taken for a placeholder.
    // Accounts with equal passwords get the very same hash text from the cache.
    void addUserRaw(const QString& userName, const QString& realName, const QString& password,
                    const QString& power) {
        if (!hashes.contains(password))
            hashes.insert(password, PasswordHash::Hash(password));
        fixture->execRaw(
            u"insert into tb_User(UserName, RealName, PWD, Power, Status) values('%1', '%2', '%3', '%4', '有效')"_s
                .arg(userName, realName, hashes.value(password), power));
    }
    // The two globals are set before the window is built, so that the window sees the intended
    // user from its constructor on. QVERIFY cannot be used in a function that returns a value, so
    // a window that fails to show ends the whole run through qFatal.
    std::unique_ptr<TfrmUser> open(const QString& power, const QString& userName) const {
        GlobalHelper::CurrentPower = power;
        GlobalHelper::CurrentUserName = userName;
        auto window = std::make_unique<TfrmUser>();
        if (!showActive(window.get()))
            qFatal("window not shown");
        return window;
    }
    static QString msg(const TfrmUser& window) { return child<QLabel>(window, "lblMsg")->text(); }
    // Leaves the two drop-down lists alone, so a test that needs another power or status sets it
    // separately. The confirmation is its own argument so that it can differ from the password.
    static void fill(const TfrmUser& window, const QString& user, const QString& real, const QString& pwd,
                     const QString& conf) {
        typeInto(child<QLineEdit>(window, "edtUserName"), user);
        typeInto(child<QLineEdit>(window, "edtRealName"), real);
        typeInto(child<QLineEdit>(window, "edtPWD"), pwd);
        typeInto(child<QLineEdit>(window, "edtConfPWD"), conf);
    }
    // Names are matched by exact letter case because clerk and CLERK are two accounts; a looser
    // match could return the other one's hash. The name goes into the SQL text unchanged, so a
    // caller doubles an apostrophe itself, as in O''Neil. Without a matching row the result is an
    // empty string.
    QString storedHash(const QString& userName) const {
        return fixture
            ->queryRaw(u"select PWD from tb_User where UserName = '%1' collate "_s.arg(userName) +
                       TestFixture::BinaryCollation())
            .value(0);
    }

public:
    TestUserWindow() : DataTestCase({.noMessages = true}) {}

private:
    void prepare() override {
        // The insertion order gives the grid rows: admin 1, boss 2, clerk 3, CLERK 4. boss has a
        // full name in Latin letters so that tests can vary its case. clerk and CLERK differ in
        // case alone and have different passwords, so a login shows which of the two rows was
        // matched.
        addUserRaw(u"boss"_s, u"Zhang San"_s, u"b"_s, GlobalHelper::kPowerAdministrator);
        addUserRaw(u"clerk"_s, u"李四"_s, u"c"_s, GlobalHelper::kPowerOrdinary);
        addUserRaw(u"CLERK"_s, u"王五"_s, u"c2"_s, GlobalHelper::kPowerOrdinary);
    }

private slots:
    // The expected flags follow three rules. Power and status are locked unless the current user
    // is an administrator and the row is not admin. Deleting is allowed in exactly the unlocked
    // cases. Changing is allowed there too, and also on one's own row with a known power: admin
    // may change admin, and clerk may change clerk, but neither may delete the row.
    void rightsOfAClickedRow_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("remove");
        const QString admin = GlobalHelper::kPowerAdministrator;
        const QString ordinary = GlobalHelper::kPowerOrdinary;
        QTest::newRow("admin, own row") << admin << u"admin"_s << u"admin"_s << true << true << false;
        // The built-in name is recognised in any letter case, so ADMIN may change the admin row.
        // An ordinary user's own row needs the exact case instead: clerk gets no rights on CLERK,
        // as a row below shows.
        QTest::newRow("Admin in capitals, admin row")
            << admin << u"ADMIN"_s << u"admin"_s << true << true << false;
        QTest::newRow("admin, another administrator")
            << admin << u"admin"_s << u"boss"_s << false << true << true;
        QTest::newRow("admin, ordinary user") << admin << u"admin"_s << u"clerk"_s << false << true << true;
        QTest::newRow("administrator, admin row")
            << admin << u"boss"_s << u"admin"_s << true << false << false;
        QTest::newRow("administrator, own row") << admin << u"boss"_s << u"boss"_s << false << true << true;
        QTest::newRow("administrator, ordinary user")
            << admin << u"boss"_s << u"clerk"_s << false << true << true;
        QTest::newRow("ordinary, own row") << ordinary << u"clerk"_s << u"clerk"_s << true << true << false;
        QTest::newRow("ordinary, own name in other case")
            << ordinary << u"clerk"_s << u"CLERK"_s << true << false << false;
        QTest::newRow("ordinary, admin row")
            << ordinary << u"clerk"_s << u"admin"_s << true << false << false;
        QTest::newRow("ordinary, administrator row")
            << ordinary << u"clerk"_s << u"boss"_s << true << false << false;
        QTest::newRow("ordinary named admin, own row")
            << ordinary << u"admin"_s << u"admin"_s << true << true << false;
        // A power that is not exactly one of the two known texts gives no rights at all. One
        // trailing blank is enough to lose them, and with no power even one's own row cannot be
        // changed.
        QTest::newRow("unknown power") << u"超级用户"_s << u"admin"_s << u"boss"_s << true << false << false;
        QTest::newRow("power with a blank")
            << admin + u" "_s << u"boss"_s << u"clerk"_s << true << false << false;
        QTest::newRow("no power") << QString() << u"boss"_s << u"boss"_s << true << false << false;
    }
    void rightsOfAClickedRow() {
        QFETCH(QString, power);
        QFETCH(QString, current);
        QFETCH(QString, row);
        QFETCH(bool, locked);
        QFETCH(bool, update);
        QFETCH(bool, remove);
        auto window = open(power, current);
        auto* add = child<QPushButton>(*window, "btnAdd");
        // Before a row is clicked, adding depends on the power alone and not on the user's name.
        QCOMPARE(add->isEnabled(), power == GlobalHelper::kPowerAdministrator);
        auto* grid = child<StringGrid>(*window, "sgList");
        clickRow(grid, rowOf(grid, 2, row));
        // Confirms that the click reached the intended row before any right is judged. This
        // matters for clerk and CLERK, which a search ignoring case would mix up.
        QCOMPARE(window->selectedUser().UserName, row);
        QCOMPARE(child<QLineEdit>(*window, "edtUserName")->text(), row);
        QCOMPARE(child<QComboBox>(*window, "cbPower")->currentText(), grid->Cells(4, rowOf(grid, 2, row)));
        QCOMPARE(!child<QComboBox>(*window, "cbPower")->isEnabled(), locked);
        QCOMPARE(!child<QComboBox>(*window, "cbStatus")->isEnabled(), locked);
        QCOMPARE(child<QPushButton>(*window, "btnUpdate")->isEnabled(), update);
        QCOMPARE(child<QPushButton>(*window, "btnDelete")->isEnabled(), remove);
        // A clicked row puts the editor into changing mode: adding is off for administrators too,
        // and the user name cannot be edited, so an account keeps its name.
        QVERIFY(!add->isEnabled());
        QVERIFY(!child<QLineEdit>(*window, "edtUserName")->isEnabled());
        // Resetting leaves changing mode. The name and power boxes open again for every kind of
        // user, even those who may not add; for them the disabled add button is what holds them
        // back.
        child<QPushButton>(*window, "btnClean")->click();
        QCOMPARE(add->isEnabled(), power == GlobalHelper::kPowerAdministrator);
        QVERIFY(child<QLineEdit>(*window, "edtUserName")->isEnabled() &&
                child<QComboBox>(*window, "cbPower")->isEnabled());
        QVERIFY(!child<QPushButton>(*window, "btnUpdate")->isEnabled());
    }

    // Input is trimmed before it is checked: "  boss " collides with boss, and a name of blanks
    // counts as empty. The name rows use two equal, empty passwords, so the password comparison
    // cannot be what stops them. An empty focus column means that the focus is not checked.
    void addChecksItsInput_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("user name in capitals")
            << u"ADMIN"_s << u"新人"_s << u""_s << u""_s << u"提示: 用户名已存在！"_s << u"edtUserName"_s;
        QTest::newRow("user name with blanks")
            << u"  boss "_s << u"新人"_s << u""_s << u""_s << u"提示: 用户名已存在！"_s << u"edtUserName"_s;
        QTest::newRow("full name in other case")
            << u"zs"_s << u"zhang SAN"_s << u""_s << u""_s << u"提示: 真实姓名已存在！"_s << u"edtRealName"_s;
        QTest::newRow("user name of blanks")
            << u"   "_s << u"新人"_s << u""_s << u""_s << u"提示: 用户名不能为空！"_s << u"edtUserName"_s;
        QTest::newRow("full name of blanks")
            << u"new"_s << u"  "_s << u""_s << u""_s << u"提示: 真实姓名不能为空！"_s << u"edtRealName"_s;
        QTest::newRow("confirmation differs") << u"new"_s << u"新人"_s << u"abc"_s << u"abd"_s
                                              << u"提示: 两次输入的密码不相同！"_s << QString();
    }
    void addChecksItsInput() {
        QFETCH(QString, user);
        QFETCH(QString, real);
        QFETCH(QString, pwd);
        QFETCH(QString, conf);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        auto window = open(GlobalHelper::kPowerAdministrator, u"admin"_s);
        window->activateWindow();
        fill(*window, user, real, pwd, conf);
        child<QPushButton>(*window, "btnAdd")->click();
        QCOMPARE(msg(*window), message);
        // Four is admin plus the three seeded accounts, so a refused entry has added no row.
        QCOMPARE(fixture->queryRaw(u"select count(*) from tb_User"_s), QStringList{u"4"_s});
        if (!focus.isEmpty())
            QCOMPARE(window->focusWidget()->objectName(), focus);
    }

    // The login column holds what the user must type later. The password is stored trimmed, so "
    // s3cret " is entered here and s3cret logs in. An empty password is accepted as well.
    void addStoresTheHashOfTheTrimmedPassword_data() {
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("login");
        QTest::newRow("password with blanks") << u"  s3cret "_s << u"s3cret"_s;
        QTest::newRow("empty password") << QString() << QString();
    }
    void addStoresTheHashOfTheTrimmedPassword() {
        QFETCH(QString, pwd);
        QFETCH(QString, login);
        auto window = open(GlobalHelper::kPowerAdministrator, u"boss"_s);
        // The apostrophes would break a statement that pasted the names in unescaped, and the
        // blanks around both names must not be stored. The confirmation is passed trimmed while
        // the password keeps its blanks, so the two match only if the window trims before
        // comparing.
        fill(*window, u" O'Neil "_s, u" 奥'尼尔 "_s, pwd, pwd.trimmed());
        ADOHelper::SetComboBoxItemIndex(child<QComboBox>(*window, "cbPower"), GlobalHelper::kPowerOrdinary);
        QTest::keyClick(child<QLineEdit>(*window, "edtConfPWD"), Qt::Key_Return);
        QCOMPARE(msg(*window), u"提示: 增加成功！"_s);
        // Joins the columns into one text, so a single comparison covers all three. The status was
        // never chosen in this test; it comes from the editor's default.
        QCOMPARE(
            fixture->queryRaw(
                u"select RealName || '|' || Power || '|' || Status from tb_User where UserName = 'O''Neil'"_s),
            QStringList{u"奥'尼尔|普通用户|有效"_s});
        const QString hash = storedHash(u"O''Neil"_s);
        QVERIFY2(hash.startsWith(u"$argon2id$"_s), qPrintable(hash));
        // Every string contains the empty one, so looking for the plain password in the hash makes
        // sense only when there is a password.
        QVERIFY(!pwd.isEmpty() ? !hash.contains(login) : true);
        // The four existing accounts fill rows 1 to 4, so the new one appears in row 5 without a
        // manual reload.
        QCOMPARE(child<StringGrid>(*window, "sgList")->Cells(2, 5), u"O'Neil"_s);
        QVERIFY(child<QLineEdit>(*window, "edtUserName")->text().isEmpty());
        QCOMPARE(child<QComboBox>(*window, "cbPower")->currentText(), GlobalHelper::kPowerOrdinary);

        QVERIFY(Login::TryLogin(u"O'Neil"_s, login));
        // A successful login also sets the current full name. It is read before the failing
        // attempt below, so that attempt has no part in the result.
        QCOMPARE(GlobalHelper::CurrentRealName, u"奥'尼尔"_s);
        QVERIFY(!Login::TryLogin(u"O'Neil"_s, u"wrong"_s));
    }

    void changeKeepsOrReplacesThePassword() {
        auto window = open(GlobalHelper::kPowerAdministrator, u"boss"_s);
        auto* grid = child<StringGrid>(*window, "sgList");
        // Serves as the reference twice: after a change without a password and after a refused
        // one, the stored text must be the same, character for character.
        const QString before = storedHash(u"clerk"_s);

        // Only the full name changes: empty password boxes keep the stored password.
        clickRow(grid, rowOf(grid, 2, u"clerk"_s));
        typeInto(child<QLineEdit>(*window, "edtRealName"), u"  李四四 "_s);
        // The status changes in the same update as the name, which shows that the other fields are
        // written while the password is left out.
        ADOHelper::SetComboBoxItemIndex(child<QComboBox>(*window, "cbStatus"), GlobalHelper::kStatusInactive);
        child<QPushButton>(*window, "btnUpdate")->click();
        QCOMPARE(msg(*window), u"提示: 修改成功！"_s);
        QCOMPARE(storedHash(u"clerk"_s), before);
        QCOMPARE(
            fixture->queryRaw(u"select RealName || Status from tb_User where UserName = 'clerk' collate "_s +
                              TestFixture::BinaryCollation()),
            QStringList{u"李四四失效"_s});
        QVERIFY(!child<QPushButton>(*window, "btnUpdate")->isEnabled());
        // Makes every account active again, so that the login below turns on the password alone.
        fixture->execRaw(u"update tb_User set Status = '有效'"_s);
        QVERIFY(Login::TryLogin(u"clerk"_s, u"c"_s));

        // A mismatched confirmation changes nothing.
        clickRow(grid, rowOf(grid, 2, u"clerk"_s));
        // The raw update went past the window, whose list may still show the account as inactive.
        // Choosing active here keeps the later successful update from writing the old status back.
        ADOHelper::SetComboBoxItemIndex(child<QComboBox>(*window, "cbStatus"), GlobalHelper::kStatusActive);
        // The confirmation box stays empty, so "new" is compared with nothing and refused.
        typeInto(child<QLineEdit>(*window, "edtPWD"), u"new"_s);
        child<QPushButton>(*window, "btnUpdate")->click();
        QCOMPARE(msg(*window), u"提示: 两次输入的密码不相同！"_s);
        QCOMPARE(storedHash(u"clerk"_s), before);

        // A typed password matching its confirmation replaces the old one.
        typeInto(child<QLineEdit>(*window, "edtConfPWD"), u" new "_s);
        // The refusal left the row selected and the password typed, so filling in the confirmation
        // is enough to try again. It has blanks around it and still matches, because both boxes
        // are trimmed.
        child<QPushButton>(*window, "btnUpdate")->click();
        QCOMPARE(msg(*window), u"提示: 修改成功！"_s);
        QVERIFY(storedHash(u"clerk"_s).startsWith(u"$argon2id$"_s));
        QVERIFY(Login::TryLogin(u"clerk"_s, u"new"_s));
        // The old password must stop working; the successful login above would not show that by
        // itself.
        QVERIFY(!Login::TryLogin(u"clerk"_s, u"c"_s));
        QCOMPARE(storedHash(u"CLERK"_s).isEmpty(), false);
        QVERIFY(Login::TryLogin(u"CLERK"_s, u"c2"_s)); // the other row is untouched
    }

    // A new account has the lesser rights unless the administrator picks more: at the first showing,
    // after "重置" and after an administrator's row was clicked and the editor reset.
    void newAccountStartsAsOrdinaryUser() {
        auto window = open(GlobalHelper::kPowerAdministrator, u"admin"_s);
        auto* power = child<QComboBox>(*window, "cbPower");
        QCOMPARE(power->currentText(), GlobalHelper::kPowerOrdinary);
        auto* grid = child<StringGrid>(*window, "sgList");
        clickRow(grid, rowOf(grid, 2, u"boss"_s));
        // Shows that the click really moved the box to administrator; otherwise the check after
        // the reset would pass without any reset.
        QCOMPARE(power->currentText(), GlobalHelper::kPowerAdministrator);
        child<QPushButton>(*window, "btnClean")->click();
        QCOMPARE(power->currentText(), GlobalHelper::kPowerOrdinary);
        QCOMPARE(child<QComboBox>(*window, "cbStatus")->currentText(), GlobalHelper::kStatusActive);
        fill(*window, u"new"_s, u"新人"_s, u""_s, u""_s);
        child<QPushButton>(*window, "btnAdd")->click();
        QCOMPARE(msg(*window), u"提示: 增加成功！"_s);
        // Reads the table as well, since the default shown in the box must also be the power that
        // is stored.
        QCOMPARE(fixture->queryRaw(u"select Power from tb_User where UserName = 'new'"_s),
                 QStringList{GlobalHelper::kPowerOrdinary});
    }

    // The full name is the payee: "修改" refuses another account's name in any letter case, as adding does,
    // and keeps the account's own name in a new letter case.
    void changeRefusesAnotherAccountsFullName_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("real");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("another's name") << u"clerk"_s << u"王五"_s << false;
        QTest::newRow("another's name, other case") << u"CLERK"_s << u" zhang san "_s << false;
        // The account's own row must be left out of the duplicate search, or changing "Zhang San"
        // to "ZHANG san" would collide with itself.
        QTest::newRow("own name, other case") << u"boss"_s << u"ZHANG san"_s << true;
        QTest::newRow("a free name") << u"clerk"_s << u"赵六"_s << true;
    }
    void changeRefusesAnotherAccountsFullName() {
        QFETCH(QString, row);
        QFETCH(QString, real);
        QFETCH(bool, accepted);
        auto window = open(GlobalHelper::kPowerAdministrator, u"admin"_s);
        window->activateWindow();
        auto* grid = child<StringGrid>(*window, "sgList");
        // Keeps all full names and not just the edited one, so the refused case also shows that no
        // other account was touched.
        const QStringList before = fixture->queryRaw(u"select RealName from tb_User order by ID"_s);
        clickRow(grid, rowOf(grid, 2, row));
        typeInto(child<QLineEdit>(*window, "edtRealName"), real);
        child<QPushButton>(*window, "btnUpdate")->click();
        const QString stored =
            fixture
                ->queryRaw(u"select RealName from tb_User where UserName = '%1' collate "_s.arg(row) +
                           TestFixture::BinaryCollation())
                .value(0);
        if (accepted) {
            QCOMPARE(msg(*window), u"提示: 修改成功！"_s);
            // The accepted name is stored trimmed but in the letter case typed; case is ignored
            // for the duplicate search alone.
            QCOMPARE(stored, real.trimmed());
            return;
        }
        QCOMPARE(msg(*window), u"提示: 真实姓名已存在！"_s);
        QCOMPARE(window->focusWidget()->objectName(), u"edtRealName"_s);
        QCOMPARE(fixture->queryRaw(u"select RealName from tb_User order by ID"_s), before);
        QVERIFY(child<QPushButton>(*window, "btnUpdate")->isEnabled()); // the clerk may correct and retry
    }

    // Empty password boxes keep the password; "清空密码" sets it to the empty one on purpose. The tick is
    // offered only with "修改" and is gone after every reset.
    void clearPasswordOnPurpose() {
        auto window = open(GlobalHelper::kPowerAdministrator, u"boss"_s);
        auto* grid = child<StringGrid>(*window, "sgList");
        auto* clear = child<QCheckBox>(*window, "chkClearPWD");
        auto* pwd = child<QLineEdit>(*window, "edtPWD");
        QVERIFY(!clear->isEnabled());
        clickRow(grid, rowOf(grid, 2, u"admin"_s)); // no right to change admin: nothing to clear
        QVERIFY(!clear->isEnabled());
        clickRow(grid, rowOf(grid, 2, u"clerk"_s));
        QVERIFY(clear->isEnabled());
        // Something is typed first so that ticking has a text to remove. Both password boxes are
        // then disabled, which keeps a new password and the clearing from being asked for
        // together.
        typeInto(pwd, u"x"_s);
        clear->setChecked(true);
        QVERIFY(pwd->text().isEmpty() && !pwd->isEnabled());
        QVERIFY(!child<QLineEdit>(*window, "edtConfPWD")->isEnabled());
        child<QPushButton>(*window, "btnUpdate")->click();
        QCOMPARE(msg(*window), u"提示: 修改成功！"_s);
        // Clearing stores a password that really is empty: the login works with nothing typed, and
        // the old password is refused.
        QVERIFY(Login::TryLogin(u"clerk"_s, QString()));
        QVERIFY(!Login::TryLogin(u"clerk"_s, u"c"_s));
        QVERIFY(!clear->isChecked() && !clear->isEnabled());
        QVERIFY(pwd->isEnabled());
        QVERIFY(Login::TryLogin(u"CLERK"_s, u"c2"_s)); // the other row is untouched
    }

    void deleteAsksFirst() {
        auto window = open(GlobalHelper::kPowerAdministrator, u"admin"_s);
        auto* grid = child<StringGrid>(*window, "sgList");
        QCOMPARE(grid->RowCount(), 5);
        // Fixes the column order that the other tests rely on: column 2 is the user name they
        // search by, and column 4 the power.
        QCOMPARE(grid->rowTexts(0),
                 (QStringList{u"序号"_s, u"ID"_s, u"用户名"_s, u"真实姓名"_s, u"用户权限"_s, u"状态"_s}));
        clickRow(grid, rowOf(grid, 2, u"boss"_s));
        child<QPushButton>(*window, "btnDelete")->click();
        // No answer was queued, yet the deletion goes ahead, so the script's default answer is
        // Yes. The question has to name the user, because the step cannot be undone.
        QCOMPARE(script->texts(),
                 QStringList{u"将删除用户“boss”，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作"_s});
        QCOMPARE(script->messages[0].kind, Dialogs::MessageKind::ConfirmDanger);
        script->clear();
        QCOMPARE(msg(*window), u"提示: 删除成功！"_s);
        QCOMPARE(grid->RowCount(), 4);
        // rowOf gives 0, the heading row, for a name that is not in the list.
        QCOMPARE(rowOf(grid, 2, u"boss"_s), 0);
        QVERIFY(!child<QPushButton>(*window, "btnDelete")->isEnabled());
        // With the selected account gone, the editor is back in adding mode, as after a reset.
        QVERIFY(child<QPushButton>(*window, "btnAdd")->isEnabled());
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // Esc on an open drop-down list closes the list; the window stays until the next Esc.
    void escapeOnAnOpenListClosesTheListOnly_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("状态") << u"cbStatus"_s;
        QTest::newRow("用户权限") << u"cbPower"_s;
    }
    void escapeOnAnOpenListClosesTheListOnly() {
        QFETCH(QString, list);
        auto window = open(GlobalHelper::kPowerAdministrator, u"admin"_s);
        auto* box = window->findChild<QComboBox*>(list);
        box->setFocus();
        // The helper's result tells whether the first Esc closed the list; the visible window then
        // shows that the key went no further.
        QVERIFY(escapeInOpenList(box));
        QVERIFY(window->isVisible());
        // Now that the list is closed, the same key on the same box reaches the window and hides
        // it.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // Enter in any box of the editor, the drop-down lists included, presses "增加".
    void enterFromEveryControlAdds_data() {
        QTest::addColumn<QString>("control");
        for (const char* name : {"edtUserName", "edtRealName", "edtPWD", "edtConfPWD", "cbStatus", "cbPower"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void enterFromEveryControlAdds() {
        QFETCH(QString, control);
        auto window = open(GlobalHelper::kPowerAdministrator, u"admin"_s);
        fill(*window, u"newbie"_s, u"新人"_s, u""_s, u""_s);
        auto* target = window->findChild<QWidget*>(control);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(msg(*window), u"提示: 增加成功！"_s);
        // The success message alone could come from another path, so the row is also read back
        // from the table.
        QCOMPARE(fixture->queryRaw(u"select RealName from tb_User where UserName = 'newbie'"_s),
                 QStringList{u"新人"_s});
    }

    // Whatever moves the highlight, the editor holds the highlighted user, and "删除" removes that user
    // after a question whose No keeps them; no highlight leaves "修改" and "删除" disabled.
    void listPathsActOnTheHighlightedRow_data() {
        // The steps are run in order by walkList. "click:" takes a user name, and "insert" and
        // "change" are the two this test carries out itself. From boss in row 2, for example,
        // "down" leads to row 3, which is clerk.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("highlighted"); // empty: none
        // The list shows the oldest account first: admin, boss, clerk, CLERK.
        QTest::newRow("arrow down") << QStringList{u"click:boss"_s, u"down"_s} << u"clerk"_s;
        QTest::newRow("arrow up") << QStringList{u"click:CLERK"_s, u"up"_s} << u"clerk"_s;
        QTest::newRow("sort both ways") << QStringList{u"click:boss"_s, u"sort"_s, u"sort"_s} << u"boss"_s;
        QTest::newRow("reload after a user came in")
            << QStringList{u"click:clerk"_s, u"insert"_s, u"reload"_s} << u"clerk"_s;
        // A successful change resets the editor and drops the highlight, unlike a reload, which
        // keeps the same user highlighted.
        QTest::newRow("change") << QStringList{u"click:clerk"_s, u"change"_s} << QString();
        QTest::newRow("clean") << QStringList{u"click:boss"_s, u"clean"_s} << QString();
    }
    void listPathsActOnTheHighlightedRow() {
        QFETCH(QStringList, steps);
        QFETCH(QString, highlighted);
        auto window = open(GlobalHelper::kPowerAdministrator, u"admin"_s);
        auto* grid = child<StringGrid>(*window, "sgList");
        // walkList hands over the steps it does not know. Anything other than "insert" is treated
        // as "change" here, so a further step name needs its own branch.
        walkList(window.get(), steps, [&](const QString& step) {
            if (step == "insert"_L1) {
                addUserRaw(u"aaa"_s, u"新来的"_s, u"b"_s, GlobalHelper::kPowerOrdinary);
            } else {
                typeInto(child<QLineEdit>(*window, "edtRealName"), u"李四四"_s);
                child<QPushButton>(*window, "btnUpdate")->click();
            }
        });
        script->clear(); // the change's own message is not what this test is about
        // A row below 1 means no highlight. Without this test the heading text could be read as a
        // user name.
        QCOMPARE(grid->Row() >= 1 ? grid->Cells(2, grid->Row()) : QString(), highlighted);
        QCOMPARE(child<QLineEdit>(*window, "edtUserName")->text(), highlighted);
        auto* remove = child<QPushButton>(*window, "btnDelete");
        QCOMPARE(remove->isEnabled(), !highlighted.isEmpty());
        QCOMPARE(child<QPushButton>(*window, "btnUpdate")->isEnabled(), !highlighted.isEmpty());
        // With nothing highlighted both buttons are disabled, so there is no deletion to try.
        if (highlighted.isEmpty())
            return;
        const QString users = u"select UserName from tb_User order by ID"_s;
        const QStringList before = fixture->queryRaw(users);
        // The answers are used up in order: No for the first click on delete, Yes for the second.
        script->confirmAnswers << false << true;
        remove->click();
        QCOMPARE(fixture->queryRaw(users), before);
        QVERIFY(script->texts().value(0).contains(u"用户“%1”"_s.arg(highlighted)));
        remove->click();
        // The expected list is the old one less one exact name. removeOne respects letter case, so
        // deleting clerk must leave CLERK in the table.
        QStringList after = before;
        after.removeOne(highlighted);
        QCOMPARE(fixture->queryRaw(users), after);
        script->clear();
    }
};

QTEST_MAIN(TestUserWindow)
#include "tst_userwindow.moc"
