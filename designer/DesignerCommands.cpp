/*
 * Undo and redo do not reverse single edits: each hands a stored template with its selection to
 * the document. QUndoStack calls redo when a command is pushed, so the after state is applied then
 * as well.
 */
#include "designer/DesignerCommands.h"

namespace report {

ReportChangeCommand::ReportChangeCommand(DesignerDocument* document, const QString& text, Report before,
                                         Report after, DesignerSelection selectionBefore,
                                         DesignerSelection selectionAfter, int mergeId)
    : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)),
      m_selectionBefore(std::move(selectionBefore)), m_selectionAfter(std::move(selectionAfter)),
      m_mergeId(mergeId) {}

void ReportChangeCommand::undo() {
    m_document->applySnapshot(m_before, m_selectionBefore);
}

void ReportChangeCommand::redo() {
    m_document->applySnapshot(m_after, m_selectionAfter);
}

// Keeps its own before state: a nudge from A to B, then one from B to C, becomes A to C, and one
// undo returns to A.
bool ReportChangeCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = dynamic_cast<const ReportChangeCommand*>(other);
    if (!next || next->m_mergeId != m_mergeId || m_mergeId == kMergeNone ||
        next->m_selectionBefore != m_selectionAfter)
        return false;
    m_after = next->m_after;
    m_selectionAfter = next->m_selectionAfter;
    return true;
}

} // namespace report
