// The receipts path with ten years of receipts and more, six guest rows each. Times the history list's
// load ("全部单据") at 10 000, 100 000, 300 000 and 1 000 000 receipts and the add flow with six guests
// including its list reload at 100 000 and 300 000, on the real main window, each beside the same rows
// done in raw SQLite on one open connection; then the duplicate-number test. "memory" as the argument
// instead prints the resident size after login with 100 000 receipts and after each of ten adds.
// Runs offscreen unless a platform is set.
#include "app/GlobalHelper.h"
#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "data/Settings.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptPanel.h"
#include "receipts/ReceiptStore.h"
#include "shell/TfrmMain.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kGuestsEach = 6, kRuns = 5;
// 收据编号 (numbers), 开单日期 (dates), 房费 (money), 收款人 and 收据备注 (texts).
constexpr int kSortedColumns[] = {1, 2, 6, 8, 9};

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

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

// Fetches every row of the history's statement and reads every column as text: the floor for a load.
int rawFetch(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, "select * from tb_ReceiptMain order by ReceiptNO desc", -1, &stmt, nullptr),
          db);
    const int columns = sqlite3_column_count(stmt);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            sqlite3_column_text(stmt, c);
            bytes += size_t(sqlite3_column_bytes(stmt, c));
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    return bytes > 0 ? rows : -1;
}

// The raw counterpart of one add: the same main row and six guests in one transaction, then the list.
void rawAdd(sqlite3* db, int n) {
    const QByteArray number = "X" + QByteArray::number(n);
    QByteArray sql =
        "BEGIN; insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, CheckOut, "
        "Payee, Total, TotalBig, Remark) values ('" +
        number +
        "', '2016-08-28 10:00:00', '101', '200', '2016-08-28 14:00:00', '2016-08-29 12:00:00', "
        "'管理员', 360.00, '叁佰陆拾零元零角零分', '');";
    for (int g = 1; g <= kGuestsEach; ++g)
        sql += "insert into tb_ReceiptDetail ([index], ReceiptNO, Name) values (" + QByteArray::number(g) +
               ", '" + number + "', 'guest');";
    sql += "COMMIT;";
    check(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), db);
    rawFetch(db);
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

long residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) / (1024 * 1024) : -1;
}

void prepareSettings() {
    GlobalHelper::CurrentRealName = QStringLiteral("管理员");
    GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    Settings::Write(Settings::ReceiptListFilter, 0);
    Settings::Write(Settings::ReceiptNOPreCustom, QString());
    Settings::Write(Settings::ReceiptNOPreDate, QStringLiteral("0"));
    Settings::Write(Settings::ReceiptNOBeginNum, QStringLiteral("2000001"));
}

int memoryRun() {
    TestFixture fixture;
    DialogScript& script = DialogScript::Install();
    prepareSettings();
    fillDatabase(fixture.databaseFile(), 0, 100000, 100000);
    std::printf("resident before login: %ld MiB\n", residentMiB());
    TfrmMain window;
    window.resize(1280, 900);
    window.show();
    QApplication::processEvents();
    std::printf("resident after login with 100000 receipts listed: %ld MiB (goal under 130)\n",
                residentMiB());
    auto* add = window.findChild<QPushButton*>(QStringLiteral("btnOnlyAdd"));
    for (int i = 1; i <= 10; ++i) {
        fillEditor(window);
        add->click();
        QApplication::processEvents();
        std::printf("  after add and reload %2d: %ld MiB (goal under 150)\n", i, residentMiB());
    }
    return script.messages.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "memory") == 0)
        return memoryRun();
    // The sizes can be given as arguments (smaller sets for a profiler).
    QList<int> sizes{10000, 100000, 300000, 1000000};
    if (argc > 1) {
        sizes.clear();
        for (int a = 1; a < argc; ++a)
            sizes << std::atoi(argv[a]);
    }
    TestFixture fixture;
    DialogScript& script = DialogScript::Install();
    prepareSettings();

    std::unique_ptr<TfrmMain> window;
    // The raw side at its best: one open connection without locking, its schema read. It is open only
    // around its own runs: another connection to the same file in the process makes every open and
    // close of the layer dearer, and the program never keeps one.
    const QByteArray file = fixture.databaseFile().toUtf8();
    const auto raw = [&](auto&& work) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        work(db);
        sqlite3_close(db);
    };
    int stored = 0, added = 0;
    struct Line {
        int receipts;
        double load, raw, loadCpu, rawCpu, add = 0, rawAdd = 0, duplicate = 0;
    };
    QList<Line> lines;
    struct SortLine {
        QString title, time;
    };
    QList<SortLine> sortLines;
    for (const int size : sizes) {
        QElapsedTimer timer;
        timer.start();
        fillDatabase(fixture.databaseFile(), stored, size, 300000);
        std::fprintf(stderr, "filled to %d receipts in %.0f ms\n", size, ms(timer));
        stored = size;
        if (!window) {
            window = std::make_unique<TfrmMain>();
            window->resize(1280, 900);
            window->show(); // the first load happens here
            QApplication::processEvents();
        }
        ReceiptPanel* panel = window->receiptPanel();
        Timings loads, raws;
        for (int i = 0; i < kRuns; ++i) {
            loads.measure([&] { panel->LoadReceiptList(); });
            QApplication::processEvents(); // paint between runs, outside the timing
            raw([&](sqlite3* db) {
                raws.measure([&] {
                    if (rawFetch(db) != stored + added)
                        std::exit(1);
                });
            });
        }
        if (panel->historyGrid()->RowCount() != stored + added + 1) {
            std::fprintf(stderr, "the list holds %d rows\n", panel->historyGrid()->RowCount() - 1);
            return 1;
        }
        Line line{size, median(loads.wall), median(raws.wall), median(loads.cpu), median(raws.cpu)};
        if (size == 100000) {
            // A click on a column title, as the clerk sorts the list; each column twice, both ways.
            StringGrid* grid = panel->historyGrid();
            for (const int column : kSortedColumns) {
                Timings sorts;
                for (const Qt::SortOrder order :
                     {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder})
                    sorts.measure([&] {
                        grid->sortRows(column, order);
                        grid->viewport()->repaint();
                    });
                sortLines << SortLine{grid->Cells(column, 0), sorts.text()};
            }
        }
        if (size == 100000 || size == 300000) {
            Timings adds, rawAdds;
            auto* add = window->findChild<QPushButton*>(QStringLiteral("btnOnlyAdd"));
            for (int i = 0; i < kRuns; ++i) {
                fillEditor(*window);
                QApplication::processEvents();
                adds.measure([&] { add->click(); });
                QApplication::processEvents();
                raw([&](sqlite3* db) { rawAdds.measure([&] { rawAdd(db, added); }); });
                added += 2;
            }
            line.add = median(adds.wall);
            line.rawAdd = median(rawAdds.wall);
            Timings duplicates;
            const QString probe = ADOHelper::Quoted(QStringLiteral("0%1").arg(size / 2, 6, 10, QChar(u'0')));
            for (int i = 0; i < 21; ++i)
                duplicates.measure([&] {
                    if (!ADOHelper::Exists(QStringLiteral("tb_ReceiptMain"), QStringLiteral("ReceiptNO"),
                                           probe, true))
                        std::exit(1);
                });
            line.duplicate = median(duplicates.wall);
        }
        lines << line;
    }
    if (!script.messages.isEmpty()) {
        std::fprintf(stderr, "unexpected messages: %s\n", qPrintable(script.texts().join(u'|')));
        return 1;
    }

    std::printf(
        "History 全部单据 (median of %d; raw = the same rows fetched in raw SQLite on one connection)\n",
        kRuns);
    std::printf("%10s %12s %12s %7s %9s %14s\n", "receipts", "layer ms", "raw ms", "ratio", "CPU ratio",
                "µs per receipt");
    for (const Line& l : lines)
        std::printf("%10d %12.1f %12.1f %7.2f %9.2f %14.3f\n", l.receipts, l.load, l.raw, l.load / l.raw,
                    l.loadCpu / l.rawCpu, l.load * 1000 / l.receipts);
    const auto at = [&](int n) {
        for (const Line& l : lines)
            if (l.receipts == n)
                return l.load / n;
        return 0.0;
    };
    if (at(100000) > 0 && at(1000000) > 0)
        std::printf("time per receipt at 1 000 000 / at 100 000: %.2f (goal at most 1.3)\n",
                    at(1000000) / at(100000));
    if (!sortLines.isEmpty()) {
        std::printf("\nSort by a column title at 100 000 receipts, with the repaint (median of 3; goal under "
                    "300 ms)\n");
        for (const SortLine& l : sortLines)
            std::printf("  %-10s %s\n", qPrintable(l.title), qPrintable(l.time));
    }
    std::printf(
        "\nAdd with six guests and list reload (goal within 2x); duplicate-number test (goal under 1 ms)\n");
    std::printf("%10s %12s %12s %7s %14s\n", "receipts", "add ms", "raw ms", "ratio", "duplicate ms");
    for (const Line& l : lines)
        if (l.add > 0)
            std::printf("%10d %12.1f %12.1f %7.2f %14.3f\n", l.receipts, l.add, l.rawAdd, l.add / l.rawAdd,
                        l.duplicate);
    return 0;
}
