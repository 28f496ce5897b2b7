// The two statistics windows, offscreen: the switches and the show style they share through the
// configuration, the export buttons and the chart per show style, the guests of a clicked receipt,
// and exports written, read back, refused and stopped.
#include "tests/stats/StatFixture.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"

#include "app/GlobalHelper.h"
#include "data/Settings.h"
#include "stats/StatConditionsPanel.h"
#include "stats/TfrmStatReceipt.h"
#include "stats/TfrmStatSale.h"
#include "widgets/StringGrid.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXYSeries>
#include <QXmlStreamReader>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// Finds a control by object name and type at any depth below the window. A missing one ends the
// whole test program through qFatal(), so callers use the result without a null check. Renaming a
// control or changing its class therefore stops the tests here.
template <class T> T* child(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The fixed size gives the tests the same layout each time, and waiting for exposure means that
// the clicks which follow meet a window already on screen. A failed QVERIFY returns from this
// helper only; the calling test goes on with the failure recorded.
void showWindow(QWidget* window) {
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Every switch off except none: the fixture's receipts all count.
void untickAll(QWidget* window) {
    for (const char* name :
         {"chkReceiptDate", "chkReceiptNO", "chkRoomNo", "chkCheckIn", "chkCheckOut", "chkPayee"}) {
        // Only a ticked box is clicked, so all six end up off whatever the settings file said
        // before.
        QCheckBox* box = child<QCheckBox>(window, name);
        // The click goes 5 pixels from the left edge, onto the tick itself. The middle of a box
        // stretched wider than its label would lie outside the area that reacts.
        if (box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    }
}

// Reads one entry of a zip archive whole, which is how the xlsx and docx exports are looked into.
// An archive that does not open, a missing entry and a short read all give an empty array, so the
// caller's comparison of the content fails.
QByteArray zipEntry(const QString& path, const char* name) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        // The size from zip_stat() is that of the unpacked data, so the buffer fits the entry and
        // one zip_fread() must fill it completely. Anything less clears the data, and half an
        // entry is never handed on.
        data.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(archive, name, 0);
        if (!f || zip_fread(f, data.data(), st.size) != zip_int64_t(st.size))
            data.clear();
        // The entry is closed before its archive, and only if it was opened.
        if (f)
            zip_fclose(f);
    }
    zip_close(archive);
    return data;
}

struct SheetCell {
    QString type; // "n" for a number (no t attribute), "s" or "inlineStr" for a text
    QString value;
};

// Cells of the first worksheet by reference ("G2"), shared and inline strings resolved.
QHash<QString, SheetCell> sheetCells(const QString& path) {
    // A cell of type "s" holds only an index into this list, so the strings are collected in
    // document order first. Reading with the child elements joins a text split into several
    // formatted runs. Without such an entry the reader stops at once and the list stays empty.
    QStringList shared;
    QXmlStreamReader strings(zipEntry(path, "xl/sharedStrings.xml"));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"si")
            shared << strings.readElementText(QXmlStreamReader::IncludeChildElements);
    QHash<QString, SheetCell> cells;
    QXmlStreamReader sheet(zipEntry(path, "xl/worksheets/sheet1.xml"));
    // The reference and type stand on the c element while the value comes in a v or is element
    // inside it, so both are remembered until that element is reached. A cell without a value gets
    // no entry in the result.
    QString ref, type;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (sheet.name() == u"c") {
            ref = sheet.attributes().value("r").toString();
            type = sheet.attributes().value("t").toString();
            // In the worksheet format a cell without a t attribute is a number. Naming it "n" lets
            // the tests tell an amount from a text that merely looks like one.
            if (type.isEmpty())
                type = QStringLiteral("n");
        } else if (sheet.name() == u"v") {
            const QString v = sheet.readElementText();
            // For a shared string the number in v is looked up: type "s" with 3 gives shared[3].
            // An index outside the list gives an empty text. For other types the value is taken as
            // written.
            cells.insert(ref, {type, type == u"s" ? shared.value(v.toInt()) : v});
        } else if (sheet.name() == u"is") { // texts written inline
            cells.insert(ref, {type, sheet.readElementText(QXmlStreamReader::IncludeChildElements)});
        }
    }
    return cells;
}

// The rows of the page's table, each cell's text with its markup removed.
QVector<QStringList> htmlRows(const QString& path) {
    QFile file(path);
    // A page that cannot be opened gives no rows, which then differs from the grid it is compared
    // with.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(file.readAll());
    QVector<QStringList> rows;
    // The lazy match ends each row at its own closing tag, where a greedy one would run on to the
    // last row of the page. The dot must also match line breaks because a row may span several
    // lines.
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<t[hd][^>]*>(.*?)</t[hd]>"));
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QStringList cells;
        const QString inner = r.next().captured(1);
        for (auto c = cell.globalMatch(inner); c.hasNext();)
            cells << c.next().captured(1);
        rows << cells;
    }
    return rows;
}

// Row 0 of the grid is its header. The default includes it, which suits comparing a whole export,
// and from = 1 leaves the data rows alone.
QVector<QStringList> gridRows(const StringGrid* grid, int from = 0) {
    QVector<QStringList> rows;
    for (int r = from; r < grid->RowCount(); ++r)
        rows << grid->rowTexts(r);
    return rows;
}

// rows data rows of made-up sales under the grid's header.
void fillLargeGrid(StringGrid* grid, int rows) {
    QVector<QStringList> data;
    data.reserve(rows);
    // The figures vary from row to row but follow from the row number: row 1000 has the amount
    // 3.50, because 1000 % 997 is 3, and the count 6, because 1000 % 7 is 6.
    for (int r = 1; r <= rows; ++r)
        data.append({QString::number(r), QStringLiteral("房%1").arg(r),
                     QString::number(r % 997 + 0.5, 'f', 2), QStringLiteral("100"), QString::number(r % 7),
                     QStringLiteral("12.25")});
    grid->setRows(std::move(data));
}

} // namespace

// The tests drive the windows through clicks and control names. The script object takes the place
// of the dialogs: it answers a file dialog from fileAnswers and records the names proposed and the
// messages shown. A test that ends without messages therefore checks that nothing was reported to
// the user.
class TestStatWindows : public DataTestCase {
    Q_OBJECT

    void prepare() override {
        // The tests below rely on these four receipts, newest first: X1%_ with 80.25, A002 with
        // 150.00, A001 with 200.00 and b003 with 300.00, 730.25 in all. Changing one means
        // changing the expected rows, charts and exports as well.
        StatFixture::AddReceipts(*fixture);
        // Guests' identity numbers show whole to administrators only.
        GlobalHelper::CurrentPower = GlobalHelper::kPowerAdministrator;
    }

private slots:
    void gridsAndDefaults() {
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        QCOMPARE(receipts.windowTitle(), QString("收据统计"));
        // Until 统计 is pressed the grid holds its header and nothing else, not even a total row.
        QCOMPARE(gridRows(receipts.sgMain()),
                 (QVector<QStringList>{{"序号", "收据编号", "开单日期", "入住房号", "入住日期", "退房日期",
                                        "房费金额", "收款人", "收据备注"}}));
        const QList<int> widths{50, 100, 150, 100, 150, 150, 100, 100, 100};
        for (int c = 0; c < widths.size(); ++c)
            QCOMPARE(receipts.sgMain()->ColWidth(c), widths[c]);
        // cellAlignment() takes the column first and then the row, as Cells() does. The mask
        // leaves the vertical flags out of the comparison.
        QCOMPARE(receipts.sgMain()->cellAlignment(6, 1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(receipts.sgMain()->cellAlignment(2, 1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(receipts.sgDetail()->ColWidth(6), 300);
        // The shipped settings tick 开单日期 alone; the dates run from the first of the month to today.
        QVERIFY(child<QCheckBox>(&receipts, "chkReceiptDate")->isChecked());
        for (const char* name : {"chkReceiptNO", "chkRoomNo", "chkCheckIn", "chkCheckOut", "chkPayee"})
            QVERIFY2(!child<QCheckBox>(&receipts, name)->isChecked(), name);
        const QDate today = QDate::currentDate();
        QCOMPARE(child<QDateEdit>(&receipts, "edtBegein")->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(child<QDateEdit>(&receipts, "edtEnd")->date(), today);
        QCOMPARE(child<QComboBox>(&receipts, "cbbRoomNo")->currentText(), QString("102")); // newest first
        QCOMPARE(child<QComboBox>(&receipts, "cbbPayee")->currentText(), QString("管理员"));

        TfrmStatSale sales;
        showWindow(&sales);
        QCOMPARE(gridRows(sales.sg1()),
                 (QVector<QStringList>{{"序号", "房号", "房费", "押金", "收据数", "平均房费"}}));
        QCOMPARE(sales.sg1()->ColWidth(1), 300);
        QCOMPARE(sales.sg1()->cellAlignment(3, 1) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(sales.sg1()->cellAlignment(4, 1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(sales.sg1()->cellAlignment(5, 1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    // A settings file without the switches ticks them all.
    void missingSwitchesAreTicked() {
        QFile file(fixture->configFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is split and joined at the same line ending, so the lines that stay are written
        // back unchanged.
        QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s);
        // An open QFile refuses a second open(), so it is closed before it is opened again for
        // writing.
        file.close();
        lines.removeIf([](const QString& line) { return line.startsWith(u"Stat"_s); });
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(u"\r\n"_s).toUtf8());
        file.close();
        // The window is created only after the file is rewritten, so that it meets settings
        // without the switches.
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        for (const char* name :
             {"chkReceiptDate", "chkReceiptNO", "chkRoomNo", "chkCheckIn", "chkCheckOut", "chkPayee"})
            QVERIFY2(child<QCheckBox>(&receipts, name)->isChecked(), name);
    }

    // The first 统计 with the shipped settings lists this month's receipts, and only those.
    void firstRunListsThisMonth() {
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        // M1 lies on the first day of the month and M0 one second before that day begins, so the
        // lower bound of the range is tested at its edge. In March 2026 they would be dated
        // 2026-03-01 09:30:00 and 2026-02-28 23:59:59. The arguments are the first, the day after
        // it and the day before it.
        fixture->execRaw(
            u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, CheckIn, CheckOut, Payee, Total) "
            "values ('M1', '%1 09:30:00', '301', '%1 14:00:00', '%2 12:00:00', '店员', 258.5), "
            "('M0', '%3 23:59:59', '301', '%3 14:00:00', '%1 12:00:00', '店员', 100)"_s.arg(
                first.toString(u"yyyy-MM-dd"_s), first.addDays(1).toString(u"yyyy-MM-dd"_s),
                first.addDays(-1).toString(u"yyyy-MM-dd"_s)));
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        // The switches are not touched before this click, because the range set by the shipped
        // settings is what is being tested.
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        QStringList listed;
        for (int r = 1; r < receipts.sgMain()->RowCount(); ++r)
            listed << receipts.sgMain()->Cells(1, r);
        QCOMPARE(listed.first(), u"M1"_s);
        QVERIFY2(!listed.contains(u"M0"_s), qPrintable(listed.join(u","_s)));
        QCOMPARE(receipts.sgMain()->Cells(0, receipts.sgMain()->RowCount() - 1), u"合计"_s);
        QVERIFY(script->messages.isEmpty());

        TfrmStatSale sales;
        showWindow(&sales);
        QTest::mouseClick(child<QPushButton>(&sales, "btnStat"), Qt::LeftButton);
        // Column 1, row 1: the sales window groups by room, so the new receipt's room is looked
        // for and not its number.
        QCOMPARE(sales.sg1()->Cells(1, 1), u"301"_s);
        QVERIFY(script->messages.isEmpty());
    }

    // A range that ends before it begins is refused with a message and leaves the list as it was.
    void reversedRangeIsRefused_data() {
        QTest::addColumn<bool>("sales");
        QTest::newRow("receipts") << false;
        QTest::newRow("sales") << true;
    }
    void reversedRangeIsRefused() {
        QFETCH(bool, sales);
        std::unique_ptr<QWidget> window;
        if (sales)
            window = std::make_unique<TfrmStatSale>();
        else
            window = std::make_unique<TfrmStatReceipt>();
        showWindow(window.get());
        // The casts rest on the same flag that chose the class above. The window is held as a
        // plain QWidget, which has no common way to reach the grid.
        StringGrid* grid = sales ? static_cast<TfrmStatSale*>(window.get())->sg1()
                                 : static_cast<TfrmStatReceipt*>(window.get())->sgMain();
        untickAll(window.get());
        QTest::mouseClick(child<QPushButton>(window.get(), "btnStat"), Qt::LeftButton);
        const QVector<QStringList> before = gridRows(grid);
        // More than two rows means a header, at least one receipt or room, and the total. The
        // later comparison would prove little if the list had been empty to begin with.
        QVERIFY(before.size() > 2);
        QCheckBox* dates = child<QCheckBox>(window.get(), "chkReceiptDate");
        // Only the date condition is switched on again, so the range alone decides what is listed.
        QTest::mouseClick(dates, Qt::LeftButton, {}, QPoint(5, dates->height() / 2));
        child<QDateEdit>(window.get(), "edtBegein")->setDate(QDate(2026, 3, 5));
        child<QDateEdit>(window.get(), "edtEnd")->setDate(QDate(2026, 3, 1));
        QTest::mouseClick(child<QPushButton>(window.get(), "btnStat"), Qt::LeftButton);
        QCOMPARE(script->messages.size(), 1);
        QVERIFY2(script->messages[0].text.contains(u"2026-03-05"_s) &&
                     script->messages[0].text.contains(u"晚于结束日期"_s),
                 qPrintable(script->messages[0].text));
        // The refused run must neither clear the grid nor fill it with an empty result.
        QCOMPARE(gridRows(grid), before);
        // One day is a range.
        child<QDateEdit>(window.get(), "edtEnd")->setDate(QDate(2026, 3, 5));
        QTest::mouseClick(child<QPushButton>(window.get(), "btnStat"), Qt::LeftButton);
        // Still the one message from the reversed range: the second click adds none, so equal
        // dates are accepted.
        QCOMPARE(script->messages.size(), 1);
        QCOMPARE(gridRows(grid).size(), 3); // X1%_ and the total
    }

    // Guests shown stay while their receipt is listed again, and go when it is not.
    void rerunKeepsOnlyGuestsOfAListedReceipt() {
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        untickAll(&receipts);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        StringGrid* main = receipts.sgMain();
        QCOMPARE(main->Cells(1, 3), u"A001"_s);
        // The model does not contain the header, so grid row 3 is model row 2. visualRect() is in
        // the viewport's coordinates, which is why the click goes to viewport() and not to the
        // grid.
        const QRect cell = main->visualRect(main->model()->index(2, 1));
        QTest::mouseClick(main->viewport(), Qt::LeftButton, {}, cell.center());
        // The header and the two guests of A001.
        QCOMPARE(receipts.sgDetail()->RowCount(), 3);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        QCOMPARE(receipts.sgDetail()->RowCount(), 3);
        QCheckBox* number = child<QCheckBox>(&receipts, "chkReceiptNO");
        QTest::mouseClick(number, Qt::LeftButton, {}, QPoint(5, number->height() / 2));
        // With the number condition set to b003 the list no longer holds A001, so its guests must
        // go and the lower grid falls back to its header.
        child<QLineEdit>(&receipts, "edtReceiptNO")->setText(u"b003"_s);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        QCOMPARE(main->Cells(1, 1), u"b003"_s);
        QCOMPARE(receipts.sgDetail()->RowCount(), 1);
        QVERIFY(script->messages.isEmpty());
    }

    void switchesAndStyleAreShared() {
        // The settings are written before a window exists, so that the first one opens with both
        // switches on. Payee is then unticked by hand while room is left alone, and the second
        // window must show the two differently.
        for (const Settings::Key<bool>* key : {&Settings::StatPayee, &Settings::StatRoomNo})
            Settings::Write(*key, true); // from ticked, not the shipped unticked
        TfrmStatSale sales;
        showWindow(&sales);
        QCheckBox* payee = child<QCheckBox>(&sales, "chkPayee");
        QTest::mouseClick(payee, Qt::LeftButton, {}, QPoint(5, payee->height() / 2));
        QVERIFY(!payee->isChecked());
        QVERIFY(!child<QComboBox>(&sales, "cbbPayee")->isEnabled());
        // The setting is read while the window is still open, so a tick must be stored when it is
        // clicked and not only when the window closes.
        QCOMPARE(Settings::Read(Settings::StatPayee), false);
        QCheckBox* dates = child<QCheckBox>(&sales, "chkReceiptDate");
        QTest::mouseClick(dates, Qt::LeftButton, {}, QPoint(5, dates->height() / 2));
        QVERIFY(!child<QDateEdit>(&sales, "edtBegein")->isEnabled());
        QVERIFY(!child<QDateEdit>(&sales, "edtEnd")->isEnabled());
        child<QComboBox>(&sales, "cbbShowStyle")->setCurrentIndex(StatConditionsPanel::Pie);
        // The window is hidden and not destroyed, because it is shown again at the end to check
        // that an existing window takes over changes made elsewhere.
        sales.hide();

        TfrmStatReceipt receipts;
        showWindow(&receipts);
        QVERIFY(!child<QCheckBox>(&receipts, "chkPayee")->isChecked());
        QVERIFY(!child<QComboBox>(&receipts, "cbbPayee")->isEnabled());
        QVERIFY(!child<QCheckBox>(&receipts, "chkReceiptDate")->isChecked());
        // The room switch was not clicked in the sales window, so it still has the value written
        // at the start.
        QVERIFY(child<QCheckBox>(&receipts, "chkRoomNo")->isChecked());
        QCOMPARE(child<QComboBox>(&receipts, "cbbShowStyle")->currentIndex(), int(StatConditionsPanel::Pie));

        // And back: ticking here shows ticked there at its next showing.
        QCheckBox* again = child<QCheckBox>(&receipts, "chkPayee");
        QTest::mouseClick(again, Qt::LeftButton, {}, QPoint(5, again->height() / 2));
        // Showing the hidden window again is what makes it read the switches anew. Its payee box
        // was unticked when it was hidden.
        sales.show();
        QVERIFY(child<QCheckBox>(&sales, "chkPayee")->isChecked());
    }

    void exportButtonsFollowShowStyle_data() {
        QTest::addColumn<int>("style");
        // Style 0 is the plain list of figures and 1 to 5 are the chart kinds, as
        // chartFollowsRows() tells them apart.
        for (int style = 0; style < 6; ++style)
            QTest::addRow("style %d", style) << style;
    }
    void exportButtonsFollowShowStyle() {
        QFETCH(int, style);
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        child<QComboBox>(&receipts, "cbbShowStyle")->setCurrentIndex(style);
        QCOMPARE(Settings::Read(Settings::StatShowStyle), style);
        // The three exports are on offer only in the plain list, style 0, and must be off for each
        // chart kind.
        for (const char* name : {"btnExportExcel", "btnExportDoc", "btnExportHtml"})
            QCOMPARE(child<QPushButton>(&receipts, name)->isEnabled(), style == 0);
        child<QComboBox>(&receipts, "cbbShowStyle")->setCurrentIndex(0);
        QVERIFY(child<QPushButton>(&receipts, "btnExportExcel")->isEnabled());
    }

    void guestsOfTheClickedReceipt() {
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        untickAll(&receipts);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        StringGrid* main = receipts.sgMain();
        QCOMPARE(main->RowCount(), 6);
        QCOMPARE(main->Cells(1, 3), QString("A001"));

        // Takes a grid row as Cells() counts it and subtracts one for the header, which the model
        // lacks. Scrolling first matters because a row outside the visible part has a rectangle
        // outside the viewport, where a click would miss.
        auto click = [&](int row) {
            main->scrollTo(main->model()->index(row - 1, 1));
            const QRect cell = main->visualRect(main->model()->index(row - 1, 1));
            QTest::mouseClick(main->viewport(), Qt::LeftButton, {}, cell.center());
        };
        click(3);
        QCOMPARE(gridRows(receipts.sgDetail(), 1),
                 (QVector<QStringList>{
                     {"1", "A001", "王五", "13800000000", "110101199001011234", "京A12345", "北京", "是"},
                     {"2", "A001", "赵六", "13900000000", "", "", "上海", "否"}}));
        click(1); // X1%_ has no guests
        QCOMPARE(receipts.sgDetail()->RowCount(), 1);
        // The oldest receipt, b003, has one guest, so the lower grid holds a header and one row.
        click(4);
        QCOMPARE(receipts.sgDetail()->RowCount(), 2);
        // The total row belongs to no receipt, so clicking it must empty the guests and not keep
        // those of the receipt clicked before.
        click(5); // the total row
        QCOMPARE(main->Cells(0, 5), QString("合计"));
        QCOMPARE(receipts.sgDetail()->RowCount(), 1);
        QVERIFY(script->messages.isEmpty());
    }

    // A column title orders the receipts (the database does it), the total row stays last, and a click
    // shows the guests of the receipt in the row clicked.
    void columnTitleSortsAndGuestsFollow() {
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        untickAll(&receipts);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        StringGrid* main = receipts.sgMain();
        // Clicks the middle of a column's title. sectionViewportPosition() is relative to the
        // header's viewport, so the event is sent there.
        auto clickTitle = [&](int col) {
            QHeaderView* h = main->horizontalHeader();
            const QPoint p(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
        };
        // Reads from row 1 to the end and so includes the total row. That is why the expected
        // lists end with 4, the number of receipts, and with 730.25.
        auto column = [&](int col) {
            QStringList cells;
            for (int r = 1; r < main->RowCount(); ++r)
                cells << main->Cells(col, r);
            return cells;
        };
        clickTitle(6);
        QCOMPARE(column(1), (QStringList{"X1%_", "A002", "A001", "b003", "4"}));
        // The order is by value: compared as text, 80.25 would come after 300.00.
        QCOMPARE(column(6), (QStringList{"80.25", "150.00", "200.00", "300.00", "730.25"}));
        QCOMPARE(main->Cells(0, 5), QString("合计"));
        auto click = [&](int row) {
            const QRect cell = main->visualRect(main->model()->index(row - 1, 1));
            QTest::mouseClick(main->viewport(), Qt::LeftButton, {}, cell.center());
        };
        click(3);
        QCOMPARE(receipts.sgDetail()->RowCount(), 3);
        QCOMPARE(receipts.sgDetail()->Cells(1, 1), QString("A001"));
        // A second click on the same title turns the order round. The rising order happens to
        // equal the order first listed, so only this one shows whether a click follows the sorted
        // rows: row 1 must now give the guest of b003, where it held X1%_ with no guests before.
        clickTitle(6);
        QCOMPARE(column(1), (QStringList{"b003", "A001", "A002", "X1%_", "4"}));
        click(1);
        QCOMPARE(gridRows(receipts.sgDetail(), 1),
                 (QVector<QStringList>{{"1", "b003", "钱七", "", "", "", "", "否"}}));
        click(5);
        QCOMPARE(receipts.sgDetail()->RowCount(), 1);
        QVERIFY(script->messages.isEmpty());
    }

    // The guests' identity numbers are whole for an administrator and masked for an ordinary user.
    void guestIdentityNumbersByRole_data() {
        QTest::addColumn<QString>("power");
        QTest::addColumn<QString>("shown");
        QTest::newRow("administrator") << GlobalHelper::kPowerAdministrator << u"110101199001011234"_s;
        // The first six and the last four characters stay and the eight between them become
        // asterisks: 110101 19900101 1234 is shown as 110101********1234.
        QTest::newRow("ordinary user") << GlobalHelper::kPowerOrdinary << u"110101********1234"_s;
    }
    void guestIdentityNumbersByRole() {
        QFETCH(QString, power);
        QFETCH(QString, shown);
        // The role is set before the window is built and the guests are read, so whichever of the
        // two decides on masking sees it.
        GlobalHelper::CurrentPower = power;
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        untickAll(&receipts);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        StringGrid* main = receipts.sgMain();
        const QRect cell = main->visualRect(main->model()->index(2, 1));
        QTest::mouseClick(main->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(receipts.sgDetail()->Cells(1, 1), u"A001"_s);
        QCOMPARE(receipts.sgDetail()->Cells(4, 1), shown);
        QCOMPARE(receipts.sgDetail()->Cells(4, 2), QString()); // no number, nothing to mask
        QVERIFY(script->messages.isEmpty());
    }

    void chartFollowsRows_data() {
        QTest::addColumn<bool>("sales");
        QTest::addColumn<int>("style");
        QTest::addColumn<QList<double>>("values");
        // b003, A001 and A002 fall on three days in a row, then two days pass without a receipt
        // before X1%_. Those two days must appear as zeros and not be left out, or the time axis
        // would be compressed.
        const QList<double> days{300, 200, 150,
                                 0,   0,   80.25}; // receipt totals per day, every day, oldest first
        // Per room the 200.00 of A001 and the 150.00 of A002 fall together as 350, and the largest
        // room comes first. Since 80.25 is exact in binary, as the whole numbers are, the values
        // can be compared without a tolerance.
        const QList<double> rooms{350, 300, 80.25};
        for (int style = 1; style <= 5; ++style) {
            // The receipt window's pie, style 2, is divided by room while its other charts run
            // over days. The sales window has rooms in each style.
            QTest::addRow("receipts style %d", style) << false << style << (style == 2 ? rooms : days);
            QTest::addRow("sales style %d", style) << true << style << rooms;
        }
    }
    void chartFollowsRows() {
        QFETCH(bool, sales);
        QFETCH(int, style);
        QFETCH(QList<double>, values);
        std::unique_ptr<TfrmStatBase> window;
        if (sales)
            window = std::make_unique<TfrmStatSale>();
        else
            window = std::make_unique<TfrmStatReceipt>();
        showWindow(window.get());
        untickAll(window.get());
        child<QComboBox>(window.get(), "cbbShowStyle")->setCurrentIndex(style);
        QTest::mouseClick(child<QPushButton>(window.get(), "btnStat"), Qt::LeftButton);

        // Rooms are no course over time: the sales window shows bars for a line, area or point style.
        const bool overTime =
            !sales || style == StatConditionsPanel::Bar || style == StatConditionsPanel::Pie;
        if (!overTime) {
            QCOMPARE(child<QComboBox>(window.get(), "cbbShowStyle")->currentIndex(),
                     int(StatConditionsPanel::Bar));
            // From here on style means the chart actually shown, so the checks in the branches
            // below hold for the replaced styles too.
            style = StatConditionsPanel::Bar;
        }
        QChartView* view = window->chartView();
        QVERIFY(view->isVisible());
        // The chart stands beside the list, which stays in view.
        QVERIFY(child<StringGrid>(window.get(), sales ? "sg1" : "sgMain")->isVisible());
        QAbstractSeries* series = nullptr;
        // The series is looked up by object name, so a chart may contain further series without
        // disturbing the test.
        for (QAbstractSeries* s : view->chart()->series())
            if (s->objectName() == u"Series1")
                series = s;
        QVERIFY(series);
        QList<double> shown;
        if (auto* pie = qobject_cast<QPieSeries*>(series)) {
            QCOMPARE(style, 2);
            for (QPieSlice* slice : pie->slices())
                shown << slice->value();
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            QCOMPARE(style, 1);
            for (int i = 0; i < bars->barSets().first()->count(); ++i) {
                // Adding up the sets at one position gives the height of that bar. With the sets
                // (350, 0, 0), (0, 300, 0) and (0, 0, 80.25) the result is 350, 300, 80.25, and a
                // single set with all values gives the same.
                double sum = 0; // a set per bar, each with its value at its own place
                for (QBarSet* set : bars->barSets())
                    sum += set->at(i);
                shown << sum;
            }
        } else if (auto* area = qobject_cast<QAreaSeries*>(series)) {
            QCOMPARE(style, 4);
            // An area series has no points of its own; its values are those of the line along its
            // upper edge.
            for (const QPointF& p : area->upperSeries()->points())
                shown << p.y();
        } else {
            auto* xy = qobject_cast<QXYSeries*>(series);
            QVERIFY(xy);
            // Line and scatter series both derive from QXYSeries, so the cast succeeds for styles
            // 3 and 5 and the series type has to tell them apart.
            QCOMPARE(style == 5, series->type() == QAbstractSeries::SeriesTypeScatter);
            for (const QPointF& p : xy->points())
                shown << p.y();
        }
        QCOMPARE(shown, values);

        // Back to figures: the list alone.
        child<QComboBox>(window.get(), "cbbShowStyle")->setCurrentIndex(0);
        QVERIFY(!view->isVisible());
        QVERIFY(child<StringGrid>(window.get(), sales ? "sg1" : "sgMain")->isVisible());
    }

    void chartSavedAsPicture() {
        QTemporaryDir dir;
        TfrmStatSale sales;
        showWindow(&sales);
        untickAll(&sales);
        child<QComboBox>(&sales, "cbbShowStyle")->setCurrentIndex(StatConditionsPanel::Bar);
        QTest::mouseClick(child<QPushButton>(&sales, "btnStat"), Qt::LeftButton);
        QAction* save = sales.chartView()->findChild<QAction*>("mniSaveChart");
        QVERIFY(save);
        // Besides existing as a child object, the action must be attached to the chart view, since
        // actions() is what a view's menu is built from.
        QVERIFY(sales.chartView()->actions().contains(save));
        script->fileAnswers.enqueue(dir.filePath("chart")); // the extension is added
        save->trigger();
        QCOMPARE(script->proposedNames.value(0), QString("销量统计.png"));
        QImage picture(dir.filePath("chart.png"));
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), sales.chartView()->viewport()->size() * 2); // sharp when printed

        // Copied: the same picture on the clipboard.
        QAction* copy = sales.chartView()->findChild<QAction*>("mniCopyChart");
        QVERIFY(copy && sales.chartView()->actions().contains(copy));
        // The clipboard is emptied first, so a picture found afterwards can only come from this
        // copy.
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), picture.size());

        script->clear();
        // chart.png is an ordinary file by now, so no file can be created below it. The save must
        // fail with an error message and not pass in silence.
        script->fileAnswers.enqueue(dir.filePath("chart.png/none.png"));
        save->trigger();
        QCOMPARE(script->messages.size(), 1);
        QCOMPARE(script->messages.first().kind, Dialogs::MessageKind::Error);
    }

    void exportsWrittenAndReadBack() {
        QTemporaryDir dir;
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        untickAll(&receipts);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);

        const QString xlsx = dir.filePath("收据统计.xlsx");
        script->fileAnswers.enqueue(xlsx);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnExportExcel"), Qt::LeftButton);
        QCOMPARE(script->proposedNames.value(0),
                 "收据统计(统计时间" + QDate::currentDate().toString("yyyy年MM月dd日") + ").xlsx");
        QCOMPARE(script->texts(), QStringList{"导出成功！"});
        // The sheet has the conditions in row 1, the header in row 2, the four receipts in rows 3
        // to 6 and the total in row 7.
        const auto cells = sheetCells(xlsx);
        QCOMPARE(cells.value("A1").value, QString("统计条件：开单日期不限")); // what the figures are of
        QCOMPARE(cells.value("G2").value, QString("房费金额"));
        QCOMPARE(cells.value("B3").value, QString("X1%_"));
        QVERIFY(cells.value("B3").type != u"n");
        QCOMPARE(cells.value("G3").type, QString("n")); // amounts are numbers a spreadsheet sums
        QCOMPARE(cells.value("G3").value.toDouble(), 80.25);
        QCOMPARE(cells.value("A3").type, QString("n")); // the running number
        QCOMPARE(cells.value("A3").value.toInt(), 1);
        QCOMPARE(cells.value("A7").value, QString("合计"));
        QCOMPARE(cells.value("B7").type, QString("n")); // the receipt count
        QCOMPARE(cells.value("B7").value.toInt(), 4);
        QCOMPARE(cells.value("G7").type, QString("n"));
        QCOMPARE(cells.value("G7").value.toDouble(), 730.25);

        script->clear();
        const QString html = dir.filePath("收据统计"); // no extension typed: the button's is added
        script->fileAnswers.enqueue(html);
        QTest::mouseClick(child<QPushButton>(&receipts, "btnExportHtml"), Qt::LeftButton);
        QCOMPARE(script->texts(), QStringList{"导出成功！"});
        // Header, receipts and total are compared at once, so the page must repeat the grid's
        // texts as they are displayed.
        QCOMPARE(htmlRows(html + ".html"), gridRows(receipts.sgMain()));

        TfrmStatSale sales;
        showWindow(&sales);
        untickAll(&sales);
        QTest::mouseClick(child<QPushButton>(&sales, "btnStat"), Qt::LeftButton);
        script->clear();
        script->fileAnswers.enqueue(dir.filePath("销量统计.xlsx"));
        QTest::mouseClick(child<QPushButton>(&sales, "btnExportExcel"), Qt::LeftButton);
        QVERIFY(script->proposedNames.value(0).startsWith("销量统计(统计时间"));
        const auto saleCells = sheetCells(dir.filePath("销量统计.xlsx"));
        QCOMPARE(saleCells.value("A3").type, QString("n"));
        QCOMPARE(saleCells.value("C3").type, QString("n"));
        // This sheet has one row per room, three in all, so the total stands in row 6 and not in
        // row 7. D is the deposit and E the number of receipts.
        QCOMPARE(saleCells.value("D6").value.toDouble(), 150.5);
        QCOMPARE(saleCells.value("E6").value.toInt(), 4);
        QVERIFY(saleCells.value("B3").type != u"n"); // a room number stays text
    }

    // Each export carries the conditions of the statistics shown, as they were when 统计 was pressed.
    void exportsCarryTheConditions_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "btnExportExcel"
                              << "c.xlsx";
        QTest::newRow("docx") << "btnExportDoc"
                              << "c.docx";
        QTest::newRow("html") << "btnExportHtml"
                              << "c.html";
    }
    void exportsCarryTheConditions() {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QTemporaryDir dir;
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        untickAll(&receipts);
        child<QCheckBox>(&receipts, "chkReceiptDate")->setChecked(true);
        child<QDateEdit>(&receipts, "edtBegein")->setDate(QDate(2026, 3, 1));
        child<QDateEdit>(&receipts, "edtEnd")->setDate(QDate(2026, 3, 31));
        child<QCheckBox>(&receipts, "chkPayee")->setChecked(true);
        QComboBox* payee = child<QComboBox>(&receipts, "cbbPayee");
        // The name is added to the box first because setCurrentText() on a box that is not
        // editable can select only an entry already there.
        payee->addItem("张三");
        payee->setCurrentText("张三");
        QTest::mouseClick(child<QPushButton>(&receipts, "btnStat"), Qt::LeftButton);
        QCOMPARE(receipts.sgMain()->RowCount(), 3); // A001 and the total
        payee->setCurrentIndex(0);                  // changed after 统计: the list is still 张三's
        // The expected text names the conditions that are switched on, in the order date and
        // payee, and says nothing of those switched off.
        const QString line = "统计条件：开单日期 2026-03-01 至 2026-03-31，收款人：张三";
        const QString path = dir.filePath(file);
        script->fileAnswers.enqueue(path);
        QTest::mouseClick(child<QPushButton>(&receipts, qPrintable(button)), Qt::LeftButton);
        QCOMPARE(script->texts(), QStringList{"导出成功！"});
        if (file.endsWith("xlsx")) {
            const auto cells = sheetCells(path);
            QCOMPARE(cells.value("A1").value, line);
            QCOMPARE(cells.value("B2").value, QString("收据编号"));
            QCOMPARE(cells.value("B3").value, QString("A001"));
        } else if (file.endsWith("docx")) {
            const QString document = QString::fromUtf8(zipEntry(path, "word/document.xml"));
            // The whole line must be found in one piece, so it may not be split over several text
            // runs, and it must stand before the first table.
            const qsizetype at = document.indexOf(line);
            QVERIFY(at > 0);
            QVERIFY(at < document.indexOf("<w:tbl>"));
        } else {
            QFile page(path);
            QVERIFY(page.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(page.readAll());
            const qsizetype at = html.indexOf("<p class=\"caption\">" + line + "</p>");
            QVERIFY(at > 0);
            // If the page had no table, indexOf() would give -1 and this check would fail as well.
            QVERIFY(at < html.indexOf("<table>"));
            QCOMPARE(htmlRows(path), gridRows(receipts.sgMain()));
        }
    }

    // The chart has the whole height beside the list; where the clerk leaves the splitter, both
    // windows show it next time.
    void chartBesideTheListRemembered() {
        Settings::Write(Settings::StatShowStyle, int(StatConditionsPanel::Bar));
        int left = 0;
        {
            // The receipt window lives in a block of its own and is gone before the sales window
            // is built, so the position can reach the second window only through what was stored.
            TfrmStatReceipt receipts;
            // Both windows get the same size, otherwise the stored width could not be expected to
            // come back to the pixel.
            receipts.resize(1024, 768);
            receipts.show();
            QVERIFY(QTest::qWaitForWindowExposed(&receipts));
            auto* splitter = child<QSplitter>(&receipts, "splChart");
            QChartView* view = receipts.chartView();
            QVERIFY(view->isVisible());
            QCOMPARE(view->height(), splitter->height());
            QVERIFY(view->height() > 768 / 2); // not a half shared with the guests
            QCOMPARE(splitter->widget(0), child<QWidget>(&receipts, "splMain")); // both grids beside it
            const int before = splitter->sizes().value(0);
            QVERIFY2(before > 250, qPrintable(QString::number(before))); // the grids keep a useful width
            // Handle 1 is the one between the first and second widget; handle 0 exists in a
            // QSplitter but is never visible.
            QSplitterHandle* handle = splitter->handle(1);
            const QPoint from = handle->rect().center();
            // The drag is planned in global coordinates because the handle moves along with it.
            // Its local coordinates change on the way and are worked out anew for the move and for
            // the release.
            const QPoint globalFrom = handle->mapToGlobal(from);
            const QPoint globalTo = globalFrom - QPoint(150, 0);
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            // The move event is built by hand so that it reports the left button as held down. A
            // splitter handle ignores moves without it.
            QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(globalTo), globalTo, Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
            QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(globalTo));
            left = splitter->sizes().value(0);
            // The list should be 150 pixels narrower. A few pixels of difference are allowed for,
            // while the comparison with the second window below is exact.
            QVERIFY2(std::abs(left - (before - 150)) < 5, qPrintable(QString::number(left)));
        }
        TfrmStatSale sales;
        sales.resize(1024, 768);
        sales.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sales));
        QCOMPARE(child<QSplitter>(&sales, "splChart")->sizes().value(0), left);
    }

    // Rooms are categories: the sales window offers no line, area or point chart and shows bars for
    // one chosen in the receipt window, which keeps it.
    void lineStylesOnlyOverTime() {
        Settings::Write(Settings::StatShowStyle, int(StatConditionsPanel::Line));
        TfrmStatSale sales;
        showWindow(&sales);
        QComboBox* style = child<QComboBox>(&sales, "cbbShowStyle");
        // Single entries of a combo box can be disabled through its item model. The cast gives
        // access to the items and fails if the box uses another kind of model.
        auto* model = qobject_cast<QStandardItemModel*>(style->model());
        QVERIFY(model);
        // Figures, bars and pie, entries 0 to 2, can be chosen. The three styles that need a
        // course over time remain in the list but are disabled, so the indexes mean the same in
        // both windows.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(model->item(i)->isEnabled(), i < 3);
        QCOMPARE(style->currentIndex(), int(StatConditionsPanel::Bar));
        // Showing bars in place of the line must not write the setting, or opening the sales
        // window would change the style of the receipt window.
        QCOMPARE(Settings::Read(Settings::StatShowStyle), int(StatConditionsPanel::Line));
        sales.hide();
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        QComboBox* receiptStyle = child<QComboBox>(&receipts, "cbbShowStyle");
        QCOMPARE(receiptStyle->currentIndex(), int(StatConditionsPanel::Line));
        auto* receiptModel = qobject_cast<QStandardItemModel*>(receiptStyle->model());
        for (int i = 0; i < 6; ++i)
            QVERIFY(receiptModel->item(i)->isEnabled());
    }

    void cancelledExportWritesNothing() {
        TfrmStatSale sales;
        showWindow(&sales);
        // No file name is queued, so the scripted file dialog answers as if cancelled. The one
        // proposed name shows that the dialog was reached, and the absence of messages that
        // neither success nor failure was reported.
        QTest::mouseClick(child<QPushButton>(&sales, "btnExportDoc"), Qt::LeftButton);
        QCOMPARE(script->proposedNames.size(), 1);
        QVERIFY(script->messages.isEmpty());
    }

    // A grid of 100 000 rows is written off the window thread: a timer keeps firing meanwhile, a click
    // on the window reaches no handler, and the file holds every row.
    void largeExportKeepsTheWindowGoing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "btnExportExcel"
                              << "large.xlsx";
        QTest::newRow("docx") << "btnExportDoc"
                              << "large.docx";
        QTest::newRow("html") << "btnExportHtml"
                              << "large.html";
    }
    void largeExportKeepsTheWindowGoing() {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QTemporaryDir dir;
        TfrmStatSale sales;
        showWindow(&sales);
        constexpr int kRows = 100000;
        fillLargeGrid(sales.sg1(), kRows);
        // The counter is declared before the timer that changes it through a reference, so the
        // timer is destroyed first.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            if (++ticks == 2) // would replace the grid's rows with the fixture's few
                QTest::mouseClick(child<QPushButton>(&sales, "btnStat"), Qt::LeftButton);
        });
        timer.start(5);
        const QString path = dir.filePath(file);
        script->fileAnswers.enqueue(path);
        // This call comes back only when the export is over. The timer can fire in the meantime
        // only if events are still being processed, so the tick count measures whether the window
        // kept going.
        QTest::mouseClick(child<QPushButton>(&sales, qPrintable(button)), Qt::LeftButton);
        timer.stop();
        QCOMPARE(script->texts(), QStringList{"导出成功！"});
        // At least two ticks are needed because the second is the one that clicks 统计. With fewer,
        // the row count below would say nothing about blocked clicks.
        QVERIFY2(ticks >= 2, qPrintable(QString::number(ticks)));
        QCOMPARE(sales.sg1()->RowCount(), kRows + 1);
        const QString last = QString::number(kRows);
        if (file.endsWith("xlsx")) {
            const auto cells = sheetCells(path);
            // 统计 was never run, so no line of conditions precedes the header. The header is row 1
            // and the last record, number 100000, stands in A100001. After a real run the data
            // would begin in row 3.
            QCOMPARE(cells.value(QString("A%1").arg(kRows + 1)).value, last);
            QCOMPARE(cells.value(QString("B%1").arg(kRows + 1)).value, QString("房%1").arg(last));
        } else if (file.endsWith("docx")) {
            const QByteArray document = zipEntry(path, "word/document.xml");
            QCOMPARE(document.count("<w:tr>"), qsizetype(kRows + 1)); // the header's row has <w:trPr> inside
            // The closing tag in the searched text keeps the number from matching as the beginning
            // of a longer one.
            QVERIFY(document.contains(QString("房%1</w:t>").arg(last).toUtf8()));
        } else {
            const QVector<QStringList> rows = htmlRows(path);
            QCOMPARE(rows.size(), kRows + 1);
            QCOMPARE(rows.last(), sales.sg1()->rowTexts(kRows));
        }
    }

    // Cancel in the busy dialog stops the export: no file, nothing left beside it, no message.
    void stoppedExportLeavesNoFile_data() { largeExportKeepsTheWindowGoing_data(); }
    void stoppedExportLeavesNoFile() {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QTemporaryDir dir;
        TfrmStatSale sales;
        showWindow(&sales);
        fillLargeGrid(sales.sg1(), 100000);
        // Cancel at once, before the dialog shows: the writing has begun and must leave nothing.
        bool clicked = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // The busy dialog is looked for among the top-level windows at each tick until it
                // has been found once. The flag keeps Cancel from being pressed again while the
                // dialog is closing.
                if (top->objectName() == u"dlgBusy" && !clicked) {
                    // click() presses the button from code and works on a dialog not yet on
                    // screen, where a simulated mouse click would need a visible button.
                    child<QPushButton>(top, "btnBusyCancel")->click();
                    clicked = true;
                }
            }
        });
        timer.start(1);
        script->fileAnswers.enqueue(dir.filePath(file));
        QTest::mouseClick(child<QPushButton>(&sales, qPrintable(button)), Qt::LeftButton);
        timer.stop();
        // Without this check the test could pass or fail for the wrong reason if the export had
        // ended before the dialog was found.
        QVERIFY(clicked);
        QVERIFY2(script->messages.isEmpty(), qPrintable(script->texts().join('|')));
        // Hidden entries are listed too, so a partly written temporary file whose name starts with
        // a dot would also be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void unwritableTargetReportsError_data() {
        QTest::addColumn<bool>("underAFile");
        QTest::newRow("read-only folder") << false;
        QTest::newRow("folder that is a file") << true;
    }
    void unwritableTargetReportsError() {
        QFETCH(bool, underAFile);
        QTemporaryDir dir;
        QString target;
        if (underAFile) {
            QFile plain(dir.filePath("plain"));
            // Opening for writing creates the file. With plain being a file, plain/out.xlsx names
            // a folder that cannot exist, which fails for every user, root included.
            QVERIFY(plain.open(QIODevice::WriteOnly));
            target = dir.filePath("plain/out.xlsx");
        } else {
            QVERIFY(QDir(dir.path()).mkdir("locked"));
            QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // Permissions do not stop root, so the read-only folder would be no obstacle and the
            // test is skipped in place of failing.
            if (QFileInfo(dir.filePath("locked")).isWritable())
                QSKIP("this user writes into read-only folders (root)");
            target = dir.filePath("locked/out.xlsx");
        }
        TfrmStatReceipt receipts;
        showWindow(&receipts);
        // Each export has its own way of writing, so all three are tried on the same target.
        // Clearing the script for each button makes the count of one message apply to that button
        // alone.
        for (const char* button : {"btnExportExcel", "btnExportDoc", "btnExportHtml"}) {
            script->clear();
            script->fileAnswers.enqueue(target);
            QTest::mouseClick(child<QPushButton>(&receipts, button), Qt::LeftButton);
            QCOMPARE(script->messages.size(), 1);
            QCOMPARE(script->messages.first().kind, Dialogs::MessageKind::Error);
            QVERIFY(!script->texts().contains("导出成功！"));
        }
        // The folder gets its write permission back so that QTemporaryDir can remove it with its
        // contents. In the other case there is no such folder and the call has no effect.
        QFile::setPermissions(dir.filePath("locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

QTEST_MAIN(TestStatWindows)
#include "tst_statwindows.moc"
