// Identity numbers in the receipt editor's guest grid: the marked cell and the status line, saving
// that is never blocked, and the offer of a returning guest's latest stay, typed on the real grid.
#include "tests/maintenance/ReceiptWindowKit.h"

#include <QApplication>
#include <QMenu>
#include <QStatusBar>

class TestGuestIdentity : public QObject {
    Q_OBJECT

    ReceiptWindowKit kit;

    // Types into a guest cell as the clerk does: the first key opens the editor, Tab leaves it.
    void typeIntoGuestCell(int col, int row, const QString& keys) {
        StringGrid* grid = kit.guests();
        const QModelIndex cell = grid->model()->index(row - 1, col);
        grid->setFocus();
        grid->setCurrentIndex(cell);
        auto focused = [&]() -> QWidget* { return grid->indexWidget(cell) ? grid->indexWidget(cell) : grid; };
        for (const QChar c : keys) {
            if (c.unicode() < 128)
                QTest::keyClick(focused(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, focused(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
    QVariant cellData(int col, int row, int role) const {
        return kit.guests()->model()->index(row - 1, col).data(role);
    }
    QString statusLine() const { return kit.window->statusBar()->currentMessage(); }
    static QMenu* openOffer() {
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
            return nullptr;
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    void addStay(const QString& receiptNO, const QString& date, const QStringList& guest) const {
        kit.execRaw(u"insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values ('%1', '%2')"_s.arg(
            receiptNO, date));
        kit.execRaw(u"insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name, Phone, IDCard, PlateNo, "
                    "Address) values (1, '%1', '%2', '%3', '%4', '%5', '%6')"_s.arg(
                        receiptNO, guest[0], guest[1], guest[2], guest[3], guest[4]));
    }

private slots:
    void initTestCase() { LANTING_REQUIRE_TEST_ENGINE(); }
    void init() { kit.begin(); }
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        kit.end();
    }

    void typedNumberChecked_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");    // the cell's text after the edit
        QTest::addColumn<QString>("problem"); // tool tip; empty: the cell is not marked
        QTest::newRow("valid") << u"11010519491231002X"_s << u"11010519491231002X"_s << QString();
        QTest::newRow("lower-case x") << u"11010519491231002x"_s << u"11010519491231002X"_s << QString();
        QTest::newRow("wrong check digit")
            << u"440304199003073615"_s << u"440304199003073615"_s << u"身份证号校验位不符"_s;
        QTest::newRow("31 February") << u"110105199002311237"_s << u"110105199002311237"_s
                                     << u"出生日期无效"_s;
        QTest::newRow("unknown province")
            << u"990101199001011230"_s << u"990101199001011230"_s << u"身份证号前两位不是有效的省份代码"_s;
        QTest::newRow("15 digits, bad date")
            << u"110105490231002"_s << u"110105490231002"_s << u"出生日期无效"_s;
        QTest::newRow("passport") << u"E12345678"_s << u"E12345678"_s << QString();
    }
    void typedNumberChecked() {
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, problem);
        kit.open();
        typeIntoGuestCell(3, 2, typed);
        QCOMPARE(kit.guests()->Cells(3, 2), cell);
        QCOMPARE(cellData(3, 2, Qt::ToolTipRole).toString(), problem);
        const QVariant color = cellData(3, 2, Qt::ForegroundRole);
        if (problem.isEmpty()) {
            QVERIFY(!color.isValid());
            QCOMPARE(statusLine(), QString());
        } else {
            QCOMPARE(color.value<QColor>(), QColor(Qt::red));
            QCOMPARE(statusLine(), u"第2行："_s + problem);
        }
        // Only the number's cell is marked.
        QCOMPARE(cellData(1, 2, Qt::ToolTipRole), QVariant());
        QVERIFY(kit.script->messages.isEmpty());
    }

    // The status line names every failing line and clears once the numbers are put right or cleared.
    void statusLineFollowsTheLines() {
        kit.open();
        kit.setGuests(
            {{u"张三"_s, u""_s, u"440304199003073615"_s}, {}, {u"李四"_s, u""_s, u"110105199002311237"_s}});
        QCOMPARE(statusLine(), u"第1行：身份证号校验位不符；第3行：出生日期无效"_s);
        kit.guests()->setCells(3, 1, u"440304199003073614"_s);
        QCOMPARE(statusLine(), u"第3行：出生日期无效"_s);
        kit.trigger("mniCleanSGAllInput");
        QCOMPARE(statusLine(), QString());
    }

    // A failing number is the clerk's to judge: the receipt is stored with it, without a question.
    void failingNumberIsSaved() {
        kit.open();
        kit.setGuests(
            {{u"张三"_s, u"138"_s, u"440304199003073615"_s}, {u"李四"_s, u""_s, u"11010519491231002x"_s}});
        kit.click("btnOnlyAdd");
        QVERIFY2(kit.script->messages.isEmpty(), qPrintable(kit.script->texts().join(u" | "_s)));
        QCOMPARE(kit.query(u"select IDCard from tb_ReceiptDetail order by ID"_s),
                 (QStringList{u"440304199003073615"_s, u"11010519491231002X"_s}));
    }

    // Typing a known number offers the latest stay; Enter takes it, Esc leaves the line as it is.
    void returningGuestOffered_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("line"); // name, phone, ID, plate, address after the key
        const QStringList latest{u"张三"_s, u"139"_s, u"11010519491231002X"_s, u"浙A2"_s, u"杭州新址"_s};
        QTest::newRow("Enter takes it") << u"11010519491231002X"_s << int(Qt::Key_Return) << latest;
        QTest::newRow("typed with lower-case x") << u"11010519491231002x"_s << int(Qt::Key_Enter) << latest;
        QTest::newRow("Esc declines") << u"11010519491231002X"_s << int(Qt::Key_Escape)
                                      << QStringList{u""_s, u""_s, u"11010519491231002X"_s, u""_s, u""_s};
        QTest::newRow("passport") << u"E1234567"_s << int(Qt::Key_Return)
                                  << QStringList{u"Smith"_s, u""_s, u"E1234567"_s, u""_s, u"London"_s};
    }
    void returningGuestOffered() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QStringList, line);
        addStay(u"R1"_s, u"2020-01-01 10:00:00"_s,
                {u"张三"_s, u"138"_s, u"11010519491231002X"_s, u"浙A1"_s, u"杭州旧址"_s});
        addStay(u"R2"_s, u"2024-05-01 10:00:00"_s,
                {u"张三"_s, u"139"_s, u"11010519491231002X"_s, u"浙A2"_s, u"杭州新址"_s});
        addStay(u"R3"_s, u"2022-01-01 10:00:00"_s, {u"Smith"_s, u""_s, u"E1234567"_s, u""_s, u"London"_s});
        kit.open();
        typeIntoGuestCell(3, 1, typed);
        QMenu* offer = openOffer();
        QVERIFY(offer);
        QCOMPARE(offer->objectName(), u"pmReturningGuest"_s);
        QVERIFY(offer->activeAction());
        QTest::keyClick(offer, Qt::Key(key));
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
        QCOMPARE(kit.guestLines()[0].mid(0, 5), line);
        // Saved right away, the cell Tab has opened meanwhile commits what it shows: the taken text.
        kit.click("btnOnlyAdd");
        const QStringList stored = kit.query(
            u"select Name || '|' || Phone || '|' || IDCard || '|' || PlateNo || '|' || Address from "
            "tb_ReceiptDetail where ReceiptNO = '0001'"_s);
        QCOMPARE(stored, line[0].isEmpty() ? QStringList() : QStringList{line.join(u'|')});
        // A declined offer leaves a number without a name: the receipt is refused, not the line dropped.
        QCOMPARE(kit.script->texts(),
                 line[0].isEmpty() ? QStringList{u"第 1 行客人没有姓名"_s} : QStringList());
    }

    // No offer for an unknown number, nor when the line already holds the latest stay.
    void noOfferWithoutNews() {
        addStay(u"R1"_s, u"2024-05-01 10:00:00"_s,
                {u"张三"_s, u"139"_s, u"11010519491231002X"_s, u"浙A2"_s, u"杭州新址"_s});
        kit.open();
        typeIntoGuestCell(3, 1, u"440304199003073614"_s);
        QVERIFY(!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 300));
        kit.setGuests({{}, {u"张三"_s, u"139"_s, u""_s, u"浙A2"_s, u"杭州新址"_s}});
        typeIntoGuestCell(3, 2, u"11010519491231002X"_s);
        QVERIFY(!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 300));
    }
};

QTEST_MAIN(TestGuestIdentity)
#include "tst_guestidentity.moc"
