#include "designer/DesignerFields.h"

#include <QHeaderView>
#include <QMimeData>
#include <QRegularExpression>

namespace report {

const QList<TemplateDataSource>& TemplateDataSources() {
    static const QList<TemplateDataSource> sources = [] {
        QList<TemplateDataSource> list;
        list.append({QStringLiteral("Setting"),
                     QStringLiteral("打印设置"),
                     {{QStringLiteral("ReceiptTitle"), QStringLiteral("收据标题")},
                      {QStringLiteral("BottomRemark"), QStringLiteral("底部备注（地址、电话等）")},
                      {QStringLiteral("Logo"), QStringLiteral("标志图片的文件路径")},
                      {QStringLiteral("QRCode"), QStringLiteral("二维码图片的文件路径")},
                      {QStringLiteral("id"), QStringLiteral("总是 1")}}});
        TemplateDataSource main{QStringLiteral("Main"),
                                QStringLiteral("收据"),
                                {{QStringLiteral("ReceiptNO"), QStringLiteral("收据编号")},
                                 {QStringLiteral("ReceiptDate"), QStringLiteral("开单日期")},
                                 {QStringLiteral("RoomNo"), QStringLiteral("入住房号")},
                                 {QStringLiteral("Deposit"), QStringLiteral("押金")},
                                 {QStringLiteral("CheckIn"), QStringLiteral("入住日期")},
                                 {QStringLiteral("CheckOut"), QStringLiteral("退房日期")},
                                 {QStringLiteral("Payee"), QStringLiteral("收款人")},
                                 {QStringLiteral("Total"), QStringLiteral("合计金额")},
                                 {QStringLiteral("TotalBig"), QStringLiteral("合计金额（中文大写）")}}};
        for (int i = 9; i >= 1; --i)
            main.fields.append({QStringLiteral("TotalBig%1").arg(i),
                                i == 1 ? QStringLiteral("大写金额的第 1 位（最低位），用于方格")
                                       : QStringLiteral("大写金额的第 %1 位，用于方格").arg(i)});
        main.fields.append({QStringLiteral("Remark"), QStringLiteral("收据备注")});
        list.append(main);
        list.append({QStringLiteral("Detail"),
                     QStringLiteral("客人明细（每位客人一行）"),
                     {{QStringLiteral("index"), QStringLiteral("序号")},
                      {QStringLiteral("Name"), QStringLiteral("客人姓名")},
                      {QStringLiteral("Phone"), QStringLiteral("联系电话")},
                      {QStringLiteral("IDCard"), QStringLiteral("身份证号")},
                      {QStringLiteral("PlateNo"), QStringLiteral("车牌号码")},
                      {QStringLiteral("Address"), QStringLiteral("常住地址")},
                      {QStringLiteral("VIP"), QStringLiteral("是否VIP")},
                      {QStringLiteral("ReceiptNO"), QStringLiteral("收据编号")}}});
        list.append({QString(),
                     QStringLiteral("系统变量"),
                     {{QStringLiteral("[Page#]"), QStringLiteral("页码")},
                      {QStringLiteral("[TotalPages#]"), QStringLiteral("总页数")},
                      {QStringLiteral("[Date]"), QStringLiteral("打印日期")},
                      {QStringLiteral("[Time]"), QStringLiteral("打印时间")}}});
        return list;
    }();
    return sources;
}

QString FieldExpression(const QString& dataSet, const QString& field) {
    if (dataSet.isEmpty())
        return field;
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

QString ReservedNameRole(const QString& objectName, ObjectKind kind) {
    static const QRegularExpression logo(QStringLiteral("^PicLogo([123])$"));
    static const QRegularExpression qr(QStringLiteral("^picQRCode([123])$"));
    static const QRegularExpression lian(QStringLiteral("^mmLian([123])$"));
    if (logo.match(objectName).hasMatch())
        return kind == ObjectKind::Picture
                   ? QStringLiteral("打印时填入“打印设置”中的标志图片。")
                   : QStringLiteral("此名称留给图片对象（标志图片），打印时不会填入。");
    if (qr.match(objectName).hasMatch())
        return kind == ObjectKind::Picture ? QStringLiteral("打印时填入“打印设置”中的二维码图片。")
                                           : QStringLiteral("此名称留给图片对象（二维码），打印时不会填入。");
    if (const auto m = lian.match(objectName); m.hasMatch())
        return kind == ObjectKind::Memo
                   ? QStringLiteral("打印时填入联名（如“① 存根联”）；各联同页时填入第 %1 联的联名。")
                         .arg(m.captured(1))
                   : QStringLiteral("此名称留给文本对象（联名），打印时不会填入。");
    return {};
}

DesignerFieldTree::DesignerFieldTree(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("字段"), QStringLiteral("说明")});
    setRootIsDecorated(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(true);
    for (const TemplateDataSource& source : TemplateDataSources()) {
        auto* top = new QTreeWidgetItem(this);
        top->setText(0, source.name.isEmpty() ? source.description : source.name);
        top->setText(1, source.name.isEmpty() ? QString() : source.description);
        top->setFlags(Qt::ItemIsEnabled);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        for (const TemplateField& field : source.fields) {
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, field.name);
            item->setText(1, field.description);
            const QString expression = FieldExpression(source.name, field.name);
            item->setData(0, kExpressionRole, expression);
            item->setToolTip(0, expression);
            item->setToolTip(1, expression);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    expandAll();
    resizeColumnToContents(0);
}

QString DesignerFieldTree::currentExpression() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, kExpressionRole).toString() : QString();
}

QStringList DesignerFieldTree::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* DesignerFieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    if (items.isEmpty() || items.first()->data(0, kExpressionRole).toString().isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(items.first()->data(0, kExpressionRole).toString());
    return data;
}

} // namespace report
