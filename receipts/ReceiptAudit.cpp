#include "receipts/ReceiptAudit.h"

#include "receipts/IdentityCard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <algorithm>

namespace ReceiptAudit {

QVector<Guest> StoredGuests(ADOHelper::Transaction& transaction, const QString& receiptNO) {
    ResultSet rows;
    transaction.Query(rows, QStringLiteral(" select [index], Name, Phone, IDCard, PlateNo, Address, VIP "
                                           " from tb_ReceiptDetail where ReceiptNO=") +
                                ADOHelper::Quoted(receiptNO) + QStringLiteral(" order by [index]"));
    QVector<Guest> guests;
    for (int r = 0; r < rows.recordCount(); ++r)
        guests.append({rows.valueAt(r, 0).toInt(), rows.valueAt(r, 1), rows.valueAt(r, 2), rows.valueAt(r, 3),
                       rows.valueAt(r, 4), rows.valueAt(r, 5), rows.valueAt(r, 6)});
    return guests;
}

namespace {

QMap<int, Guest> byLine(const QVector<Guest>& guests) {
    QMap<int, Guest> lines;
    for (const Guest& guest : guests)
        lines.insert(guest.index, guest);
    return lines;
}

// The changes of one line held before and after.
QStringList lineChanges(const Guest& was, const Guest& is) {
    const QString who = QStringLiteral("第 %1 行客人（%2）：").arg(is.index).arg(is.name);
    QStringList changes;
    if (was.name != is.name)
        changes << QStringLiteral("第 %1 行客人姓名：%2 → %3").arg(is.index).arg(was.name, is.name);
    // An identity number stored before the normalising was written otherwise, not changed.
    const struct {
        bool changed;
        const char16_t* what;
    } hidden[] = {{was.phone != is.phone, u"电话已修改"},
                  {IdentityCard::Normalized(was.idCard) != is.idCard, u"身份证号已修改"},
                  {was.plateNo != is.plateNo, u"车牌号码已修改"},
                  {was.address != is.address, u"常住地址已修改"}};
    for (const auto& field : hidden)
        if (field.changed)
            changes << who + QString::fromUtf16(field.what);
    if (was.vip != is.vip)
        changes << who + QStringLiteral("是否VIP：%1 → %2").arg(was.vip, is.vip);
    return changes;
}

} // namespace

QStringList GuestChanges(const QVector<Guest>& before, const QVector<Guest>& after) {
    const QMap<int, Guest> was = byLine(before), is = byLine(after);
    QList<int> lines = was.keys();
    for (const int line : is.keys())
        if (!was.contains(line))
            lines << line;
    std::sort(lines.begin(), lines.end());
    QStringList changes;
    for (const int line : lines) {
        if (!is.contains(line))
            changes << QStringLiteral("第 %1 行客人已删除：%2").arg(line).arg(was[line].name);
        else if (!was.contains(line))
            changes << QStringLiteral("第 %1 行新增客人：%2").arg(line).arg(is[line].name);
        else
            changes << lineChanges(was[line], is[line]);
    }
    return changes;
}

QString WithGuestChanges(const QString& snapshot, const QStringList& changes) {
    if (changes.isEmpty())
        return snapshot;
    QJsonObject object = QJsonDocument::fromJson(snapshot.toUtf8()).object();
    object.insert(QStringLiteral("GuestChanges"), QJsonArray::fromStringList(changes));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace ReceiptAudit
