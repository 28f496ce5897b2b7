#pragma once
// The rooms window: room number, daily charge and deposit of every room, on the shared list-and-editor
// window. The receipt editor takes a room's amounts as a receipt's defaults.
#include "app/TfrmBaseForm.h"
#include "masterdata/RoomStore.h"

#include <memory>

namespace Ui {
class TfrmRoom;
}

class TfrmRoom : public TfrmBaseForm {
    Q_OBJECT

public:
    explicit TfrmRoom(QWidget* parent = nullptr);
    ~TfrmRoom() override;

    const TRoom& currentRoom() const { return CurrentRoom; }

    void InitRoomGrid();
    void LoadRoomList();

protected:
    void btnAddClick() override;
    void btnUpdateClick() override;
    void btnDeleteClick() override;
    void btnCleanClick() override;
    void sgListClick() override;
    void FormShow() override;

private:
    // False, with a message and the focus on the box, when an amount box holds no number.
    bool ReadRoomInputs();
    // False, with a message, when another room (not exceptId) has the room number read.
    bool RoomNoIsFree(const QString& exceptId);
    void ReportDuplicateRooms();
    void ClearRoomInputs();

    std::unique_ptr<Ui::TfrmRoom> ui;
    TRoom CurrentRoom;
    QStringList m_reportedDuplicates;
};
