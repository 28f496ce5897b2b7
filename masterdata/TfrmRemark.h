#pragma once
// The remarks window: the ready-made remark texts the receipt editor offers, kept through the shared
// ID/Name table operations on the shared list-and-editor window, whose form is its whole layout.
#include "app/TfrmBaseForm.h"

// The remark the window holds: the clicked row's ID and the text, plain until a statement is built.
struct TRemark {
    QString ID;
    QString Name;
};

class TfrmRemark : public TfrmBaseForm {
    Q_OBJECT

public:
    static inline const QString kTable = QStringLiteral("tb_Remark");

    explicit TfrmRemark(QWidget* parent = nullptr);

    const TRemark& currentRemark() const { return CurrentRemark; }

    void InitRemarkGrid();
    void LoadRemarkList();

protected:
    void btnAddClick() override;
    void btnUpdateClick() override;
    void btnDeleteClick() override;
    void btnCleanClick() override;
    void sgListClick() override;
    void FormShow() override;

private:
    void ReadRemarkInput();
    void ClearRemarkInput();

    TRemark CurrentRemark;
};
