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

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() > 1) {
        err << "用法：encipher-password [程序目录] < 密码文件\n";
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
