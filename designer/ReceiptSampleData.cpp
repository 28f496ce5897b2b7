/*
 * Builds one made-up receipt as three tables, Setting, Main and Detail, that a template can be
 * filled with. Each row is a plain list of strings matched to the field list by position, so a
 * field added, removed or moved in a list needs the same change in the row built for it. addTo()
 * hands the three tables to a DataSources.
 */
#include "designer/ReceiptSampleData.h"

namespace report {

QStringList ReceiptSettingFields() {
    return {QStringLiteral("id"), QStringLiteral("Logo"), QStringLiteral("QRCode"),
            QStringLiteral("ReceiptTitle"), QStringLiteral("BottomRemark")};
}

QStringList ReceiptMainFields() {
    QStringList fields = {QStringLiteral("ID"),          QStringLiteral("ReceiptNO"),
                          QStringLiteral("ReceiptDate"), QStringLiteral("RoomNo"),
                          QStringLiteral("Deposit"),     QStringLiteral("CheckIn"),
                          QStringLiteral("CheckOut"),    QStringLiteral("Payee"),
                          QStringLiteral("Total"),       QStringLiteral("TotalBig")};
    // Highest place first: TotalBig9 comes right after TotalBig and TotalBig1 just before Remark,
    // which makes 20 fields in all.
    for (int i = 9; i >= 1; --i)
        fields.append(QStringLiteral("TotalBig%1").arg(i));
    fields.append(QStringLiteral("Remark"));
    return fields;
}

QStringList ReceiptDetailFields() {
    return {QStringLiteral("ID"),      QStringLiteral("index"),   QStringLiteral("ReceiptNO"),
            QStringLiteral("Name"),    QStringLiteral("Phone"),   QStringLiteral("IDCard"),
            QStringLiteral("PlateNo"), QStringLiteral("Address"), QStringLiteral("VIP")};
}

void ReceiptSampleData::addTo(DataSources& sources) const {
    sources.add(setting);
    sources.add(main);
    sources.add(detail);
}

ReceiptSampleData MakeReceiptSampleData(int guests) {
    ReceiptSampleData data;
    data.setting = std::make_shared<TableDataSource>(QStringLiteral("Setting"), ReceiptSettingFields());
    data.setting->addRow(
        {QStringLiteral("1"), QString(), QString(), QStringLiteral("澜汀酒店住宿收据"),
         QStringLiteral("地址：澜汀市滨江路 88 号　　前台电话：0571-8888 6666　　退房时间：中午 12:00 前")});

    // The row has to follow ReceiptMainFields() value for value. The nine places begin with four
    // empty ones (9 to 6); then the 3 of 360.00 stands in TotalBig5, the 6 in TotalBig4 and zeros
    // in TotalBig3 to TotalBig1.
    data.main = std::make_shared<TableDataSource>(QStringLiteral("Main"), ReceiptMainFields());
    // 360.00 in capitals, and its characters one per place (TotalBig9 … TotalBig1).
    QStringList main = {QStringLiteral("1"),
                        QStringLiteral("NO2405010001"),
                        QStringLiteral("2024-05-01 14:32:10"),
                        QStringLiteral("8208"),
                        QStringLiteral("500"),
                        QStringLiteral("2024-05-01 14:00:00"),
                        QStringLiteral("2024-05-03 12:00:00"),
                        QStringLiteral("王晓兰"),
                        QStringLiteral("360"),
                        QStringLiteral("叁佰陆拾零元零角零分"),
                        QString(),
                        QString(),
                        QString(),
                        QString(),
                        QStringLiteral("叁"),
                        QStringLiteral("陆"),
                        QStringLiteral("零"),
                        QStringLiteral("零"),
                        QStringLiteral("零"),
                        QStringLiteral("含双早，押金退房时凭本收据退还")};
    data.main->addRow(main);

    data.detail = std::make_shared<TableDataSource>(QStringLiteral("Detail"), ReceiptDetailFields());
    const char* const names[] = {"张伟", "李秀英", "欧阳建国", "陈静", "刘洋", "赵敏"};
    const char* const places[] = {"浙江省杭州市西湖区文三路 259 号",  "江苏省苏州市姑苏区人民路 1024 号",
                                  "上海市浦东新区世纪大道 100 号",    "广东省广州市天河区体育西路 8 号",
                                  "四川省成都市武侯区科华北路 65 号", "湖北省武汉市江汉区解放大道 690 号"};
    const char* const plates[] = {"浙A·12345", "苏E·6K789", "沪B·99001",
                                  "粤A·D3456", "川A·7788Q", "鄂A·55120"};
    // Zero or fewer guests leave Detail with its fields but without rows.
    for (int i = 0; i < guests; ++i) {
        // Names, addresses and plates repeat after six guests: the seventh has i = 6, so k = 0 and
        // the first name again. The numbers are computed from i instead and go on changing: for i
        // = 2 the phone ends in 1000 + 74 = 1074.
        const int k = i % 6;
        // Every guest carries the receipt number of the Main row; change one and the other must
        // follow. Only the first guest is marked as VIP.
        data.detail->addRow({QString::number(i + 1), QString::number(i + 1), QStringLiteral("NO2405010001"),
                             QString::fromUtf8(names[k]),
                             QStringLiteral("1380571%1").arg(1000 + i * 37, 4, 10, QLatin1Char('0')),
                             QStringLiteral("33010619850612%1").arg(1000 + i * 211, 4, 10, QLatin1Char('0')),
                             QString::fromUtf8(plates[k]), QString::fromUtf8(places[k]),
                             i == 0 ? QStringLiteral("是") : QStringLiteral("否")});
    }
    return data;
}

} // namespace report
