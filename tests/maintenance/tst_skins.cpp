// Skins: the "界面样式" menu with its saved state, and the ten style sheets on the real main window.
#include "app/GlobalHelper.h"
#include "data/IniHelper.h"
#include "maintenance/Skins.h"
#include "maintenance/TfrmHelp.h"
#include "receipts/ReceiptPanel.h"
#include "receipts/ReceiptStore.h"
#include "shell/TfrmMain.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SampleReceipt.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionGroupBox>
#include <QtTest>
#include <cmath>
#include <memory>

// Tests the skin menu through real main windows and the Main section of Config.ini. A window takes
// its look from the keys ActiveSkin and Skin when it is made, so a test stores them first and
// constructs the window afterwards. The sheet itself is set on the application and not on one
// window, which is why the tests read it from qApp and why it also reaches windows that are
// already open.
class TestSkins : public DataTestCase {
    Q_OBJECT

    static QStringList ticked(TfrmMain& window) {
        // The names come in menu order, not in the order of ticking, so expected lists put
        // mniActiveSkin before the skin.
        QStringList names;
        for (const QAction* item : window.findChild<QMenu*>("mniSkin")->actions())
            if (item->isChecked())
                names << item->objectName();
        return names;
    }
    static void writeKey(const QString& key, const QString& value) {
        if (value == "<none>")
            return;
        IniHelper::WriteIniString("Main", key, value);
    }
    // Rewrites the file without the two keys, in whatever section they stand. Splitting and
    // joining with the same line end leaves the other lines as they were, a final line end
    // included. The file is closed before it is opened again, because the second open truncates
    // it.
    static void removeSkinKeys(const QString& configFile) {
        QFile file(configFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList kept;
        for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n"))
            if (!line.startsWith("ActiveSkin=") && !line.startsWith("Skin="))
                kept << line;
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kept.join("\r\n").toUtf8());
    }

    // A row for the plain look (an empty name) and one for every skin.
    static void plainAndEverySkin() {
        // The empty name is what storeSkin and the tests take to mean the plain look.
        QTest::addColumn<QString>("skin");
        QTest::newRow("plain") << QString();
        for (const QString& name : Skins::Names())
            QTest::newRow(qPrintable(name)) << name;
    }
    // Stored as the look the next window starts with.
    static void storeSkin(const QString& skin) {
        // The 0 has to be written for the plain look: with both keys missing a window starts with
        // Notes Sport, as the "fresh Config.ini" row of skinMenu shows.
        IniHelper::WriteIniInteger("Main", "ActiveSkin", skin.isEmpty() ? 0 : 1);
        if (!skin.isEmpty())
            IniHelper::WriteIniString("Main", "Skin", skin);
    }

    // Contrast between the commonest colour of the area (the background) and the colour that stands out
    // most from it (the glyphs' solid pixels), as WCAG defines it.
    static double TextContrast(const QImage& image, const QRect& area) {
        auto luminance = [](QRgb rgb) {
            auto channel = [](int c) {
                const double v = c / 255.0;
                // Undoes the screen's gamma: dark values lie on a straight line, the others on a
                // power curve. The sum below needs linear light.
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
        };
        QHash<QRgb, int> counts;
        // bottom() and right() are the last pixels inside a QRect, hence <= in both loops.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[image.pixel(x, y)];
        // Finds the most frequent colour. Text covers fewer pixels than the ground it stands on,
        // so this is the background as long as the area holds little else.
        QRgb background = 0;
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        const double lb = luminance(background);
        // 1.0 is the ratio of a colour to itself, so an area of one colour, or an empty one, gives
        // 1.0. Black on white gives (1 + 0.05) / (0 + 0.05) = 21, the highest possible.
        double best = 1.0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const double lt = luminance(it.key());
            // The lighter of the two goes on top, so light text on a dark ground is measured like
            // dark on light. Smoothed glyph edges lie between both colours and give lower ratios,
            // which the maximum passes over.
            best = std::max(best, (std::max(lt, lb) + 0.05) / (std::min(lt, lb) + 0.05));
        }
        return best;
    }

    void prepare() override {
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
        removeSkinKeys(fixture->configFile());
    }

private slots:
    // Each row gives the two keys before the start, the items clicked, and then the keys, ticks
    // and look expected. These are checked apart because they can differ: a skin may be stored and
    // ticked while the look is plain.
    void skinMenu_data() {
        QTest::addColumn<QString>("activeSkin"); // stored before the window is made; "<none>": no key
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("storedActive");
        QTest::addColumn<QString>("storedSkin");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QString>("shownSkin"); // empty: the plain look
        // Without keys the window shows Notes Sport with the switch on, but starting alone writes
        // neither key.
        QTest::newRow("fresh Config.ini")
            << "<none>"
            << "<none>" << QStringList() << "<none>"
            << "<none>" << QStringList{"mniActiveSkin", "mniNotesSport"} << "Notes Sport";
        // Only the switch is stored. The Skin key stays absent and Notes Sport keeps its tick,
        // although the look is now plain.
        QTest::newRow("unticking 美化界面") << "<none>"
                                            << "<none>" << QStringList{"mniActiveSkin"} << "0"
                                            << "<none>" << QStringList{"mniNotesSport"} << "";
        // Choosing a skin while the switch is off stores and ticks it but leaves the look plain;
        // the next row then turns the switch on and gets that skin.
        QTest::newRow("Wood while off") << "0"
                                        << "Notes Sport" << QStringList{"mniWood"} << "0"
                                        << "Wood" << QStringList{"mniWood"} << "";
        QTest::newRow("Wood while off, then on")
            << "0"
            << "Notes Sport" << QStringList{"mniWood", "mniActiveSkin"} << "1"
            << "Wood" << QStringList{"mniActiveSkin", "mniWood"} << "Wood";
        // An unknown name is neither replaced by the default skin nor removed from the file: the
        // switch stays on, no skin is ticked and the look is plain.
        QTest::newRow("Skin naming no item") << "1"
                                             << "Pink" << QStringList() << "1"
                                             << "Pink" << QStringList{"mniActiveSkin"} << "";
        // Triggering a ticked item takes its tick away first, so the click handling has to put it
        // back.
        QTest::newRow("choosing the ticked skin again")
            << "1"
            << "Cold" << QStringList{"mniCold"} << "1"
            << "Cold" << QStringList{"mniActiveSkin", "mniCold"} << "Cold";
        // Only the last choice keeps its tick: Vista and Frog lose theirs once Emerald is chosen.
        QTest::newRow("one skin after another")
            << "1"
            << "Vista" << QStringList{"mniFrog", "mniEmerald"} << "1"
            << "Emerald" << QStringList{"mniActiveSkin", "mniEmerald"} << "Emerald";
        QTest::newRow("menu title does nothing")
            << "1"
            << "Ubuntu" << QStringList{"mniSkin"} << "1"
            << "Ubuntu" << QStringList{"mniActiveSkin", "mniUbuntu"} << "Ubuntu";
    }
    void skinMenu() {
        QFETCH(QString, activeSkin);
        QFETCH(QString, skin);
        QFETCH(QStringList, clicks);
        QFETCH(QString, storedActive);
        QFETCH(QString, storedSkin);
        QFETCH(QStringList, ticks);
        QFETCH(QString, shownSkin);
        writeKey("ActiveSkin", activeSkin);
        writeKey("Skin", skin);
        TfrmMain window;
        window.show();
        for (const QString& name : clicks) {
            // mniSkin is the QMenu itself, so its action is reached through menuAction() and not
            // by looking for a QAction of that name.
            if (name == "mniSkin") {
                window.findChild<QMenu*>("mniSkin")->menuAction()->trigger();
                continue;
            }
            QAction* item = window.findChild<QAction*>(name);
            QVERIFY(item);
            item->trigger(); // flips the tick and runs mniSkinClick, as a click does
        }
        QCOMPARE(IniHelper::ReadIniString("Main", "ActiveSkin", "<none>"), storedActive);
        QCOMPARE(IniHelper::ReadIniString("Main", "Skin", "<none>"), storedSkin);
        QCOMPARE(ticked(window), ticks);
        // Config.ini holds the bare caption, while the sheet is looked up with a suffix: "Wood"
        // becomes "Wood (internal)". An empty expectation stands for no sheet at all.
        const QString expectedSheet =
            shownSkin.isEmpty() ? QString() : Skins::StyleSheet(shownSkin + " (internal)");
        QCOMPARE(qApp->styleSheet(), expectedSheet);

        // The next start shows what was stored.
        TfrmMain next;
        // This window is never shown, so its ticks must be right once it is constructed. The
        // application's sheet is already set by the first window; the check after this one proves
        // that a second start does not change it.
        QCOMPARE(ticked(next), ticks);
        QCOMPARE(qApp->styleSheet(), expectedSheet);
    }

    // Every skin is a sheet of its own that Qt reads without a complaint and that changes the look
    // of the main window and of a secondary window that is already open.
    void everySkinRenders() {
        // Names a folder that receives one picture per skin and one of the plain look. When the
        // variable is unset the text is empty and nothing is saved.
        const QString shots = qEnvironmentVariable("LANTING_SKIN_SHOTS");
        // Qt only warns about a sheet it cannot parse; this turns such a warning into a failure.
        // It has to come before the first sheet is applied.
        QTest::failOnWarning(QRegularExpression("style ?sheet", QRegularExpression::CaseInsensitiveOption));
        TfrmMain window;
        // The size is fixed for all pictures: images of different sizes are never equal, so a
        // change of size would pass for a change of look.
        window.resize(1000, 640);
        TfrmHelp help(&window);
        window.show();
        help.show();
        auto* active = window.findChild<QAction*>("mniActiveSkin");
        // The window starts with the switch on when no keys are stored, so it is turned off for
        // the plain pictures and turned on again before the loop.
        if (active->isChecked())
            active->trigger();
        QVERIFY(qApp->styleSheet().isEmpty());
        QList<QImage> looks{window.grab().toImage()};
        QList<QImage> helpLooks{help.grab().toImage()};
        active->trigger();
        QSet<QString> sheets;
        for (const QString& name : Skins::Names()) {
            QAction* item = nullptr;
            // Searches by caption, because the object names leave out the blank: "Notes Sport"
            // belongs to mniNotesSport.
            for (QAction* candidate : window.findChild<QMenu*>("mniSkin")->actions())
                if (candidate->text() == name)
                    item = candidate;
            QVERIFY2(item, qPrintable(name));
            item->trigger();
            const QString sheet = Skins::StyleSheet(name + " (internal)");
            QVERIFY2(!sheet.isEmpty(), qPrintable(name));
            QCOMPARE(qApp->styleSheet(), sheet);
            sheets.insert(sheet);
            const QImage look = window.grab().toImage();
            // Compares with all earlier pictures, the plain one included, so two skins that look
            // alike fail even when their sheets differ.
            QVERIFY2(!looks.contains(look), qPrintable(name));
            looks << look;
            const QImage helpLook = help.grab().toImage();
            QVERIFY2(!helpLooks.contains(helpLook), qPrintable(name));
            helpLooks << helpLook;
            if (!shots.isEmpty())
                look.save(shots + "/" + name + ".png");
        }
        if (!shots.isEmpty())
            looks.first().save(shots + "/plain.png");
        // A set drops duplicates, so two names sharing one sheet would give nine. Adding or
        // removing a skin means changing this number.
        QCOMPARE(sheets.size(), 10);
    }

    // The lists drawn from their cells' kept pictures show the same pixels as painted anew, in the plain
    // look and in every skin.
    void listsFromPicturesLookPainted_data() { plainAndEverySkin(); }
    void listsFromPicturesLookPainted() {
        QFETCH(QString, skin);
        storeSkin(skin);
        const QDateTime now(QDate(2026, 3, 7), QTime(9, 5, 2));
        // Thirty receipts numbered S001 to S030, each with a guest name of its own, so that the
        // rows differ and a picture used for the wrong row shows.
        for (int n = 1; n <= 30; ++n) {
            ReceiptStore::ReceiptInput receipt =
                SampleReceiptInput(QStringLiteral("S%1").arg(n, 3, 10, QChar(u'0')));
            receipt.guests = {{QStringLiteral("客人%1").arg(n), "13800000000", "", "", "", "否"}};
            QVERIFY(ReceiptStore::AddReceipt(receipt, now).stored);
        }
        TfrmMain window;
        window.resize(1000, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Makes row 3 the current one, so the comparison also covers a row that is drawn as
        // current.
        window.receiptPanel()->historyGrid()->setRow(3);
        window.grab(); // makes the pictures
        const QImage fromPictures = window.grab().toImage();
        // Proves that the first grab left pictures to draw from. Without any, the comparison below
        // would set one fresh painting against another and say nothing.
        QVERIFY(window.receiptPanel()->historyGrid()->keptCellPictures() > 0);
        // With the pictures turned off in all lists of the window, the next grab has to paint the
        // cells anew.
        for (StringGrid* grid : window.findChildren<StringGrid*>())
            grid->setKeepsCellPictures(false);
        QVERIFY(window.grab().toImage() == fromPictures);
    }

    // Group captions show whole in the plain look and in every skin, the full-width brackets included.
    void groupCaptionsShowWhole_data() { plainAndEverySkin(); }
    void groupCaptionsShowWhole() {
        QFETCH(QString, skin);
        storeSkin(skin);
        TfrmMain window;
        window.show();
        // Makes sure the stored look is really in force; otherwise the captions would be measured
        // in the wrong one.
        QCOMPARE(qApp->styleSheet().isEmpty(), skin.isEmpty());
        // Gathers all captions that are cut, so that one run names them together instead of
        // stopping at the first.
        QStringList cut;
        for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
            if (box->title().isEmpty())
                continue;
            // QGroupBox keeps its own filling of this option protected, so it is built here.
            // initFrom brings only the general widget state; title, alignment and the parts to lay
            // out have to be added, or the style would not reserve the label's place.
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.textAlignment = box->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label =
                box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            const int needed = box->fontMetrics().horizontalAdvance(box->title());
            // An exact fit passes. A label 80 pixels wide for a caption of 96 would be listed with
            // "(80 < 96)".
            if (label.width() < needed)
                cut << QStringLiteral("%1 \"%2\" (%3 < %4)")
                           .arg(box->objectName(), box->title())
                           .arg(label.width())
                           .arg(needed);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // The total in capitals and in figures are read at every receipt: as drawn, their text stands out
    // from the box's background by at least 4.5:1 in the plain look and in every skin.
    void totalsAreReadable_data() { plainAndEverySkin(); }
    void totalsAreReadable() {
        QFETCH(QString, skin);
        storeSkin(skin);
        TfrmMain window;
        window.resize(1000, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList faint;
        for (const char* name : {"edtTotalBig", "edtTotal"}) {
            auto* box = window.findChild<QLineEdit*>(name);
            // The text is set directly, without a receipt, since an empty box has no glyphs to
            // measure. The two names share a beginning but are compared in full, so each box gets
            // its own kind of text.
            box->setText(QString::fromUtf8(qstrcmp(name, "edtTotal") == 0 ? "8888.88" : "捌仟捌佰捌拾捌元"));
            const QImage look = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Leaves out four pixels on each side, because a frame may stand out from the
            // background more than the text does and would then be measured instead.
            const double ratio = TextContrast(look, box->rect().adjusted(4, 4, -4, -4));
            if (ratio < 4.5)
                faint << QStringLiteral("%1 %2:1").arg(QString::fromLatin1(name)).arg(ratio, 0, 'f', 2);
        }
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(", ")));
    }

    // "Wood" is a real caption, yet without its suffix it has no sheet. The empty result for an
    // unknown name is what gives the plain look in the "Skin naming no item" row of skinMenu.
    void unknownNamesHaveNoSheet_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("caption without suffix") << "Wood";
        QTest::newRow("no such skin") << "Pink (internal)";
        QTest::newRow("empty") << "";
    }
    void unknownNamesHaveNoSheet() {
        QFETCH(QString, name);
        QVERIFY(Skins::StyleSheet(name).isEmpty());
    }
};

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
