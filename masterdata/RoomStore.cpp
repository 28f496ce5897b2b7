#include "masterdata/RoomStore.h"

#include "core/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/MyHelper.h"
#include "receipts/TextConversion.h"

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

bool InsertRoom(const TRoom& room) {
    return ADOHelper::ExecInsert(
        JoinLines({QStringLiteral(" insert into tb_Room( "), QStringLiteral(" RoomNo,  "),
                   QStringLiteral(" Charge,  "), QStringLiteral(" Deposit  "), QStringLiteral(" )values( "),
                   Quoted(room.RoomNo) + QStringLiteral(", "), Quoted(room.Charge) + QStringLiteral(", "),
                   Quoted(room.Deposit) + QStringLiteral(")")}),
        kAccess);
}

bool UpdateRoom(const TRoom& room) {
    return ADOHelper::ExecUpdate(JoinLines({QStringLiteral(" update tb_Room set "),
                                            QStringLiteral(" RoomNo   =") + Quoted(room.RoomNo),
                                            QStringLiteral(",Charge   =") + Quoted(room.Charge),
                                            QStringLiteral(",Deposit  =") + Quoted(room.Deposit),
                                            QStringLiteral(" where ID =") + room.ID}),
                                 kAccess);
}

bool DeleteRoom(const QString& id) {
    return ADOHelper::ExecDelete(
        JoinLines({QStringLiteral(" delete from tb_Room "), QStringLiteral(" where  id=") + id}), kAccess);
}

bool IsAmount(const QString& text) {
    try {
        TextConversion::StrToFloat(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

} // namespace RoomStore
