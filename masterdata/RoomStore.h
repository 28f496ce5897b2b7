#pragma once
// The rooms' rows in tb_Room: the list, and adding, changing and deleting one room. The amounts are
// what the receipt editor later takes as a receipt's defaults, so a room is only stored with amounts
// the editor can read as numbers.
#include <QString>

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
bool DeleteRoom(const QString& id);

// An amount the receipt editor can compute with ("" and pasted words cannot).
bool IsAmount(const QString& text);

} // namespace RoomStore
