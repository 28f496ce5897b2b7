// The shipped language files cover every text of every window: a window text that a file lacks would
// stay in Simplified Chinese in that language.
#include "app/TfrmLogin.h"
#include "data/IniFile.h"
#include "data/LanguageHelper.h"
#include "program/LanguageTexts.h"
#include "program/WindowCatalog.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestLanguageFiles : public QObject {
    Q_OBJECT

    QStringList windowTexts;

    static QString shipped(const QString& name) {
        return QDir(TestFixture::sourceDir()).filePath(u"Data/Language/"_s + name + u".ini"_s);
    }

private slots:
    void initTestCase() {
        TestFixture fixture;
        DialogScript::Install();
        TfrmLogin login;
        TfrmMain mainWindow;
        mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));
        windowTexts = CollectWindowTexts(QList<QWidget*>{&login} + AllWindows(mainWindow));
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
        for (const QString& key : file.keys(LanguageHelper::kTranslationsSection))
            QCOMPARE(file.value(LanguageHelper::kTranslationsSection, key).value_or(QString()), key);
    }

    void englishHasNoChineseLeft() {
        IniFile file(shipped(u"English"_s));
        QCOMPARE(file.load(), IniFile::LoadStatus::Loaded);
        static const QRegularExpression han(u"\\p{Han}"_s);
        QStringList untranslated;
        for (const QString& key : file.keys(LanguageHelper::kTranslationsSection))
            if (han.match(file.value(LanguageHelper::kTranslationsSection, key).value_or(QString()))
                    .hasMatch())
                untranslated << key;
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u" | "_s)));
    }
};

QTEST_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
