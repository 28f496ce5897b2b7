#pragma once
// Undo and redo in the designer: every change is one command holding the template before and
// after it. Copies of a Report share everything they do not change, so a snapshot costs little.
#include "report/ReportModel.h"

#include <QStringList>
#include <QUndoCommand>

namespace report {

// What is selected in the designer: objects by name, or one band, or nothing (the page).
struct DesignerSelection {
    QStringList objects;
    QString band;
    bool operator==(const DesignerSelection&) const = default;
};

// The template being edited, as the commands see it.
class DesignerDocument {
public:
    virtual ~DesignerDocument() = default;
    // Makes `report` the template and `selection` the selection, and shows both.
    virtual void applySnapshot(const Report& report, const DesignerSelection& selection) = 0;
};

// Changes that repeat in small steps (nudging with the keys, clicking a spin box) merge into one
// command while they go on to the same selection; each kind of change has its own id.
enum DesignerMergeId { kMergeNone = -1, kMergeNudge = 1, kMergeResizeKeys = 2, kMergePropertyBase = 100 };

class ReportChangeCommand : public QUndoCommand {
public:
    ReportChangeCommand(DesignerDocument* document, const QString& text, Report before, Report after,
                        DesignerSelection selectionBefore, DesignerSelection selectionAfter,
                        int mergeId = kMergeNone);

    void undo() override;
    void redo() override;
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand* other) override;

    const Report& before() const { return m_before; }
    const Report& after() const { return m_after; }

private:
    DesignerDocument* m_document;
    Report m_before, m_after;
    DesignerSelection m_selectionBefore, m_selectionAfter;
    int m_mergeId;
};

} // namespace report
