// One row of the audit trail put into readable lines for the log window.
#include "maintenance/AuditDetail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>
#include <algorithm>

namespace AuditDetail {
namespace {

// The fields in the order a clerk reads a receipt, an account or a room, with their captions.
const QList<QPair<QString, QString>>& captions() {
    // The position in this list is also the sort rank that orderedFields gets through placeOf, so
    // moving an entry changes the order of the lines shown. A field not listed here still appears,
    // under its raw name and behind the captioned ones. The list is built once, on the first call.
    static const QList<QPair<QString, QString>> names{
        {QStringLiteral("ID"), QStringLiteral("编号")},
        {QStringLiteral("ReceiptNO"), QStringLiteral("收据编号")},
        {QStringLiteral("ReceiptDate"), QStringLiteral("开单日期")},
        {QStringLiteral("RoomNo"), QStringLiteral("房号")},
        {QStringLiteral("Charge"), QStringLiteral("房费")},
        {QStringLiteral("Deposit"), QStringLiteral("押金")},
        {QStringLiteral("CheckIn"), QStringLiteral("入住时间")},
        {QStringLiteral("CheckOut"), QStringLiteral("离店时间")},
        {QStringLiteral("Payee"), QStringLiteral("收款人")},
        {QStringLiteral("Total"), QStringLiteral("合计金额")},
        {QStringLiteral("TotalBig"), QStringLiteral("金额大写")},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
        {QStringLiteral("Payment"), QStringLiteral("付款方式")},
        {QStringLiteral("VoidReason"), QStringLiteral("作废原因")},
        {QStringLiteral("Guests"), QStringLiteral("客人")},
        {QStringLiteral("GuestChanges"), QStringLiteral("客人的修改")},
        {QStringLiteral("Receipts"), QStringLiteral("收据张数")},
        {QStringLiteral("Name"), QStringLiteral("名称")},
        {QStringLiteral("UserName"), QStringLiteral("用户名")},
        {QStringLiteral("RealName"), QStringLiteral("真实姓名")},
        {QStringLiteral("Power"), QStringLiteral("权限")},
        {QStringLiteral("Status"), QStringLiteral("状态")},
        {QStringLiteral("Result"), QStringLiteral("结果")},
    };
    return names;
}

// A field without a caption gets the size of the list, one past the last valid index. That ranks
// it behind every captioned field, and FieldCaption relies on the same value to notice that there
// is no entry to index.
qsizetype placeOf(const QString& field) {
    const auto& names = captions();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].first == field)
            return i;
    return names.size();
}

// The fields of the rows in reading order; those without a caption after them, by name.
QStringList orderedFields(const QList<QJsonObject>& rows) {
    QStringList fields;
    for (const QJsonObject& row : rows)
        for (const QString& key : row.keys())
            if (!fields.contains(key))
                fields << key;
    // Fields without a caption all share one rank, so only a stable sort keeps them in the order
    // collected: alphabetical within a row, as QJsonObject::keys() returns them. Keys Alpha, ID,
    // RoomNo, Zeta thus come out as ID, RoomNo, Alpha, Zeta.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const QString& a, const QString& b) { return placeOf(a) < placeOf(b); });
    return fields;
}

// Arrays are flattened recursively, so ["A","B"] reads as A、B, while an object stays compact JSON.
// Null and a missing field both give an empty text, which makes them equal when compared() looks
// for changes.
QString valueText(const QJsonValue& value) {
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << valueText(item);
        return items.join(QStringLiteral("、"));
    }
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// The values as one object per row: a single object, each object of an array, or a text that is no
// JSON at all (kept whole under an empty name).
QList<QJsonObject> rowsOf(const QString& values) {
    // An empty list stands for a side without values; Describe leaves out the block for such a
    // side.
    if (values.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(values.toUtf8());
    if (document.isObject())
        return {document.object()};
    QList<QJsonObject> rows;
    if (document.isArray()) {
        for (const QJsonValue& row : document.array())
            rows << row.toObject();
        return rows;
    }
    // The empty name tells fieldLine to print the text without a caption, so plain text takes the
    // same path as real fields.
    return {QJsonObject{{QString(), values}}};
}

QString fieldLine(const QString& field, const QString& text) {
    return field.isEmpty() ? text : FieldCaption(field) + QStringLiteral("：") + text;
}

// A row changed in place: every field once, a changed one as "old → new"; the list of guest changes
// one line each.
QStringList compared(const QJsonObject& before, const QJsonObject& after) {
    QStringList lines;
    // The fields of both sides are merged, so one that was added or removed by the change still
    // gets its line.
    for (const QString& field : orderedFields({before, after})) {
        if (field == QLatin1String("GuestChanges"))
            continue;
        // A field present on one side only reads as empty on the other: a Deposit of 100 found
        // only in after shows nothing to the left of the arrow and 100 to the right.
        const QString was = valueText(before.value(field)), is = valueText(after.value(field));
        lines << fieldLine(field, was == is ? is : was + QStringLiteral(" → ") + is);
    }
    // The entries are taken from after alone and printed as they stand, behind all other fields.
    const QJsonArray guestChanges = after.value(QStringLiteral("GuestChanges")).toArray();
    if (!guestChanges.isEmpty()) {
        lines << FieldCaption(QStringLiteral("GuestChanges")) + QStringLiteral("：");
        for (const QJsonValue& change : guestChanges)
            lines << QStringLiteral("  ") + change.toString();
    }
    return lines;
}

QStringList listed(const QString& heading, const QList<QJsonObject>& rows) {
    QStringList lines{heading};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // The row number, counted from 1, appears only when there are several rows to tell apart.
        if (rows.size() > 1)
            lines << QStringLiteral("  第 %1 行").arg(r + 1);
        for (const QString& field : orderedFields({rows[r]}))
            lines << QStringLiteral("  ") + fieldLine(field, valueText(rows[r].value(field)));
    }
    return lines;
}

} // namespace

QString FieldCaption(const QString& field) {
    const qsizetype place = placeOf(field);
    return place < captions().size() ? captions()[place].second : field;
}

QString Describe(const AuditTrail::Entry& entry) {
    QStringList lines{QStringLiteral("时间：") + entry.time, QStringLiteral("用户：") + entry.user,
                      QStringLiteral("操作：") + entry.action, QStringLiteral("对象：") + entry.object};
    const QList<QJsonObject> before = rowsOf(entry.before), after = rowsOf(entry.after);
    // Only one row against one row can be paired field by field. With other counts, such as none
    // before and one after, or one before and three after, there is no telling which rows belong
    // together, so each side is listed whole.
    if (before.size() == 1 && after.size() == 1) {
        lines << QString() << QStringLiteral("修改前 → 修改后：");
        for (const QString& line : compared(before.first(), after.first()))
            lines << QStringLiteral("  ") + line;
    } else {
        if (!before.isEmpty())
            lines << QString() << listed(QStringLiteral("修改前："), before);
        if (!after.isEmpty())
            lines << QString() << listed(QStringLiteral("修改后："), after);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace AuditDetail
