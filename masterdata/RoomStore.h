#pragma once
// The rooms' rows in tb_Room: the list, and adding, changing and deleting one room. The amounts are
// what the receipt editor later takes as a receipt's defaults, so a room is only stored with amounts
// the editor can read as numbers.
#include <QString>
#include <QStringList>
#include <optional>

class QGroupBox;
class StringGrid;

// One room as the window holds it: plain texts, quoted only when a statement is built.
struct TRoom {
    QString ID;
    QString RoomNo;
    QString Charge;
    QString Deposit;
};

namespace RoomStore {

// Row n shows n, ID, room number, charge and deposit, newest first; the group's caption gets the count.
void LoadRoomList(StringGrid* grid, QGroupBox* groupBox);
bool InsertRoom(const TRoom& room);
bool UpdateRoom(const TRoom& room);
// The trail's row names the room by its number (room.RoomNo), the row by room.ID.
bool DeleteRoom(const TRoom& room);

// Two room numbers name the same room when they differ only in letter case, blanks at either end or
// full-width forms: the comparison receipt numbers get.
QString RoomKey(const QString& roomNo);
// The stored room number that is the same room as roomNo, other than the room with ID exceptId (empty:
// none); nothing when there is none.
std::optional<QString> ClashingRoom(const QString& roomNo, const QString& exceptId);
// The room numbers stored more than once, one line for each room ("101（2 间）", the spellings joined
// by "、"), in the order of their first ID. Older databases may hold such rooms; the receipt editor
// takes the charge of the first.
QStringList DuplicateRooms();

// An amount the receipt editor can compute with ("" and pasted words cannot).
bool IsAmount(const QString& text);

} // namespace RoomStore
