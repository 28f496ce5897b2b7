/*
 * Builds the statements that list, add, change and delete rooms. Each change goes to ExecRecorded
 * with three things: the statement, a description of the row it concerns and the audit entry, and
 * the result is passed straight back. Adding and changing store the amounts as given, so IsAmount
 * has to be asked beforehand.
 */
#include "masterdata/RoomStore.h"

#include "app/GlobalHelper.h"
#include "app/MyHelper.h"
#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/AuditTrail.h"
#include "values/TextConversion.h"

namespace RoomStore {

using ADOHelper::JoinLines;
using ADOHelper::kAccess;
using ADOHelper::Quoted;

void LoadRoomList(StringGrid* grid, QGroupBox* groupBox) {
    MyHelper::BindGrid(
        JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_Room "),
                   QStringLiteral(" order by ID desc ")}),
        {QStringLiteral("ID"), QStringLiteral("RoomNo"), QStringLiteral("Charge"), QStringLiteral("Deposit")},
        grid, groupBox);
}

namespace {
// Tells the trail which columns of which row to record; added marks a row that does not exist
// until the statement has run.
AuditTrail::Rows roomSnapshot(const QString& where, bool added = false) {
    return {
        QStringLiteral("tb_Room"),
        {QStringLiteral("ID"), QStringLiteral("RoomNo"), QStringLiteral("Charge"), QStringLiteral("Deposit")},
        where,
        added};
}

// The last two texts are the values before and after; they stay empty here because the row
// description goes along with the entry.
AuditTrail::Entry roomEntry(const QString& action, const QString& room) {
    return {QString(), GlobalHelper::CurrentUserName, action, room, QString(), QString()};
}
} // namespace

// The new ID is not known while the statement is built, so the row is described as the one with
// the highest ID. If the highest was 41 and the insert produces 42, the description means row 42
// once the insert has run.
bool InsertRoom(const TRoom& room) {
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
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines(
            {QStringLiteral(" update tb_Room set "), QStringLiteral(" RoomNo   =") + Quoted(room.RoomNo),
             QStringLiteral(",Charge   =") + Quoted(room.Charge),
             QStringLiteral(",Deposit  =") + Quoted(room.Deposit), QStringLiteral(" where ID =") + room.ID}),
        roomSnapshot(QStringLiteral("ID =") + room.ID), roomEntry(AuditTrail::kChangeRoom, room.RoomNo));
}

// Only the ID is at hand here, so the entry names the room by its ID, where adding and changing
// name it by its room number.
bool DeleteRoom(const QString& id) {
    return AuditTrail::ExecRecorded(
        QStringLiteral("ExecSql"),
        JoinLines({QStringLiteral(" delete from tb_Room "), QStringLiteral(" where  id=") + id}),
        roomSnapshot(QStringLiteral("ID =") + id), roomEntry(AuditTrail::kDeleteRoom, id));
}

// The converted value is thrown away; only the success counts. Just EConvertError means that the
// text is no number, and other exceptions pass through to the caller.
bool IsAmount(const QString& text) {
    try {
        TextConversion::StrToFloat(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

} // namespace RoomStore
