#pragma once
// What a change of a receipt did to its guests, in words for the audit trail: names shown, a phone,
// identity number, plate or address only named as changed, so the trail never keeps those values.
#include "data/ADOHelper.h"
#include "receipts/Receipt.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace ReceiptAudit {

// The guests stored with a receipt, by line.
QVector<Guest> StoredGuests(ADOHelper::Transaction& transaction, const QString& receiptNO);

// One line for each guest field that differs between the two lists ("客人（黄磊）：电话已修改"), and for
// each guest added or taken away. A guest keeps its partner by name, else by order.
QStringList GuestChanges(const QVector<Guest>& before, const QVector<Guest>& after);

// The snapshot (a JSON object) with the changes under "GuestChanges"; unchanged when there are none.
QString WithGuestChanges(const QString& snapshot, const QStringList& changes);

} // namespace ReceiptAudit
