// The main window's frame: caption, title-bar items, menus and the remembered window state.
#include "app/GlobalHelper.h"
#include "app/TfrmLogin.h"
#include "data/ADOHelper.h"
#include "data/IniHelper.h"
#include "data/PasswordHash.h"
#include "data/Settings.h"
#include "maintenance/TfrmHelp.h"
#include "receipts/ReceiptPanel.h"
#include "shell/TfrmMain.h"
#include "stats/TfrmStatReceipt.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "widgets/ScreenFit.h"
#include "widgets/StringGrid.h"
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

class TestMainFrame : public DataTestCase {
    Q_OBJECT

    static QStringList captions(const QList<QAction*>& actions) {
        // A separator becomes "-", so one comparison of string lists checks the order, the texts
        // and the place of the dividers together.
        QStringList texts;
        for (const QAction* a : actions)
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    // The client area of a maximised window on a 1024×768 screen less a task bar and a title bar.
    static constexpr QSize kSmallScreen{1024, 768 - 40 - 40};

    // Drags a splitter handle by dy pixels, as the mouse does.
    static void dragHandle(QWidget* handle, int dy) {
        const QPoint from = handle->rect().center();
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(0, dy / 2), Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(0, dy), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(0, dy), Qt::NoButton);
    }

    void prepare() override {
        GlobalHelper::CurrentRealName = "管理员";
        GlobalHelper::CurrentPower = "管理员";
        GlobalHelper::CurrentPasswordEmpty = false;
    }

private slots:
    void captionAndTitleBar() {
        TfrmMain window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("澜汀收据 V20160905"));
        auto* calculator = window.findChild<QToolButton*>("tlbr1Items0");
        QVERIFY(calculator);
        QCOMPARE(calculator->text(), QStringLiteral("计算器"));
        QCOMPARE(calculator->toolTip(), QStringLiteral("打开系统计算器"));
        // The label is put together from the two values set in prepare(), so changing either of
        // them there changes this text too.
        QCOMPARE(window.findChild<QLabel*>("tlbr1Items1")->text(),
                 QStringLiteral("当前用户：管理员 [ 管理员 ]"));
    }

    // The window opens inside the screen's free area, and in every shipped language it still fits a
    // 1366×768 screen less a 40 px task bar and the window frame.
    void fitsASmallScreen_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("简体中文") << u"简体中文"_s;
        QTest::newRow("English") << u"English"_s;
    }
    void fitsASmallScreen() {
        QFETCH(QString, language);
        // The language has to be stored before the window is built, so that the sizes measured
        // below belong to that language.
        Settings::Write(Settings::CurrentLanguage, language);
        TfrmMain window;
        // expandedTo takes the larger value on each axis, so neither the layout's needs nor an
        // explicit minimum size can be overlooked.
        const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
        // The limits come to 1350 wide and 688 high: 16 px of width go to the frame, and 40 px of
        // height each to the task bar and the frame.
        QVERIFY2(minimum.width() <= 1366 - 16 && minimum.height() <= 768 - 40 - 40,
                 qPrintable(u"needs %1×%2"_s.arg(minimum.width()).arg(minimum.height())));
        const QSize available = window.screen()->availableGeometry().size();
        // The expected size goes through the same ScreenFit function with the designed 1200×800,
        // so the test holds on whatever screen it runs.
        QCOMPARE(window.size(), ScreenFit::FittedSize(QSize(1200, 800), available, minimum));
        QVERIFY(window.height() < 800); // the designed height exceeds any 768-pixel screen
    }

    // A maximised window on a 1024×768 screen with a 40 px task bar and its title bar: every column of
    // the guest grid shows whole, side by side, without a scroll bar, in every shipped language.
    void guestColumnsFitASmallScreen_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("简体中文") << u"简体中文"_s;
        QTest::newRow("English") << u"English"_s;
    }
    void guestColumnsFitASmallScreen() {
        QFETCH(QString, language);
        Settings::Write(Settings::CurrentLanguage, language);
        TfrmMain window;
        window.resize(kSmallScreen);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), kSmallScreen);
        auto* grid = window.findChild<StringGrid*>(u"sgGuest"_s);
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        int right = 0;
        QStringList cut;
        for (int c = 0; c < grid->ColCount(); ++c) {
            QVERIFY(!grid->isColHidden(c));
            right += grid->ColWidth(c);
            const int title =
                grid->horizontalHeader()->fontMetrics().horizontalAdvance(grid->Cells(c, 0)) + 6;
            if (grid->ColWidth(c) < title)
                cut << u"%1 (%2 < %3)"_s.arg(grid->Cells(c, 0)).arg(grid->ColWidth(c)).arg(title);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
        QVERIFY2(right <= grid->viewport()->width(),
                 qPrintable(u"%1 > %2"_s.arg(right).arg(grid->viewport()->width())));
        // An identity number still shows whole, and so do the six lines.
        QVERIFY(grid->ColWidth(3) > grid->fontMetrics().horizontalAdvance(u"11010519491231002X"_s));
        QVERIFY(grid->viewport()->height() >= 6 * grid->defaultRowHeight());
    }

    // A splitter parts the editor from the history; pulled up, it gives the history more rows, and the
    // next start puts it where the clerk left it.
    void editorHistorySplitterRemembered() {
        std::unique_ptr<TfrmMain> window = std::make_unique<TfrmMain>();
        window->resize(kSmallScreen);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* splitter = window->findChild<QSplitter*>(u"splEditHistory"_s);
        QVERIFY(splitter);
        QCOMPARE(splitter->count(), 2);
        QCOMPARE(splitter->widget(0)->objectName(), u"grpEdit"_s);
        QCOMPARE(splitter->widget(1)->objectName(), u"grpHistory"_s);
        auto* history = window->findChild<StringGrid*>(u"sgHistory"_s);
        const int designedHistory = history->height();
        QCOMPARE(Settings::Read(Settings::ReceiptEditorHeight), 0);

        dragHandle(splitter->handle(1), -100);
        QVERIFY2(history->height() >= designedHistory + 80,
                 qPrintable(u"%1 -> %2"_s.arg(designedHistory).arg(history->height())));
        const int editor = splitter->sizes().value(0);
        QCOMPARE(Settings::Read(Settings::ReceiptEditorHeight), editor);
        auto* guests = window->findChild<StringGrid*>(u"sgGuest"_s);
        QVERIFY(guests->viewport()->height() >= 2 * guests->defaultRowHeight());

        window.reset();
        TfrmMain again;
        again.resize(kSmallScreen);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.findChild<QSplitter*>(u"splEditHistory"_s)->sizes().value(0), editor);
        QVERIFY(again.findChild<StringGrid*>(u"sgHistory"_s)->height() >= designedHistory + 80);
    }

    void menuBarInOrder() {
        TfrmMain window;
        auto* bar = window.findChild<QMenuBar*>("mm1");
        QVERIFY(bar);
        QCOMPARE(captions(bar->actions()),
                 (QStringList{"系统功能", "基础资料", "设计打印模板", "打印设置", "身份证阅读器", "销售统计",
                              "界面样式", "切换语言", "帮助"}));
        QCOMPARE(captions(window.findChild<QMenu*>("mniSystem")->actions()),
                 (QStringList{"用户管理", "备份数据", "还原数据", "备份目录", "自定义文字",
                              "复制数据到服务器", "操作日志", "清理过期客人信息", "备份加密", "切换用户"}));
        QCOMPARE(captions(window.findChild<QMenu*>("mniBaseData")->actions()),
                 (QStringList{"收据编号", "房间信息", "备注"}));
        QCOMPARE(captions(window.findChild<QMenu*>("mniStat")->actions()),
                 (QStringList{"收据统计", "销量统计"}));
        QCOMPARE(captions(window.findChild<QMenu*>("mniSkin")->actions()),
                 (QStringList{"美化界面", "-", "Cold", "Emerald", "Notes Leather", "Notes Sport",
                              "Notes Wood", "Sapphire", "The Frog", "Ubuntu", "Vista", "Wood"}));
        QCOMPARE(captions(window.findChild<QMenu*>("mniHelper")->actions()), QStringList{"帮助"});
        for (const char* name :
             {"mniUserMgr", "mniBackupDatabase", "mniRestoreDatabase", "mniOpenBackupFolder", "mniTranslate",
              "mniCopyToServer", "mniReceiptNO", "mniCashieer", "mniRemark", "mniTemplate", "mniPrintSetting",
              "mniStatDelivery", "mniStatSale", "mniActiveSkin", "mniHelp", "mniAuditLog", "mniPurgeGuests",
              "mniCardReader", "mniSwitchUser"})
            QVERIFY2(window.findChild<QAction*>(name), name);
    }

    void everyItemIsSafeWithoutItsWindow() {
        TfrmMain window;
        window.show();
        const auto actions = window.findChildren<QAction*>();
        // No secondary window has been set, so this proves that triggering an item copes with
        // that. The backup folder item is left out because it answers with a message when there is
        // no folder, which would break the check for silence below.
        for (QAction* action :
             actions) // menu items only: the receipts' popup items ask questions of their own
            if (action->objectName() != "mniOpenBackupFolder" && action->objectName() != "mniCopyToServer" &&
                action->parent() != window.receiptPanel() &&
                !action->property("plainText").toBool()) // a language item says it is set
                action->trigger();
        QVERIFY(script->messages.isEmpty());
    }

    void menuItemShowsItsWindow_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("slot"); // index into the windows below, in SecondaryWindows order
        const char* items[] = {
            "mniCashieer",        "mniRemark",       "mniPrintSetting", "mniUserMgr",
            "mniStatSale",        "mniStatDelivery", "mniTemplate",     "mniBackupDatabase",
            "mniRestoreDatabase", "mniHelp",         "mniTranslate",    "mniReceiptNO",
            "mniAuditLog",        "mniPurgeGuests",  "mniBackupKey",    "mniCardReader"};
        for (int slot = 0; slot < 16; ++slot)
            if (slot != 13) // the purge item runs its own command on its window
                QTest::newRow(items[slot]) << items[slot] << slot;
    }
    void menuItemShowsItsWindow() {
        QFETCH(QString, item);
        QFETCH(int, slot);
        QWidget windows[16];
        SecondaryWindows all{&windows[0],  &windows[1],  &windows[2],  &windows[3],
                             &windows[4],  &windows[5],  &windows[6],  &windows[7],
                             &windows[8],  &windows[9],  &windows[10], &windows[11],
                             &windows[12], &windows[13], &windows[14], &windows[15]};
        TfrmMain window;
        window.setSecondaryWindows(all);
        window.show();
        QAction* action = window.findChild<QAction*>(item);
        QVERIFY(action->isEnabled());
        action->trigger();
        for (int i = 0; i < 16; ++i)
            QCOMPARE(windows[i].isVisible(), i == slot);

        // Without its window the item is disabled, never silently dead; the receipt-number item builds
        // its window itself.
        TfrmMain bare;
        bare.setSecondaryWindows(SecondaryWindows{});
        QCOMPARE(bare.findChild<QAction*>(item)->isEnabled(), item == "mniReceiptNO");
    }

    // 切换用户 goes back to the real login window; the next clerk's name is on the title bar and in the
    // editor, and the windows the last one left open are closed. An unsaved receipt is asked about first
    // (No by default); a login given up ends the program.
    void switchUser_data() {
        QTest::addColumn<QString>("room");     // typed into the editor first
        QTest::addColumn<bool>("yes");         // the answer to the unsaved receipt's question
        QTest::addColumn<QString>("password"); // typed at the login; after a wrong one the clerk gives up
        QTest::addColumn<QString>("user");     // logged in afterwards
        QTest::newRow("empty editor") << u""_s << true << u"1234"_s << u"clerk"_s;
        QTest::newRow("unsaved, switched") << u"101"_s << true << u"1234"_s << u"clerk"_s;
        QTest::newRow("unsaved, kept") << u"101"_s << false << u"1234"_s << u"admin"_s;
        QTest::newRow("wrong password, then given up") << u""_s << true << u"12345"_s << u"admin"_s;
    }
    void switchUser() {
        QFETCH(QString, room);
        QFETCH(bool, yes);
        QFETCH(QString, password);
        QFETCH(QString, user);
        fixture->execRaw(
            u"insert into tb_User(UserName, RealName, PWD, Power, Status) values('clerk', "
            "'李前台', %1, '普通用户', '有效')"_s.arg(ADOHelper::Quoted(PasswordHash::Hash(u"1234"_s))));
        GlobalHelper::CurrentUserName = u"admin"_s;
        GlobalHelper::CurrentPasswordEmpty = true; // put off at this run's login
        TfrmMain window;
        auto* users = new QWidget(&window, Qt::Window);
        SecondaryWindows all;
        all.User = users;
        auto* log = new QWidget(&window, Qt::Window);
        all.AuditLog = log;
        auto* stat = new TfrmStatReceipt(&window);
        all.StatReceipt = stat;
        stat->sgDetail()->setRows(
            {{u"1"_s, u"0001"_s, u"张三"_s, u"138"_s, u"330102199001011234"_s, u""_s, u""_s, u"否"_s}});
        window.setSecondaryWindows(all);
        bool closed = false;
        connect(&window, &TfrmMain::closed, this, [&] { closed = true; });
        window.show();
        users->show();
        auto* roomBox = window.findChild<QComboBox*>("cbbRoomNo");
        roomBox->setEditText(room);
        script->confirmAnswers.enqueue(yes);
        int logins = 0;
        script->onDialog = [&](QDialog& dialog) {
            auto* login = qobject_cast<TfrmLogin*>(&dialog);
            if (!login || logins++ > 0)
                return int(QDialog::Rejected); // the clerk gives up at the second try
            login->findChild<QComboBox*>("cbUserName")->setEditText(u"clerk"_s);
            login->findChild<QLineEdit*>("edtPWD")->setText(password);
            login->actLoginExecute();
            return login->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        window.findChild<QAction*>("mniSwitchUser")->trigger();

        const bool asked = !room.isEmpty();
        const bool switched = user == u"clerk"_s;
        QStringList questions;
        for (const RecordedMessage& m : std::as_const(script->messages))
            if (m.kind == Dialogs::MessageKind::ConfirmDanger)
                questions << m.text;
        QCOMPARE(questions, asked
                                ? QStringList{u"编辑区的收据尚未保存，切换用户后将清空。\r仍然切换用户吗？"_s}
                                : QStringList{});
        QCOMPARE(logins, asked && !yes ? 0 : 1);
        QCOMPARE(GlobalHelper::CurrentUserName, user);
        QCOMPARE(closed, !switched && logins > 0);
        QCOMPARE(users->isVisible(), logins == 0);
        // The guests with identity numbers read for the administrator are not left for the next clerk.
        QCOMPARE(stat->sgDetail()->Cells(4, 1), logins == 0 ? u"330102199001011234"_s : QString());
        // The warning of the administrator's password put off at the login goes with that user.
        auto* warning = window.findChild<QLabel*>("lblPasswordWarning");
        QVERIFY(warning);
        QCOMPARE(warning->text(), u"管理员 admin 还没有设置密码，请在“用户管理”中设置。"_s);
        QCOMPARE(warning->isHidden(), switched);
        if (switched) {
            QCOMPARE(window.findChild<QLabel*>("tlbr1Items1")->text(), u"当前用户：李前台 [ 普通用户 ]"_s);
            QCOMPARE(window.findChild<QLineEdit*>("edtPayee")->text(), u"李前台"_s);
            QCOMPARE(roomBox->currentText(), QString()); // the next clerk starts with an empty editor
            QVERIFY(!GlobalHelper::IsAdministrator());
            // The administrators' items answer the new clerk as one who is none.
            script->clear();
            window.findChild<QAction*>("mniAuditLog")->trigger();
            QCOMPARE(script->texts(), QStringList{u"只有管理员可以查看操作日志。"_s});
            QVERIFY(!log->isVisible());
        } else {
            QCOMPARE(roomBox->currentText(), room);
        }
    }

    // The log is for administrators: anyone else is told so and sees no window.
    void auditLogItemIsForAdministrators() {
        QWidget log;
        SecondaryWindows all;
        // The window is supplied on purpose: without it the item would be disabled, and the
        // refusal could not be told apart from a missing window.
        all.AuditLog = &log;
        GlobalHelper::CurrentPower = GlobalHelper::kPowerOrdinary;
        TfrmMain window;
        window.setSecondaryWindows(all);
        window.findChild<QAction*>("mniAuditLog")->trigger();
        QVERIFY(!log.isVisible());
        QCOMPARE(script->texts(), QStringList{"只有管理员可以查看操作日志。"});
    }

    void backupFolderItem() {
        IniHelper::WriteIniString("Main", "DatabaseBackupPath", fixture->programFolder() + "/no-backup-yet");
        TfrmMain window;
        window.findChild<QAction*>("mniOpenBackupFolder")->trigger();
        // Comparing the whole list also proves that there was exactly one message.
        QCOMPARE(script->texts(), QStringList{"尚未备份，目录不存在！"});
        QCOMPARE(script->messages[0].title, QStringLiteral("提示"));
    }

    // A click that finds no program to hand its work to says what to install instead of doing nothing.
    void missingDesktopProgramsAreNamed() {
        // PATH belongs to the whole process, so the old value is kept and put back once the
        // calculator part is done.
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir bin;
        qputenv("PATH", bin.path().toLocal8Bit()); // no calculator on the path
        TfrmMain window;
        auto* calculator = window.findChild<QToolButton*>("tlbr1Items0");
        calculator->click();
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(u"计算器"_s) &&
                     script->messages[0].text.contains(u"gnome-calculator"_s),
                 qPrintable(script->messages[0].text));

        // A calculator that is there starts, and nothing is said.
        script->clear();
        const QString marker = bin.filePath(u"started"_s);
        QFile fake(bin.filePath(u"xcalc"_s));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        // The script names its shell by absolute path and uses only shell built-ins, so it works
        // although PATH holds nothing but the temporary folder.
        fake.write("#!/bin/sh\n: > '" + marker.toLocal8Bit() + "'\n");
        // Closing writes out the buffered script, and Linux refuses to execute a file that is
        // still open for writing.
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        calculator->click();
        // The program runs as a separate process, so the marker may appear a little after the
        // click; the macro keeps checking until it does or time runs out.
        QTRY_VERIFY(QFile::exists(marker));
        QVERIFY(script->messages.isEmpty());
        qputenv("PATH", path);

        // The backup folder with no file manager to show it (the test platform opens no folder).
        const QString folder = fixture->programFolder() + u"/backups"_s;
        QVERIFY(QDir().mkpath(folder));
        IniHelper::WriteIniString("Main", "DatabaseBackupPath", folder);
        TfrmMain reopened;
        reopened.show(); // the backup folder is read when the window is shown
        // Drops anything said while the window was being shown, so the count below covers the
        // click alone.
        script->clear();
        reopened.findChild<QAction*>("mniOpenBackupFolder")->trigger();
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(u"xdg-utils"_s) &&
                     script->messages[0].text.contains(QDir::toNativeSeparators(folder)),
                 qPrintable(script->messages[0].text));
    }

    void languageMenuFromFiles() {
        // Starts from an empty folder, so the menu can only reflect the files created here.
        QDir(fixture->dataFolder() + "/Language").removeRecursively();
        QDir().mkpath(fixture->dataFolder() + "/Language");
        // The files stay empty, as the menu needs only their names: the two .ini files appear
        // without their suffix and notes.txt must not appear.
        for (const char* name : {"简体中文.ini", "English.ini", "notes.txt"}) {
            QFile file(fixture->dataFolder() + "/Language/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TfrmMain window;
        QStringList items = captions(window.findChild<QMenu*>("mniLanguage")->actions());
        // Sorted because the order in which the files are listed is not under test.
        items.sort();
        QCOMPARE(items, (QStringList{"English", "简体中文"}));
        for (QAction* item : window.findChild<QMenu*>("mniLanguage")->actions())
            QCOMPARE(item->isChecked(), item->text() == "简体中文");
    }

    void windowStateRead_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("maximized");
        // Zero means normal and any other number maximized, so -1 and 7 count like 1. Text that is
        // not a number, such as "abc", reads as zero.
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("7") << "7" << true;
        QTest::newRow("abc") << "abc" << false;
    }
    void windowStateRead() {
        QFETCH(QString, stored);
        QFETCH(bool, maximized);
        IniHelper::WriteIniString("Main", "WindowState", stored);
        TfrmMain window;
        // Tested without showing the window, so the stored state must already be applied during
        // construction. The mask ignores other state flags.
        QCOMPARE(bool(window.windowState() & Qt::WindowMaximized), maximized);
    }

    void windowStateWritten() {
        TfrmMain window;
        window.show();
        window.setWindowState(Qt::WindowMaximized);
        // The default of -5 is a value the window does not write here, so a missing entry cannot
        // pass for a stored one.
        QCOMPARE(IniHelper::ReadIniInteger("Main", "WindowState", -5), 1);
        window.setWindowState(Qt::WindowMinimized);
        // Minimizing leaves the stored 1 alone, so a window minimized from maximized comes back
        // maximized at the next start. Only the return to normal below stores 0.
        QCOMPARE(IniHelper::ReadIniInteger("Main", "WindowState", -5), 1);
        window.setWindowState(Qt::WindowNoState);
        QCOMPARE(IniHelper::ReadIniInteger("Main", "WindowState", -5), 0);
    }

    void helpWindow_data() {
        QTest::addColumn<QString>("closer");
        QTest::newRow("click on the text") << "lblHelp";
        QTest::newRow("click on the window") << "TfrmHelp";
        QTest::newRow("Esc") << "Esc";
    }
    void helpWindow() {
        QFETCH(QString, closer);
        QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1"));
        TfrmMain window;
        auto* help = new TfrmHelp(&window);
        SecondaryWindows windows;
        windows.Help = help;
        window.setSecondaryWindows(windows);
        window.show();
        window.findChild<QAction*>("mniHelp")->trigger();
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowTitle(), QStringLiteral("使用说明"));
        QCOMPARE(help->findChild<QLabel*>("lblHelp")->text(),
                 QStringLiteral("1、普通用户\n     只能添加收据，不能修改和删除\n\n2、管理员用户\n"
                                "   （1）拥有管理用户帐号的权限\n   （2）可以进行还原数据库操作  \n"
                                "   （3）可以添加、修改、删除收据 "));
        // The version of the caption, whatever the build's package version.
        QCOMPARE(help->findChild<QLabel*>("lblVersion")->text(),
                 QStringLiteral("版本 ") + window.windowTitle().section(QLatin1Char(' '), 1));
        QCOMPARE(help->findChild<QLabel*>("lblVersion")->text(), QStringLiteral("版本 V20160905"));
        QVERIFY(QTest::qWaitForWindowExposed(help));
        if (closer == "Esc")
            QTest::keyClick(help, Qt::Key_Escape);
        else if (closer == "lblHelp")
            QTest::mouseClick(help->findChild<QLabel*>("lblHelp"), Qt::LeftButton);
        else
            QTest::mouseClick(help, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!help->isVisible());
    }

    void closeRunsTheCloseAction() {
        TfrmMain window;
        int runs = 0;
        window.setCloseAction([&] { ++runs; });
        QSignalSpy closed(&window, &TfrmMain::closed);
        window.show();
        window.close();
        // Exactly one run and one signal: a close handled twice fails here as surely as one that
        // is missed.
        QCOMPARE(runs, 1);
        QCOMPARE(closed.count(), 1);
    }
};

// Supplies main() with an application object and runs the private slots, calling each one that has
// a matching _data slot once per row.
QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
