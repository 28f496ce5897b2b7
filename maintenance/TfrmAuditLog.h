#pragma once
// The administrator's window over the audit trail: rows filtered by day, user and action, newest first,
// and exported through the grid's export. It only reads the trail; nothing here can delete a row.
#include "data/AuditTrail.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmAuditLog;
}

class TfrmAuditLog : public QWidget {
    Q_OBJECT

public:
    // The drop-downs' first item: no condition.
    static inline const QString kEveryone = QStringLiteral("（全部）");

    explicit TfrmAuditLog(QWidget* parent = nullptr);
    ~TfrmAuditLog() override;

    // The filter as the controls hold it.
    AuditTrail::Filter CurrentFilter() const;

    void btnQueryClick();
    void btnExportClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void InitLogGrid();
    void FillChoices();
    void ShowDetail(int row);

    std::unique_ptr<Ui::TfrmAuditLog> ui;
};
