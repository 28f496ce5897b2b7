// A second desk for the restore race tests: works on the program folder given as its argument, saves
// receipts as told line by line on standard input, and says on standard output what came of each.
//   save NO          AddReceipt of the sample receipt numbered NO
//   insert NO        one insert statement outside a transaction
//   hold             a read statement that stops inside itself until the next input line
//   holdsave NO      AddReceipt's kind of write transaction that stops inside itself after its insert
//   loop PREFIX FILE saves PREFIX1, PREFIX2, ... until FILE exists
// Each save answers "stored NO" or "failed NO <why>"; a hold says "holding" when it stops and "held"
// when its statement is over.
#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "tests/support/DialogScript.h"
#include "tests/support/SampleReceipt.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <sqlite3.h>
#include <string>

namespace {

DialogScript* script = nullptr;

// hold(): says "holding" and waits, inside the statement that called it, for a line on standard input.
void hold(sqlite3_context* context, int, sqlite3_value**) {
    std::puts("holding");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    sqlite3_result_int(context, 1);
}

int addHold(sqlite3* db, const char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(db, "hold", 0, SQLITE_UTF8, nullptr, hold, nullptr, nullptr);
}

void tell(const QString& number, bool stored) {
    const QString why = stored ? QString() : script->texts().join(QStringLiteral(" | ")).simplified();
    std::printf("%s %s%s\n", stored ? "stored" : "failed", qPrintable(number),
                qPrintable(why.isEmpty() ? why : QStringLiteral(" ") + why));
    std::fflush(stdout);
    script->clear();
}

bool save(const QString& number) {
    const auto outcome = ReceiptStore::AddReceipt(SampleReceiptInput(number), QDateTime::currentDateTime());
    if (!outcome.refusal.isEmpty())
        script->messages.append({Dialogs::MessageKind::Tip, QString(), outcome.refusal});
    return outcome.stored;
}

bool holdInsideTransaction(const QString& number) {
    return ADOHelper::RunInTransaction(
        QStringLiteral("holdsave"), ADOHelper::kAccess, [&](ADOHelper::Transaction& transaction) {
            transaction.Exec(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO) values (%1)")
                                 .arg(ADOHelper::Quoted(number)));
            ResultSet rows;
            transaction.Query(rows, QStringLiteral("select hold() as h"));
            return true;
        });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: restore_desk PROGRAM_FOLDER\n", stderr);
        return 2;
    }
    AppPaths::SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    script = &DialogScript::Install();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(addHold));
    GlobalHelper::CurrentUserName = QStringLiteral("desk");
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0), number = words.value(1);
        if (command == QLatin1String("save")) {
            tell(number, save(number));
        } else if (command == QLatin1String("insert")) {
            tell(number,
                 ADOHelper::ExecInsert(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO) values (%1)")
                                           .arg(ADOHelper::Quoted(number)),
                                       ADOHelper::kAccess));
        } else if (command == QLatin1String("hold")) {
            ResultSet rows;
            ADOHelper::GetQuery(
                rows, QStringLiteral("select (select count(*) from tb_ReceiptMain) as n, hold() as h"),
                ADOHelper::kAccess);
            std::puts(rows.isOpen() ? "held" : "hold failed");
            std::fflush(stdout);
        } else if (command == QLatin1String("holdsave")) {
            tell(number, holdInsideTransaction(number));
        } else if (command == QLatin1String("loop")) {
            for (int i = 1; !QFileInfo::exists(words.value(2)); ++i)
                tell(number + QString::number(i), save(number + QString::number(i)));
            std::puts("done");
            std::fflush(stdout);
        } else if (command == QLatin1String("quit")) {
            break;
        }
    }
    return 0;
}
