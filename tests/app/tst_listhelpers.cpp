// Filling lists from ID/Name tables, from the newest rows of a table, and from a folder.
#include "app/ListWidgets.h"
#include "app/MyHelper.h"
#include "data/ADOHelper.h"
#include "data/SearchFileHelper.h"
#include "tests/support/DataTestCase.h"
#include "tests/support/DialogScript.h"
#include "widgets/StringGrid.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QtTest>
#include <memory>

// Fills combo boxes and grids through MyHelper, ADOHelper and SearchFileHelper, from the fixture's
// database and from a Template folder under its data folder, and compares the widgets' contents.
// Database rows come from raw inserts or from the helpers' own insert, update and delete calls,
// and folder entries are made on the spot. Messages the helpers show collect in the script, so a
// case that provokes some has to take them out before it ends.
class TestListHelpers : public DataTestCase {
    Q_OBJECT

    void touch(const QString& path) {
        // Opening for writing creates an empty file, and the destructor closes it. A failed
        // QVERIFY leaves only this helper, so the calling case still runs on.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

public:
    TestListHelpers() : DataTestCase({.noMessages = true}) {}

private:
    // Every message a case expects is taken here, so cleanup sees only the unexpected ones.
    QStringList takeMessages() {
        // The texts are copied before the list is emptied, so a second call returns only what was
        // shown since the first.
        const QStringList texts = script->texts();
        script->messages.clear();
        return texts;
    }

private slots:
    void bindComboBox1() {
        using ADOHelper::BindComboBox1;
        using ADOHelper::kAccess;
        QComboBox box;
        // An empty table is no error: the count is 0, nothing is selected and no message appears.
        QCOMPARE(BindComboBox1(&box, " select * from tb_Remark", "Name", kAccess), 0);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.currentIndex(), -1);
        QVERIFY(script->messages.isEmpty());

        fixture->execRaw(
            "insert into tb_Remark(Name) values('甲'); insert into tb_Remark(Name) values('乙')");
        // The return value is the number of items added. Descending IDs put the later insert
        // first, and that first item is selected.
        QCOMPARE(BindComboBox1(&box, " select * from tb_Remark order by ID desc", "Name", kAccess), 2);
        QCOMPARE(box.itemText(0), QStringLiteral("乙"));
        QCOMPARE(box.currentIndex(), 0);

        // One bad table name gives two messages: GetQuery reports the failed statement and leaves
        // the result closed, then BindComboBox1 reports its own failure to read it.
        QCOMPARE(BindComboBox1(&box, " select * from tb_Nowhere", "Name", kAccess), 0);
        QStringList shown = takeMessages();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].startsWith(QStringLiteral("函数名：GetQuery\r")));
        QVERIFY(shown[1].startsWith(QStringLiteral("函数名：BindComboBox1\r")));

        // A missing database: the connection test fails silently, the reading of the closed result reports.
        QFile::remove(fixture->databaseFile());
        QCOMPARE(BindComboBox1(&box, " select * from tb_User", "UserName", kAccess), 0);
        shown = takeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].startsWith(QStringLiteral("函数名：BindComboBox1\r")));
    }

    void setComboBoxItemIndex() {
        using ADOHelper::SetComboBoxItemIndex;
        QComboBox box;
        // An empty box has no first item to fall back on, so the index stays at -1.
        SetComboBoxItemIndex(&box, "x");
        QCOMPARE(box.currentIndex(), -1);
        box.addItems({"a", "b", "c"});
        SetComboBoxItemIndex(&box, "c");
        QCOMPARE(box.currentIndex(), 2);
        SetComboBoxItemIndex(&box, "C"); // exact comparison: a miss selects the first item
        QCOMPARE(box.currentIndex(), 0);
        // A null box is reported, not dereferenced. The single message below also proves that the
        // earlier calls, the miss included, were silent.
        SetComboBoxItemIndex(nullptr, "a");
        const QStringList shown = takeMessages();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].startsWith(QStringLiteral("函数名：SetComboBoxItemIndex\r")));
    }

    void nameGridEmptyAndFilled() {
        StringGrid grid;
        grid.setColCount(3);
        QGroupBox box;
        // With no records the grid keeps one row, row 0, so data starts at row 1.
        MyHelper::BindNameGrid("tb_Remark", &grid, &box);
        QCOMPARE(grid.RowCount(), 1);
        QCOMPARE(box.title(), QStringLiteral("记录总数: 0"));

        // The caller quotes the name. The apostrophe and the double space must both come back
        // unchanged.
        QVERIFY(MyHelper::InsertName("tb_Remark", ADOHelper::Quoted("it's  first")));
        QVERIFY(MyHelper::InsertName("tb_Remark", ADOHelper::Quoted("第二")));
        MyHelper::BindNameGrid("tb_Remark", &grid, &box);
        QCOMPARE(box.title(), QStringLiteral("记录总数: 2"));
        // The columns are running number, ID and name, with the newest ID first: row 1 shows
        // number 1 beside ID 2.
        QCOMPARE(grid.rowTexts(1), (QStringList{"1", "2", "第二"}));
        QCOMPARE(grid.rowTexts(2), (QStringList{"2", "1", "it's  first"}));

        QVERIFY(MyHelper::UpdateName("tb_Remark", "1", ADOHelper::Quoted("changed")));
        // An ID that matches no row gives false, just as the second delete of ID 2 does below.
        QVERIFY(!MyHelper::UpdateName("tb_Remark", "99", ADOHelper::Quoted("none")));
        QVERIFY(MyHelper::DeleteById("tb_Remark", "2"));
        QVERIFY(!MyHelper::DeleteById("tb_Remark", "2"));
        MyHelper::BindNameGrid("tb_Remark", &grid, &box);
        QCOMPARE(grid.rowTexts(1), (QStringList{"1", "1", "changed"}));
    }

    void topComboBoxOffersThe30Newest() {
        QComboBox box;
        MyHelper::BindNameComboBox("tb_Remark", &box);
        QCOMPARE(box.count(), 0);
        QString sql;
        // One row more than the list offers, so the oldest, remark 1, has to drop out.
        for (int i = 1; i <= 31; ++i)
            sql += QStringLiteral("insert into tb_Remark(Name) values('remark %1');").arg(i);
        fixture->execRaw(sql);
        MyHelper::BindNameComboBox("tb_Remark", &box);
        QCOMPARE(box.count(), 30);
        QCOMPARE(box.itemText(0), QStringLiteral("remark 31"));
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.findText("remark 1"), -1);
    }

    void folderSearchRules() {
        const QString folder = fixture->dataFolder() + "/Template";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        touch(folder + "/a.fr3");
        touch(folder + "/b.txt");
        touch(folder + "/x.fr3.fr3");
        // Where the file system tells case apart this is a second file, and its absence from both
        // lists shows that the suffix is matched by exact case.
        touch(folder + "/A.FR3");
        // A folder whose name ends in the suffix must not be listed.
        QDir().mkpath(folder + "/c.fr3");

        // With true, one suffix is cut from each name, so x.fr3.fr3 becomes x.fr3. Sorting keeps
        // the check independent of the folder's order.
        QStringList names = SearchFileHelper::SearchFiles(folder, true, ".fr3");
        names.sort();
        QCOMPARE(names, (QStringList{"a", "x.fr3"}));
        QStringList whole = SearchFileHelper::SearchFiles(folder, false, ".fr3");
        whole.sort();
        QCOMPARE(whole, (QStringList{"a.fr3", "x.fr3.fr3"}));

        // The two template lists agree entry for entry.
        QComboBox box;
        StringGrid grid;
        grid.setColCount(2);
        MyHelper::LoadTemplateComboBox(&box);
        MyHelper::LoadTemplateGrid(&grid);
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(grid.RowCount(), 3);
        for (int i = 0; i < box.count(); ++i) {
            QCOMPARE(grid.Cells(1, i + 1), box.itemText(i));
            QCOMPARE(grid.Cells(0, i + 1), QString::number(i + 1));
        }
    }

    void missingTemplateFolderGivesEmptyLists() {
        QDir(fixture->dataFolder() + "/Template").removeRecursively();
        QComboBox box;
        // Without an old item, a loader that did nothing would pass as well.
        box.addItem("stale");
        StringGrid grid;
        grid.setColCount(2);
        MyHelper::LoadTemplateComboBox(&box);
        MyHelper::LoadTemplateGrid(&grid);
        QCOMPARE(box.count(), 0);
        QCOMPARE(grid.RowCount(), 1);
    }
};

QTEST_MAIN(TestListHelpers)
#include "tst_listhelpers.moc"
