/*
 * Runs the statements on tb_Room and decides when two room numbers mean the same room. Adding,
 * changing and deleting each give AuditTrail one statement, a description of the row concerned and
 * an entry naming the room. Comparison works on folded keys: ClashingRoom and DuplicateRooms apply
 * RoomKey to the stored rows in ID order. The writing functions check neither clashes nor amounts,
 * so a caller does that first with ClashingRoom and IsAmount.
 */
#include "masterdata/RoomStore.h"

#include "app/GlobalHelper.h"
#include "app/MyHelper.h"
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "receipts/ReceiptStore.h"
#include "values/TextConversion.h"

#include <QVector>
#include <utility>

namespace RoomStore {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;
using ADOHelper::Quoted;

void LoadRoomList(StringGrid* grid, QGroupBox* groupBox) {
    // The column names stand in grid order after the running number; TfrmRoom reads the cells back
    // by the same positions.
    MyHelper::BindGrid(
        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_Room "),
                   QStringLiteral(" order by ID desc ")}),
        {QStringLiteral("ID"), QStringLiteral("RoomNo"), QStringLiteral("Charge"), QStringLiteral("Deposit")},
        grid, groupBox);
}

namespace {
// The condition has to single out the row the statement touches. The added flag is set by the
// insert alone, whose row does not exist until the statement has run.
AuditTrail::Rows roomSnapshot(const QString& where, bool added = false) {
    return {
        QStringLiteral("tb_Room"),
        {QStringLiteral("ID"), QStringLiteral("RoomNo"), QStringLiteral("Charge"), QStringLiteral("Deposit")},
        where,
        added};
}

AuditTrail::Entry roomEntry(const QString& action, const QString& room) {
    return {QString(), GlobalHelper::CurrentUserName, action, room, QString(), QString()};
}
} // namespace

bool InsertRoom(const TRoom& room) {
    // room.ID plays no part here. The new ID is unknown when the call is built, so the snapshot
    // looks for the highest one, which relies on IDs being handed out in ascending order.
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines({QStringLiteral(" insert into tb_Room( "), QStringLiteral(" RoomNo,  "),
                   QStringLiteral(" Charge,  "), QStringLiteral(" Deposit  "), QStringLiteral(" )values( "),
                   Quoted(room.RoomNo) + QStringLiteral(", "), Quoted(room.Charge) + QStringLiteral(", "),
                   Quoted(room.Deposit) + QStringLiteral(")")}),
        roomSnapshot(QStringLiteral("ID = (select max(ID) from tb_Room)"), true),
        roomEntry(AuditTrail::kAddRoom, room.RoomNo));
}

bool UpdateRoom(const TRoom& room) {
    // The row is found by ID, so the room number itself may change; the entry carries the new
    // number.
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines(
            {QStringLiteral(" update tb_Room set "), QStringLiteral(" RoomNo   =") + Quoted(room.RoomNo),
             QStringLiteral(",Charge   =") + Quoted(room.Charge),
             QStringLiteral(",Deposit  =") + Quoted(room.Deposit), QStringLiteral(" where ID =") + room.ID}),
        roomSnapshot(QStringLiteral("ID =") + room.ID), roomEntry(AuditTrail::kChangeRoom, room.RoomNo));
}

bool DeleteRoom(const TRoom& room) {
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines({QStringLiteral(" delete from tb_Room "), QStringLiteral(" where  id=") + room.ID}),
        roomSnapshot(QStringLiteral("ID =") + room.ID), roomEntry(AuditTrail::kDeleteRoom, room.RoomNo));
}

QString RoomKey(const QString& roomNo) {
    // The key is for comparing only; the table keeps the number as typed. "A101 " and "a101" both
    // become "a101".
    return ADOHelper::JetLower(ReceiptStore::NormalizedReceiptNO(roomNo));
}

namespace {
// ID and room number of every room, oldest first. The rooms are a hotel's few, so they are compared
// here rather than by a statement that would have to fold full-width forms on both engines.
QVector<std::pair<QString, QString>> storedRoomNumbers() {
    ResultSet rows;
    ADOHelper::GetQuery(rows, QStringLiteral(" select ID, RoomNo from tb_Room order by ID "), kAccess);
    QVector<std::pair<QString, QString>> rooms;
    for (int r = 0; r < rows.recordCount(); ++r)
        rooms.append({rows.valueAt(r, 0), rows.valueAt(r, 1)});
    return rooms;
}
} // namespace

std::optional<QString> ClashingRoom(const QString& roomNo, const QString& exceptId) {
    const QString key = RoomKey(roomNo);
    // When room 7 is saved under its own number, exceptId "7" skips that row and no clash is
    // found. Otherwise the match with the lowest ID wins and is returned in its stored spelling.
    for (const auto& [id, stored] : storedRoomNumbers())
        if (id != exceptId && RoomKey(stored) == key)
            return stored;
    return std::nullopt;
}

QStringList DuplicateRooms() {
    QStringList keys;
    // Runs parallel to keys: spellings[i] collects the numbers whose key is keys[i], so both lists
    // must grow together.
    QVector<QStringList> spellings;
    for (const auto& room : storedRoomNumbers()) {
        const QString key = RoomKey(room.second);
        const qsizetype at = keys.indexOf(key);
        if (at < 0) {
            keys << key;
            spellings.append({room.second});
        } else {
            spellings[at] << room.second;
        }
    }
    QStringList lines;
    for (const QStringList& same : spellings) {
        if (same.size() < 2)
            continue;
        // The names lose their repeats but the count does not: rows "a1", "A1" and "a1" give
        // "a1、A1（3 间）".
        QStringList shown = same;
        shown.removeDuplicates();
        lines << QStringLiteral("%1（%2 间）").arg(shown.join(QStringLiteral("、"))).arg(same.size());
    }
    return lines;
}

bool IsAmount(const QString& text) {
    try {
        // The converted value is dropped; only whether EConvertError is thrown matters.
        TextConversion::StrToFloat(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

} // namespace RoomStore
