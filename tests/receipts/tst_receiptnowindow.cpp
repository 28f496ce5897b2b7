// The receipt-number window: what it loads when shown, its preview, its key filter and what it saves.
#include "app/AutoHideMsg.h"
#include "data/IniHelper.h"
#include "data/Settings.h"
#include "receipts/ReceiptNumbering.h"
#include "receipts/TfrmReceiptNO.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace ReceiptNumbering;

// Each test plants settings with store(), builds the window with show(), works its widgets by
// object name, then reads the result from labels, stored keys or editorField. store() has to come
// first, because the window reads the settings when it is shown. finish() destroys the window
// while editorField, whose address it was given, still exists.
class TestReceiptNOWindow : public DataTestCase {
    Q_OBJECT

    std::unique_ptr<TfrmReceiptNO> window;
    QLineEdit editorField; // stands for the editor's receipt-number field

    // Needs show() first and a name and type that both match a child. findChild() gives null
    // otherwise, and the callers use the result unchecked.
    template <class T> T* w(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* edit(const char* name) const { return w<QLineEdit>(name); }
    QString preview() const { return w<QLabel>("lblPreview")->text(); }
    // The default text keeps a key that was never written apart from one stored empty, which
    // saveStoresTheParts() relies on when it expects "".
    static QString key(const QString& name) {
        return IniHelper::ReadIniString(Settings::kMain, name, u"<missing>"_s);
    }
    // Passes the texts on as given, so a test can plant values with blanks or a switch that is no
    // boolean.
    static void store(const QString& prefix, const QString& dateSwitch, const QString& running) {
        IniHelper::WriteIniString(Settings::kMain, Settings::ReceiptNOPreCustom.name, prefix);
        IniHelper::WriteIniString(Settings::kMain, Settings::ReceiptNOPreDate.name, dateSwitch);
        IniHelper::WriteIniString(Settings::kMain, Settings::ReceiptNOBeginNum.name, running);
    }
    // Builds a new window each time and hands it the editor's field before it appears.
    void show() {
        window = std::make_unique<TfrmReceiptNO>();
        window->setReceiptNOField(&editorField);
        window->show();
    }
    void save() { QTest::mouseClick(w<QPushButton>("btnSave"), Qt::LeftButton); }

    void prepare() override { editorField.clear(); }
    void finish() override { window.reset(); }

private slots:
    void layout() {
        show();
        QCOMPARE(window->windowTitle(), u"收据编号"_s);
        QCOMPARE(w<QLabel>("lbl1")->text(), u"注意：收据编号不允许出现重复！"_s);
        QCOMPARE(w<QCheckBox>("chkPreCustom")->text(), u"自定义前缀"_s);
        QCOMPARE(w<QCheckBox>("chkPreDate")->text(), u"加日期前缀"_s);
        QCOMPARE(w<QPushButton>("btnSave")->text(), u"保存"_s);
        QVERIFY(edit("edtPreDate")->isReadOnly());
        QCOMPARE(window->minimumSize(), window->maximumSize()); // fixed size
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::CustomizeWindowHint); // no frame buttons but those asked for
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    }

    // The prefix box is expected ticked when the stored prefix is not empty. The date box is
    // expected ticked for "-1" as well as for "true", and clear for "0".
    void showingLoadsTheSettings_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("dateSwitch");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("prefixOn");
        QTest::addColumn<bool>("dateOn");
        QTest::addColumn<QString>("previewed");
        const QString today = DatePart(QDate::currentDate());
        QTest::newRow("all parts") << u"A"_s << u"-1"_s << u"0000001"_s << true << true
                                   << u"A"_s + today + u"0000001"_s;
        QTest::newRow("running number alone")
            << u""_s << u"0"_s << u"000001"_s << false << false << u"000001"_s;
        QTest::newRow("True text") << u""_s << u"true"_s << u"7"_s << false << true << today + u"7"_s;
        // Stored " P " and " 9 " with no date give "P9".
        QTest::newRow("blanks trimmed in the preview")
            << u" P "_s << u"0"_s << u" 9 "_s << true << false << u"P9"_s;
    }
    void showingLoadsTheSettings() {
        QFETCH(QString, prefix);
        QFETCH(QString, dateSwitch);
        QFETCH(QString, running);
        QFETCH(bool, prefixOn);
        QFETCH(bool, dateOn);
        QFETCH(QString, previewed);
        store(prefix, dateSwitch, running);
        show();
        QCOMPARE(edit("edtPreDate")->text(), DatePart(QDate::currentDate()));
        QCOMPARE(w<QCheckBox>("chkPreCustom")->isChecked(), prefixOn);
        QCOMPARE(w<QCheckBox>("chkPreDate")->isChecked(), dateOn);
        QCOMPARE(edit("edtPreCustom")->isEnabled(), prefixOn);
        QCOMPARE(edit("edtPreDate")->isEnabled(), dateOn);
        // Compared with what the store gives back, not with the planted text, so the row with " 9
        // " holds whether or not the store keeps outer blanks.
        QCOMPARE(edit("edtBeginNum")->text(), key(Settings::ReceiptNOBeginNum.name));
        QCOMPARE(preview(), previewed);
        QVERIFY(script->messages.isEmpty());
    }

    void previewFollowsEveryChange() {
        store(u""_s, u"0"_s, u"1"_s);
        show();
        auto* custom = w<QCheckBox>("chkPreCustom");
        auto* date = w<QCheckBox>("chkPreDate");
        // The click is aimed at the left edge, where the tick box sits. The default is the
        // widget's centre, which may lie beyond the caption and toggle nothing.
        QTest::mouseClick(custom, Qt::LeftButton, {}, QPoint(5, custom->height() / 2));
        QVERIFY(edit("edtPreCustom")->isEnabled());
        QTest::keyClicks(edit("edtPreCustom"), u"NO"_s);
        QCOMPARE(preview(), u"NO1"_s);
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(5, date->height() / 2));
        QCOMPARE(preview(), u"NO"_s + DatePart(QDate::currentDate()) + u"1"_s);
        // The field already holds "1". Of the typed keys only 2 and 3 are taken, which makes
        // "123".
        QTest::keyClicks(edit("edtBeginNum"), u"-2x3 "_s); // the start number takes digits only
        QCOMPARE(edit("edtBeginNum")->text(), u"123"_s);
        QTest::mouseClick(custom, Qt::LeftButton, {}, QPoint(5, custom->height() / 2));
        QVERIFY(!edit("edtPreCustom")->isEnabled());
        // Without the custom prefix the date and the new number remain.
        QCOMPARE(preview(), DatePart(QDate::currentDate()) + u"123"_s);
    }

    void saveStoresTheParts() {
        store(u"A"_s, u"-1"_s, u"0001"_s);
        show();
        // The stored values were "A" and "-1", so the empty text and "0" found below can only come
        // from this save.
        w<QCheckBox>("chkPreCustom")->setChecked(false); // an unticked prefix is stored empty
        w<QCheckBox>("chkPreDate")->setChecked(false);
        edit("edtBeginNum")->setText(u"  0050 "_s);
        save();
        QCOMPARE(key(Settings::ReceiptNOPreCustom.name), u""_s);
        QCOMPARE(key(Settings::ReceiptNOPreDate.name), u"0"_s);
        // Against a server the number is read through ReadBeginNum() instead of the local key.
        // Either way the blanks are gone and the leading zeros stay.
        QCOMPARE(TestFixture::OnServer() ? ReceiptNumbering::ReadBeginNum()
                                         : key(Settings::ReceiptNOBeginNum.name),
                 u"0050"_s);
        // With both prefixes off, the editor's field receives the bare number.
        QCOMPARE(editorField.text(), u"0050"_s);
        QCOMPARE(w<QLabel>("lblMsg")->text(), u"提示: 保存成功！"_s);

        // The same window object is shown again, so this also proves that loading belongs to
        // showing and not to construction.
        window->close(); // reopened, the window shows what was saved
        window->show();
        QVERIFY(!w<QCheckBox>("chkPreCustom")->isChecked());
        QCOMPARE(edit("edtPreCustom")->text(), u""_s);

        // The number is not typed again: the "0050" expected at the end is the one reloaded on
        // reopening. " B- " is trimmed before it is stored and composed.
        w<QCheckBox>("chkPreCustom")->setChecked(true);
        edit("edtPreCustom")->setText(u" B- "_s);
        w<QCheckBox>("chkPreDate")->setChecked(true);
        save();
        QCOMPARE(key(Settings::ReceiptNOPreCustom.name), u"B-"_s);
        QCOMPARE(key(Settings::ReceiptNOPreDate.name), u"-1"_s);
        QCOMPARE(editorField.text(), u"B-"_s + DatePart(QDate::currentDate()) + u"0050"_s);
    }

    // A start number that could not be counted up would make every later save fail: it is refused in
    // the window's status line and nothing is stored.
    void uncountableStartNumberIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << u""_s;
        QTest::newRow("blanks") << u"   "_s;
        QTest::newRow("letters") << u"12a"_s;
        QTest::newRow("minus") << u"-5"_s;
        // One more than 2147483646 still fits a signed 32-bit integer, while one more than
        // 2147483647 does not. So this row is the smallest number refused for its size.
        QTest::newRow("the last 32-bit number") << u"2147483647"_s;
        QTest::newRow("beyond 32 bits") << u"99999999999"_s;
    }
    void uncountableStartNumberIsRefused() {
        QFETCH(QString, typed);
        store(u"A"_s, u"0"_s, u"0007"_s);
        show();
        // A second pending change. If the refusal covered only the number, the stored prefix would
        // become empty instead of staying "A".
        w<QCheckBox>("chkPreCustom")->setChecked(false);
        edit("edtBeginNum")->setText(typed); // as a paste from the context menu could leave it
        save();
        QCOMPARE(w<QLabel>("lblMsg")->text(), u"提示: 自定义起始数必须是不大于2147483646的数字！"_s);
        QVERIFY(script->messages.isEmpty());
        QCOMPARE(key(Settings::ReceiptNOPreCustom.name), u"A"_s); // nothing of the window is stored
        QCOMPARE(ReceiptNumbering::ReadBeginNum(), u"0007"_s);
        QCOMPARE(editorField.text(), u""_s);
        // The largest accepted number, saved from the same window: a refusal does not block a
        // corrected second try.
        edit("edtBeginNum")->setText(u"2147483646"_s);
        save();
        QCOMPARE(ReceiptNumbering::ReadBeginNum(), u"2147483646"_s);
    }

    // A paste is taken whole or not at all: "3x" leaves "12" and does not add the 3. The second
    // paste goes through Ctrl+V, so the key filter has to let that shortcut pass; "34" then makes
    // "1234".
    void pastedStartNumberIsChecked() {
        show();
        edit("edtBeginNum")->setText(u"12"_s);
        QGuiApplication::clipboard()->setText(u"3x"_s);
        edit("edtBeginNum")->paste();
        QCOMPARE(edit("edtBeginNum")->text(), u"12"_s);
        QGuiApplication::clipboard()->setText(u"34"_s);
        QTest::keyClick(edit("edtBeginNum"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit("edtBeginNum")->text(), u"1234"_s);
    }

    void statusLineReturnsToItsIdleText() {
        show();
        QCOMPARE(w<QLabel>("lblMsg")->text(), u"提示"_s);
        save();
        AutoHideMsg* status = window->autoHideMsg();
        int ticks = 0;
        // Ticks are made by hand instead of waiting for a timer. The limit of 10 ends the loop if
        // the idle text never appears. That text has a colon, unlike the one shown before the
        // first save.
        while (w<QLabel>("lblMsg")->text() != u"提示:"_s && ticks < 10) {
            status->tick();
            ++ticks;
        }
        QVERIFY(ticks >= 1 && ticks <= 5); // the count is not restarted for the message
        QCOMPARE(w<QLabel>("lblMsg")->text(), u"提示:"_s);
    }

    void unsavedEditsAreDroppedOnReopening() {
        store(u""_s, u"0"_s, u"0001"_s);
        show();
        edit("edtBeginNum")->setText(u"999"_s);
        // Keys handled as shortcuts are matched only in the active window, so the test waits for
        // activation before pressing Esc.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(edit("edtBeginNum"), Qt::Key_Escape); // Esc closes from wherever the focus is
        QVERIFY(!window->isVisible());
        window->show();
        QCOMPARE(edit("edtBeginNum")->text(), u"0001"_s);
        // Closing with Esc wrote nothing to the store either.
        QCOMPARE(key(Settings::ReceiptNOBeginNum.name), u"0001"_s);
    }

    // Loading goes prefix, date switch, number, and an unreadable switch ends it with a single
    // error message. The stored "0001" differs from the layout's "0000001", which shows that the
    // number was not loaded.
    void badDateSwitchStopsTheLoading() {
        store(u"A"_s, u"maybe"_s, u"0001"_s);
        show();
        QCOMPARE(script->messages.size(), 1);
        QCOMPARE(script->messages[0].kind, Dialogs::MessageKind::Error);
        QCOMPARE(edit("edtPreCustom")->text(), u"A"_s);      // loaded before the switch
        QCOMPARE(edit("edtBeginNum")->text(), u"0000001"_s); // never reached: the layout's text stays
    }
};

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestReceiptNOWindow)
#include "tst_receiptnowindow.moc"
