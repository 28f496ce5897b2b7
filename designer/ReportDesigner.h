#pragma once
// The report designer: a modal window that edits a template in place, in its own file. It edits
// the report engine's model and saves through the engine's writer; the page is drawn by the
// engine's painter, so it looks as it prints. Every change is a command on an undo stack.
#include "designer/DesignerCommands.h"
#include "designer/DesignerFields.h"
#include "report/ReportEngine.h"

#include <QDialog>
#include <QPointF>
#include <functional>
#include <memory>

class QUndoStack;

namespace Ui {
class ReportDesigner;
}

namespace report {

class DesignerPropertyPanel;
class DesignerScene;
class DesignerView;
struct ObjectPlacement;

class ReportDesigner : public QDialog, public DesignerDocument {
    Q_OBJECT

public:
    // Edits engine.report(), which belongs to the file engine.fileName(); an empty report (a
    // missing file) becomes a new A4 portrait page with 10 mm margins. The contract says what the
    // template may refer to; without one only the engine's variables are offered.
    explicit ReportDesigner(ReportEngine& engine, const TemplateContract& contract = {},
                            QWidget* parent = nullptr);
    ~ReportDesigner() override;

    const Report& report() const { return m_engine.report(); }
    const QString& fileName() const { return m_fileName; }
    const TemplateContract& contract() const { return m_contract; }
    bool isModified() const;
    QUndoStack* undoStack() const { return m_undo; }
    DesignerScene* scene() const { return m_scene; }
    DesignerView* view() const;

    // The template page on the canvas; the page switcher shows every page as "第N页".
    int pageIndex() const;
    void showPage(int index);

    DesignerSelection selection() const;
    void setSelection(const DesignerSelection& selection);
    void selectObjects(const QStringList& names) { setSelection({names, {}}); }
    void selectBand(const QString& band) { setSelection({{}, band}); }

    // Saves into the template's file; false (after the error message) when that failed.
    bool save();

    // Editing; each is one undoable step and returns false when it changed nothing.
    // New objects and bands are selected; their names are returned.
    QString addObject(ObjectKind kind, const QString& band, const QPointF& at);
    QString addText(const QString& text, const QString& band, const QPointF& at);
    QString addBand(BandKind kind);
    bool deleteSelection();
    bool nudgeSelection(double dx, double dy);
    bool resizeSelection(double dw, double dh);
    bool moveObjects(const QList<ObjectPlacement>& placements);
    bool setObjectGeometry(const QString& name, const QRectF& geometry);
    bool setBandHeight(const QString& band, double height);
    bool setObjectText(const QString& name, const QString& text);
    bool renameObject(const QString& name, const QString& newName);
    bool renameBand(const QString& band, const QString& newName);
    // Changes every selected object in the same way.
    bool editSelectedObjects(const QString& what, int mergeId,
                             const std::function<void(ReportObject&)>& edit);
    bool editSelectedBand(const QString& what, int mergeId, const std::function<void(Band&)>& edit);
    bool editPage(const QString& what, int mergeId, const std::function<void(Page&)>& edit);
    // The field picker's insertion: into the one selected text, else as a new text.
    void insertField(const QString& expression);
    void copySelection();
    bool pasteClipboard();
    bool bringToFront();
    bool sendToBack();
    bool moveSelectedBand(int direction); // -1 up, +1 down

    // Double-click: a text opens the edit box, a picture the file picker.
    void editObject(const QString& name);
    void loadPictureFile(const QString& name);
    void showPreview();
    void setZoom(double zoom);

    void applySnapshot(const Report& report, const DesignerSelection& selection) override;

public slots:
    void reject() override; // asks about unsaved changes first

private:
    bool acceptNewName(const QString& newName);
    template <class Edit> bool change(const QString& what, Edit&& edit, int mergeId = kMergeNone);
    void connectActions();
    void connectScene();
    void connectView();
    void updateTitle();
    void updateActions();
    void updatePageTabs();
    void cbbZoomChange();
    QString currentBandForInsert() const;
    void showContextMenu(const QPoint& screenPos);
    bool confirmClose();

    std::unique_ptr<Ui::ReportDesigner> ui;
    ReportEngine& m_engine;
    TemplateContract m_contract;
    QString m_fileName;
    QUndoStack* m_undo = nullptr;
    DesignerScene* m_scene = nullptr;
    DesignerPropertyPanel* m_panel = nullptr;
    Report m_saved; // the template as its file holds it
    QList<ReportObject> m_clipboard;
    QString m_clipboardBand;
    bool m_savedToFile = false;
};

// Opens the designer on the engine's report, modally, through the dialogs layer.
int DesignReport(ReportEngine& engine, const TemplateContract& contract, QWidget* parent = nullptr);

} // namespace report
