// Writes the shipped language files from the texts the real windows have: "简体中文.ini" maps every
// text to itself, "繁體中文.ini" maps it to OpenCC's Taiwan form (s2twp), and "English.ini" keeps the
// translations it already holds and lists texts still without one. Run by hand after a window's
// texts change:  build/make-language-files <source>/shipped/Language
#include "app/TfrmLogin.h"
#include "app/TfrmSetPassword.h"
#include "data/AppPaths.h"
#include "data/IniFile.h"
#include "data/LanguageHelper.h"
#include "data/Settings.h"
#include "program/LanguageTexts.h"
#include "shell/WindowCatalog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {

QString header(const QString& language) {
    return QStringLiteral(
               "; 澜汀收据 language file: %1. Each key is a text as the windows show it, the value "
               "the text shown instead.\r\n[Translations]\r\n")
        .arg(language);
}

bool writeFile(const QString& path, const QString& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(content.toUtf8());
    return file.error() == QFile::NoError;
}

QString entries(const QStringList& keys, const QStringList& values) {
    QString body;
    for (qsizetype i = 0; i < keys.size(); ++i)
        body += keys[i] + QLatin1Char('=') + values[i] + QStringLiteral("\r\n");
    return body;
}

QStringList toTraditional(const QStringList& texts) {
    QProcess opencc;
    opencc.start(QStringLiteral("opencc"), {QStringLiteral("-c"), QStringLiteral("s2twp.json")});
    if (!opencc.waitForStarted())
        return {};
    opencc.write(texts.join(QLatin1Char('\n')).toUtf8() + '\n');
    opencc.closeWriteChannel();
    opencc.waitForFinished(-1);
    QStringList lines = QString::fromUtf8(opencc.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (lines.size() > texts.size())
        lines.resize(texts.size());
    if (lines.size() != texts.size())
        return {};
    // Phrases the Taiwan conversion renders in a sense this program does not mean, found by reading
    // the generated file over: 权限 (a user's rights) is 權限 here, not 許可權 (a file's permissions).
    static const QList<std::pair<QString, QString>> slips{
        {QStringLiteral("許可權"), QStringLiteral("權限")},
    };
    for (QString& line : lines)
        for (const auto& [wrong, right] : slips)
            line.replace(wrong, right);
    return lines;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-language-files <shipped/Language folder of the sources>\n");
        return 2;
    }
    const QDir target(QString::fromLocal8Bit(argv[1]));

    // The windows are made in a scratch program folder whose language names no file, so every text
    // is met as built in.
    QTemporaryDir scratch;
    QDir(scratch.path()).mkpath(QStringLiteral("Data"));
    QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Data/Data.mdb")),
                QDir(scratch.path()).filePath(QStringLiteral("Data/Data.mdb")));
    AppPaths::SetProgramFolder(scratch.path());
    Settings::Write(Settings::CurrentLanguage, QStringLiteral("-"));

    TfrmLogin login;
    TfrmSetPassword password(true);
    TfrmMain mainWindow;
    mainWindow.setSecondaryWindows(CreateSecondaryWindows(mainWindow));
    const QStringList texts = CollectWindowTexts(QList<QWidget*>{&login, &password} + AllWindows(mainWindow));

    const QStringList traditional = toTraditional(texts);
    if (traditional.isEmpty()) {
        std::fprintf(stderr, "opencc (Debian package opencc) is needed for the Traditional Chinese file\n");
        return 1;
    }
    IniFile english(target.filePath(QStringLiteral("English.ini")));
    english.load();
    QStringList englishValues;
    int missing = 0;
    for (const QString& text : texts) {
        const std::optional<QString> known = english.value(LanguageHelper::kTranslationsSection, text);
        englishValues << known.value_or(text);
        if (!known) {
            ++missing;
            std::fprintf(stderr, "English.ini: no translation yet for %s\n", qPrintable(text));
        }
    }

    const bool written = writeFile(target.filePath(QStringLiteral("简体中文.ini")),
                                   header(QStringLiteral("简体中文")) + entries(texts, texts)) &&
                         writeFile(target.filePath(QStringLiteral("繁體中文.ini")),
                                   header(QStringLiteral("繁體中文")) + entries(texts, traditional)) &&
                         writeFile(target.filePath(QStringLiteral("English.ini")),
                                   header(QStringLiteral("English")) + entries(texts, englishValues));
    std::printf("%lld texts, %d without an English translation\n", static_cast<long long>(texts.size()),
                missing);
    return written ? 0 : 1;
}
