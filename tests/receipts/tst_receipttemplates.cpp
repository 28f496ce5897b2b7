// The shipped receipt templates filled with the sample receipt: every template builds one page in
// which each lian section shows the receipt, its guests (padded to six rows where the template
// fixes them) and the reserved objects, with no text outside its box or over another; and six
// guests with long real data print on one page without losing a character.
#include "tests/report/ReportTestUtil.h"

#include "receipts/ReceiptTemplateContract.h"
#include "report/PageBuilder.h"
#include "report/ReportEngine.h"

#include "report/ReportPainter.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace report;
using namespace ReceiptTemplate;

class TestReceiptTemplates : public QObject {
    Q_OBJECT

private slots:
    void shippedTemplates_data();
    void shippedTemplates();
    void longDataLosesNoCharacter_data();
    void longDataLosesNoCharacter();
    void extremeReceiptLosesNoCharacter_data();
    void extremeReceiptLosesNoCharacter();
    void signLineAndDeposit_data();
    void signLineAndDeposit();
    void roomRowIsOneHeight_data();
    void roomRowIsOneHeight();
    void chargeTimesDays_data();
    void chargeTimesDays();
};

// Crosses each template with 0, 1 and 6 guests: an empty list, a list that needs padding, and one
// that fills the six rows of a fixed form.
void TestReceiptTemplates::shippedTemplates_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("guestCount");
    for (const QString& name : reporttest::ShippedTemplateNames())
        for (int g : {0, 1, 6})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 guests").arg(name).arg(g))) << name << g;
}

void TestReceiptTemplates::shippedTemplates() {
    QFETCH(QString, name);
    QFETCH(int, guestCount);
    ReportEngine engine;
    engine.loadFromFile(reporttest::TemplatePath(name));
    QVERIFY(engine.loadWarnings().isEmpty());
    engine.setBuildTime(QDateTime(QDate(2024, 5, 1), QTime(14, 32, 10)));
    MakeSampleData(guestCount).addTo(engine.dataSources());
    const bool threeSections = name.startsWith(QLatin1String("A4")) && name.contains(QStringLiteral("固定"));
    const int sections = threeSections ? 3 : 1;
    // The lian objects of each section are there; one paper per lian writes the same caption into all.
    for (int i = 1; i <= kReservedCount; ++i) {
        const bool present = i <= sections;
        QCOMPARE(engine.findObject(kLianPrefix + QString::number(i)) != nullptr, present);
        QCOMPARE(engine.findObject(kLogoPrefix + QString::number(i)) != nullptr, present);
        QCOMPARE(engine.findObject(kQRCodePrefix + QString::number(i)) != nullptr, present);
        engine.setMemoText(kLianPrefix + QString::number(i), QStringLiteral("② 客户联"));
    }
    engine.prepareReport();
    const PreparedReport& r = engine.preparedReport();
    QCOMPARE(r.pageCount(), 1);
    if (const QByteArray dir = qgetenv("LANTING_TEMPLATE_PDF_DIR"); !dir.isEmpty() && guestCount == 6)
        ExportPdf(r, QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral("-普通数据.pdf")));
    const PreparedPage& page = r.pages.first();
    QVERIFY2(reporttest::OverlappingTexts(page).isEmpty(),
             qPrintable(reporttest::OverlappingTexts(page).join(", ")));
    const QStringList texts = r.texts(0);
    for (const DisplayItem& item : page.items) {
        QVERIFY2(item.rect.right() <= page.widthPx() + 0.5 && item.rect.bottom() <= page.heightPx() + 0.5,
                 qPrintable(item.objectName));
        if (item.type == ItemType::Text) {
            QVERIFY2(!item.text().contains(QLatin1Char('[')),
                     qPrintable(item.text())); // every expression resolved
            QVERIFY2(item.lines.size() * item.lineAdvance - (item.lineAdvance - item.fontHeight) <=
                         item.rect.height() + 1,
                     qPrintable(item.objectName)); // no text hangs out of its box
        }
    }
    QCOMPARE(texts.count(QStringLiteral("澜汀酒店住宿收据")), sections);
    QCOMPARE(texts.count(QStringLiteral("② 客户联")), sections);
    QCOMPARE(texts.count(QStringLiteral("单号：NO2405010001")), sections);
    QCOMPARE(texts.count(QStringLiteral("￥360.00")), sections);
    // The sample receipt keeps its charge and days, so the capitals are followed by the unit price.
    QCOMPARE(texts.count(QStringLiteral("叁佰陆拾零元零角零分　（单价 ￥180.00 × 2 天）")), sections);
    for (const char* field : {"8208", "王晓兰", "含双早，押金退房时凭本收据退还", "2024-05-01 14:00",
                              "2024-05-03 12:00", "开单日期：2024-05-01 14:32:10", "￥500.00", "陆"})
        QCOMPARE(texts.count(QString::fromUtf8(field)), sections);

    const bool hasGuests = !name.contains(QStringLiteral("无明细"));
    const bool fixedRows = name.contains(QStringLiteral("固定"));
    for (int s = 1; s <= sections; ++s) {
        const QString sfx = threeSections ? QString::number(s) : QString();
        int guestRows = 0;
        int padRows = 0;
        for (const DisplayItem& item : page.items) {
            guestRows += item.objectName == QStringLiteral("mmGuestIndex") + sfx;
            padRows += item.objectName == QStringLiteral("mmPadIndex") + sfx;
        }
        QCOMPARE(guestRows, hasGuests ? guestCount : 0);
        QCOMPARE(padRows, hasGuests && fixedRows ? 6 - guestCount : 0);
        if (hasGuests && guestCount > 0)
            QCOMPARE(r.itemsOf(0, QStringLiteral("mmGuestName") + sfx).first()->text(),
                     QStringLiteral("张伟"));
    }
}

// One row per template. The extreme test fills its table through this function too, so a column
// added here reaches both.
void TestReceiptTemplates::longDataLosesNoCharacter_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : reporttest::ShippedTemplateNames())
        QTest::newRow(qPrintable(name)) << name;
}

// Six guests with the longest data a front desk meets: every value is printed whole (wrapped or
// smaller, never cut) and the receipt stays on one page. With LANTING_TEMPLATE_PDF_DIR set, the
// six-guest pages of both tests are also written there as PDFs, to look at.
void TestReceiptTemplates::longDataLosesNoCharacter() {
    QFETCH(QString, name);
    ReportEngine engine;
    engine.loadFromFile(reporttest::TemplatePath(name));
    engine.setBuildTime(QDateTime(QDate(2024, 5, 1), QTime(14, 32, 10)));
    const SampleData data = MakeSampleData(6);
    const QStringList names = {QStringLiteral("Alexander Johnson"),    QStringLiteral("欧阳娜娜娜"),
                               QStringLiteral("Alexander Johnson"),    QStringLiteral("欧阳娜娜娜"),
                               QStringLiteral("Maximilian Alexander"), QStringLiteral("司马相如")};
    for (int row = 0; row < 6; ++row) {
        data.detail->setValue(row, QStringLiteral("Name"), names[row]);
        data.detail->setValue(row, QStringLiteral("Phone"), QStringLiteral("+86 138 0571 1000"));
        data.detail->setValue(
            row, QStringLiteral("Address"),
            QStringLiteral("浙江省杭州市西湖区文三路 259 号昌地火炬大厦 1 号楼 18 层 1808 室"));
    }
    data.main->setValue(0, QStringLiteral("RoomNo"), QStringLiteral("8208-豪华江景套房"));
    data.main->setValue(0, QStringLiteral("Remark"),
                        QStringLiteral("含双早，押金退房时凭本收据退还；延迟退房请提前告知前台，"
                                       "18:00 前按半天房费结算。"));
    data.addTo(engine.dataSources());
    engine.prepareReport();
    const PreparedReport& r = engine.preparedReport();
    QCOMPARE(r.pageCount(), 1);
    if (const QByteArray dir = qgetenv("LANTING_TEMPLATE_PDF_DIR"); !dir.isEmpty())
        ExportPdf(r, QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral("-长数据.pdf")));

    // Printed text without the line breaks and blanks of wrapping, against the value.
    auto printed = [&](const QString& objectPrefix) {
        QStringList texts;
        for (const DisplayItem& item : r.pages[0].items)
            if (item.type == ItemType::Text && item.objectName.startsWith(objectPrefix))
                texts << item.lines.join(QString()).remove(QLatin1Char(' '));
        return texts;
    };
    auto whole = [](const QString& value) { return QString(value).remove(QLatin1Char(' ')); };
    const bool threeSections = name.startsWith(QLatin1String("A4")) && name.contains(QStringLiteral("固定"));
    const int sections = threeSections ? 3 : 1;
    if (!name.contains(QStringLiteral("无明细"))) {
        QStringList expected;
        for (int s = 0; s < sections; ++s)
            for (const QString& n : names)
                expected << whole(n);
        QCOMPARE(printed(QStringLiteral("mmGuestName")), expected);
        for (const QString& phone : printed(QStringLiteral("mmGuestPhone")))
            QCOMPARE(phone, whole(QStringLiteral("+86 138 0571 1000")));
        for (const QString& address : printed(QStringLiteral("mmGuestAddress")))
            QCOMPARE(address, whole(QStringLiteral(
                                  "浙江省杭州市西湖区文三路 259 号昌地火炬大厦 1 号楼 18 层 1808 室")));
    }
    QCOMPARE(printed(QStringLiteral("mmRoomNo")).filter(QRegularExpression(QStringLiteral("^\\d"))),
             QStringList(sections, whole(QStringLiteral("8208-豪华江景套房"))));
    const QStringList remarks =
        printed(QStringLiteral("mmRemark")).filter(QRegularExpression(QStringLiteral("^含")));
    QCOMPARE(remarks.size(), sections);
    for (const QString& remark : remarks)
        QCOMPARE(remark, whole(QStringLiteral("含双早，押金退房时凭本收据退还；延迟退房请提前告知前台，"
                                              "18:00 前按半天房费结算。")));
    // A list that grows with its guests prints each column in one size, whatever one long value needs.
    if (!name.contains(QStringLiteral("固定"))) {
        QHash<QString, QSet<int>> sizes;
        for (const DisplayItem& item : r.pages[0].items)
            if (item.type == ItemType::Text && item.objectName.startsWith(QLatin1String("mmGuest")))
                sizes[item.objectName].insert(item.font.height);
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
    }
    // Nothing hangs out of its box or over another text.
    const PreparedPage& page = r.pages.first();
    QVERIFY2(reporttest::OverlappingTexts(page).isEmpty(),
             qPrintable(reporttest::OverlappingTexts(page).join(", ")));
    for (const DisplayItem& item : page.items)
        if (item.type == ItemType::Text)
            QVERIFY2(item.lines.size() * item.lineAdvance - (item.lineAdvance - item.fontHeight) <=
                         item.rect.height() + 1,
                     qPrintable(item.objectName + QStringLiteral(": ") + item.text()));
}

void TestReceiptTemplates::extremeReceiptLosesNoCharacter_data() {
    longDataLosesNoCharacter_data();
}

// The longest receipt a desk can type: six 40-character Latin names, 60-character addresses, a
// 16-character room name and a 300-character remark. Every field's whole value is printed (wrapped
// at blanks, hyphens or between Han characters); a fixed form keeps to its one sheet, the others
// may go on to a second page rather than print below the readable size.
void TestReceiptTemplates::extremeReceiptLosesNoCharacter() {
    QFETCH(QString, name);
    ReportEngine engine;
    engine.loadFromFile(reporttest::TemplatePath(name));
    engine.setBuildTime(QDateTime(QDate(2024, 5, 1), QTime(14, 32, 10)));
    const SampleData data = MakeSampleData(6);
    const QStringList names = {QStringLiteral("Alexandrina Featherstonehaugh-Montgomery"),
                               QStringLiteral("Maximilian Oppenheimer-Vandenberghe Rowe"),
                               QStringLiteral("Bartholomew Wolfeschlegel-Steinhausen Li"),
                               QStringLiteral("Christabel Fotheringham-Worthington Lees"),
                               QStringLiteral("Konstantinos Papadopoulos-Athanasiou Lim"),
                               QStringLiteral("Evangeline Cholmondeley-Marjoribanks Ash")};
    const QString address = QStringLiteral("浙江省杭州市西湖区文三路 259 号昌地火炬大厦 1 号楼 18 层 1808 室"
                                           "（近西溪湿地公园东门）联系人张先生预约");
    const QString room = QStringLiteral("8208A-豪华江景套房朝南双床");
    const QString remark = QStringLiteral("含双早，押金退房时凭本收据退还；延迟退房请提前告知前台，"
                                          "18:00 前按半天房费结算。Late check-out on request. ")
                               .repeated(5)
                               .left(300);
    QCOMPARE(address.size(), 60);
    QCOMPARE(room.size(), 16);
    QCOMPARE(remark.size(), 300);
    for (int row = 0; row < 6; ++row) {
        QCOMPARE(names[row].size(), 40);
        data.detail->setValue(row, QStringLiteral("Name"), names[row]);
        data.detail->setValue(row, QStringLiteral("Address"), address);
    }
    data.main->setValue(0, QStringLiteral("RoomNo"), room);
    data.main->setValue(0, QStringLiteral("Remark"), remark);
    data.addTo(engine.dataSources());
    engine.prepareReport();
    const PreparedReport& r = engine.preparedReport();
    if (const QByteArray dir = qgetenv("LANTING_TEMPLATE_PDF_DIR"); !dir.isEmpty())
        ExportPdf(r, QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral("-极端数据.pdf")));

    const bool fixedForm = name.contains(QStringLiteral("固定"));
    // A4 and the receipt without guest lines have the room on their one page.
    const bool onePage =
        fixedForm || name.contains(QStringLiteral("无明细")) || name.startsWith(QLatin1String("A4"));
    QVERIFY2(onePage ? r.pageCount() == 1 : r.pageCount() <= 2, qPrintable(QString::number(r.pageCount())));
    const bool threeSections = name.startsWith(QLatin1String("A4")) && name.contains(QStringLiteral("固定"));
    const int sections = threeSections ? 3 : 1;
    const bool hasGuests = !name.contains(QStringLiteral("无明细"));

    // Each field object's printed lines, joined and without blanks, against the whole value.
    QMultiHash<QString, QString> printed;
    for (int page = 0; page < r.pageCount(); ++page) {
        const PreparedPage& p = r.pages[page];
        QVERIFY2(reporttest::OverlappingTexts(p).isEmpty(),
                 qPrintable(reporttest::OverlappingTexts(p).join(", ")));
        for (const DisplayItem& item : p.items) {
            QVERIFY2(item.rect.bottom() <= p.heightPx() + 0.5, qPrintable(item.objectName));
            if (item.type != ItemType::Text)
                continue;
            QVERIFY2(item.lines.size() * item.lineAdvance - (item.lineAdvance - item.fontHeight) <=
                         item.rect.height() + 1,
                     qPrintable(item.objectName + QStringLiteral(": ") + item.text()));
            QString object = item.objectName;
            if (threeSections)
                object.chop(1);
            // A text that does not fit whole says so with "…" and keeps all of it for the tooltip.
            if (!item.fullText.isEmpty())
                QVERIFY2(item.lines.last().endsWith(QStringLiteral("…")), qPrintable(item.text()));
            printed.insert(object, item.fullText.isEmpty()
                                       ? item.lines.join(QString()).remove(QLatin1Char(' '))
                                       : QString(item.fullText).remove(QLatin1Char(' ')));
            // Nothing prints below the readable size, a fixed form pressed for room neither.
            if (object.startsWith(QLatin1String("mm")))
                QVERIFY2(std::abs(item.font.height) >= kReadableFloorPx, qPrintable(item.text()));
        }
    }
    auto whole = [](const QString& value) { return QString(value).remove(QLatin1Char(' ')); };
    auto expect = [&](const QString& object, const QStringList& wanted) {
        QStringList got = printed.values(object);
        std::reverse(got.begin(), got.end()); // QMultiHash lists the latest insertion first
        QCOMPARE(got, wanted);
    };
    if (hasGuests) {
        QStringList wantedNames, wantedAddresses, wantedIDs;
        for (int s = 0; s < sections; ++s)
            for (int row = 0; row < 6; ++row) {
                wantedNames << whole(names[row]);
                wantedAddresses << whole(address);
                wantedIDs << data.detail->value(row, data.detail->fieldIndex(QStringLiteral("IDCard")));
            }
        expect(QStringLiteral("mmGuestName"), wantedNames);
        expect(QStringLiteral("mmGuestAddress"), wantedAddresses);
        expect(QStringLiteral("mmGuestIDCard"), wantedIDs);
    }
    expect(QStringLiteral("mmRoomNo"), QStringList(sections, whole(room)));
    expect(QStringLiteral("mmRemark"), QStringList(sections, whole(remark)));
}

// Supplies main and runs the private slots as tests. The moc file has to be included because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestReceiptTemplates)
#include "tst_receipttemplates.moc"

namespace {

// The sample receipt of two guests through a shipped template, one field of Main set to `value`.
PreparedReport buildWithMainValue(const QString& name, const QString& field, const QString& value) {
    ReportEngine engine;
    engine.loadFromFile(reporttest::TemplatePath(name));
    const SampleData data = MakeSampleData(2);
    data.main->setValue(0, field, value);
    data.addTo(engine.dataSources());
    engine.prepareReport();
    return engine.preparedReport();
}

// What the objects of the first lian section end with: A4（固定行数） numbers its three sections.
QString firstSectionSuffix(const QString& name) {
    return name.startsWith(QLatin1String("A4")) && name.contains(QStringLiteral("固定")) ? QStringLiteral("1")
                                                                                         : QString();
}

} // namespace

// Every shipped template has the guest's signature line; a deposit prints with ￥, an empty one
// prints nothing at all (not a lone ￥).
void TestReceiptTemplates::signLineAndDeposit_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("deposit");
    QTest::addColumn<QString>("printed");
    for (const QString& name : reporttest::ShippedTemplateNames()) {
        QTest::addRow("%s, deposit", qPrintable(name))
            << name << QStringLiteral("500") << QStringLiteral("￥500.00");
        QTest::addRow("%s, none", qPrintable(name)) << name << QString() << QString();
    }
}

void TestReceiptTemplates::signLineAndDeposit() {
    QFETCH(QString, name);
    QFETCH(QString, deposit);
    QFETCH(QString, printed);
    const PreparedReport r = buildWithMainValue(name, QStringLiteral("Deposit"), deposit);
    QCOMPARE(r.pageCount(), 1);
    const QString sfx = firstSectionSuffix(name);
    const DisplayItem* label = r.findItem(0, QStringLiteral("mmSignLabel") + sfx);
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("宾客签名"));
    const DisplayItem* box = r.findItem(0, QStringLiteral("mmSign") + sfx);
    QVERIFY(box);
    QVERIFY(box->frame.sides != 0);
    const DisplayItem* depositItem = r.findItem(0, QStringLiteral("mmDeposit") + sfx);
    QVERIFY(depositItem);
    QCOMPARE(depositItem->text(), printed);
}

// The row of room, deposit and dates is one height on every shipped template: a room number that
// takes two lines makes the whole row taller, not its own cell alone.
void TestReceiptTemplates::roomRowIsOneHeight_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("room");
    for (const QString& name : reporttest::ShippedTemplateNames()) {
        QTest::addRow("%s, short room", qPrintable(name)) << name << QStringLiteral("8208");
        QTest::addRow("%s, long room", qPrintable(name))
            << name << QStringLiteral("8208A-豪华江景套房朝南双床");
    }
}

void TestReceiptTemplates::roomRowIsOneHeight() {
    QFETCH(QString, name);
    QFETCH(QString, room);
    const PreparedReport r = buildWithMainValue(name, QStringLiteral("RoomNo"), room);
    const QString sfx = firstSectionSuffix(name);
    const DisplayItem* roomItem = r.findItem(0, QStringLiteral("mmRoomNo") + sfx);
    QVERIFY(roomItem);
    QCOMPARE(roomItem->text().remove(QLatin1Char('\n')).remove(QStringLiteral("…")).isEmpty(), false);
    for (const char* cell : {"mmRoomNoLabel", "mmDepositLabel", "mmDeposit", "mmCheckInLabel", "mmCheckIn",
                             "mmCheckOutLabel", "mmCheckOut"}) {
        const DisplayItem* item = r.findItem(0, QLatin1String(cell) + sfx);
        QVERIFY2(item, cell);
        QVERIFY2(qAbs(item->rect.top() - roomItem->rect.top()) < 0.01, cell);
        QVERIFY2(qAbs(item->rect.height() - roomItem->rect.height()) < 0.01,
                 qPrintable(QStringLiteral("%1: %2 against %3")
                                .arg(QLatin1String(cell))
                                .arg(item->rect.height())
                                .arg(roomItem->rect.height())));
    }
}

// The capital amount is followed by the room charge times the nights where the receipt keeps
// them (Main's Charge and Days); a receipt without those fields, or without nights, prints the
// capitals alone, and the template loads without a warning either way.
void TestReceiptTemplates::chargeTimesDays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withFields");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("printed");
    const QString capitals = QStringLiteral("叁佰陆拾零元零角零分");
    for (const QString& name : reporttest::ShippedTemplateNames()) {
        QTest::addRow("%s, 2 nights", qPrintable(name))
            << name << true << QStringLiteral("2") << capitals + QStringLiteral("　（单价 ￥180.00 × 2 天）");
        QTest::addRow("%s, no nights", qPrintable(name)) << name << true << QString() << capitals;
        QTest::addRow("%s, fields not kept", qPrintable(name)) << name << false << QString() << capitals;
    }
}

void TestReceiptTemplates::chargeTimesDays() {
    QFETCH(QString, name);
    QFETCH(bool, withFields);
    QFETCH(QString, days);
    QFETCH(QString, printed);
    ReportEngine engine;
    engine.loadFromFile(reporttest::TemplatePath(name));
    QVERIFY(engine.loadWarnings().isEmpty());
    SampleData data = MakeSampleData(1);
    // Main as the receipt keeps it, with or without the two fields.
    QStringList fields = data.main->fieldNames();
    fields.removeAll(QStringLiteral("Charge"));
    fields.removeAll(QStringLiteral("Days"));
    if (withFields)
        fields << QStringLiteral("Charge") << QStringLiteral("Days");
    auto main = std::make_shared<report::TableDataSource>(QStringLiteral("Main"), fields);
    QStringList values;
    for (const QString& field : fields)
        values << (field == QStringLiteral("Charge") ? QStringLiteral("180")
                   : field == QStringLiteral("Days") ? days
                                                     : data.main->value(0, data.main->fieldIndex(field)));
    main->addRow(values);
    data.main = main;
    data.addTo(engine.dataSources());
    engine.prepareReport();
    const DisplayItem* item =
        engine.preparedReport().findItem(0, QStringLiteral("mmTotalBig") + firstSectionSuffix(name));
    QVERIFY(item);
    QCOMPARE(item->text().remove(QLatin1Char('\n')), printed);
    QVERIFY(item->fullText.isEmpty()); // whole, not cut
}
