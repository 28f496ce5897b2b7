// The print settings window: what it loads at creation, saving both tabs into the database and
// Config.ini, choosing pictures (apostrophes, cancelling, a file the loader cannot read), the copy
// box's key filter, the caption message, and what the next printed receipt takes from the saves.
#include "tests/masterdata/MasterWindowKit.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include "data/IniHelper.h"
#include "data/Settings.h"
#include "masterdata/TfrmPrintSetting.h"
#include "receipts/PrintSettings.h"
#include "receipts/ReceiptPrinting.h"
#include "report/Fr3Format.h"
#include "report/ReportEngine.h"
#include "widgets/ClickableImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

// Drives the print settings window through its own widgets, found by object name, and checks what
// it leaves behind in three places: the row in tb_PrintSetting, the keys in Config.ini (through
// raw()), and what PrintSettings::Read() hands to printing. Stored values have to be in place
// before a window is constructed, since that is when it loads them. The shared script records the
// messages shown and answers the file dialog, which is why quiet paths end by checking that it
// recorded none.
class TestPrintSetting : public DataTestCase {
    Q_OBJECT

    QString picture(const QString& name, const QColor& colour) const {
        const QString path = fixture->dataFolder() + u"/"_s + name;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        // QVERIFY leaves a function with a bare return and cannot be used in one that returns a
        // value, so a failed write ends the whole run here.
        if (!image.save(path, "PNG"))
            qFatal("cannot write picture");
        return path;
    }
    // The fallback text tells a missing key from one stored with an empty value, which comes back
    // as an empty string.
    static QString raw(const QString& key) { return IniHelper::ReadIniString(u"Main"_s, key, u"<none>"_s); }

private slots:
    // Tab leaves the bottom remark box for the next control; no tab character reaches the printed text.
    void tabLeavesTheBottomRemark() {
        TfrmPrintSetting window;
        // Focus is given only inside an active window, so without this the hasFocus() check at the
        // end would pass without proving anything.
        QVERIFY(showActive(&window));
        auto* remark = child<QPlainTextEdit>(window, "mmBottomRemark");
        remark->setPlainText(u"注意"_s);
        remark->setFocus();
        QTest::keyClick(remark, Qt::Key_Tab);
        QCOMPARE(remark->toPlainText(), u"注意"_s);
        QVERIFY(!remark->hasFocus());
    }

    void loadsBothTabsAtCreation() {
        const QString logo = picture(u"logo.png"_s, Qt::red);
        // The logo names a file that exists and the QR code one that does not: both paths must
        // show up as text, but only the first can give a preview. The remark holds a real line
        // break, made by the \n in the C++ literal.
        fixture->execRaw(
            u"update tb_PrintSetting set Logo = '%1', QRCode = '/no/such/file.png', BottomRemark = 'A\nB' "
            "where id = 1"_s.arg(logo));
        Settings::Write(Settings::OnePaperOneLian, false);
        QFile config(fixture->configFile()); // without a Lian1 key the window shows its own default
        QVERIFY(config.open(QIODevice::ReadOnly));
        // The file is read without text mode, so its line ends stay \r\n and the whole Lian1 line
        // matches. The stored caption has a blank after ①, the window's own default has none; if
        // the line were not removed, the check of edtLian1 below would fail on that blank.
        const QString text = QString::fromUtf8(config.readAll()).remove(u"Lian1=① 存根联\r\n"_s);
        config.close();
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(text.toUtf8());
        config.close();
        Settings::Write(Settings::Lian3, true);
        Settings::Write(Settings::Lian2Caption, u"客户"_s);
        TfrmPrintSetting window;
        QCOMPARE(window.windowTitle(), u"打印设置"_s);
        QCOMPARE(child<QTabWidget>(window, "pgcSetting")->currentIndex(), 1);
        QVERIFY(child<QRadioButton>(window, "rbtnOnePaperMuitiLian")->isChecked());
        QVERIFY(!child<QRadioButton>(window, "rbtnOnePaperOneLian")->isChecked());
        QCOMPARE(child<QLineEdit>(window, "edtPrintCopies")->text(), u"1"_s);
        QCOMPARE(child<QLineEdit>(window, "edtLian1")->text(), u"①存根联"_s);
        QCOMPARE(child<QLineEdit>(window, "edtLian2")->text(), u"客户"_s);
        // A caption is loaded even when its lian is off, but can be edited only while the box
        // beside it is ticked: 客户 is shown in a disabled field, and lian 3, switched on above, has
        // an enabled one.
        QVERIFY(!child<QCheckBox>(window, "chkLian2")->isChecked());
        QVERIFY(!child<QLineEdit>(window, "edtLian2")->isEnabled());
        QVERIFY(child<QLineEdit>(window, "edtLian3")->isEnabled());
        QVERIFY(child<QCheckBox>(window, "chkLian1")->isChecked() &&
                !child<QCheckBox>(window, "chkLian1")->isEnabled());
        QCOMPARE(child<QLineEdit>(window, "edtLogo")->text(), logo);
        QVERIFY(child<ClickableImage>(window, "imgLogo")->hasPicture());
        QCOMPARE(child<QLineEdit>(window, "edtQRCode")->text(), u"/no/such/file.png"_s);
        QVERIFY(!child<ClickableImage>(window, "imgQRCode")->hasPicture());
        QCOMPARE(child<QLineEdit>(window, "edtRecepitTitle")->text(), u"住宿收据"_s);
        QCOMPARE(child<QPlainTextEdit>(window, "mmBottomRemark")->toPlainText(), u"A\nB"_s);

        // A box ticked later enables its caption.
        child<QCheckBox>(window, "chkLian2")->click();
        QVERIFY(child<QLineEdit>(window, "edtLian2")->isEnabled());
        QVERIFY(script->messages.isEmpty());
    }

    // The two save buttons write to different stores: btnSaveBase to the row in tb_PrintSetting,
    // btnSaveLian to Config.ini. Each half types awkward text, saves, then reads the store
    // directly instead of asking the window.
    void savesBothTabs() {
        TfrmPrintSetting window;
        // The blanks around the path, title and remark must not reach the table, while the
        // apostrophe in the title and the line break inside the remark must.
        child<QLineEdit>(window, "edtLogo")->setText(u"  /pics/logo.png "_s);
        child<QLineEdit>(window, "edtRecepitTitle")->setText(u" Lan'ting 收据 "_s);
        child<QPlainTextEdit>(window, "mmBottomRemark")->setPlainText(u"  地址：一路1号\n电话：123  \n"_s);
        child<QPushButton>(window, "btnSaveBase")->click();
        QVERIFY2(window.windowTitle().startsWith(u"打印设置 提示: 保存成功 "_s),
                 qPrintable(window.windowTitle()));
        // The caption ends with the time of saving, which no test can know beforehand; comparing
        // the length with the pattern HH:mm:ss still shows that eight characters and nothing more
        // follow.
        QCOMPARE(window.windowTitle().size(), u"打印设置 提示: 保存成功 HH:mm:ss"_s.size());
        QCOMPARE(fixture->queryRaw(
                     u"select Logo || '|' || QRCode || '|' || ReceiptTitle || '|' || BottomRemark from "
                     "tb_PrintSetting"_s),
                 QStringList{u"/pics/logo.png||Lan'ting 收据|地址：一路1号\n电话：123"_s});
        QCOMPARE(window.logoPath(), u"/pics/logo.png"_s);

        child<QRadioButton>(window, "rbtnOnePaperMuitiLian")->click();
        // An emptied copy box is saved as an empty value, not refused or turned into 1; the
        // fallback to one copy happens in copies() when printing reads it.
        child<QLineEdit>(window, "edtPrintCopies")->setText(QString());
        child<QCheckBox>(window, "chkLian3")->click();
        child<QLineEdit>(window, "edtLian3")->setText(u" ③ 财务 "_s);
        child<QPushButton>(window, "btnSaveLian")->click();
        QVERIFY(window.windowTitle().startsWith(u"打印设置 提示: 保存成功 "_s));
        QCOMPARE(raw(u"isOnePaperOneLian"_s), u"0"_s);
        QCOMPARE(raw(u"PrintCopies"_s), QString());
        QCOMPARE(raw(u"isLian2"_s), u"0"_s);
        QCOMPARE(raw(u"isLian3"_s), u"1"_s);
        QCOMPARE(raw(u"Lian1"_s), u"① 存根联"_s);
        QCOMPARE(raw(u"Lian3"_s), u" ③ 财务 "_s);    // untrimmed, as printing reads it back
        QCOMPARE(PrintSettings::Read().copies(), 1); // an empty copy count prints once

        // The caption goes back after at most five ticks, however the count stood.
        for (int tick = 0; tick < 5; ++tick)
            window.autoHideMsg()->tick();
        QCOMPARE(window.windowTitle(), u"打印设置"_s);
        QVERIFY(script->messages.isEmpty());
    }

    // One read serves printing and the window; only a missing caption differs between them.
    void oneReadTwoDefaults_data() {
        QTest::addColumn<QString>("lines"); // section Main of Config.ini
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("copiesText");
        QTest::addColumn<int>("copies");
        // With no key the two defaults part: the printed one has a blank after ②, the shown one
        // has not.
        QTest::newRow("no keys") << QString() << u"② 客户联"_s << u"②客户联"_s << u"1"_s << 1;
        // A key without a value counts as stored, so neither default steps in for the caption;
        // only the copy count falls back, to 1.
        QTest::newRow("empty values")
            << u"Lian2=\r\nPrintCopies=\r\n"_s << QString() << QString() << QString() << 1;
        // The text keeps the $ for the window, while copies() reads $3 as hexadecimal 3.
        QTest::newRow("stored caption, hexadecimal copies")
            << u"Lian2=客户\r\nPrintCopies=$3\r\n"_s << u"客户"_s << u"客户"_s << u"$3"_s << 3;
        // The quotes belong to the file format and are taken off; the blanks they enclose are
        // kept.
        QTest::newRow("quoted caption, 0x copies")
            << u"Lian2=\" 客户 \"\r\nPrintCopies=0x2\r\n"_s << u" 客户 "_s << u" 客户 "_s << u"0x2"_s << 2;
        QTest::newRow("copies no number")
            << u"PrintCopies=两份\r\n"_s << u"② 客户联"_s << u"②客户联"_s << u"两份"_s << 1;
    }
    void oneReadTwoDefaults() {
        QFETCH(QString, lines);
        QFETCH(QString, printed);
        QFETCH(QString, shown);
        QFETCH(QString, copiesText);
        QFETCH(int, copies);
        QFile config(fixture->configFile());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write((u"[Main]\r\n"_s + lines).toUtf8());
        config.close();
        const PrintSettings settings = PrintSettings::Read();
        QCOMPARE(settings.printedCaption(2), printed);
        QCOMPARE(settings.shownCaption(2), shown);
        QCOMPARE(settings.copiesText, copiesText);
        QCOMPARE(settings.copies(), copies);
        QCOMPARE(TfrmPrintSetting().findChild<QLineEdit*>(u"edtLian2"_s)->text(), shown);
    }

    // The masking box starts off, is saved beside the lian keys and is what printing reads.
    void maskingBoxSavedAndRead_data() {
        QTest::addColumn<QString>("stored"); // empty: no key
        QTest::addColumn<bool>("shown");
        QTest::newRow("no key") << QString() << false;
        QTest::newRow("off") << u"0"_s << false;
        QTest::newRow("on") << u"1"_s << true;
    }
    void maskingBoxSavedAndRead() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        if (!stored.isEmpty())
            IniHelper::WriteIniString(u"Main"_s, u"isMaskIDCardOnPrint"_s, stored);
        TfrmPrintSetting window;
        auto* box = child<QCheckBox>(window, "chkMaskIDCard");
        QCOMPARE(box->text(), u"打印时隐藏证件号中间位"_s);
        QCOMPARE(box->isChecked(), shown);
        QCOMPARE(PrintSettings::Read().maskIDCard, shown);
        // The click reverses whatever was loaded, so the stored 1 must end as 0 and the other rows
        // as 1. This way a save that wrote a fixed value would fail in some row.
        box->click();
        child<QPushButton>(window, "btnSaveLian")->click();
        QCOMPARE(raw(u"isMaskIDCardOnPrint"_s), shown ? u"0"_s : u"1"_s);
        QCOMPARE(PrintSettings::Read().maskIDCard, !shown);
        QCOMPARE(TfrmPrintSetting().findChild<QCheckBox*>(u"chkMaskIDCard"_s)->isChecked(), !shown);
        QVERIFY(script->messages.isEmpty());
    }

    // The capitals form starts at every digit (any stored number but 1 reads so), is saved beside the
    // lian keys and is what the store and printing read.
    void totalBigFormSavedAndRead_data() {
        QTest::addColumn<QString>("stored"); // empty: no key
        QTest::addColumn<int>("shown");
        // The choice made is the other entry in every row, so a save that did nothing cannot pass.
        QTest::addColumn<int>("chosen");
        QTest::newRow("no key") << QString() << 0 << 1;
        QTest::newRow("every digit") << u"0"_s << 0 << 1;
        QTest::newRow("accounting") << u"1"_s << 1 << 0;
        QTest::newRow("unknown number") << u"7"_s << 0 << 1;
    }
    void totalBigFormSavedAndRead() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        QFETCH(int, chosen);
        if (!stored.isEmpty())
            IniHelper::WriteIniString(u"Main"_s, u"TotalBigForm"_s, stored);
        TfrmPrintSetting window;
        auto* box = child<QComboBox>(window, "cbbTotalBigForm");
        QCOMPARE(box->count(), 2);
        // The order of the entries is part of the stored format: the index is what goes into the
        // file and what the enum is compared with.
        QCOMPARE(box->itemText(0), u"逐位"_s);
        QCOMPARE(box->itemText(1), u"会计规范"_s);
        QCOMPARE(box->currentIndex(), shown);
        QCOMPARE(int(PrintSettings::Read().totalBigForm), shown);
        box->setCurrentIndex(chosen);
        child<QPushButton>(window, "btnSaveLian")->click();
        QCOMPARE(raw(u"TotalBigForm"_s), QString::number(chosen));
        QCOMPARE(int(PrintSettings::ReadTotalBigForm()), chosen);
        QCOMPARE(TfrmPrintSetting().findChild<QComboBox*>(u"cbbTotalBigForm"_s)->currentIndex(), chosen);
        QVERIFY(script->messages.isEmpty());
    }

    // The box-mark list shows the stored choice (the usual marks without a key or with one it does
    // not know), saves the one picked beside the lian keys, and printing reads that.
    void capitalBoxMarkSavedAndRead_data() {
        QTest::addColumn<QString>("stored"); // empty: no key
        QTest::addColumn<int>("shown");
        // The rows pick 3, 2 and 1 in turn, each different from the index shown before, so every
        // entry but the first is saved and read once.
        QTest::addColumn<int>("picked");
        QTest::newRow("no key") << QString() << 0 << 3;
        QTest::newRow("⊗ only") << u"1"_s << 1 << 2;
        QTest::newRow("not known") << u"9"_s << 0 << 1;
    }
    void capitalBoxMarkSavedAndRead() {
        QFETCH(QString, stored);
        QFETCH(int, shown);
        QFETCH(int, picked);
        if (!stored.isEmpty())
            IniHelper::WriteIniString(u"Main"_s, u"CapitalBoxMark"_s, stored);
        TfrmPrintSetting window;
        auto* box = child<QComboBox>(window, "cbbCapitalBoxMark");
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentIndex(), shown);
        box->setCurrentIndex(picked);
        child<QPushButton>(window, "btnSaveLian")->click();
        QCOMPARE(raw(u"CapitalBoxMark"_s), QString::number(picked));
        QCOMPARE(int(PrintSettings::Read().boxMark), picked);
        QCOMPARE(TfrmPrintSetting().findChild<QComboBox*>(u"cbbCapitalBoxMark"_s)->currentIndex(), picked);
        QVERIFY(script->messages.isEmpty());
    }

    void savingWithoutRowOneFails() {
        // With the row gone the window falls back to its own title and to a remark of one blank,
        // so it still opens; only saving finds nothing to write to.
        fixture->execRaw(u"delete from tb_PrintSetting"_s);
        TfrmPrintSetting window;
        QCOMPARE(child<QLineEdit>(window, "edtRecepitTitle")->text(), u"收 款 收 据"_s);
        QCOMPARE(child<QPlainTextEdit>(window, "mmBottomRemark")->toPlainText(), u" "_s);
        child<QPushButton>(window, "btnSaveBase")->click();
        QVERIFY(window.windowTitle().startsWith(u"打印设置 提示: 保存失败 "_s));
        QVERIFY(script->messages.isEmpty());
    }

    // The steps build on each other: the remembered logo path is first the plain file, survives a
    // refused name and a cancelled dialog, and then becomes the broken file. Changing the order
    // changes what later checks expect.
    void choosingPictures() {
        // This name is the next one without its apostrophe. If the apostrophe were cut out, the
        // second choice would turn into this very path, so the tip checked below, and not the box,
        // is what proves the refusal.
        const QString plain = picture(u"its logo.png"_s, Qt::blue);
        TfrmPrintSetting window;
        QVERIFY(showActive(&window));
        auto* box = child<QLineEdit>(window, "edtLogo");
        auto* preview = child<ClickableImage>(window, "imgLogo");
        QVERIFY(!preview->hasPicture());

        // A chosen name with an apostrophe is refused by name: cutting the apostrophe out would store
        // a file that is not there. The remembered path stays.
        script->fileAnswers.enqueue(plain);
        QTest::mouseClick(child<ClickableImage>(window, "imgSelectLogo"), Qt::LeftButton);
        QCOMPARE(box->text(), plain);
        QVERIFY(preview->hasPicture());
        QCOMPARE(preview->picture().toImage().pixelColor(0, 0), QColor(Qt::blue));
        const QString quoted = picture(u"it's logo.png"_s, Qt::red);
        script->fileAnswers.enqueue(quoted);
        QTest::mouseClick(child<ClickableImage>(window, "imgSelectLogo"), Qt::LeftButton);
        QCOMPARE(script->messages.size(), 1);
        QCOMPARE(script->messages.first().kind, Dialogs::MessageKind::Tip);
        QVERIFY(script->messages.first().text.contains(quoted));
        QCOMPARE(box->text(), plain);
        QCOMPARE(window.logoPath(), plain);
        QCOMPARE(preview->picture().toImage().pixelColor(0, 0), QColor(Qt::blue));
        child<QPushButton>(window, "btnSaveBase")->click();
        QCOMPARE(fixture->queryRaw(u"select Logo from tb_PrintSetting"_s), QStringList{plain});
        script->clear();

        // Cancelling puts the remembered path back over what was typed.
        box->setText(u"typed"_s);
        // No answer is waiting in the queue, which counts as a cancelled dialog. The preview
        // itself opens the dialog too, like the select image.
        QTest::mouseClick(preview, Qt::LeftButton);
        QCOMPARE(box->text(), plain);

        // A file printing could not read: printing's own message, and no preview of the old picture.
        const QString broken = fixture->dataFolder() + u"/broken.png"_s;
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        // The wording is taken from printing at run time instead of being written out here, so the
        // window is held to the same message even if that text changes.
        QString printingSays;
        try {
            report::PictureFromFile(broken);
        } catch (const std::exception& error) {
            printingSays = QString::fromUtf8(error.what());
        }
        // Needed because every string contains the empty one: if nothing had been thrown, the
        // comparison with the window's message would always succeed.
        QVERIFY(!printingSays.isEmpty());
        script->fileAnswers.enqueue(broken);
        QTest::mouseClick(preview, Qt::LeftButton);
        QCOMPARE(script->messages.size(), 1);
        QCOMPARE(script->messages.first().kind, Dialogs::MessageKind::Error);
        QVERIFY2(script->messages.first().text.contains(printingSays),
                 qPrintable(script->messages.first().text));
        QVERIFY(!preview->hasPicture());

        // The QR code has its own box and remembered path.
        const QString qr = picture(u"qr.png"_s, Qt::green);
        script->fileAnswers.enqueue(qr);
        QTest::mouseClick(child<ClickableImage>(window, "imgQRCode"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(window, "edtQRCode")->text(), qr);
        QCOMPARE(window.qrCodePath(), qr);
        // Unlike a refused name, a file that cannot be read does become the remembered path, and
        // choosing the QR code leaves it alone.
        QCOMPARE(window.logoPath(), broken);
    }

    void copyBoxTakesDigitsOnly_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << u"12"_s << u"12"_s;
        QTest::newRow("zero") << u"0"_s << u"0"_s;
        QTest::newRow("letters and point dropped") << u"a3.b"_s << u"3"_s;
        // The filter drops the backspace character too, so 45 is left whole instead of becoming 4.
        QTest::newRow("backspace dropped") << u"45\b"_s << u"45"_s;
        QTest::newRow("minus dropped") << u"-2"_s << u"2"_s;
    }
    void copyBoxTakesDigitsOnly() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        TfrmPrintSetting window;
        QVERIFY(showActive(&window));
        auto* box = child<QLineEdit>(window, "edtPrintCopies");
        typeInto(box, keys);
        QCOMPARE(box->text(), text);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    void nextReceiptUsesTheSavedSettings() {
        fixture->execRaw(u"insert into tb_ReceiptMain(ReceiptNO, ReceiptDate, RoomNo, Total) values('N1', "
                         "'2026-12-13 09:30:00', '302', 360)"_s);
        TfrmPrintSetting window;
        child<QLineEdit>(window, "edtRecepitTitle")->setText(u"澜汀客栈收据"_s);
        child<QPushButton>(window, "btnSaveBase")->click();
        // Lians 2 and 3 are not ticked here, and setText() works on their disabled fields. With
        // several lians on one paper, all three captions are still expected on the receipt.
        child<QRadioButton>(window, "rbtnOnePaperMuitiLian")->click();
        child<QLineEdit>(window, "edtLian1")->setText(u"甲联"_s);
        child<QLineEdit>(window, "edtLian2")->setText(u"乙联"_s);
        child<QLineEdit>(window, "edtLian3")->setText(u"丙联"_s);
        child<QLineEdit>(window, "edtPrintCopies")->setText(u"3"_s);
        child<QPushButton>(window, "btnSaveLian")->click();

        report::ReportEngine engine;
        ReceiptPrinting::BuildReceiptReport(engine, u"N1"_s, u"A4纸张（固定行数）"_s);
        const report::PreparedReport& prepared = engine.preparedReport();
        QStringList texts;
        for (int page = 0; page < prepared.pageCount(); ++page)
            texts << prepared.texts(page);
        QVERIFY(texts.contains(u"澜汀客栈收据"_s));
        for (const QString& caption : {u"甲联"_s, u"乙联"_s, u"丙联"_s})
            QVERIFY2(texts.contains(caption), qPrintable(texts.join(u'|')));
        QCOMPARE(PrintSettings::Read().copies(), 3);
        QVERIFY(script->messages.isEmpty());
    }
};

// Provides main() with a QApplication and runs the private slots, those with a _data partner once
// per row. The moc output is included below because the Q_OBJECT class is declared in a .cpp file
// and not in a header.
QTEST_MAIN(TestPrintSetting)
#include "tst_printsetting.moc"
