/*
 * Builds the report contract once, from lists of field names with descriptions and from patterns
 * of reserved object names, and hands out a reference to it. Field lookups read that contract, and
 * the sample tables take their columns from those lookups, so the field lists decide which columns
 * exist and in what order. Sample rows are keyed by field name, which leaves a field without a
 * value blank and does not shift its neighbours. The preview callback stored in the contract
 * builds new sample tables on each call and needs the finished contract to do so.
 */
#include "receipts/ReceiptTemplateContract.h"

#include <QHash>

namespace ReceiptTemplate {
namespace {

using report::TemplateDataSource;

// The fields in the order the picker shows them; a field without a description is a key the
// shop owner has no use for.
TemplateDataSource settingSource() {
    // The two picture fields are text fields holding a path. Their names come from the shared
    // constants, so code that looks a path up by the same constant cannot drift from the picker.
    // The sample setting gives neither a value.
    return {kSetting,
            QStringLiteral("打印设置"),
            {{QStringLiteral("ReceiptTitle"), QStringLiteral("收据标题")},
             {QStringLiteral("BottomRemark"), QStringLiteral("底部备注（地址、电话等）")},
             {kLogoField, QStringLiteral("标志图片的文件路径")},
             {kQRCodeField, QStringLiteral("二维码图片的文件路径")},
             {QStringLiteral("id"), QStringLiteral("总是 1")}}};
}

// The picker's order is the order of appending here: the fixed fields, then the nine boxes for the
// capital amount, then the remark. ID has no description and stays a field all the same.
TemplateDataSource mainSource() {
    TemplateDataSource main{kMain,
                            QStringLiteral("收据"),
                            {{QStringLiteral("ID"), QString()},
                             {QStringLiteral("ReceiptNO"), QStringLiteral("收据编号")},
                             {QStringLiteral("ReceiptDate"), QStringLiteral("开单日期")},
                             {QStringLiteral("RoomNo"), QStringLiteral("入住房号")},
                             {QStringLiteral("Charge"), QStringLiteral("房费（每天；旧收据为空）")},
                             {QStringLiteral("Days"), QStringLiteral("天数（旧收据为空）")},
                             {QStringLiteral("Deposit"), QStringLiteral("押金")},
                             {QStringLiteral("CheckIn"), QStringLiteral("入住日期")},
                             {QStringLiteral("CheckOut"), QStringLiteral("退房日期")},
                             {QStringLiteral("Payee"), QStringLiteral("收款人")},
                             {QStringLiteral("Payment"), QStringLiteral("付款方式（旧收据为空）")},
                             {QStringLiteral("Total"), QStringLiteral("合计金额")},
                             {QStringLiteral("TotalBig"), QStringLiteral("合计金额（中文大写）")}}};
    // Counts down so that the highest place is listed first, TotalBig9 before TotalBig1. The last
    // pass, i = 1, takes the text that marks the lowest place.
    for (int i = 9; i >= 1; --i)
        main.fields.append({QStringLiteral("TotalBig%1").arg(i),
                            i == 1 ? QStringLiteral("大写金额的第 1 位（最低位），用于方格")
                                   : QStringLiteral("大写金额的第 %1 位，用于方格").arg(i)});
    main.fields.append({QStringLiteral("Remark"), QStringLiteral("收据备注")});
    return main;
}

// ID and ReceiptNO are names the main source has too. Fields searches within one named source, so
// the two lists do not mix.
TemplateDataSource detailSource() {
    return {kDetail,
            QStringLiteral("客人明细（每位客人一行）"),
            {{QStringLiteral("ID"), QString()},
             {QStringLiteral("index"), QStringLiteral("序号")},
             {QStringLiteral("Name"), QStringLiteral("客人姓名")},
             {QStringLiteral("Phone"), QStringLiteral("联系电话")},
             {QStringLiteral("IDCard"), QStringLiteral("身份证号")},
             {QStringLiteral("PlateNo"), QStringLiteral("车牌号码")},
             {QStringLiteral("Address"), QStringLiteral("常住地址")},
             {QStringLiteral("VIP"), QStringLiteral("是否VIP")},
             {QStringLiteral("ReceiptNO"), QStringLiteral("收据编号")}}};
}

QList<report::ReservedObjectName> reservedNames() {
    // The first arg puts the prefix in %1 and the second the count in %2: ^PicLogo([1-3])$ for the
    // logo, which matches PicLogo2 but not PicLogo4 or PicLogo12. The bracket holds a single
    // digit, so the pattern works for a kReservedCount of 1 to 9.
    const QString numbered = QStringLiteral("^%1([1-%2])$");
    // The first text of an entry is for an object of the kind named beside it, the second for an
    // object of another kind. The %1 in the caption text is left unfilled here.
    return {{numbered.arg(kLogoPrefix).arg(kReservedCount), report::ObjectKind::Picture,
             QStringLiteral("打印时填入“打印设置”中的标志图片。"),
             QStringLiteral("此名称留给图片对象（标志图片），打印时不会填入。")},
            {numbered.arg(kQRCodePrefix).arg(kReservedCount), report::ObjectKind::Picture,
             QStringLiteral("打印时填入“打印设置”中的二维码图片。"),
             QStringLiteral("此名称留给图片对象（二维码），打印时不会填入。")},
            {numbered.arg(kLianPrefix).arg(kReservedCount), report::ObjectKind::Memo,
             QStringLiteral("打印时填入联名（如“① 存根联”）；各联同页时填入第 %1 联的联名。"),
             QStringLiteral("此名称留给文本对象（联名），打印时不会填入。")}};
}

// A data source with the contract's fields and one row per map (fields a map lacks stay empty).
std::shared_ptr<report::TableDataSource> sampleSource(const QString& name,
                                                      const QList<QHash<QString, QString>>& rows) {
    // Reading each row in the contract's order lines the values up with the columns, whatever
    // order a map was filled in. A name the contract lacks gives a table without columns.
    const QStringList fields = Fields(name);
    auto source = std::make_shared<report::TableDataSource>(name, fields);
    for (const auto& row : rows) {
        QStringList values;
        for (const QString& field : fields)
            values.append(row.value(field));
        source->addRow(values);
    }
    return source;
}

QHash<QString, QString> sampleMain() {
    // 360.00 in capitals, and its characters one per place (TotalBig9 … TotalBig1).
    QHash<QString, QString> main = {
        {QStringLiteral("ID"), QStringLiteral("1")},
        {QStringLiteral("ReceiptNO"), QStringLiteral("NO2405010001")},
        {QStringLiteral("ReceiptDate"), QStringLiteral("2024-05-01 14:32:10")},
        {QStringLiteral("RoomNo"), QStringLiteral("8208")},
        {QStringLiteral("Charge"), QStringLiteral("180")},
        {QStringLiteral("Days"), QStringLiteral("2")},
        {QStringLiteral("Deposit"), QStringLiteral("500")},
        {QStringLiteral("CheckIn"), QStringLiteral("2024-05-01 14:00:00")},
        {QStringLiteral("CheckOut"), QStringLiteral("2024-05-03 12:00:00")},
        {QStringLiteral("Payee"), QStringLiteral("王晓兰")},
        {QStringLiteral("Payment"), QStringLiteral("微信")},
        {QStringLiteral("Total"), QStringLiteral("360")},
        {QStringLiteral("TotalBig"), QStringLiteral("叁佰陆拾零元零角零分")},
        {QStringLiteral("Remark"), QStringLiteral("含双早，押金退房时凭本收据退还")}};
    // Five characters for the places of 360.00: 叁 goes to TotalBig5 (5 - 0), 陆 to TotalBig4 and
    // the zeros to TotalBig3, TotalBig2 and TotalBig1. TotalBig9 to TotalBig6 get no entry. A
    // change to Total has to be repeated in TotalBig and here.
    const QString places = QStringLiteral("叁陆零零零");
    for (int i = 0; i < places.size(); ++i)
        main.insert(QStringLiteral("TotalBig%1").arg(places.size() - i), places.mid(i, 1));
    return main;
}

QList<QHash<QString, QString>> sampleGuests(int guests) {
    // The three arrays share the index k, so they need six entries each to match the remainder
    // taken below. The seventh guest (i = 6) gets the first name, address and plate again.
    const char* const names[] = {"张伟", "李秀英", "欧阳建国", "陈静", "刘洋", "赵敏"};
    const char* const places[] = {"浙江省杭州市西湖区文三路 259 号",  "江苏省苏州市姑苏区人民路 1024 号",
                                  "上海市浦东新区世纪大道 100 号",    "广东省广州市天河区体育西路 8 号",
                                  "四川省成都市武侯区科华北路 65 号", "湖北省武汉市江汉区解放大道 690 号"};
    const char* const plates[] = {"浙A·12345", "苏E·6K789", "沪B·99001",
                                  "粤A·D3456", "川A·7788Q", "鄂A·55120"};
    QList<QHash<QString, QString>> rows;
    for (int i = 0; i < guests; ++i) {
        const int k = i % 6;
        // For i = 2 the ID and index are 3, the phone ends in 1074 (1000 + 2 * 37) and the card
        // number in 1422 (1000 + 2 * 211). The four-digit endings hold up to i = 243 for the phone
        // and i = 42 for the card number; beyond that the text grows by a digit.
        rows.append({{QStringLiteral("ID"), QString::number(i + 1)},
                     {QStringLiteral("index"), QString::number(i + 1)},
                     {QStringLiteral("ReceiptNO"), QStringLiteral("NO2405010001")},
                     {QStringLiteral("Name"), QString::fromUtf8(names[k])},
                     {QStringLiteral("Phone"),
                      QStringLiteral("1380571%1").arg(1000 + i * 37, 4, 10, QLatin1Char('0'))},
                     {QStringLiteral("IDCard"),
                      QStringLiteral("33010619850612%1").arg(1000 + i * 211, 4, 10, QLatin1Char('0'))},
                     {QStringLiteral("PlateNo"), QString::fromUtf8(plates[k])},
                     {QStringLiteral("Address"), QString::fromUtf8(places[k])},
                     {QStringLiteral("VIP"), i == 0 ? QStringLiteral("是") : QStringLiteral("否")}});
    }
    return rows;
}

} // namespace

// The local static is built on the first call, once even with several threads calling, and lasts
// until the program ends, so callers may keep the reference.
const report::TemplateContract& Contract() {
    // The lambda is stored here and not run. Run during this initialisation, it would come back
    // into Contract through MakeSampleData, sampleSource and Fields before the static exists,
    // which C++ leaves undefined.
    static const report::TemplateContract contract{
        {settingSource(), mainSource(), detailSource()},
        reservedNames(),
        QStringLiteral("方括号中的字段在打印时换成收据的内容，例如 [Main.\"RoomNo\"] 打印房号。"),
        [](report::DataSources& sources) { MakeSampleData(3).addTo(sources); },
        // A receipt's code carries its number.
        QStringLiteral("<Main.\"ReceiptNO\">")};
    return contract;
}

// The name is compared exactly, upper and lower case included.
QStringList Fields(const QString& dataSource) {
    for (const TemplateDataSource& source : Contract().dataSources)
        if (source.name == dataSource)
            return source.fieldNames();
    return {};
}

// Needs the three tables set, as MakeSampleData leaves them; a default-made SampleData holds null
// pointers.
void SampleData::addTo(report::DataSources& sources) const {
    sources.add(setting);
    sources.add(main);
    sources.add(detail);
}

// The guest count changes the detail table alone; setting and main have one row each. With 0 or
// fewer guests the detail table keeps its columns and has no rows.
SampleData MakeSampleData(int guests) {
    SampleData data;
    data.setting = sampleSource(
        kSetting,
        {{{QStringLiteral("id"), QStringLiteral("1")},
          {QStringLiteral("ReceiptTitle"), QStringLiteral("澜汀酒店住宿收据")},
          {QStringLiteral("BottomRemark"),
           QStringLiteral(
               "地址：澜汀市滨江路 88 号　　前台电话：0571-8888 6666　　退房时间：中午 12:00 前")}}});
    data.main = sampleSource(kMain, {sampleMain()});
    data.detail = sampleSource(kDetail, sampleGuests(guests));
    return data;
}

} // namespace ReceiptTemplate
