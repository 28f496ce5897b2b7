// Language files and ApplyLanguage: which texts a language file replaces, and how its entries are
// read and written.
#include "app/ApplyLanguage.h"
#include "core/Dialogs.h"
#include "data/AppPaths.h"
#include "data/LanguageHelper.h"
#include "data/Settings.h"
#include "tests/support/DataTestCase.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The base name of the file is the language's name, the same text the CurrentLanguage setting
// holds.
QString languageFile(const QString& name) {
    return QDir(AppPaths::LanguageFolder()).filePath(name + ".ini");
}

// One control of every kind ApplyLanguage replaces, and some it must leave alone.
struct SampleWindow {
    // Owns the widgets below through Qt's parent chain, so the pointers are valid only as long as
    // this struct lives.
    QMainWindow window;
    QMenu* menu;
    QAction* item;
    QLabel *label, *plainText;
    QPushButton* button;
    QCheckBox* check;
    QRadioButton* radio;
    QGroupBox* group;
    QTabWidget* tabs;
    StringGrid* grid;
    QLineEdit* edit;
    QComboBox* combo;

    SampleWindow() {
        window.setWindowTitle(u"房间管理"_s);
        menu = window.menuBar()->addMenu(u"系统功能"_s);
        item = menu->addAction(u"备份数据"_s);
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        group = new QGroupBox(u"收据编辑"_s, central);
        auto* groupLayout = new QVBoxLayout(group);
        label = new QLabel(u"房间号"_s, group);
        // Same text as the label above, so only the property set next can explain a different
        // outcome.
        plainText = new QLabel(u"房间号"_s, group);
        plainText->setProperty("plainText", true);
        button = new QPushButton(u"增加"_s, group);
        button->setToolTip(u"增加一条记录"_s);
        check = new QCheckBox(u"美化界面"_s, group);
        radio = new QRadioButton(u"表格"_s, group);
        for (QWidget* w :
             {static_cast<QWidget*>(label), static_cast<QWidget*>(plainText), static_cast<QWidget*>(button),
              static_cast<QWidget*>(check), static_cast<QWidget*>(radio)})
            groupLayout->addWidget(w);
        tabs = new QTabWidget(central);
        // The page is made without a parent; addTab hands it to the tab widget.
        tabs->addTab(new QWidget, u"打印设置"_s);
        grid = new StringGrid(central);
        grid->setColCount(2);
        grid->setRowCount(2);
        grid->setCells(0, 0, u"序号"_s);
        grid->setCells(1, 0, u"房间号"_s);
        // The data cell repeats the header's text: the header has to change while this cell stays.
        grid->setCells(1, 1, u"房间号"_s);
        // The edit box and the drop-down item hold a text the language file does translate, so
        // finding it unchanged proves they were skipped, not that an entry was lacking.
        edit = new QLineEdit(u"房间号"_s, central);
        combo = new QComboBox(central);
        combo->addItem(u"房间号"_s);
        for (QWidget* w :
             {static_cast<QWidget*>(group), static_cast<QWidget*>(tabs), static_cast<QWidget*>(grid),
              static_cast<QWidget*>(edit), static_cast<QWidget*>(combo)})
            layout->addWidget(w);
        window.setCentralWidget(central);
    }
};

} // namespace

class TestLanguage : public DataTestCase {
    Q_OBJECT

    void prepare() override {
        // Clears the files of earlier tests. missingFileReplacesNothing relies on there being no
        // file for the current language, and languageList on finding just the names it writes
        // itself.
        QDir(AppPaths::LanguageFolder()).removeRecursively();
        Settings::Write(Settings::CurrentLanguage, u"测试"_s);
    }

private slots:
    void replacesEachKindOfText() {
        // An empty result means the file was not written; the test then stops here instead of
        // failing later on untranslated texts. Each entry has its own value, so a text put on the
        // wrong control shows up.
        QVERIFY(!TestFixture::WriteLanguageFile(
                     u"测试"_s, u"[Translations]\r\n房间管理=Rooms\r\n系统功能=System\r\n备份数据=Back up\r\n"
                                "收据编辑=Receipt\r\n房间号=Room\r\n增加=Add\r\n增加一条记录=Add a row\r\n"
                                "美化界面=Skins\r\n表格=Table\r\n打印设置=Printing\r\n序号=No.\r\n"_s)
                     .isEmpty());
        SampleWindow w;
        ApplyLanguage(&w.window);
        QCOMPARE(w.window.windowTitle(), u"Rooms"_s);
        QCOMPARE(w.menu->title(), u"System"_s);
        QCOMPARE(w.item->text(), u"Back up"_s);
        QCOMPARE(w.group->title(), u"Receipt"_s);
        QCOMPARE(w.label->text(), u"Room"_s);
        QCOMPARE(w.button->text(), u"Add"_s);
        QCOMPARE(w.button->toolTip(), u"Add a row"_s);
        QCOMPARE(w.check->text(), u"Skins"_s);
        QCOMPARE(w.radio->text(), u"Table"_s);
        QCOMPARE(w.tabs->tabText(0), u"Printing"_s);
        QCOMPARE(w.grid->Cells(0, 0), u"No."_s);
        QCOMPARE(w.grid->Cells(1, 0), u"Room"_s);
        // Not the kinds a language file changes: data cells, edit boxes, drop-down items, plain labels.
        QCOMPARE(w.grid->Cells(1, 1), u"房间号"_s);
        QCOMPARE(w.edit->text(), u"房间号"_s);
        QCOMPARE(w.combo->itemText(0), u"房间号"_s);
        QCOMPARE(w.plainText->text(), u"房间号"_s);
    }

    // Each row gives the text in the program, the one line under the section heading and the text
    // expected on the label. An empty entry leaves the section without any.
    void replacementRules_data() {
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no entry keeps the text") << u"房间号"_s << QString() << u"房间号"_s;
        // Trimming does not depend on a match: once a language file is there, the blanks go even
        // when no entry fits.
        QTest::newRow("no entry still trims") << u"  房间号 "_s << QString() << u"房间号"_s;
        QTest::newRow("blanks around the value go") << u"房间号"_s << u"房间号=  Room  "_s << u"Room"_s;
        QTest::newRow("empty value keeps the text") << u"房间号"_s << u"房间号="_s << u"房间号"_s;
        QTest::newRow("blank value keeps the text") << u"房间号"_s << u"房间号=   "_s << u"房间号"_s;
        // Only the first '=' separates, so this line has the key 房间号 and the value "a=b".
        QTest::newRow("'=' inside the value stays") << u"房间号"_s << u"房间号=a=b"_s << u"a=b"_s;
        // The entry has an empty key, so looking up an empty text would show "x".
        QTest::newRow("empty text is never looked up") << QString() << u"=x"_s << QString();
    }
    void replacementRules() {
        QFETCH(QString, builtIn);
        QFETCH(QString, entry);
        QFETCH(QString, shown);
        QVERIFY(!TestFixture::WriteLanguageFile(u"测试"_s, u"[Translations]\r\n"_s + entry + u"\r\n"_s)
                     .isEmpty());
        QWidget window;
        // The label is a child of the window, which deletes it at the end of the test.
        auto* label = new QLabel(builtIn, &window);
        ApplyLanguage(&window);
        QCOMPARE(label->text(), shown);
    }

    void missingFileReplacesNothing() {
        SampleWindow w;
        // With a file present these blanks would be trimmed, as replacementRules shows. That they
        // survive proves the text was not touched at all.
        w.label->setText(u" 房间号 "_s);
        ApplyLanguage(&w.window);
        QCOMPARE(w.label->text(), u" 房间号 "_s);
        QCOMPARE(w.window.windowTitle(), u"房间管理"_s);
    }

    void entriesInFileOrder() {
        QVERIFY(!TestFixture::WriteLanguageFile(
                     u"测试"_s, u"[Other]\r\nx=y\r\n[Translations]\r\n增加=Add\r\n公式=a=b\r\n空白=   \r\n"_s)
                     .isEmpty());
        // Sorted by code point, 公式 would come before 增加, so this checks the file's order, and x
        // from the other section must not appear. The entry with a blank value keeps its place
        // with an empty text, so keys and values still match by index.
        QCOMPARE(LanguageHelper::GetLanguageKeys(), (QStringList{u"增加"_s, u"公式"_s, u"空白"_s}));
        QCOMPARE(LanguageHelper::GetLanguageValues(), (QStringList{u"Add"_s, u"a=b"_s, QString()}));
        // The setting is read at each call: naming a language without a file empties both lists at
        // once, with no reload.
        Settings::Write(Settings::CurrentLanguage, u"没有这个文件"_s);
        QVERIFY(LanguageHelper::GetLanguageKeys().isEmpty());
        QVERIFY(LanguageHelper::GetLanguageValues().isEmpty());
    }

    void writesOnlyExistingEntries() {
        QVERIFY(!TestFixture::WriteLanguageFile(u"测试"_s, u"[Translations]\r\n增加=Add\r\n"_s).isEmpty());
        QVERIFY(
            LanguageHelper::WriteLanguageText(LanguageHelper::kTranslationsSection, u"增加"_s, u"新增"_s));
        QCOMPARE(LanguageHelper::GetLanguageValues(), QStringList{u"新增"_s});
        // A key that is not in the file gives false, and the next line checks that it was not
        // added either.
        QVERIFY(!LanguageHelper::WriteLanguageText(LanguageHelper::kTranslationsSection, u"删除"_s, u"x"_s));
        QCOMPARE(LanguageHelper::GetLanguageKeys(), QStringList{u"增加"_s});
        QFile::setPermissions(languageFile(u"测试"_s), QFileDevice::ReadOwner);
        // Some users, root among them, can write in spite of the permission bits. The call below
        // would then succeed, so the test is skipped.
        if (QFileInfo(languageFile(u"测试"_s)).isWritable())
            QSKIP("running as a user who can write read-only files");
        QVERIFY(!LanguageHelper::WriteLanguageText(LanguageHelper::kTranslationsSection, u"增加"_s, u"y"_s));
    }

    void languageList() {
        QVERIFY(!TestFixture::WriteLanguageFile(u"English"_s, u"[Translations]\r\n"_s).isEmpty());
        QVERIFY(!TestFixture::WriteLanguageFile(u"简体中文"_s, u"[Translations]\r\n"_s).isEmpty());
        // The two files written above have already created the folder. This one lacks the .ini
        // extension and must stay out of the list.
        QFile(QDir(AppPaths::LanguageFolder()).filePath(u"readme.txt"_s)).open(QIODevice::WriteOnly);
        QStringList names = LanguageHelper::GetLanguageList();
        // Sorted because the test does not depend on the order in which the folder is read.
        names.sort();
        QCOMPARE(names, (QStringList{u"English"_s, u"简体中文"_s}));
    }

    // Qt's own buttons follow the language file's name; an unknown name keeps Simplified Chinese.
    void qtTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("save");
        QTest::newRow("简体中文") << u"简体中文"_s << u"保存"_s;
        QTest::newRow("繁體中文") << u"繁體中文"_s << u"儲存"_s;
        QTest::newRow("English") << u"English"_s << u"Save"_s;
        QTest::newRow("a clerk's own language file") << u"前台用语"_s << u"保存"_s;
    }
    void qtTextsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, save);
        // Loads a starting language first. The 繁體中文 row starts from English and the English row
        // from Chinese, so both pass only if the second call really replaces the texts of the
        // first.
        QVERIFY(Dialogs::LoadQtTranslations(u"繁體中文"_s == language ? QLocale(QLocale::English)
                                                                      : QLocale(QLocale::Chinese)));
        QVERIFY(Dialogs::LoadQtTranslations(LanguageHelper::QtLocaleFor(language)));
        // Made after the translations are loaded, so that its button gets the new text. The box
        // need not be shown for that.
        QMessageBox box(QMessageBox::Question, u"t"_s, u"t"_s, QMessageBox::Save);
        QCOMPARE(box.button(QMessageBox::Save)->text(), save);
    }
};

// Supplies a main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
