// The ID-card reader's settings window: its device list, 测试 against the simulated reader (module
// status and ID) and against a device that is not there, and 保存 into Config.ini for the editor.
#include "tests/masterdata/MasterWindowKit.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/SimulatedCardReader.h"

#include "data/IniHelper.h"
#include "data/Settings.h"
#include "devices/CardReaderService.h"
#include "masterdata/TfrmCardReader.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each test types a device into the window's box, presses a button and reads the status label. The
// windows work with a reader service that the whole process shares, so a test that saves a device
// has to take it out again before it ends.
class TestCardReaderSettings : public DataTestCase {
    Q_OBJECT

    static QString status(const TfrmCardReader& window) {
        return child<QLabel>(window, "lblCardReaderStatus")->text();
    }
    // Waits for the test button to be enabled again, which marks the end of a device test, and
    // gives up after ten seconds. Call it only after a press: before one the button is enabled
    // anyway.
    static bool answered(const TfrmCardReader& window) {
        return QTest::qWaitFor([&] { return child<QPushButton>(window, "btnTestCardReader")->isEnabled(); },
                               10000);
    }

private slots:
    void listStartsWithAutomaticAndShowsTheSavedDevice() {
        // Stored before the window is made, because the box is filled from the setting at that
        // point.
        Settings::Write(Settings::CardReaderPort, u"/dev/ttyUSB7"_s);
        TfrmCardReader window;
        auto* box = child<QComboBox>(window, "cbbCardReaderPort");
        QCOMPARE(box->itemText(0), u"自动"_s);
        QCOMPARE(box->currentText(), u"/dev/ttyUSB7"_s); // not present, still the choice
    }

    void testReportsTheModuleAndSaveStores() {
        // Declared before the window and so destroyed after it: the simulated device is there as
        // long as the window is.
        SimulatedCardReader sim;
        TfrmCardReader window;
        QVERIFY(showActive(&window));
        child<QComboBox>(window, "cbbCardReaderPort")->setEditText(sim.portName());
        QTest::mouseClick(child<QPushButton>(window, "btnTestCardReader"), Qt::LeftButton);
        QVERIFY(answered(window));
        QCOMPARE(status(window),
                 u"阅读器正常（%1），模块编号：05.01-20101207-0000014395-1234567890"_s.arg(sim.portName()));
        // One press sends each of the two commands exactly once, without a repeat.
        QCOMPARE(sim.received(0x11, 0xFF), 1);
        QCOMPARE(sim.received(0x12, 0xFF), 1);
        // Testing saves nothing.
        QCOMPARE(IniHelper::ReadIniString(u"Main"_s, u"CardReaderPort"_s, u"<none>"_s), u"<none>"_s);
        QTest::mouseClick(child<QPushButton>(window, "btnSaveCardReader"), Qt::LeftButton);
        // Saving reaches both the stored setting and the running service, which therefore uses the
        // new device without a restart.
        QCOMPARE(Settings::Read(Settings::CardReaderPort), sim.portName());
        QCOMPARE(CardReaderService::Shared().port(), sim.portName());
        // The shared service outlives this test, but the simulated device does not, so the service
        // is set back to no port while the device still exists.
        CardReaderService::Shared().setPort(QString());
        CardReaderService::Shared().settle();
    }

    void testOfADeviceThatIsNotThere() {
        TfrmCardReader window;
        QVERIFY(showActive(&window));
        child<QComboBox>(window, "cbbCardReaderPort")->setEditText(u"/dev/ttyUSB-none"_s);
        QTest::mouseClick(child<QPushButton>(window, "btnTestCardReader"), Qt::LeftButton);
        QVERIFY(answered(window));
        QCOMPARE(status(window), CardErrorText(CardError::NoReader, u"/dev/ttyUSB-none"_s));
        // With no device named there is nothing to wait for: the message is set during the click
        // itself, so it is read without answered().
        child<QComboBox>(window, "cbbCardReaderPort")->setEditText(QString());
        QTest::mouseClick(child<QPushButton>(window, "btnTestCardReader"), Qt::LeftButton);
        QCOMPARE(status(window), u"请先选择阅读器设备"_s);
    }
};

QTEST_MAIN(TestCardReaderSettings)
#include "tst_cardreadersettings.moc"
