#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using Kind = StringGrid::SortKind;
Q_DECLARE_METATYPE(StringGrid::SortKind)

class TestStringGrid : public QObject {
    Q_OBJECT

private slots:
    void headerRowAndCells();
    void rowCountKeepsContentAndCurrentRow();
    void hiddenColumnsSurviveRefill();
    void fittedColWidths_data();
    void fittedColWidths();
    void fittingColumnsFollowTheGridsWidth();
    void alignmentCallback();
    void detectSortKind_data();
    void detectSortKind();
    void headerClickSortsWholeRows_data();
    void headerClickSortsWholeRows();
    void pickListEditorCommitsToCell();
    void typingEditsOnlyEditableCells();
    void currentRowAndSignals();
    void currentRowFollowsItsRow_data();
    void currentRowFollowsItsRow();
    void doubleClickReportsCurrentRow();
    void clearNormalCellsKeepsFixedColumn();
    void bulkFillIsOneReset();
    void rowSourceTurnsIntoOwnTextsOnChange();
    void keyedRowFollowedWithoutReadingIt();
    void reloadOfSortingRowsIsOneReset();
    void cellPicturesLookAsPainted_data();
    void cellPicturesLookAsPainted();

private:
    // Rows held outside the grid, as a result set holds them; counts the texts the grid asks for.
    struct VectorRows : StringGridRows {
        explicit VectorRows(QVector<QStringList> r) : rows(std::move(r)) {}
        int rowCount() const override { return int(rows.size()); }
        QString text(int col, int row) const override {
            ++asked;
            rowsAsked.insert(row);
            return rows[row].value(col);
        }
        // Searching rows find a row themselves, as a database does by an index.
        std::optional<int> findRow(int col, const QString& text) const override {
            if (!searches)
                return std::nullopt;
            for (int r = 0; r < rows.size(); ++r)
                if (rows[r].value(col) == text)
                    return r;
            return -1;
        }
        // Sorting rows give their rows ordered by a column's text, as a database does by an index.
        std::shared_ptr<const StringGridRows> sorted(int col, Qt::SortOrder order) const override {
            if (!sorts)
                return nullptr;
            auto ordered = std::make_shared<VectorRows>(rows);
            std::stable_sort(ordered->rows.begin(), ordered->rows.end(),
                             [&](const QStringList& a, const QStringList& b) {
                                 return order == Qt::AscendingOrder ? a.value(col) < b.value(col)
                                                                    : b.value(col) < a.value(col);
                             });
            ordered->searches = searches;
            ordered->sorts = true;
            return ordered;
        }
        QVector<QStringList> rows;
        bool searches = false, sorts = false;
        mutable int asked = 0;
        mutable QSet<int> rowsAsked;
    };
    static void clickHeader(StringGrid& grid, int col) {
        QHeaderView* h = grid.horizontalHeader();
        const QPoint p(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    }
    static QPoint cellCenter(const StringGrid& grid, int col, int row) {
        return grid.visualRect(grid.model()->index(row - 1, col)).center();
    }
};

void TestStringGrid::headerRowAndCells() {
    StringGrid grid;
    grid.setColCount(3);
    grid.setRowCount(3);
    grid.setCells(0, 0, QStringLiteral("序号"));
    grid.setCells(1, 0, QStringLiteral("客人姓名"));
    grid.setCells(1, 2, QStringLiteral("张三"));

    // Row 0 is the header view's caption, not a data row; data row r is model row r - 1.
    QCOMPARE(grid.model()->rowCount(), 2);
    QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("客人姓名"));
    QCOMPARE(grid.model()->index(1, 1).data().toString(), QStringLiteral("张三"));
    QCOMPARE(grid.Cells(0, 0), QStringLiteral("序号"));
    QCOMPARE(grid.Cells(1, 2), QStringLiteral("张三"));
    QCOMPARE(grid.Cells(2, 1), QString());
    QCOMPARE(grid.rowTexts(2), (QStringList{QString(), QStringLiteral("张三"), QString()}));

    // Outside the grid: reads are empty, writes change nothing.
    grid.setCells(3, 1, QStringLiteral("x"));
    grid.setCells(0, 3, QStringLiteral("x"));
    grid.setCells(-1, 1, QStringLiteral("x"));
    QCOMPARE(grid.ColCount(), 3);
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.Cells(3, 1), QString());
    QCOMPARE(grid.Cells(0, 3), QString());
}

void TestStringGrid::rowCountKeepsContentAndCurrentRow() {
    StringGrid grid;
    grid.setColCount(2);
    grid.setRowCount(1);
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.Row(), 0); // header only: no current row

    grid.setRowCount(4);
    QCOMPARE(grid.Row(), 1); // rows appeared: the first becomes current
    grid.setCells(1, 3, QStringLiteral("c"));
    grid.setRow(3);
    grid.setRowCount(6);
    QCOMPARE(grid.Cells(1, 3), QStringLiteral("c"));
    QCOMPARE(grid.Cells(1, 5), QString());
    QCOMPARE(grid.Row(), 3);

    grid.setRowCount(3); // current row 3 no longer exists: the nearest one is current
    QCOMPARE(grid.Row(), 2);
    grid.setRowCount(4);
    QCOMPARE(grid.Cells(1, 3), QString()); // a removed row does not come back

    grid.setRowCount(0); // never fewer than the header row
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.Row(), 0);

    grid.setCells(1, 0, QStringLiteral("头"));
    grid.setColCount(1);
    grid.setColCount(2);
    QCOMPARE(grid.Cells(1, 0), QString());
}

void TestStringGrid::hiddenColumnsSurviveRefill() {
    StringGrid grid;
    grid.setColCount(4);
    grid.setColWidths({60, -1, 150, 150});
    QVERIFY(grid.isColumnHidden(1));
    QCOMPARE(grid.ColWidth(1), -1);
    QCOMPARE(grid.ColWidth(2), 150);

    grid.setRows({{"1", "17", "101", "120.00"}, {"2", "18", "102", "80.00"}});
    QVERIFY(grid.isColumnHidden(1));
    QCOMPARE(grid.ColWidth(2), 150);
    QCOMPARE(grid.Cells(1, 2), QStringLiteral("18")); // hidden, but its value is still there

    grid.setColWidth(1, 70);
    QVERIFY(!grid.isColumnHidden(1));
    QCOMPARE(grid.ColWidth(1), 70);
}

void TestStringGrid::fittedColWidths_data() {
    QTest::addColumn<QList<int>>("designed");
    QTest::addColumn<QList<int>>("least");
    QTest::addColumn<int>("room");
    QTest::addColumn<QList<int>>("fitted");
    QTest::newRow("room to spare") << QList<int>{100, 200} << QList<int>{50, 50} << 400
                                   << QList<int>{100, 200};
    QTest::newRow("just fits") << QList<int>{100, 200} << QList<int>{50, 50} << 300 << QList<int>{100, 200};
    // 60 missing, slack 50 and 150: a quarter and three quarters.
    QTest::newRow("shares by slack") << QList<int>{100, 200} << QList<int>{50, 50} << 240
                                     << QList<int>{85, 155};
    QTest::newRow("no slack in one") << QList<int>{50, 200} << QList<int>{80, 50} << 200
                                     << QList<int>{50, 150};
    QTest::newRow("rounded shares add up")
        << QList<int>{100, 100, 100} << QList<int>{0, 0, 0} << 200 << QList<int>{67, 66, 67};
    QTest::newRow("below the least") << QList<int>{100, 200} << QList<int>{90, 120} << 100
                                     << QList<int>{90, 120};
    QTest::newRow("missing least") << QList<int>{100, 200} << QList<int>{} << 150 << QList<int>{50, 100};
}

void TestStringGrid::fittedColWidths() {
    QFETCH(QList<int>, designed);
    QFETCH(QList<int>, least);
    QFETCH(int, room);
    QFETCH(QList<int>, fitted);
    QCOMPARE(StringGrid::FittedColWidths(designed, least, room), fitted);
}

// Narrowed, the grid's columns give way down to their titles and show side by side; widened again, they
// take their designed widths back.
void TestStringGrid::fittingColumnsFollowTheGridsWidth() {
    StringGrid grid;
    grid.setColCount(3);
    grid.setCells(0, 0, QStringLiteral("A rather long title"));
    grid.setFittingColWidths({200, 200, 200}, {0, 150, 0});
    grid.resize(700, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.ColWidth(0), 200);
    grid.resize(420, 200);
    QCoreApplication::processEvents();
    const int room = grid.viewport()->width();
    QVERIFY(grid.ColWidth(0) + grid.ColWidth(1) + grid.ColWidth(2) <= room);
    QVERIFY(grid.ColWidth(0) > grid.horizontalHeader()->fontMetrics().horizontalAdvance(grid.Cells(0, 0)));
    QVERIFY(grid.ColWidth(1) >= 150);
    QVERIFY(!grid.horizontalScrollBar()->isVisible());
    grid.resize(700, 200);
    QCoreApplication::processEvents();
    QCOMPARE(grid.ColWidth(2), 200);
    grid.setColWidths({30, 30, 30}); // fixed widths end the fitting
    grid.resize(60, 200);
    QCoreApplication::processEvents();
    QCOMPARE(grid.ColWidth(2), 30);
}

void TestStringGrid::alignmentCallback() {
    StringGrid grid;
    grid.setColCount(3);
    grid.setRows({{"1", "a", "360.00"}});
    auto align = [&](int col, int row) {
        return grid.model()
            ->data(grid.model()->index(row - 1, col), Qt::TextAlignmentRole)
            .value<Qt::Alignment>();
    };
    auto headerAlign = [&](int col) {
        return grid.model()->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    };

    // Without a callback: captions centred, cells left; every cell centred vertically.
    QCOMPARE(headerAlign(2), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(align(1, 1), Qt::AlignLeft | Qt::AlignVCenter);

    QList<QPair<int, int>> asked;
    grid.setAlignmentCallback([&](int col, int row) -> Qt::Alignment {
        asked.append({col, row});
        if (col == 2)
            return Qt::AlignRight;
        if (col == 1)
            return Qt::AlignHCenter | Qt::AlignTop;
        return Qt::AlignHCenter;
    });
    QCOMPARE(align(2, 1), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(align(1, 1), Qt::AlignHCenter | Qt::AlignTop); // an explicit vertical flag is kept
    QCOMPARE(headerAlign(2), Qt::AlignRight | Qt::AlignVCenter);
    QVERIFY(asked.contains(qMakePair(2, 1)));
    QVERIFY(asked.contains(qMakePair(2, 0))); // the header is row 0 for the callback
    QCOMPARE(grid.cellAlignment(0, 1), Qt::AlignHCenter | Qt::AlignVCenter);
}

void TestStringGrid::detectSortKind_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("integers") << QStringList{"10", "9", "100"} << Kind::Number;
    QTest::newRow("decimals and negatives") << QStringList{"-1.5", "360.00", "0", "+2"} << Kind::Number;
    QTest::newRow("numbers with blanks") << QStringList{"1", "", " 7 ", "  "} << Kind::Number;
    QTest::newRow("receipt numbers") << QStringList{"000012", "000003"} << Kind::Number;
    QTest::newRow("dates of each form")
        << QStringList{"2016-08-28", "2016-08-28 14:00", "2016-08-28 14:00:05"} << Kind::Date;
    QTest::newRow("impossible date") << QStringList{"2016-08-28", "2016-02-30"} << Kind::Text;
    QTest::newRow("impossible time") << QStringList{"2016-08-28 24:00:00"} << Kind::Text;
    QTest::newRow("other date pattern") << QStringList{"2016/08/28"} << Kind::Text;
    QTest::newRow("numbers and words") << QStringList{"12", "abc"} << Kind::Text;
    QTest::newRow("numbers and dates") << QStringList{"12", "2016-08-28"} << Kind::Text;
    QTest::newRow("not finite") << QStringList{"1", "inf"} << Kind::Text;
    QTest::newRow("comma decimal") << QStringList{"1,5"} << Kind::Text;
    QTest::newRow("all empty") << QStringList{"", ""} << Kind::Text;
    QTest::newRow("chinese") << QStringList{"张三", "李四"} << Kind::Text;
}

void TestStringGrid::detectSortKind() {
    QFETCH(QStringList, values);
    QFETCH(Kind, kind);
    QCOMPARE(StringGrid::detectSortKind(values), kind);
}

void TestStringGrid::headerClickSortsWholeRows_data() {
    // Column 1 values in row order; the expected ascending order is given by the tags in column 2.
    // Each case runs on texts held by the grid and on rows read from a source.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("ascendingTags");
    QTest::addColumn<bool>("fromSource");
    const struct {
        const char* name;
        QStringList values, tags;
    } cases[] = {
        {"numbers, not text order", {"10", "9", "-1.5", "100", "9.5"}, {"c", "b", "e", "a", "d"}},
        {"short and long numbers",
         {"0.3", "0.25", "12345678901234567890", "-7", "1e2"},
         {"d", "b", "a", "e", "c"}},
        {"money texts", {"80.00", "1200.00", "360.00"}, {"a", "c", "b"}},
        {"dates",
         {"2016-08-28 14:00:00", "2016-01-05", "2016-08-28", "2015-12-31 23:59"},
         {"d", "b", "c", "a"}},
        {"mixed falls back to text", {"b", "10", "a", "9"}, {"b", "d", "c", "a"}},
        {"empty cells first", {"5", "", "-2"}, {"b", "c", "a"}},
        {"stable for equal keys", {"1", "0", "1", "0"}, {"b", "d", "a", "c"}},
    };
    for (const bool fromSource : {false, true})
        for (const auto& c : cases)
            QTest::addRow("%s%s", c.name, fromSource ? ", from a source" : "")
                << c.values << c.tags << fromSource;
}

void TestStringGrid::headerClickSortsWholeRows() {
    QFETCH(QStringList, values);
    QFETCH(QStringList, ascendingTags);
    QFETCH(bool, fromSource);

    StringGrid grid;
    grid.setColCount(3);
    grid.setCells(1, 0, QStringLiteral("值"));
    QVector<QStringList> rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append({QString::number(i + 1), values[i], QString(QChar(u'a' + i))});
    if (fromSource)
        grid.setRowSource(std::make_shared<VectorRows>(rows));
    else
        grid.setRows(rows);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    auto tags = [&] {
        QStringList t;
        for (int r = 1; r < grid.RowCount(); ++r)
            t.append(grid.Cells(2, r));
        return t;
    };
    QSignalSpy headerSpy(&grid, &StringGrid::headerClicked);
    clickHeader(grid, 1);
    QCOMPARE(headerSpy.count(), 1);
    QCOMPARE(tags(), ascendingTags);
    QCOMPARE(grid.Cells(1, 0), QStringLiteral("值")); // the header row stays on top
    for (int r = 1; r < grid.RowCount(); ++r)         // whole rows moved: each value still beside its tag
        QCOMPARE(grid.Cells(1, r), values[grid.Cells(2, r)[0].unicode() - u'a']);
    QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(grid, 1); // a second click on the same title sorts the other way
    QStringList descending;
    for (int i = 0; i < values.size(); ++i) {
        // Descending keeps equal keys in their original order too, so compare against values.
        descending.append(grid.Cells(1, i + 1));
    }
    QStringList expectedDescending;
    for (auto it = ascendingTags.crbegin(); it != ascendingTags.crend(); ++it)
        expectedDescending.append(values[it->at(0).unicode() - u'a']);
    QCOMPARE(descending, expectedDescending);

    grid.setSortable(false);
    const QStringList before = tags();
    clickHeader(grid, 2);
    QCOMPARE(tags(), before);
}

void TestStringGrid::pickListEditorCommitsToCell() {
    StringGrid grid;
    grid.setColCount(7);
    grid.setRowCount(7);
    grid.setFixedCols(1);
    grid.setEditable(true);
    grid.setRowSelect(false);
    grid.setPickList(6, {QStringLiteral("是"), QStringLiteral("否")});
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    auto openEditor = [&](int col, int row) -> QWidget* {
        const QModelIndex i = grid.model()->index(row - 1, col);
        grid.setCurrentIndex(i);
        grid.edit(i);
        return grid.indexWidget(i) ? grid.indexWidget(i) : QApplication::focusWidget();
    };

    auto* box = qobject_cast<QComboBox*>(openEditor(6, 2));
    QVERIFY(box);
    QVERIFY(box->isEditable());
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("是"));
    box->setCurrentIndex(1);
    QTest::keyClick(box, Qt::Key_Return); // the view commits and closes the editor on its next turn
    QTRY_COMPARE(grid.Cells(6, 2), QStringLiteral("否"));

    // Any text may be typed into the drop-down box.
    box = qobject_cast<QComboBox*>(openEditor(6, 3));
    QVERIFY(box);
    box->setEditText(QStringLiteral("待定"));
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(grid.Cells(6, 3), QStringLiteral("待定"));

    // Reopening shows the cell's value; other columns get the plain text editor.
    box = qobject_cast<QComboBox*>(openEditor(6, 2));
    QVERIFY(box);
    QCOMPARE(box->currentText(), QStringLiteral("否"));
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(qobject_cast<QLineEdit*>(openEditor(1, 2)));
}

void TestStringGrid::typingEditsOnlyEditableCells() {
    StringGrid grid;
    grid.setColCount(3);
    grid.setRowCount(3);
    grid.setFixedCols(1);
    grid.setCells(0, 1, QStringLiteral("1"));
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();

    // Each key goes where focus is: the first one opens the in-place editor, the rest type into it.
    auto typeInto = [&](int col, int row, const QString& text) {
        grid.setCurrentIndex(grid.model()->index(row - 1, col));
        for (QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The view commits and closes the editor on its next turn; focus then returns to the grid.
        QTRY_VERIFY(QApplication::focusWidget() == &grid);
    };

    typeInto(1, 1, QStringLiteral("Zhang")); // a read-only list
    QCOMPARE(grid.Cells(1, 1), QString());

    grid.setEditable(true);
    typeInto(1, 1, QStringLiteral("Zhang"));
    QCOMPARE(grid.Cells(1, 1), QStringLiteral("Zhang"));
    typeInto(0, 1, QStringLiteral("9")); // a fixed column is never edited
    QCOMPARE(grid.Cells(0, 1), QStringLiteral("1"));
}

void TestStringGrid::currentRowAndSignals() {
    StringGrid grid;
    grid.setColCount(3);
    grid.resize(400, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy rowSpy(&grid, &StringGrid::currentRowChanged);
    QSignalSpy clickSpy(&grid, &StringGrid::cellClicked);

    QVector<QStringList> rows;
    for (int i = 1; i <= 5; ++i)
        rows.append({QString::number(i), QStringLiteral("R%1").arg(i), QString()});
    grid.setRows(rows);
    QCOMPARE(grid.Row(), 1);
    QCOMPARE(rowSpy.count(), 1);
    QCOMPARE(rowSpy.last().at(0).toInt(), 1);

    grid.setRow(3);
    QCOMPARE(grid.Row(), 3);
    QVERIFY(grid.selectionModel()->isRowSelected(2, {})); // the whole row is selected
    QCOMPARE(rowSpy.last().at(0).toInt(), 3);

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 2, 5));
    QCOMPARE(clickSpy.count(), 1);
    QCOMPARE(clickSpy.last().at(0).toInt(), 2);
    QCOMPARE(clickSpy.last().at(1).toInt(), 5);
    QCOMPARE(grid.Row(), 5);
    QCOMPARE(rowSpy.last().at(0).toInt(), 5);

    grid.setRows(rows.mid(0, 2)); // a shorter reload keeps the nearest row current
    QCOMPARE(grid.Row(), 2);
    QCOMPARE(grid.Cells(1, grid.Row()), QStringLiteral("R2"));

    const int before = rowSpy.count();
    grid.setRows(rows.mid(0, 2)); // same current row: no change reported
    QCOMPARE(rowSpy.count(), before);

    grid.clearRows();
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.Row(), 0);
    QCOMPARE(rowSpy.last().at(0).toInt(), 0);
    grid.setRow(1); // no data row to make current
    QCOMPARE(grid.Row(), 0);
}

void TestStringGrid::currentRowFollowsItsRow_data() {
    QTest::addColumn<bool>("fromSource");
    QTest::newRow("texts held by the grid") << false;
    QTest::newRow("rows read from a source") << true;
}

// A sort moves the current row with its contents. With a key column a reload finds the current row again
// by its key and keeps the sort, and one that drops the row leaves none current.
void TestStringGrid::currentRowFollowsItsRow() {
    QFETCH(bool, fromSource);
    StringGrid grid;
    grid.setColCount(3);
    auto load = [&](const QVector<QStringList>& rows) {
        if (fromSource)
            grid.setRowSource(std::make_shared<VectorRows>(rows));
        else
            grid.setRows(rows);
    };
    const QVector<QStringList> rows{{"1", "K3", "c"}, {"2", "K1", "a"}, {"3", "K2", "b"}};
    load(rows);
    QSignalSpy rowSpy(&grid, &StringGrid::currentRowChanged);
    grid.setRow(1);
    grid.sortRows(2, Qt::AscendingOrder);
    QCOMPARE(grid.Row(), 3);
    QCOMPARE(grid.Cells(1, 3), QStringLiteral("K3"));
    QVERIFY(grid.selectionModel()->isRowSelected(2, {}));
    QCOMPARE(rowSpy.last().at(0).toInt(), 3);

    grid.setRowKeyColumn(1);
    load(rows + QVector<QStringList>{{"4", "K0", "0"}});
    QCOMPARE(grid.Cells(2, 1), QStringLiteral("0")); // still in the chosen order
    QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(grid.Cells(1, grid.Row()), QStringLiteral("K3"));
    QCOMPARE(grid.findRow(1, QStringLiteral("K3")), 4);

    load(rows.mid(1));
    QCOMPARE(grid.Row(), 0);
    QCOMPARE(rowSpy.last().at(0).toInt(), 0);
    QCOMPARE(grid.findRow(1, QStringLiteral("K3")), 0);
}

void TestStringGrid::doubleClickReportsCurrentRow() {
    StringGrid grid;
    grid.setColCount(2);
    grid.resize(300, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy spy(&grid, &StringGrid::rowDoubleClicked);

    const QPoint below(20, 350); // under the last row: empty space in the grid
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toInt(), 0); // empty list: the header is all there is

    grid.setRows({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    grid.setRow(2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(spy.last().at(0).toInt(), 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 3));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 3));
    QCOMPARE(spy.last().at(0).toInt(), 3);
}

void TestStringGrid::clearNormalCellsKeepsFixedColumn() {
    StringGrid grid;
    grid.setColCount(3);
    grid.setRowCount(3);
    grid.setFixedCols(1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setCells(c, r, QStringLiteral("%1,%2").arg(c).arg(r));
    grid.clearNormalCells();
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.Cells(1, 0), QStringLiteral("1,0")); // header kept
    QCOMPARE(grid.Cells(0, 2), QStringLiteral("0,2")); // line numbers kept
    QCOMPARE(grid.Cells(1, 1), QString());
    QCOMPARE(grid.Cells(2, 2), QString());
}

void TestStringGrid::bulkFillIsOneReset() {
    constexpr int kRows = 100000, kCols = 10;
    StringGrid grid;
    grid.setColCount(kCols);
    grid.setColWidth(1, -1);
    grid.setCells(0, 0, QStringLiteral("序号"));
    grid.resize(800, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QVector<QStringList> rows;
    rows.reserve(kRows);
    for (int r = 1; r <= kRows; ++r) {
        QStringList row;
        for (int c = 0; c < kCols; ++c)
            row.append(QString::number(r * 100 + c));
        rows.append(std::move(row));
    }
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(grid.model(), &QAbstractItemModel::rowsInserted);
    grid.setRows(std::move(rows));

    QCOMPARE(resets.count(), 1);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(inserts.count(), 0);
    QCOMPARE(grid.RowCount(), kRows + 1);
    QCOMPARE(grid.Cells(9, kRows), QString::number(kRows * 100 + 9));
    QCOMPARE(grid.Cells(0, 0), QStringLiteral("序号"));
    QVERIFY(grid.isColumnHidden(1));
    // Uniform fixed row heights: nothing is measured per row.
    QCOMPARE(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(grid.rowHeight(kRows - 1), 30);
    QCOMPARE(grid.horizontalHeader()->height(), 30);

    grid.scrollToBottom();
    QTest::qWait(0);
    QCOMPARE(grid.rowAt(grid.viewport()->height() - 5), kRows - 1);
}

// A grid reading from a source shows its rows as they come; a sort orders row numbers only, and the
// first change turns the rows, in the order shown, into the grid's own texts, leaving the source as it is.
void TestStringGrid::rowSourceTurnsIntoOwnTextsOnChange() {
    StringGrid grid;
    grid.setColCount(3);
    grid.resize(400, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVector<QStringList> rows;
    for (int i = 0; i < 200; ++i)
        rows.append({QString::number(i + 1), QString::number((i * 37) % 200), QStringLiteral("行%1").arg(i)});
    auto source = std::make_shared<VectorRows>(rows);
    grid.setRowSource(source);
    QCOMPARE(grid.RowCount(), 201);
    QCOMPARE(grid.Row(), 1);
    QVERIFY(source->asked < 200 * 3); // only what is painted is read
    QCOMPARE(grid.rowTexts(5), rows[4]);
    QCOMPARE(grid.Cells(3, 5), QString()); // beyond the columns
    QCOMPARE(grid.Cells(1, 201), QString());

    grid.sortRows(1, Qt::DescendingOrder);
    QCOMPARE(grid.Cells(1, 1), QStringLiteral("199"));
    QCOMPARE(grid.Cells(2, 1), QStringLiteral("行%1").arg(rows.indexOf(grid.rowTexts(1))));

    const QVector<QStringList> shown = [&] {
        QVector<QStringList> all;
        for (int r = 1; r < grid.RowCount(); ++r)
            all.append(grid.rowTexts(r));
        return all;
    }();
    grid.setCells(2, 3, QStringLiteral("改"));
    QCOMPARE(grid.Cells(2, 3), QStringLiteral("改"));
    for (int r = 1; r < grid.RowCount(); ++r)
        if (r != 3)
            QCOMPARE(grid.rowTexts(r), shown[r - 1]);
    QCOMPARE(source->rows, rows);

    // A fresh source replaces the own texts; a change of the row count keeps what was shown.
    grid.setRowSource(std::make_shared<VectorRows>(rows));
    QCOMPARE(grid.Cells(2, 3), QStringLiteral("行2"));
    grid.setRowCount(3);
    QCOMPARE(grid.RowCount(), 3);
    QCOMPARE(grid.rowTexts(2), rows[1]);
    grid.setRowCount(5);
    QCOMPARE(grid.rowTexts(2), rows[1]);
    QCOMPARE(grid.Cells(1, 4), QString());
}

// The highlighted row far down a fresh source is found by its key and not read back: rows from a
// database would read its page, which nothing shows.
void TestStringGrid::keyedRowFollowedWithoutReadingIt() {
    StringGrid grid;
    grid.setColCount(2);
    grid.setRowKeyColumn(0);
    QVector<QStringList> rows;
    for (int i = 0; i < 1000; ++i)
        rows.append({QStringLiteral("K%1").arg(i), QStringLiteral("v")});
    auto searching = [&rows] {
        auto source = std::make_shared<VectorRows>(rows);
        source->searches = true;
        return source;
    };
    grid.setRowSource(searching());
    grid.setRow(900);
    QCOMPARE(grid.Cells(0, 900), QStringLiteral("K899"));

    rows.prepend({QStringLiteral("K-new"), QStringLiteral("v")});
    const auto fresh = searching();
    grid.setRowSource(fresh);
    QCOMPARE(grid.Row(), 901);
    QVERIFY(!fresh->rowsAsked.contains(900));
    QCOMPARE(grid.Cells(0, 901), QStringLiteral("K899"));
    // The key goes on with the row: another source still finds it.
    rows.prepend({QStringLiteral("K-newer"), QStringLiteral("v")});
    grid.setRowSource(searching());
    QCOMPARE(grid.Row(), 902);
}

// A cell drawn from its kept picture has the pixels of the cell painted anew, after whatever changed
// since the picture was made; a background that is not one colour keeps no pictures.
void TestStringGrid::cellPicturesLookAsPainted_data() {
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("kept");
    const QString skin = "QTableView { background-color: #fffaf3; alternate-background-color: #f6ecdf; "
                         "color: #2e1b0e; gridline-color: #a9825d; selection-background-color: #8a4b24; "
                         "selection-color: #ffffff; }";
    QTest::newRow("plain, repainted") << QString() << "none" << true;
    QTest::newRow("plain, a text changed") << QString() << "text" << true;
    QTest::newRow("plain, another row current") << QString() << "row" << true;
    QTest::newRow("plain, text colours") << QString() << "colour" << true;
    QTest::newRow("plain, alternating rows") << QString() << "alternate" << true;
    QTest::newRow("plain, rows moved by one") << QString() << "insert" << true;
    QTest::newRow("style sheet, repainted") << skin << "none" << true;
    QTest::newRow("style sheet, another row current") << skin << "row" << true;
    QTest::newRow("style sheet, a gradient under the cells")
        << "QTableView { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 "
           "#a0a0ff); }"
        << "none" << false;
}

void TestStringGrid::cellPicturesLookAsPainted() {
    QFETCH(QString, styleSheet);
    QFETCH(QString, change);
    QFETCH(bool, kept);
    StringGrid grid;
    grid.setStyleSheet(styleSheet);
    grid.resize(420, 300);
    grid.setColCount(4);
    grid.setFixedCols(1);
    QVector<QStringList> rows;
    for (int r = 1; r <= 40; ++r)
        rows << QStringList{QString::number(r), QStringLiteral("收据%1").arg(r), QStringLiteral("管理员"),
                            QString::number(r * 120.5, 'f', 2)};
    grid.setRows(rows);
    grid.setRow(2);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.grab(); // makes the pictures
    QCOMPARE(grid.keptCellPictures() > 0, kept);

    if (change == "text") {
        grid.setCells(2, 3, QStringLiteral("另一位收款人"));
    } else if (change == "row") {
        grid.setRow(5);
    } else if (change == "colour") {
        grid.setTextColorCallback(
            [](int col, int row) { return col == 3 && row % 2 ? QColor(Qt::red) : QColor(); });
    } else if (change == "alternate") {
        grid.setAlternatingRowColors(true);
    } else if (change == "insert") {
        rows.prepend({QStringLiteral("0"), QStringLiteral("收据0"), QStringLiteral("管理员"), "0.00"});
        grid.setRows(rows);
    }
    const QImage fromPictures = grid.grab().toImage();
    grid.setKeepsCellPictures(false);
    QCOMPARE(grid.keptCellPictures(), 0);
    const QImage painted = grid.grab().toImage();
    QVERIFY(fromPictures == painted);
}

// Rows that order themselves, reloaded under a sort, come in that order with a single reset of the view
// (each reset walks every row's header section), the highlighted row kept by its key.
void TestStringGrid::reloadOfSortingRowsIsOneReset() {
    StringGrid grid;
    grid.setColCount(2);
    grid.setRowKeyColumn(0);
    QVector<QStringList> rows;
    for (int i = 0; i < 50; ++i)
        rows.append({QStringLiteral("K%1").arg(i, 2, 10, QChar(u'0')), QString::number(i % 7)});
    const auto source = [&rows] {
        auto made = std::make_shared<VectorRows>(rows);
        made->sorts = true;
        return made;
    };
    grid.setRowSource(source());
    grid.sortRows(1, Qt::DescendingOrder);
    grid.setRow(grid.findRow(0, QStringLiteral("K20")));

    rows.append({QStringLiteral("K50"), QStringLiteral("9")});
    QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
    grid.setRowSource(source());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(grid.Cells(0, 1), QStringLiteral("K50"));
    QCOMPARE(grid.Cells(1, grid.RowCount() - 1), QStringLiteral("0"));
    QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(grid.Cells(0, grid.Row()), QStringLiteral("K20"));
}

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
