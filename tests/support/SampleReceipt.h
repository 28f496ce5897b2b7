#pragma once
// The receipt the store tests save: one night in room 101 from 2016-08-28 14:00, 360.00 with a 200
// deposit, a remark with a quote in it, and no guests. A test changes only what it is about.
#include "receipts/ReceiptStore.h"

#include <QString>

inline ReceiptStore::ReceiptInput SampleReceiptInput(const QString& number) {
    ReceiptStore::ReceiptInput in;
    in.receiptNO = number;
    in.roomNo = QStringLiteral("101");
    in.deposit = QStringLiteral("200");
    in.checkInDate = QStringLiteral("2016-08-28");
    in.checkInTime = QStringLiteral("14:00");
    in.checkOutDate = QStringLiteral("2016-08-29");
    in.checkOutTime = QStringLiteral("12:00");
    in.payee = QStringLiteral("管理员");
    in.total = QStringLiteral("360.00");
    in.remark = QStringLiteral("O'Brien 的备注");
    return in;
}
