// The guests of a changed receipt compared for the audit trail.
#include "receipts/ReceiptAudit.h"

#include "receipts/IdentityCard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// The changes of one guest kept through the change.
QStringList guestChanges(const Guest& was, const Guest& is) {
    const QString who = QStringLiteral("客人（%1）：").arg(is.name);
    QStringList changes;
    if (was.name != is.name)
        changes << QStringLiteral("客人姓名：%1 → %2").arg(was.name, is.name);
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

// For each guest after, the guest before it stands for (-1: none): first the same name, then the
// guests left over in their order. Line numbers do not tell: loading a receipt closes its gaps.
QVector<qsizetype> partners(const QVector<Guest>& before, const QVector<Guest>& after) {
    QVector<qsizetype> partner(after.size(), -1);
    QVector<bool> taken(before.size(), false);
    for (const bool sameName : {true, false})
        for (qsizetype a = 0; a < after.size(); ++a)
            for (qsizetype b = 0; partner[a] < 0 && b < before.size(); ++b)
                if (!taken[b] && (!sameName || before[b].name == after[a].name)) {
                    partner[a] = b;
                    taken[b] = true;
                }
    return partner;
}

} // namespace

QStringList GuestChanges(const QVector<Guest>& before, const QVector<Guest>& after) {
    const QVector<qsizetype> partner = partners(before, after);
    QStringList changes;
    for (qsizetype a = 0; a < after.size(); ++a)
        changes << (partner[a] < 0 ? QStringList{QStringLiteral("新增客人：") + after[a].name}
                                   : guestChanges(before[partner[a]], after[a]));
    for (qsizetype b = 0; b < before.size(); ++b)
        if (!partner.contains(b))
            changes << QStringLiteral("删除客人：") + before[b].name;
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
