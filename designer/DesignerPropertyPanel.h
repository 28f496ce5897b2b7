#pragma once
// The designer's property panel: the controls on the right of the page, bound to the selected
// objects, the selected band or the page through tables of rows (control, undo text, merge id,
// getter, setter). A change in a control becomes one undoable edit of everything selected that
// the row applies to; a new selection loads the controls from the first object a row applies to.
#include "designer/DesignerCommands.h"

#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

class QWidget;

namespace Ui {
class ReportDesigner;
}

namespace report {

class ReportDesigner;

// Millimetres in the panel, pixels in the model, both to hundredths.
double PanelMmToPx(double mm);
double PanelPxToMm(double px);

// Merge ids of the panel's spin boxes (and of dragging a band's lower edge).
enum PanelMergeId {
    kMergeLeft = kMergePropertyBase,
    kMergeTop,
    kMergeWidth,
    kMergeHeight,
    kMergeFontSize,
    kMergeFrameWidth,
    kMergeBandHeight,
    kMergeBandDataSet,
    kMergeBandRowCount,
    kMergeBandToNRows,
    kMergePaperWidth,
    kMergePaperHeight,
    kMergeMargin,
};

class DesignerPropertyPanel : public QObject {
    Q_OBJECT

public:
    // Binds the panel's controls in `ui` to the designer's model.
    DesignerPropertyPanel(ReportDesigner& designer, Ui::ReportDesigner& ui);

    // Shows the groups and values for the current selection; changes while loading edit nothing.
    void load();

    // When a control changes: the control's signal, or only a finished entry (typing a font
    // name changes nothing until it is chosen or Enter is pressed).
    enum class Trigger { Changed, Committed };

    template <class Target> struct Row {
        QWidget* control;
        QString what; // the undo step's text
        int mergeId;
        std::function<QVariant(const Target&)> get;
        std::function<void(Target&, const QVariant&)> set;
        bool (*applies)(const Target&) = nullptr; // none: to every target
        Trigger trigger = Trigger::Changed;
    };

private:
    QList<Row<ReportObject>> geometryRows();
    QList<Row<ReportObject>> textRows();
    QList<Row<ReportObject>> frameRows();
    QList<Row<ReportObject>> pictureAndShapeRows();
    QList<Row<Band>> bandRows();
    QList<Row<Page>> pageRows();
    void connectCommands();

    template <class Target>
    void bind(const QList<Row<Target>>& rows,
              std::function<bool(const QString&, int, const std::function<void(Target&)>&)> edit);
    template <class Target> void show(const QList<Row<Target>>& rows, const QList<const Target*>& targets);

    std::optional<QVariant> readControl(QWidget* control);
    void showGroups(const QList<const ReportObject*>& objects, const Band* band, const Page* page);
    void showObjectLabels(const QList<const ReportObject*>& objects);
    void showBandLabels(const Band& band);
    void showPageLabel(const Page& page);

    ReportDesigner& m_designer;
    Ui::ReportDesigner& ui;
    QList<Row<ReportObject>> m_objectRows;
    QList<Row<Band>> m_bandRows;
    QList<Row<Page>> m_pageRows;
    bool m_loading = false;
};

} // namespace report
