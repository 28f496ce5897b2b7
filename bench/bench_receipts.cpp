// The receipts path with ten years of receipts and more, six guest rows each, on the real main window.
// Each figure stands beside a raw reference doing the same database work in SQLite on one kept
// connection to a copy of the file, rounds alternating: the history list's reload (count and the first page),
// a click on a column title (the first page in that order), and a save click until the list shows the new
// receipt (duplicate test, rows, audit row, counter, then the list's count and first page). Sizes default to
// 100 000 and 1 000 000 receipts. "memory N..." starts the program's own start-up path with the login
// in a child process per size and prints its steady resident size and its peak during saves.
// Runs offscreen unless a platform is set.
#include "app/GlobalHelper.h"
#include "app/TfrmLogin.h"
#include "bench/BenchLoad.h"
#include "bench/BenchSqlite.h"
#include "data/ADOHelper.h"
#include "data/AppPaths.h"
#include "data/EngineConnection.h"
#include "data/Settings.h"
#include "program/StartUp.h"
#include "receipts/HistoryModel.h"
#include "receipts/ReceiptPanel.h"
#include "shell/TfrmMain.h"
#include "shell/WindowCatalog.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kGuestsEach = 6, kRuns = 7, kPage = HistoryModel::kPageRows;
// 开单日期 (dates), 房费 (money), 收款人 (texts), and the number again.
constexpr int kSortedColumns[] = {2, 6, 8, 1};
const char* const kSortedFields[] = {"ReceiptDate", "Total", "Payee", "ReceiptNO"};

// Adds receipts numbered from + 1 to to; guest rows only up to withGuestsUpTo, since the history list
// never reads them.
void fillDatabase(const QString& file, int from, int to, int withGuestsUpTo) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* main = nullptr;
    sqlite3_stmt* guest = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, "
              "Payee, Total, TotalBig, TotalBig9, TotalBig8, TotalBig7, TotalBig6, TotalBig5, TotalBig4, "
              "TotalBig3, TotalBig2, TotalBig1, Remark) values (?, ?, ?, '200', ?, ?, '管理员', ?, "
              "'叁佰陆拾零元零角零分', '', '', '', '', '', '陆', '叁', '零', '零', '安静的房间')",
              -1, &main, nullptr),
          db);
    check(sqlite3_prepare_v2(
              db,
              "insert into tb_ReceiptDetail ([index], ReceiptNO, Name, Phone, IDCard, PlateNo, Address, "
              "VIP) values (?, ?, ?, '13800000000', '330102199001011234', '浙A12345', '浙江省杭州市', '否')",
              -1, &guest, nullptr),
          db);
    const QDate start(2015, 1, 1);
    for (int n = from + 1; n <= to; ++n) {
        const QByteArray number = QByteArray::number(n).rightJustified(7, '0');
        const QDate day = start.addDays(n / 100);
        const QByteArray date =
            (day.toString(QStringLiteral("yyyy-MM-dd")) +
             QStringLiteral(" %1:%2:00").arg(n % 24, 2, 10, QChar(u'0')).arg(n % 60, 2, 10, QChar(u'0')))
                .toUtf8();
        const QByteArray checkIn =
            (day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 14:00:00")).toUtf8();
        const QByteArray checkOut =
            (day.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 12:00:00")).toUtf8();
        const QByteArray room = QByteArray::number(101 + n % 300);
        sqlite3_bind_text(main, 1, number.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(main, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(main, 3, room.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(main, 4, checkIn.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(main, 5, checkOut.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(main, 6, 120.0 * (1 + n % 5));
        check(sqlite3_step(main), db);
        sqlite3_reset(main);
        for (int g = 1; g <= kGuestsEach && n <= withGuestsUpTo; ++g) {
            const QByteArray name = QStringLiteral("客人%1").arg(g).toUtf8();
            sqlite3_bind_int(guest, 1, g);
            sqlite3_bind_text(guest, 2, number.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(guest, 3, name.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(guest), db);
            sqlite3_reset(guest);
        }
    }
    sqlite3_finalize(main);
    sqlite3_finalize(guest);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// What the list needs from the database after a reload or a click on a column title: the count for the
// group's title, the place of the highlighted receipt in the new order (its value, then the rows before
// it, counted along the order's index) and the first page in the list's order.
int rawListPage(sqlite3* db, const char* field, const char* direction, const QByteArray& highlighted) {
    readAll(db, "select count(*) from tb_ReceiptMain");
    const bool byNumber = qstrcmp(field, "ReceiptNO") == 0;
    const QByteArray key = "'" + highlighted + "'";
    const QByteArray before = qstrcmp(direction, "desc") == 0 ? " > " : " < ";
    const QByteArray value =
        QByteArray("(select ") + field + " from tb_ReceiptMain where ReceiptNO = " + key + ")";
    readAll(db, QByteArray("select ReceiptNO, ") + field + " from tb_ReceiptMain where ReceiptNO = " + key);
    if (byNumber) {
        readAll(db, "select count(*) from tb_ReceiptMain where ReceiptNO" + before + key);
    } else {
        readAll(db, QByteArray("select count(*) from tb_ReceiptMain where ") + field + before + value);
        readAll(db, QByteArray("select count(*) from tb_ReceiptMain where ") + field + " = " + value +
                        " and ReceiptNO" + before + key);
    }
    return readAll(db, QByteArray("select ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, Deposit, "
                                  "Payee, Remark, ") +
                           field + " || '' from tb_ReceiptMain order by " + field + " " + direction +
                           (byNumber ? QByteArray() : QByteArray(", ReceiptNO ") + direction) + " limit " +
                           QByteArray::number(kPage));
}

// The database work of one save: the duplicate test, the receipt with six guests, the read-back for the
// audit row and the audit row in one transaction, the counter written to the settings file as the layer
// writes it, then the list's count and first page.
void rawSave(sqlite3* db, int n, const QString& configFile, const QByteArray& highlighted) {
    const QByteArray number = "0R" + QByteArray::number(n).rightJustified(6, '0');
    QByteArray sql = "BEGIN IMMEDIATE;";
    check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db);
    readAll(db, "select ReceiptNO from tb_ReceiptMain where ReceiptNO = '" + number + "'");
    sql = "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, Payee, "
          "Total, "
          "TotalBig, TotalBig9, TotalBig8, TotalBig7, TotalBig6, TotalBig5, TotalBig4, TotalBig3, TotalBig2, "
          "TotalBig1, Remark) values ('" +
          number +
          "', '2026-08-28 10:00:00', '101', '200', '2026-08-28 14:00:00', '2026-08-29 12:00:00', '管理员', "
          "360.00, '叁佰陆拾零元零角零分', '', '', '', '', '', '叁', '陆', '零', '零', '');";
    for (int g = 1; g <= kGuestsEach; ++g)
        sql +=
            "insert into tb_ReceiptDetail ([index], ReceiptNO, Name, Phone, IDCard, PlateNo, Address, VIP) "
            "values (" +
            QByteArray::number(g) + ", '" + number +
            "', '客人', '13800000000', '330102199001011234', '浙A12345', '浙江省杭州市', '是');";
    check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db);
    readAll(db, "select * from tb_ReceiptMain where ReceiptNO = '" + number + "'");
    readAll(db, "select * from tb_ReceiptDetail where ReceiptNO = '" + number + "' order by ID");
    sql = "insert into tb_AuditLog (LogTime, UserName, Operation, Target, OldValue, NewValue) values "
          "('2026-08-28 10:00:00', 'admin', 'add', '" +
          number + "', '', '" + QByteArray(900, 'x') + "'); COMMIT;";
    check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db);
    QFile config(configFile);
    QByteArray text = config.open(QIODevice::ReadOnly) ? config.readAll() : QByteArray();
    config.close();
    text += ' ';
    QSaveFile out(configFile + QStringLiteral(".raw"));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        std::exit(1);
    rawListPage(db, "ReceiptNO", "desc", highlighted);
}

double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time, and the CPU time of this thread: on a busy machine the second shows the work itself.
struct Timings {
    QVector<double> wall, cpu;
    template <class F> void measure(F&& work) {
        QElapsedTimer timer;
        const double cpuStart = cpuMs();
        timer.start();
        work();
        wall << ms(timer);
        cpu << cpuMs() - cpuStart;
    }
    QString text() const {
        return QStringLiteral("%1 ms (CPU %2 ms)").arg(median(wall), 0, 'f', 1).arg(median(cpu), 0, 'f', 1);
    }
};

void fillEditor(TfrmMain& window) {
    auto* panel = window.receiptPanel();
    window.findChild<QComboBox*>(QStringLiteral("cbbRoomNo"))->setEditText(QStringLiteral("101"));
    window.findChild<QLineEdit*>(QStringLiteral("edtCharge"))->setText(QStringLiteral("120"));
    window.findChild<QComboBox*>(QStringLiteral("cbbDays"))->setEditText(QStringLiteral("3"));
    window.findChild<QLineEdit*>(QStringLiteral("edtDeposit"))->setText(QStringLiteral("200"));
    for (int r = 1; r <= 6; ++r) {
        const QStringList cells{QStringLiteral("客人%1").arg(r),      QStringLiteral("13800000000"),
                                QStringLiteral("330102199001011234"), QStringLiteral("浙A12345"),
                                QStringLiteral("浙江省杭州市"),       QStringLiteral("是")};
        for (int c = 0; c < cells.size(); ++c)
            panel->guestGrid()->setCells(c + 1, r, cells[c]);
    }
}

QByteArray statusField(const char* name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed();
    return "?";
}
double statusMiB(const char* name) {
    return double(statusField(name).split(' ').value(0).toLong()) / 1024.0;
}
// Starts the peak over again, so that VmHWM then tells the highest resident size of what follows.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void prepareSettings() {
    GlobalHelper::CurrentRealName = QStringLiteral("管理员");
    GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    Settings::Write(Settings::ReceiptListFilter, 0);
    Settings::Write(Settings::ReceiptNOPreCustom, QString());
    Settings::Write(Settings::ReceiptNOPreDate, QStringLiteral("0"));
    Settings::Write(Settings::ReceiptNOBeginNum, QStringLiteral("2000001"));
}

// The program's start as its main function does it, the login answered as a clerk would: then the steady
// resident size, and the peak of each of ten saves against it.
int memoryChild(const QString& dataDir) {
    QTimer login;
    QObject::connect(&login, &QTimer::timeout, [&login] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("TfrmLogin") && window->isVisible()) {
                window->findChild<QComboBox*>(QStringLiteral("cbUserName"))
                    ->setCurrentText(QStringLiteral("admin"));
                auto* password = window->findChild<QLineEdit*>(QStringLiteral("edtPWD"));
                password->clear();
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(password, &enter);
                login.stop();
            }
    });
    login.start(50);
    if (!StartUp::PrepareDataFolder(dataDir) || !StartUp::UpgradeDatabase() || !ShowLogin())
        return 1;
    TfrmMain window;
    window.setObjectName(QStringLiteral("TfrmMain"));
    window.setSecondaryWindows(CreateSecondaryWindows(window));
    window.resize(1280, 900);
    window.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const double steady = statusMiB("VmRSS:");
    std::printf("%10s %14.1f %14.1f",
                qPrintable(window.findChild<QGroupBox*>(QStringLiteral("grpHistory"))->title()), steady,
                statusMiB("VmHWM:"));
    auto* add = window.findChild<QPushButton*>(QStringLiteral("btnOnlyAdd"));
    double peak = 0, after = 0;
    for (int i = 0; i < 10; ++i) {
        fillEditor(window);
        QApplication::processEvents();
        resetPeak();
        add->click();
        QApplication::processEvents();
        peak = std::max(peak, statusMiB("VmHWM:"));
        after = statusMiB("VmRSS:");
    }
    std::printf(" %14.1f %14.1f %7.2f\n", peak, after, peak / steady);
    return 0;
}

int memoryRun(const QStringList& arguments, const QString& self) {
    QList<int> sizes{0, 100000, 1000000};
    if (!arguments.isEmpty()) {
        sizes.clear();
        for (const QString& a : arguments)
            sizes << a.toInt();
    }
    std::printf(
        "Memory through the program's start and login (MiB; load %s); goal: steady at 1 000 000 at most "
        "110, peak during a save at most 1.2 x steady\n",
        SystemLoad().constData());
    std::printf("%10s %10s %14s %14s %14s %14s %7s\n", "receipts", "title", "steady RSS", "peak at login",
                "peak in saves", "RSS after", "ratio");
    for (const int size : sizes) {
        TestFixture fixture;
        prepareSettings();
        fillDatabase(fixture.databaseFile(), 0, size, std::min(size, 300000));
        std::printf("%10d ", size);
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(self, {QStringLiteral("memory-child"), fixture.dataFolder()});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
    }
    return 0;
}

// One round of each side per turn, so that a change in the machine's load meets both.
template <class A, class B> void alternate(Timings& a, Timings& b, A&& layer, B&& raw) {
    for (int i = 0; i < kRuns; ++i) {
        a.measure(layer);
        raw(b);
    }
}

void printLine(const char* figure, const Timings& now, const Timings& reference, const char* goal) {
    std::printf("%-34s %10.1f %10.1f %7.2f   %s\n", figure, median(now.wall), median(reference.wall),
                median(now.wall) / median(reference.wall), goal);
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("memory-child"))
        return memoryChild(arguments.value(1));
    if (arguments.value(0) == QLatin1String("memory"))
        return memoryRun(arguments.mid(1), QApplication::applicationFilePath());
    QList<int> sizes{100000, 1000000};
    if (!arguments.isEmpty()) {
        sizes.clear();
        for (const QString& a : arguments)
            sizes << a.toInt();
    }
    TestFixture fixture;
    DialogScript& script = DialogScript::Install();
    prepareSettings();
    // The raw side at its best: a copy of the file, so that neither side's writes empty the other's
    // cache, on one connection kept for the size, with the layer's page cache and its schema read.
    const QString rawFile = fixture.databaseFile() + QStringLiteral(".raw");
    sqlite3* rawDb = nullptr;
    const auto openRaw = [&] {
        sqlite3_close(rawDb);
        QFile::remove(rawFile);
        if (!QFile::copy(fixture.databaseFile(), rawFile))
            std::exit(1);
        check(sqlite3_open_v2(rawFile.toUtf8().constData(), &rawDb,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
              rawDb);
        readAll(rawDb, "PRAGMA cache_size = -" + QByteArray::number(ADOHelper::Engine::kFileCacheKiB));
        readAll(rawDb, "select count(*) from sqlite_master");
    };
    const auto raw = [&](Timings& timings, auto&& work) { timings.measure([&] { work(rawDb); }); };
    std::unique_ptr<TfrmMain> window;
    int stored = 0, rawSaves = 0;
    for (const int size : sizes) {
        QElapsedTimer timer;
        timer.start();
        fillDatabase(fixture.databaseFile(), stored, size, 300000);
        std::fprintf(stderr, "filled to %d receipts in %.0f ms\n", size, ms(timer));
        stored = size;
        openRaw();
        if (!window) {
            window = std::make_unique<TfrmMain>();
            window->resize(1280, 900);
            window->show();
            QApplication::processEvents();
        }
        ReceiptPanel* panel = window->receiptPanel();
        StringGrid* grid = panel->historyGrid();
        const auto highlighted = [grid] { return grid->Cells(1, grid->Row()).toUtf8(); };
        std::printf("\n%d receipts (median of %d, rounds alternating; load %s)\n", size, kRuns,
                    SystemLoad().constData());
        std::printf("%-34s %10s %10s %7s   %s\n", "figure", "now ms", "raw ms", "ratio", "goal");

        Timings reloads, rawReloads;
        alternate(
            reloads, rawReloads,
            [&] {
                panel->LoadReceiptList();
                grid->viewport()->repaint();
            },
            [&](Timings& t) {
                raw(t, [&](sqlite3* db) { rawListPage(db, "ReceiptNO", "desc", highlighted()); });
            });
        printLine("list reload (count, first page)", reloads, rawReloads, "");

        for (size_t i = 0; i < std::size(kSortedColumns); ++i) {
            Timings sorts, rawSorts;
            int turn = 0;
            alternate(
                sorts, rawSorts,
                [&] {
                    grid->sortRows(kSortedColumns[i], turn % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
                    grid->viewport()->repaint();
                },
                [&](Timings& t) {
                    raw(t, [&](sqlite3* db) {
                        rawListPage(db, kSortedFields[i], turn % 2 ? "asc" : "desc", highlighted());
                    });
                    ++turn;
                });
            const QByteArray title = "sort by " + grid->Cells(kSortedColumns[i], 0).toUtf8();
            printLine(title.constData(), sorts, rawSorts, "");
        }
        grid->sortRows(0, Qt::AscendingOrder); // the list's own order, newest number first

        Timings saves, rawSaveTimes;
        auto* add = window->findChild<QPushButton*>(QStringLiteral("btnOnlyAdd"));
        auto* number = window->findChild<QLineEdit*>(QStringLiteral("edtReceiptNO"));
        for (int i = 0; i < kRuns; ++i) {
            fillEditor(*window);
            QApplication::processEvents();
            const QString expected = number->text();
            saves.measure([&] {
                add->click();
                grid->viewport()->repaint();
            });
            if (grid->Cells(1, 1) != expected) {
                std::fprintf(stderr, "the list does not show %s first\n", qPrintable(expected));
                return 1;
            }
            raw(rawSaveTimes,
                [&](sqlite3* db) { rawSave(db, ++rawSaves, fixture.configFile(), highlighted()); });
        }
        printLine("save click -> list updated", saves, rawSaveTimes, "at most 100 ms at 1M, 1.5x");
    }
    sqlite3_close(rawDb);
    if (!script.messages.isEmpty()) {
        std::fprintf(stderr, "unexpected messages: %s\n", qPrintable(script.texts().join(u'|')));
        return 1;
    }
    return 0;
}
