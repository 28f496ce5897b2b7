/*
 * Fills the test database with a small, fixed set of receipts, guests and rooms for the statistics
 * tests. Expected figures depend on these exact rows, so altering one changes the sums and counts.
 */
#pragma once
// A few receipts that sit on the day boundaries the statistics must respect, and their guests.
#include "tests/support/TestFixture.h"

#include <QDate>

namespace StatFixture {

// Uses plain inserts without clearing anything first, so a second call on the same fixture adds to
// the rows already there.
inline void AddReceipts(const TestFixture& fixture) {
    // A001 and A002 are one second apart but on different days: a range ending on 1 March takes
    // the first only. The totals add up to 730.25.
    fixture.execRaw(QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, RoomNo, Deposit, "
                                   "CheckIn, CheckOut, Payee, Total, "
                                   "Remark) values "
                                   "('A001', '2026-03-01 23:59:59', '101', '100',  '2026-03-01 14:00:00', "
                                   "'2026-03-02 12:00:00', '张三', 200, "
                                   "'续住'),"
                                   "('A002', '2026-03-02 00:00:00', '101', 'abc',  '2026-03-02 00:00:00', "
                                   "'2026-03-03 12:00:00', '李四', 150, ''),"
                                   "('b003', '2026-02-28 10:00:00', '102', '50.5', '2026-02-28 23:59:59', "
                                   "'2026-03-01 00:00:00', '张三', 300, ''),"
                                   "('X1%_', '2026-03-05 08:00:00', '203', '',     '2026-03-05 09:00:00', "
                                   "'2026-03-06 09:00:00', '李四', 80.25, "
                                   "'')"));
    // A001 has two guests and b003 one, while A002 and X1%_ get none.
    fixture.execRaw(
        QStringLiteral("insert into tb_ReceiptDetail (\"index\", ReceiptNO, Name, Phone, IDCard, PlateNo, "
                       "Address, VIP) values "
                       "(1, 'A001', '王五', '13800000000', '110101199001011234', '京A12345', '北京', '是'),"
                       "(2, 'A001', '赵六', '13900000000', '', '', '上海', '否'),"
                       "(1, 'b003', '钱七', '', '', '', '', '否')"));
    // Room 203, used by X1%_, gets no row here.
    fixture.execRaw(
        QStringLiteral("insert into tb_Room (RoomNo, Charge, Deposit) values ('101', '200', '100'), "
                       "('102', '300', '50')"));
}

} // namespace StatFixture
