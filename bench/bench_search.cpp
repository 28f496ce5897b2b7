// The history's search box at a million receipts with two guests each, on the real main window: a search
// typed and entered until the list shows its first page, beside raw SQLite running the same count and first
// page on one kept connection to a copy of the file with the same page cache, rounds alternating.
// The size defaults to 1 000 000 receipts. Runs offscreen unless a platform is set.
#include "app/GlobalHelper.h"
#include "bench/BenchLoad.h"
#include "bench/BenchSqlite.h"
#include "data/ADOHelper.h"
#include "data/EngineConnection.h"
#include "data/Settings.h"
#include "receipts/HistoryModel.h"
#include "receipts/ReceiptLists.h"
#include "receipts/ReceiptPanel.h"
#include "shell/TfrmMain.h"
#include "tests/support/DialogScript.h"
#include "tests/support/TestFixture.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

// kRuns is odd, so median() has a true middle value. kGuestsEach is also the multiplier that
// numbers guests: with g running from 1 to kGuestsEach, n * kGuestsEach + g gives each guest of
// each receipt a different k.
constexpr int kRuns = 7, kGuestsEach = 2;
const char16_t kSurnames[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
// Both literals are indexed modulo their character count, 20 and 36, so the terminating zero is
// never picked.
const char16_t kGiven[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉宇浩然文博志";

// Guest g of receipt n: a name of a surname and two given characters, a phone and an ID number that
// differ from guest to guest.
QString guestName(int n, int g) {
    // For n = 500017, g = 1, k is 1000035: surname index 15 (郭), then 50001 % 36 = 33 (文) and 1388
    // % 36 = 20 (刚), giving 郭文刚. Whole names come round again after 20 * 36 * 36 = 25920 guests,
    // so at large sizes a name search finds several receipts.
    const int k = n * kGuestsEach + g;
    const int given = int(std::size(kGiven)) - 1;
    return QString(QChar(kSurnames[k % 20])) + QChar(kGiven[(k / 20) % given]) +
           QChar(kGiven[(k / 20 / given) % given]);
}
QByteArray guestPhone(int n, int g) {
    // 64 bits are needed because the product passes the range of int: k = 1000035 gives
    // 7919277165, which is cut to 919277165 and becomes 13919277165. 7919 shares no factor with
    // 1000000000, so phones stay distinct for k below that modulus.
    const qint64 k = qint64(n) * kGuestsEach + g;
    return "13" + QByteArray::number((k * 7919) % 1000000000).rightJustified(9, '0');
}
// Always 18 characters: 4 fixed, 8 from the middle number and 6 padded. k = 3 gives
// 330119500104314187. The middle part simply counts up, so it need not be a calendar date.
QByteArray guestID(int n, int g) {
    const qint64 k = qint64(n) * kGuestsEach + g;
    return "3301" + QByteArray::number(19500101 + k % 500000) +
           QByteArray::number((k * 104729) % 1000000).rightJustified(6, '0');
}
// Zero padding to seven digits makes text order equal number order up to 9999999, which the "order
// by ReceiptNO desc" in rawSearch relies on.
QByteArray number(int n) {
    return QByteArray::number(n).rightJustified(7, '0');
}

void fillDatabase(const QString& file, int size) {
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so the file must already exist, and the inserts below
    // need its tables to be there too.
    check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    // One transaction around all rows; committing every insert on its own would make the fill far
    // slower.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* main = nullptr;
    sqlite3_stmt* guest = nullptr;
    check(sqlite3_prepare_v2(db,
                             "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, CheckIn, "
                             "CheckOut, Payee, Total, TotalBig, Remark) values (?, ?, ?, '200', "
                             "'2020-01-01 14:00:00', '2020-01-02 12:00:00', '管理员', 360, "
                             "'叁佰陆拾零元零角零分', '安静的房间')",
                             -1, &main, nullptr),
          db);
    check(
        sqlite3_prepare_v2(db,
                           "insert into tb_ReceiptDetail ([index], ReceiptNO, Name, Phone, IDCard, PlateNo, "
                           "Address, VIP) values (?, ?, ?, ?, ?, '浙A12345', '浙江省杭州市', '否')",
                           -1, &guest, nullptr),
        db);
    const QDate start(2015, 1, 1);
    for (int n = 1; n <= size; ++n) {
        const QByteArray no = number(n);
        // 300 receipts share a day, so a million of them spread over 3333 days from the start
        // date.
        const QByteArray date =
            (start.addDays(n / 300).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00"))
                .toUtf8();
        // Rooms run from 101 to 400, so one receipt in 300 has any given room; room 205 belongs to
        // n = 104, 404, 704 and so on.
        const QByteArray room = QByteArray::number(101 + n % 300);
        sqlite3_bind_text(main, 1, no.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(main, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(main, 3, room.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(main), db);
        // A stepped statement must be reset before its parameters can be bound again for the next
        // row.
        sqlite3_reset(main);
        for (int g = 1; g <= kGuestsEach; ++g) {
            const QByteArray name = guestName(n, g).toUtf8(), phone = guestPhone(n, g), id = guestID(n, g);
            sqlite3_bind_int(guest, 1, g);
            sqlite3_bind_text(guest, 2, no.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(guest, 3, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(guest, 4, phone.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(guest, 5, id.constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(guest), db);
            sqlite3_reset(guest);
        }
    }
    // Statements are finalized before sqlite3_close, which otherwise refuses with SQLITE_BUSY and
    // leaves the connection open.
    sqlite3_finalize(main);
    sqlite3_finalize(guest);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The same work as the list: the receipts found once, named by number when few, then the first page in
// the list's own order (and the count for the group's title when too many to name).
int rawSearch(sqlite3* db, const QString& typed) {
    QByteArray where = " where " + ReceiptLists::SearchCondition(typed).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // Asking for one row more than kNamedFound is enough to tell "few" from "too many" without
    // reading every match.
    check(sqlite3_prepare_v2(db,
                             "select ReceiptNO from tb_ReceiptMain" + where + " limit " +
                                 QByteArray::number(HistoryModel::kNamedFound + 1),
                             -1, &stmt, nullptr),
          db);
    QByteArrayList numbers;
    // The column's text is valid only until the next step, so it is copied into a QByteArray at
    // once. Quoting it plainly works because fillDatabase writes receipt numbers made of digits
    // alone.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        numbers << "'" + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "'";
    sqlite3_finalize(stmt);
    // When few were found, their number is already the count, and the page query can look them up
    // by ReceiptNO instead of evaluating the search condition again. With none found there is no
    // page to read.
    if (numbers.size() <= HistoryModel::kNamedFound) {
        if (numbers.isEmpty())
            return 0;
        where = " where ReceiptNO in (" + numbers.join(',') + ")";
    } else {
        // The count is run for its cost alone; its result is not used.
        readAll(db, "select count(*) from tb_ReceiptMain" + where);
    }
    return readAll(db, "select ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Total, Deposit, Payee, "
                       "Remark from tb_ReceiptMain" +
                           where + " order by ReceiptNO desc limit " +
                           QByteArray::number(HistoryModel::kPageRows));
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; with seven
// values the result is the fourth smallest.
double median(QVector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    // Has to happen before QApplication is constructed, since Qt picks its platform plugin there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TestFixture fixture;
    DialogScript& script = DialogScript::Install();
    GlobalHelper::CurrentRealName = QStringLiteral("管理员");
    GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    Settings::Write(Settings::ReceiptListFilter, 0);
    QElapsedTimer timer;
    timer.start();
    fillDatabase(fixture.databaseFile(), size);
    std::fprintf(stderr, "filled %d receipts in %.0f ms\n", size, double(timer.elapsed()));
    // The raw side on a copy of the file, so that neither side's reads fill the other's cache.
    const QString rawFile = fixture.databaseFile() + QStringLiteral(".raw");
    // QFile::copy does not overwrite, so a leftover copy would make it fail. The copy is taken
    // after fillDatabase has committed and closed its connection.
    QFile::remove(rawFile);
    if (!QFile::copy(fixture.databaseFile(), rawFile))
        return 1;
    sqlite3* rawDb = nullptr;
    check(sqlite3_open_v2(rawFile.toUtf8().constData(), &rawDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr),
          rawDb);
    // A negative cache_size is a size in KiB, not a number of pages.
    readAll(rawDb, "PRAGMA cache_size = -" + QByteArray::number(ADOHelper::Engine::kFileCacheKiB));
    // Makes SQLite open the file and read the schema now, so the first timed raw search does not
    // pay for it.
    readAll(rawDb, "select count(*) from sqlite_master");

    TfrmMain window;
    window.resize(1280, 900);
    window.show();
    QApplication::processEvents();
    StringGrid* grid = window.receiptPanel()->historyGrid();
    // Looked up by object name; findChild returns null when no child has that name and type, so
    // these strings must follow the window's own names.
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("edtHistorySearch"));
    auto* group = window.findChild<QGroupBox*>(QStringLiteral("grpHistory"));
    // A receipt near the middle of the table, 500017 at the default size. It exists only if size
    // is at least 33, and the searches below take their typed texts from it.
    const int mid = size / 2 + 17;
    const QList<std::pair<const char*, QString>> searches{
        {"receipt number", QString::fromLatin1(number(mid))},
        {"room", QStringLiteral("205")},
        {"guest name part", guestName(mid, 1).mid(1)},
        {"whole guest name", guestName(mid, 2)},
        {"phone, last 4", QString::fromLatin1(guestPhone(mid, 1).right(4))},
        {"whole phone", QString::fromLatin1(guestPhone(mid, 2))},
        {"ID number, last 6", QString::fromLatin1(guestID(mid, 1).right(6))},
        {"whole ID number", QString::fromLatin1(guestID(mid, 2))},
        {"no match", QStringLiteral("欧阳不在")},
    };
    std::printf("\n%d receipts, %d guests each (median of %d, rounds alternating; load %s)\n", size,
                kGuestsEach, kRuns, SystemLoad().constData());
    std::printf("%-20s %-20s %8s %10s %10s %7s\n", "search", "typed", "found", "now ms", "raw ms", "ratio");
    for (const auto& [figure, typed] : searches) {
        QVector<double> now, raw;
        QString title;
        int rawRows = 0;
        for (int i = 0; i < kRuns; ++i) {
            box->clear(); // back to the whole list, outside the measured time
            QApplication::processEvents();
            box->setText(typed);
            QElapsedTimer t;
            t.start();
            QTest::keyClick(box, Qt::Key_Return);
            // repaint() paints synchronously, so the measured time includes drawing the first page
            // and not just scheduling it.
            grid->viewport()->repaint();
            now << double(t.nsecsElapsed()) / 1e6;
            title = group->title();
            t.restart();
            rawRows = rawSearch(rawDb, typed);
            raw << double(t.nsecsElapsed()) / 1e6;
        }
        // Takes what follows the first full-width colon of the group's title, less its last
        // character: a title ending in "：3333）" gives 3333.
        const QString found = title.section(QChar(u'：'), 1).chopped(1);
        // min(rawRows, 1) is 0 or 1, because rawRows counts only the first page while the title
        // holds the whole count. The two are therefore not compared for equality: if raw found
        // something, the list must report at least one receipt and show text in its first data
        // row.
        if (found.toInt() < std::min(rawRows, 1) || (rawRows > 0 && grid->Cells(1, 1).isEmpty())) {
            std::fprintf(stderr, "%s: the list shows %s, raw found %d\n", figure, qPrintable(title), rawRows);
            return 1;
        }
        // The goal is printed for the reader only; a slower median does not change the exit code.
        std::printf("%-20s %-20s %8s %10.1f %10.1f %7.2f   goal under 200 ms\n", figure, qPrintable(typed),
                    qPrintable(found), median(now), median(raw), median(now) / median(raw));
    }
    sqlite3_close(rawDb);
    // A message collected by the dialog script during the run makes the benchmark exit with 1,
    // even though the figures are already printed.
    if (!script.messages.isEmpty()) {
        std::fprintf(stderr, "unexpected messages: %s\n", qPrintable(script.texts().join(u'|')));
        return 1;
    }
    return 0;
}
