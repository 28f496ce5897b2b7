// The shipped language files cover every text of every window: a window text that a file lacks would
// stay in Simplified Chinese in that language.
#include "app/TfrmLogin.h"
#include "app/TfrmSetPassword.h"
#include "data/IniFile.h"
#include "data/LanguageHelper.h"
#include "data/Settings.h"
#include "program/LanguageTexts.h"
#include "shell/WindowCatalog.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/ClickableImage.h"
#include "widgets/StringGrid.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QtTest>

using namespace Qt::StringLiterals;

// Checks the shipped language files in two ways: as data, against texts collected from real
// windows, and in use, by building the windows in English and measuring or reading them.
// initTestCase() fills windowTexts once, and the coverage test looks up each of those texts in
// each file. The tests that build English windows make their own fixture and must store the
// language before they construct a window. Most failures are gathered in a list first, so one run
// names all the entries or controls concerned.
class TestLanguageFiles : public QObject {
    Q_OBJECT

    QStringList windowTexts;

    // Points into the source tree, so the tests read the files as they are kept there, not a copy
    // in a fixture's folder.
    static QString shipped(const QString& name) {
        return QDir(TestFixture::sourceDir()).filePath(u"shipped/Language/"_s + name + u".ini"_s);
    }

private slots:
    // Runs once before the tests. The fixture and windows end with this function; only the
    // collected strings are kept.
    void initTestCase() {
        TestFixture fixture;
        DialogScript::Install();
        TfrmLogin login;
        TfrmSetPassword password(true);
        TfrmMain mainWindow;
        mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));
        windowTexts = CollectWindowTexts(QList<QWidget*>{&login, &password} + AllWindows(mainWindow));
        // Guards the coverage test, which would pass with nothing to look up if the collection
        // came back empty.
        QVERIFY(windowTexts.size() > 50);
    }

    void everyTextHasAnEntry_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("简体中文") << u"简体中文"_s;
        QTest::newRow("繁體中文") << u"繁體中文"_s;
        QTest::newRow("English") << u"English"_s;
    }
    void everyTextHasAnEntry() {
        QFETCH(QString, language);
        IniFile file(shipped(language));
        QCOMPARE(file.load(), IniFile::LoadStatus::Loaded);
        QStringList missing;
        for (const QString& text : windowTexts) {
            // The Simplified Chinese text is itself the key. An entry that holds only spaces
            // counts as missing too.
            const std::optional<QString> value = file.value(LanguageHelper::kTranslationsSection, text);
            if (!value || value->trimmed().isEmpty())
                missing << text;
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"missing in "_s + language + u": "_s + missing.join(u" | "_s)));
    }

    void simplifiedMapsEachTextToItself() {
        IniFile file(shipped(u"简体中文"_s));
        QCOMPARE(file.load(), IniFile::LoadStatus::Loaded);
        // Walks the file's own keys, so entries that no window text uses are checked as well.
        for (const QString& key : file.keys(LanguageHelper::kTranslationsSection))
            QCOMPARE(file.value(LanguageHelper::kTranslationsSection, key).value_or(QString()), key);
    }

    void englishHasNoChineseLeft() {
        IniFile file(shipped(u"English"_s));
        QCOMPARE(file.load(), IniFile::LoadStatus::Loaded);
        // Matches characters of the Han script only. Full-width punctuation such as ： is not part
        // of it and would pass.
        static const QRegularExpression han(u"\\p{Han}"_s);
        QStringList untranslated;
        for (const QString& key : file.keys(LanguageHelper::kTranslationsSection))
            if (han.match(file.value(LanguageHelper::kTranslationsSection, key).value_or(QString()))
                    .hasMatch())
                untranslated << key;
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u" | "_s)));
    }

    // English captions are longer than Chinese ones: every caption, column title and tab of every
    // window still shows whole, and every window still fits a 1366×768 screen.
    void englishCaptionsShowWhole() {
        TestFixture fixture;
        DialogScript::Install();
        // Has to precede the windows below, which are to be built with English captions.
        Settings::Write(Settings::CurrentLanguage, u"English"_s);
        TfrmLogin login;
        TfrmSetPassword password(true);
        TfrmMain mainWindow;
        mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));
        QStringList cut;
        for (QWidget* window : QList<QWidget*>{&login, &password} + AllWindows(mainWindow)) {
            window->show();
            // Showing a window posts layout requests. Until they are delivered, the widths read
            // below are not the final ones.
            QCoreApplication::sendPostedEvents(); // lay the window out
            for (const QWidget* control : window->findChildren<QWidget*>()) {
                const QString text = CaptionOf(control);
                // findChildren() also descends into child windows; their controls are left to
                // their own turn. isVisibleTo() leaves out controls that stay hidden even when the
                // window is shown.
                if (text.isEmpty() || control->window() != window || !control->isVisibleTo(window))
                    continue;
                int widest = 0;
                // A caption with line breaks needs the width of its longest line: lines of 40 and
                // 70 pixels need 70, not 110.
                for (const QString& line : text.split(u'\n'))
                    widest = std::max(widest, control->fontMetrics().horizontalAdvance(line));
                // Two limits apply: the size hint includes frame and padding, while the text width
                // still catches a control whose hint is smaller than its caption.
                if (control->width() < control->minimumSizeHint().width() || control->width() < widest)
                    cut << u"%1.%2 \"%3\" (%4 < %5)"_s.arg(window->objectName(), control->objectName(), text)
                               .arg(control->width())
                               .arg(control->minimumSizeHint().width());
            }
            // The owner test sits in the loop condition, so a grid of another window gets no pass
            // at all.
            for (const StringGrid* grid : window->findChildren<StringGrid*>())
                for (int col = 0; grid->window() == window && col < grid->ColCount(); ++col) {
                    const QString title = grid->Cells(col, 0);
                    // Row 0 holds the titles. A title 50 pixels wide needs a column of at least
                    // 56.
                    const int needed = grid->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 6;
                    if (!grid->isColHidden(col) && grid->ColWidth(col) < needed)
                        cut << u"%1.%2 column \"%3\" (%4 < %5)"_s
                                   .arg(window->objectName(), grid->objectName(), title)
                                   .arg(grid->ColWidth(col))
                                   .arg(needed);
                }
            for (const QTabBar* tabs : window->findChildren<QTabBar*>())
                for (int i = 0; tabs->window() == window && i < tabs->count(); ++i)
                    if (tabs->tabRect(i).width() < tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
                        cut << u"%1 tab \"%2\""_s.arg(window->objectName(), tabs->tabText(i));
            // Takes the larger value in each direction, since a window cannot shrink below either
            // its layout's need or its set minimum.
            const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize());
            // The largest minimum size allowed is 1350×688: 1366 − 16 wide and 768 − 40 − 40 high.
            if (minimum.width() > 1366 - 16 || minimum.height() > 768 - 40 - 40)
                cut << u"%1 needs %2×%3"_s.arg(window->objectName())
                           .arg(minimum.width())
                           .arg(minimum.height());
            window->hide();
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"\n"_s)));
    }

    // Texts that are no window captions: the login window's drawn buttons, its password hint, the
    // statistics' show styles and the help window's version, which is the main caption's.
    void englishBeyondWindowCaptions() {
        TestFixture fixture;
        DialogScript::Install();
        // Taken before the language is changed. The temporary window is gone after this statement,
        // so the picture is kept as a QImage of its own.
        const QImage chineseLogin =
            TfrmLogin().findChild<ClickableImage*>(u"imgLogin"_s)->picture().toImage();
        Settings::Write(Settings::CurrentLanguage, u"English"_s);
        TfrmLogin login;
        QCOMPARE(login.findChild<ClickableImage*>(u"imgLogin"_s)->toolTip(), u"Log in"_s);
        QCOMPARE(login.findChild<ClickableImage*>(u"imgExit"_s)->toolTip(), u"Close"_s);
        // The caption is drawn into the picture, where no text can be read back, so the test asks
        // for a different image.
        QVERIFY(login.findChild<ClickableImage*>(u"imgLogin"_s)->picture().toImage() != chineseLogin);
        QCOMPARE(login.findChild<QLineEdit*>(u"edtPWD"_s)->placeholderText(), u"No password at first"_s);

        TfrmMain mainWindow;
        mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));
        QStringList styles;
        const QList<QComboBox*> boxes =
            mainWindow.secondaryWindows().StatReceipt->findChildren<QComboBox*>(u"cbbShowStyle"_s);
        // Also protects boxes[0] below: a failed QCOMPARE returns before the list is indexed.
        QCOMPARE(boxes.size(), 1);
        for (int i = 0; i < boxes[0]->count(); ++i)
            styles << boxes[0]->itemText(i);
        // The order counts as well as the words. The outer parentheses keep the macro from
        // splitting the braced list at its commas.
        QCOMPARE(styles, (QStringList{u"Figures"_s, u"Bar chart"_s, u"Pie chart"_s, u"Line chart"_s,
                                      u"Area chart"_s, u"Point chart"_s}));
        QCOMPARE(mainWindow.windowTitle(), u"Lanting Receipts V20160905"_s);
        const QLabel* version = mainWindow.secondaryWindows().Help->findChild<QLabel*>(u"lblVersion"_s);
        // The same version stands in the main window's title, so both expectations change
        // together.
        QCOMPARE(version->text(), u"Version V20160905"_s);
    }

private:
    // Gives the text that must fit on the control's width, or an empty string for controls the
    // caller is to skip.
    static QString CaptionOf(const QWidget* control) {
        // A word-wrapped label can break its text over several lines, so comparing its full length
        // with the width would report false cuts.
        if (const auto* label = qobject_cast<const QLabel*>(control))
            return label->wordWrap() ? QString() : label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            return button->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(control))
            return group->title();
        return {};
    }
};

// Widgets need a QApplication, which this macro creates; the guiless variant would not do here.
QTEST_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
