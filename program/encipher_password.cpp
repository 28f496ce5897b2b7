// Writes the server password as Config.ini holds it (section "postgresql", key Password): enciphered
// for DecryptString with the DecryptKey of the program's Config.ini. The password is read from standard
// input, so it stays out of the command line and the shell's history:
//     build/encipher-password [program folder] < file-with-the-password
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>

namespace {

const char kUsage[] =
    "Usage: lanting-receipt-encipher-password [FOLDER] < password-file\n"
    "Prints the password read from standard input enciphered with the DecryptKey of FOLDER/Data/Config.ini\n"
    "(without FOLDER: of the data folder lanting-receipt itself uses), for the Password key of section\n"
    "[postgresql] in Config.ini.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n";

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments == QStringList{QStringLiteral("--help")} ||
        arguments == QStringList{QStringLiteral("-h")}) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (arguments == QStringList{QStringLiteral("--version")} ||
        arguments == QStringList{QStringLiteral("-v")}) {
        std::fputs("lanting-receipt-encipher-password " LANTING_VERSION "\n", stdout);
        return 0;
    }
    // An option is never a folder: "--help" among other words is a mistake, not a folder's name.
    if (arguments.size() > 1 || (!arguments.isEmpty() && arguments.first().startsWith(QLatin1Char('-')))) {
        err << "用法：lanting-receipt-encipher-password [程序目录] < 密码文件（--help 显示说明）\n";
        return 2;
    }
    if (!arguments.isEmpty())
        AppPaths::SetProgramFolder(arguments.first());
    else // the data folder the program itself would use
        AppPaths::SetDataFolder(AppPaths::ChooseDataFolder({}));
    if (!QFileInfo(AppPaths::ConfigFile()).isReadable()) {
        err << QStringLiteral("找不到配置文件：%1\n").arg(AppPaths::ConfigFile());
        return 1;
    }
    const QString password = QTextStream(stdin).readLine(); // without its "\n" or "\r\n"
    const int firstOffset = int(QRandomGenerator::system()->bounded(256));
    const std::optional<QString> enciphered =
        ADOHelper::EncryptString(password, Settings::Read(Settings::DecryptKey), firstOffset);
    if (!enciphered) {
        err << "密码为空，或含有无法加密的字符（只能使用英文字母、数字和西文符号），或 DecryptKey "
               "含有这样的字符。\n";
        return 1;
    }
    QTextStream(stdout) << *enciphered << '\n';
    return 0;
}
