/*
 * Runs the window in which a user edits the report template held by a ReportEngine. Edits made
 * with the mouse, the keys and the toolbar end in change(), which works on a copy of the report
 * and pushes a command with the states before and after; applySnapshot() puts such a state into
 * the engine and refreshes scene, page tabs, panel and actions. The scene only reads the engine's
 * report and asks for edits by signals. Objects and bands are passed around by name, because a
 * pointer into the report does not outlive a change. Saving marks the undo stack clean, and
 * closing unsaved restores the last saved report.
 */
#include "designer/ReportDesigner.h"

#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "designer/DesignerFields.h"
#include "designer/DesignerPropertyPanel.h"
#include "designer/DesignerScene.h"
#include "designer/DesignerTextDialog.h"
#include "report/Fr3Format.h"
#include "report/ReportPainter.h"
#include "ui_ReportDesigner.h"
#include "widgets/ScreenFit.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Rounds to hundredths of a pixel, so 37.7953 becomes 37.8. Positions and sizes go through it
// before they are stored, which keeps tiny floating-point remainders from making two equal layouts
// compare as different in change().
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// The band that holds the object on the page, "" for an object of the page itself.
QString bandOfObject(const Page& page, const QString& name) {
    for (const Band& band : page.bands)
        if (band.indexOfObject(name) >= 0)
            return band.name;
    return {};
}

// The list an object is kept in (its band's or the page's), nullptr when there is none.
QList<ReportObject>* containerOf(Page& page, const QString& name, int* index) {
    // The loops hand out a pointer into the page itself, so the page must belong to the copy that
    // change() is editing, and the pointer holds only until that list is changed otherwise. A band
    // without the object leaves -1 in index, which the page's own loop then overwrites on a match.
    for (Band& band : page.bands)
        if ((*index = band.indexOfObject(name)) >= 0)
            return &band.objects;
    for (int i = 0; i < page.objects.size(); ++i)
        if (page.objects[i].name == name) {
            *index = i;
            return &page.objects;
        }
    return nullptr;
}

bool isValidName(const QString& name) {
    // The first character is a word character that is not a digit, the rest are any word
    // characters. With Unicode properties on, Chinese letters count too: "标题1" and "_a" pass, "1a"
    // and "a b" do not.
    static const QRegularExpression identifier(QStringLiteral("^[^\\W\\d]\\w*$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return identifier.match(name).hasMatch();
}

const QStringList& fontNames() {
    static const QStringList names = {QStringLiteral("宋体"),
                                      QStringLiteral("黑体"),
                                      QStringLiteral("楷体"),
                                      QStringLiteral("仿宋"),
                                      QStringLiteral("微软雅黑"),
                                      QStringLiteral("Noto Sans CJK SC"),
                                      QStringLiteral("Noto Serif CJK SC"),
                                      QStringLiteral("Arial"),
                                      QStringLiteral("Times New Roman"),
                                      QStringLiteral("Courier New")};
    return names;
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

ReportDesigner::ReportDesigner(ReportEngine& engine, const TemplateContract& contract, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReportDesigner>()), m_engine(engine), m_contract(contract),
      m_fileName(engine.fileName()) {
    ui->setupUi(this);
    // These flags replace the dialog's own, giving an ordinary window that can be minimised and
    // maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    ScreenFit::FitToScreen(this);
    ui->splMain->setStretchFactor(0, 1);
    ui->splMain->setStretchFactor(1, 0);
    // The sizes depend on the width that FitToScreen has just settled. The right side starts at
    // 330 pixels and, with stretch factor 0, leaves further growth to the page.
    ui->splMain->setSizes({width() - 330, 330});

    // An engine without a template gets a blank one first, so the scene has something to show.
    if (m_engine.report().isEmpty())
        m_engine.setReport(Report::newBlank());
    // Taken after the blank template is in place: closing without saving then returns to that
    // blank one, not to an empty report.
    m_saved = m_engine.report();

    m_undo = new QUndoStack(this);
    m_undo->setObjectName(QStringLiteral("undoStack"));
    m_scene = new DesignerScene(this);
    m_scene->setObjectName(QStringLiteral("sceneDesign"));
    ui->gvPage->setScene(m_scene);
    // The scene keeps this pointer to the engine's report, so it has to be rebuilt whenever the
    // report in the engine is replaced; applySnapshot() sees to that.
    m_scene->setReport(&m_engine.report(), 0);

    ui->cbbFontName->addItems(fontNames());
    ui->tvFields->setDataSources(PickerDataSources(m_contract));
    for (const TemplateDataSource& source : m_contract.dataSources)
        ui->cbbBandDataSet->addItem(source.name);
    ui->cbbZoom->setCurrentIndex(2);
    // The handler for this box is connected only later, in connectView(), so this choice does not
    // reach the scene. Entry 1 has to agree with the scene's starting grid of 1 mm.
    ui->cbbGrid->setCurrentIndex(1);
    ui->lblStatus->setText(QStringLiteral("选中对象后按住 Ctrl + 方向键每次移动 1 像素，Shift + "
                                          "方向键调整大小；双击文本弹出编辑框；拖动带区下边调整高度。"));

    // Created after the scene, because the panel works through this designer, whose selection()
    // asks the scene.
    m_panel = new DesignerPropertyPanel(*this, *ui);
    connectActions();
    connectScene();
    connectView();
    setZoom(1.0);
    m_panel->load();
    updatePageTabs();
    updateTitle();
    updateActions();
    ui->gvPage->setFocus();
}

ReportDesigner::~ReportDesigner() {
    // The undo stack and the scene signal while they go; nothing here may answer any more.
    m_undo->disconnect(this);
    m_scene->disconnect(this);
    // The scene is deleted here although it is a child of the window: children left to QObject's
    // destructor go only after the members, among them ui, are already destroyed.
    ui->gvPage->setScene(nullptr);
    delete m_scene;
    m_scene = nullptr;
}

DesignerView* ReportDesigner::view() const {
    return ui->gvPage;
}

// The undo stack decides, not a flag: undoing back to the saved state makes the template
// unmodified again.
bool ReportDesigner::isModified() const {
    return !m_undo->isClean();
}

int ReportDesigner::pageIndex() const {
    return m_scene->pageIndex();
}

// Switching the page is not an edit and leaves no undo step. An index out of range or the page
// already shown is ignored.
void ReportDesigner::showPage(int index) {
    if (index < 0 || index >= report().pages.size() || index == m_scene->pageIndex())
        return;
    // A tool armed on the old page must not place its object on the new one.
    m_scene->disarmPlacement();
    m_scene->setReport(&m_engine.report(), index);
    m_panel->load();
    updatePageTabs();
    updateActions();
}

// One tab per template page; their number follows the report after an undo or a reload.
void ReportDesigner::updatePageTabs() {
    QTabBar* tabs = ui->tabPages;
    // Adding, removing and choosing tabs would emit currentChanged, which is connected to
    // showPage().
    const QSignalBlocker blocker(tabs);
    const int count = int(report().pages.size());
    // Tabs are added or removed only at the end until their number fits; the loop below then
    // renames every one, so which tab was removed does not matter.
    while (tabs->count() > count)
        tabs->removeTab(tabs->count() - 1);
    while (tabs->count() < count)
        tabs->addTab(QString());
    for (int i = 0; i < count; ++i) {
        tabs->setTabText(i, QStringLiteral("第%1页").arg(i + 1));
        tabs->setTabToolTip(i, report().pages[i].name);
    }
    // The scene must already be on its new page, as its index decides which tab is shown.
    tabs->setCurrentIndex(m_scene->pageIndex());
}

DesignerSelection ReportDesigner::selection() const {
    return m_scene->selection();
}

void ReportDesigner::setSelection(const DesignerSelection& selection) {
    m_scene->setSelection(selection);
}

// The toolbar: saving, undo, editing, the tools that place objects and the band menu.
void ReportDesigner::connectActions() {
    // Wraps a handler so that it runs under ErrorGuard: Qt does not support exceptions that leave
    // a slot. The handler gets the designer as an argument, so the small functions below need no
    // capture.
    auto guarded = [this](auto handler) {
        return [this, handler] { ErrorGuard::Run([&] { handler(this); }); };
    };
    connect(ui->actSave, &QAction::triggered, this, guarded([](ReportDesigner* d) { d->save(); }));
    connect(ui->actUndo, &QAction::triggered, this, guarded([](ReportDesigner* d) { d->m_undo->undo(); }));
    connect(ui->actRedo, &QAction::triggered, this, guarded([](ReportDesigner* d) { d->m_undo->redo(); }));
    connect(ui->actDelete, &QAction::triggered, this,
            guarded([](ReportDesigner* d) { d->deleteSelection(); }));
    connect(ui->actCopy, &QAction::triggered, this, guarded([](ReportDesigner* d) { d->copySelection(); }));
    connect(ui->actPaste, &QAction::triggered, this, guarded([](ReportDesigner* d) { d->pasteClipboard(); }));
    connect(ui->actBringToFront, &QAction::triggered, this,
            guarded([](ReportDesigner* d) { d->bringToFront(); }));
    connect(ui->actSendToBack, &QAction::triggered, this,
            guarded([](ReportDesigner* d) { d->sendToBack(); }));
    connect(ui->actBandUp, &QAction::triggered, this,
            guarded([](ReportDesigner* d) { d->moveSelectedBand(-1); }));
    connect(ui->actBandDown, &QAction::triggered, this,
            guarded([](ReportDesigner* d) { d->moveSelectedBand(1); }));
    connect(ui->actPreview, &QAction::triggered, this, guarded([](ReportDesigner* d) { d->showPreview(); }));
    connect(ui->actClose, &QAction::triggered, this, [this] { reject(); });
    // Copy and paste are in the context menu; their keys work anywhere in the window.
    addActions({ui->actCopy, ui->actPaste});

    const QList<QPair<QAction*, ObjectKind>> tools = {{ui->actAddText, ObjectKind::Memo},
                                                      {ui->actAddPicture, ObjectKind::Picture},
                                                      {ui->actAddLine, ObjectKind::Line},
                                                      {ui->actAddRect, ObjectKind::Shape},
                                                      {ui->actAddBarcode, ObjectKind::Barcode}};
    for (const auto& [action, kind] : tools) {
        // The kind is copied into a capture of its own because a structured binding cannot be
        // captured directly before C++20. Nothing is added to the report yet: the object comes
        // with the scene's placeRequested signal, after a click on the page.
        connect(action, &QAction::triggered, this, [this, kind = kind] {
            m_scene->armPlacement(kind);
            ui->lblStatus->setText(
                QStringLiteral("在页面上点一下，放置新的%1（Esc 取消）。").arg(ObjectKindCaption(kind)));
            // The page needs the focus for Esc to reach the view and cancel the placement.
            ui->gvPage->setFocus();
        });
    }

    // One menu serves both the toolbar button and the context menu. It belongs to this window, so
    // it outlives each context menu it is shown in.
    auto* bandMenu = new QMenu(this);
    bandMenu->setObjectName(QStringLiteral("mnuAddBand"));
    for (BandKind kind : {BandKind::ReportTitle, BandKind::PageHeader, BandKind::Header, BandKind::MasterData,
                          BandKind::DetailData, BandKind::Footer, BandKind::Child, BandKind::ReportSummary,
                          BandKind::PageFooter}) {
        QAction* action = bandMenu->addAction(BandKindCaption(kind));
        connect(action, &QAction::triggered, this, [this, kind] { ErrorGuard::Run([&] { addBand(kind); }); });
    }
    ui->actAddBand->setMenu(bandMenu);
    // The action itself has no handler here, so a click anywhere on its button opens the menu.
    if (auto* button = qobject_cast<QToolButton*>(ui->tbMain->widgetForAction(ui->actAddBand)))
        button->setPopupMode(QToolButton::InstantPopup);

    ui->actSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->actUndo->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    ui->actRedo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    ui->actDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui->actPreview->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->actClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

// The undo stack and the page: edits made with the mouse become commands here.
void ReportDesigner::connectScene() {
    // The title shows only whether there are unsaved edits, so it follows cleanChanged; the undo
    // and redo actions depend on the position in the stack and follow indexChanged.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
    connect(m_undo, &QUndoStack::indexChanged, this, [this] { updateActions(); });

    connect(m_scene, &DesignerScene::selectionNamesChanged, this, [this] {
        m_panel->load();
        updateActions();
    });
    connect(m_scene, &DesignerScene::objectsMoved, this, [this](const QList<ObjectPlacement>& placements) {
        ErrorGuard::Run([&] { moveObjects(placements); });
    });
    connect(m_scene, &DesignerScene::objectResized, this,
            [this](const QString& name, const QRectF& geometry) {
                ErrorGuard::Run([&] { setObjectGeometry(name, geometry); });
            });
    connect(m_scene, &DesignerScene::bandResized, this, [this](const QString& band, double height) {
        ErrorGuard::Run([&] { setBandHeight(band, height); });
    });
    connect(m_scene, &DesignerScene::placeRequested, this,
            [this](ObjectKind kind, const QString& band, const QPointF& at) {
                ErrorGuard::Run([&] {
                    // The name is known only after the report has taken the object in. Cancelling
                    // the editor that follows leaves the new object in place with its starting
                    // content.
                    const QString name = addObject(kind, band, at);
                    // A new text is written at once, as a shop owner expects after placing it.
                    if (kind == ObjectKind::Memo || kind == ObjectKind::Picture)
                        editObject(name);
                });
            });
    connect(m_scene, &DesignerScene::editRequested, this,
            [this](const QString& name) { ErrorGuard::Run([&] { editObject(name); }); });
    connect(m_scene, &DesignerScene::textDropped, this,
            [this](const QString& text, const QString& band, const QPointF& at) {
                ErrorGuard::Run([&] { addText(text, band, at); });
            });
    connect(m_scene, &DesignerScene::contextMenuRequested, this, &ReportDesigner::showContextMenu);
    connect(m_scene, &DesignerScene::pointerMoved, this, [this](const QPointF& mm) {
        ui->lblStatus->setText(
            QStringLiteral("X: %1 毫米   Y: %2 毫米").arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1));
    });
}

// The keys on the page, the page switcher, the zoom and grid controls, and the field picker.
void ReportDesigner::connectView() {
    DesignerView* view = ui->gvPage;
    connect(ui->tabPages, &QTabBar::currentChanged, this,
            [this](int index) { ErrorGuard::Run([&] { showPage(index); }); });
    connect(view, &DesignerView::nudgeRequested, this,
            [this](double dx, double dy) { ErrorGuard::Run([&] { nudgeSelection(dx, dy); }); });
    connect(view, &DesignerView::resizeRequested, this,
            [this](double dw, double dh) { ErrorGuard::Run([&] { resizeSelection(dw, dh); }); });
    connect(view, &DesignerView::deleteRequested, this,
            [this] { ErrorGuard::Run([&] { deleteSelection(); }); });
    // One press of Esc cancels one thing: an armed placement first, the selection only on the next
    // press. With neither present, handled stays untouched, which tells the view that nothing was
    // cancelled.
    connect(view, &DesignerView::escapeRequested, this, [this](bool* handled) {
        if (m_scene->placementArmed()) {
            m_scene->disarmPlacement();
            *handled = true;
        } else if (selection() != DesignerSelection{}) {
            setSelection({});
            *handled = true;
        }
    });
    connect(view, &DesignerView::zoomChanged, this, [this](double zoom) {
        const QSignalBlocker block(ui->cbbZoom);
        // The box is emptied first, so a zoom without an entry of its own leaves it blank. A zoom
        // of 1.5 finds "150%", while 1.0076 looks for "101%" and may find nothing.
        ui->cbbZoom->setCurrentIndex(-1);
        ui->cbbZoom->setEditText(QString());
        const QString text = QStringLiteral("%1%").arg(qRound(zoom * 100));
        const int index = ui->cbbZoom->findText(text);
        if (index >= 0)
            ui->cbbZoom->setCurrentIndex(index);
    });
    connect(ui->cbbZoom, &QComboBox::activated, this, [this] { ErrorGuard::Run([&] { cbbZoomChange(); }); });
    connect(ui->chkSnap, &QCheckBox::toggled, this, [this](bool on) { m_scene->setSnapToGrid(on); });
    connect(ui->cbbGrid, &QComboBox::currentIndexChanged, this, [this](int index) {
        // One step in millimetres for each entry of the box, in the same order. The range check
        // also covers -1, which a combo box reports when nothing is chosen.
        static const double steps[] = {0.5, 1, 2, 5};
        if (index >= 0 && index < 4)
            m_scene->setGridMm(steps[index]);
    });

    connect(ui->tvFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Tree items that carry no expression are passed over.
        const QString expression = item->data(0, DesignerFieldTree::kExpressionRole).toString();
        if (!expression.isEmpty())
            ErrorGuard::Run([&] { insertField(expression); });
    });
    connect(ui->btnInsertField, &QPushButton::clicked, this, [this] {
        const QString expression = ui->tvFields->currentExpression();
        if (!expression.isEmpty())
            ErrorGuard::Run([&] { insertField(expression); });
    });
}

// ---- changes -----------------------------------------------------------------------------------

template <class Edit> bool ReportDesigner::change(const QString& what, Edit&& edit, int mergeId) {
    // Every edit of the template goes through here. The edit gets a copy of the report and a
    // selection to adjust, and works on those alone; an edit that throws therefore leaves the
    // report and the undo stack as they were. The result is true only when the report itself
    // changed.
    const DesignerSelection selectionBefore = selection();
    Report after = report();
    DesignerSelection selectionAfter = selectionBefore;
    edit(after, selectionAfter);
    // An edit that ends where it began, such as a move by zero, leaves no undo step. The selection
    // it asked for is still applied.
    if (after == report()) {
        if (selectionAfter != selectionBefore)
            setSelection(selectionAfter);
        return false;
    }
    // The stack takes ownership of the command and runs its redo() at once, so the new state
    // reaches the engine through the command and is not set here. Both selections go along, so
    // undo and redo can each show the objects they concern.
    m_undo->push(new ReportChangeCommand(this, what, report(), std::move(after), selectionBefore,
                                         selectionAfter, mergeId));
    return true;
}

void ReportDesigner::applySnapshot(const Report& snapshot, const DesignerSelection& selection) {
    // The engine comes first, because the scene, the tabs and the panel below all read the report
    // from it.
    m_engine.setReport(snapshot);
    // An undo brings the page of the change it takes back onto the canvas.
    int page = std::clamp(m_scene->pageIndex(), 0, std::max(0, int(snapshot.pages.size()) - 1));
    // One name is enough to find the page: the first selected object, or else the band. Without a
    // selection the current page stays.
    const QString named = !selection.objects.isEmpty() ? selection.objects.first() : selection.band;
    for (int i = 0; i < snapshot.pages.size() && !named.isEmpty(); ++i) {
        const Page& candidate = snapshot.pages[i];
        const bool holds = candidate.indexOfBand(named) >= 0 ||
                           std::any_of(candidate.objects.begin(), candidate.objects.end(),
                                       [&](const ReportObject& o) { return o.name == named; }) ||
                           std::any_of(candidate.bands.begin(), candidate.bands.end(),
                                       [&](const Band& b) { return b.indexOfObject(named) >= 0; });
        if (holds)
            page = i;
    }
    if (page != m_scene->pageIndex())
        m_scene->setReport(&m_engine.report(), page);
    else
        m_scene->rebuild();
    updatePageTabs();
    // Selecting has to wait until the scene has created its items for this snapshot, and the panel
    // and actions in turn read the selection.
    m_scene->setSelection(selection);
    m_panel->load();
    updateActions();
}

bool ReportDesigner::editSelectedObjects(const QString& what, int mergeId,
                                         const std::function<void(ReportObject&)>& edit) {
    // The names are fixed before the copy is edited and each is looked up again in that copy,
    // since pointers from the current report would lead to the wrong object. A name that is not
    // found is skipped, and all objects share one undo step.
    const QStringList names = selection().objects;
    if (names.isEmpty())
        return false;
    return change(
        what,
        [&](Report& r, DesignerSelection&) {
            for (const QString& name : names)
                if (ReportObject* o = r.findObject(name))
                    edit(*o);
        },
        mergeId);
}

bool ReportDesigner::editSelectedBand(const QString& what, int mergeId,
                                      const std::function<void(Band&)>& edit) {
    // Works as editSelectedObjects() does, for the one selected band.
    const QString name = selection().band;
    if (name.isEmpty())
        return false;
    return change(
        what,
        [&](Report& r, DesignerSelection&) {
            if (Band* band = r.findBand(name))
                edit(*band);
        },
        mergeId);
}

bool ReportDesigner::editPage(const QString& what, int mergeId, const std::function<void(Page&)>& edit) {
    const int index = m_scene->pageIndex();
    return change(
        what,
        [&](Report& r, DesignerSelection&) {
            if (index < 0 || index >= r.pages.size())
                return;
            Page& page = r.pages[index];
            edit(page);
            // Bands span the printable width, as the page's other writers make them.
            for (Band& band : page.bands)
                band.width = round2(page.contentWidthPx());
        },
        mergeId);
}

bool ReportDesigner::moveObjects(const QList<ObjectPlacement>& placements) {
    const int index = m_scene->pageIndex();
    return change(QStringLiteral("移动对象"), [&](Report& r, DesignerSelection&) {
        // All dragged objects are placed in one change, so a single undo takes the whole drag
        // back.
        for (const ObjectPlacement& p : placements) {
            if (!r.findObject(p.name))
                continue;
            if (!p.band.isEmpty() && bandOfObject(r.pages[index], p.name) != p.band)
                r.moveObjectToBand(p.name, p.band);
            // Looked up again because moving to another band puts the object into another list,
            // where its old address no longer holds. The coordinates already refer to the new
            // band.
            ReportObject* o = r.findObject(p.name);
            o->left = round2(p.left);
            o->top = round2(p.top);
        }
    });
}

bool ReportDesigner::setObjectGeometry(const QString& name, const QRectF& geometry) {
    // The rectangle is taken as it comes, without normalising, because a line may have a negative
    // height to show which way it slopes.
    return change(QStringLiteral("调整大小"), [&](Report& r, DesignerSelection&) {
        if (ReportObject* o = r.findObject(name)) {
            o->left = round2(geometry.x());
            o->top = round2(geometry.y());
            o->width = round2(geometry.width());
            o->height = round2(geometry.height());
        }
    });
}

bool ReportDesigner::nudgeSelection(double dx, double dy) {
    // The merge id marks these moves as one kind of edit, so the command can tell a run of key
    // presses from a drag, which passes no id.
    return editSelectedObjects(QStringLiteral("移动对象"), kMergeNudge, [dx, dy](ReportObject& o) {
        o.left = round2(o.left + dx);
        o.top = round2(o.top + dy);
    });
}

bool ReportDesigner::resizeSelection(double dw, double dh) {
    return editSelectedObjects(QStringLiteral("调整大小"), kMergeResizeKeys, [dw, dh](ReportObject& o) {
        // A box stops at 1 pixel: a width of 1.5 narrowed by 1 would be 0.5 and becomes 1. A line
        // may shrink to width 0, which makes it vertical, and its height has no lower limit, so it
        // can be turned past the horizontal.
        const double minimum = o.kind == ObjectKind::Line ? 0 : 1;
        o.width = round2(std::max(minimum, o.width + dw));
        o.height =
            o.kind == ObjectKind::Line ? round2(o.height + dh) : round2(std::max(minimum, o.height + dh));
    });
}

bool ReportDesigner::setBandHeight(const QString& bandName, double height) {
    const int index = m_scene->pageIndex();
    return change(
        QStringLiteral("修改带区高度"),
        [&](Report& r, DesignerSelection&) {
            Page& page = r.pages[index];
            const int at = page.indexOfBand(bandName);
            if (at < 0)
                return;
            Band& band = page.bands[at];
            const double top = band.top;
            // The difference is taken from the rounded height before the old one is overwritten.
            // Growing from 40 to 60 gives 20, so a band at 80 moves to 100. A negative request
            // counts as 0.
            const double delta = round2(std::max(0.0, height)) - band.height;
            band.height = round2(std::max(0.0, height));
            // The bands below keep their distance, so no caption is covered.
            for (Band& other : page.bands)
                if (other.top > top && &other != &band)
                    other.top = round2(other.top + delta);
        },
        kMergeBandHeight);
}

bool ReportDesigner::setObjectText(const QString& name, const QString& text) {
    return change(QStringLiteral("修改文本"), [&](Report& r, DesignerSelection&) {
        // Only text objects are changed; an unknown name or another kind leaves the copy as it
        // was, and the result is false.
        if (ReportObject* o = r.findObject(name); o && o->kind == ObjectKind::Memo)
            o->text = text;
    });
}

// A new name for an object or band must be a valid, unused identifier; otherwise says why.
bool ReportDesigner::acceptNewName(const QString& newName) {
    // The checks run from the simplest to the most specific, so the user reads one message only.
    // Objects and bands share this check and so cannot take each other's names.
    QString problem;
    if (newName.isEmpty())
        problem = QStringLiteral("名称不能为空。");
    else if (!isValidName(newName))
        problem =
            QStringLiteral("名称“%1”不能用：只能由字母、数字和下划线组成，且不能以数字开头。").arg(newName);
    else if (report().names().contains(newName))
        problem = QStringLiteral("名称“%1”已被使用，请换一个名称。").arg(newName);
    if (!problem.isEmpty()) {
        Dialogs::ShowTipMsg(problem);
        // Loading the panel again puts the current name back in place of the refused one.
        m_panel->load();
        return false;
    }
    return true;
}

bool ReportDesigner::renameObject(const QString& name, const QString& newName) {
    // Has to come before the check below, which would find the unchanged name in use by the object
    // itself.
    if (newName == name)
        return false;
    if (!acceptNewName(newName))
        return false;
    return change(QStringLiteral("修改名称"), [&](Report& r, DesignerSelection& sel) {
        if (ReportObject* o = r.findObject(name)) {
            o->name = newName;
            // The selection is kept by name, so without this the object would drop out of it after
            // the rename.
            sel = {{newName}, {}};
        }
    });
}

bool ReportDesigner::renameBand(const QString& bandName, const QString& newName) {
    if (newName == bandName)
        return false;
    if (!acceptNewName(newName))
        return false;
    return change(QStringLiteral("修改名称"), [&](Report& r, DesignerSelection& sel) {
        // References to the band are followed on all pages. Changing only the band's own name
        // would leave the child entry of another band pointing at nothing.
        for (Page& page : r.pages)
            for (Band& band : page.bands) {
                if (band.name == bandName)
                    band.name = newName;
                if (band.child == bandName) // the band that prints it after itself follows the new name
                    band.child = newName;
            }
        sel = {{}, newName};
    });
}

QString ReportDesigner::addObject(ObjectKind kind, const QString& band, const QPointF& at) {
    ReportObject o;
    // The position is relative to the band, or to the page's content area when there is no band.
    const double x = round2(at.x()), y = round2(at.y());
    switch (kind) {
    case ObjectKind::Memo:
        // The objects are made with an empty name; the report gives them one when they are added
        // below.
        o = ReportObject::makeMemo(QString(), x, y, PanelMmToPx(30), PanelMmToPx(6), QStringLiteral("文本"));
        o.font.name = QStringLiteral("宋体");
        o.font.setPointSize(10);
        o.parentFont = false;
        o.vAlign = VAlign::Center;
        break;
    case ObjectKind::Picture:
        o = ReportObject::makePicture(QString(), x, y, PanelMmToPx(20), PanelMmToPx(20));
        o.center = true;
        break;
    case ObjectKind::Line:
        o = ReportObject::makeLine(QString(), x, y, PanelMmToPx(40), 0);
        o.frame.width = 1;
        break;
    case ObjectKind::Shape:
        o = ReportObject::makeShape(QString(), x, y, PanelMmToPx(40), PanelMmToPx(15));
        break;
    case ObjectKind::Barcode:
        // A QR code of what the caller's records are known by.
        o = ReportObject::makeBarcode(QString(), x, y, PanelMmToPx(20), PanelMmToPx(20),
                                      QStringLiteral("bcCodeQR"), m_contract.barcodeExpression);
        break;
    }
    QString name;
    change(QStringLiteral("添加") + ObjectKindCaption(kind), [&](Report& r, DesignerSelection& sel) {
        // A band that does not exist puts the object on the page itself. The name is copied out at
        // once, because the reference does not outlast this edit.
        const ReportObject& added = r.addObject(r.findBand(band) ? band : QString(), o);
        name = added.name;
        sel = {{name}, {}};
    });
    return name;
}

QString ReportDesigner::addText(const QString& text, const QString& band, const QPointF& at) {
    const QString name = addObject(ObjectKind::Memo, band, at);
    if (name.isEmpty())
        return name;
    // One step for the user: the new text with its content.
    change(QStringLiteral("添加文本"), [&](Report& r, DesignerSelection&) {
        if (ReportObject* o = r.findObject(name)) {
            o->text = text;
            // The width is a rough guess from the length, in millimetres, and only ever widens the
            // text. 10 characters give 4 + 22 = 26 mm, so the starting 30 mm stay; 20 give 48 mm;
            // from 35 on the limit of 80 mm applies.
            o->width = std::max(o->width, PanelMmToPx(std::min(80.0, 4.0 + 2.2 * text.size())));
        }
    });
    return name;
}

// Picks the selected band, then the band of the first selected object, then the topmost band of
// the page. An object that lies on the page itself gives "", so what is inserted goes to the page
// as well.
QString ReportDesigner::currentBandForInsert() const {
    const DesignerSelection sel = selection();
    if (!sel.band.isEmpty())
        return sel.band;
    if (!sel.objects.isEmpty())
        return m_scene->bandOf(sel.objects.first());
    const Page* page = m_scene->page();
    if (page && !page->bands.isEmpty())
        return page->bands[page->bandOrder().first()].name;
    return {};
}

QString ReportDesigner::addBand(BandKind kind) {
    const int index = m_scene->pageIndex();
    // The anchor is the selected band or the band of the first selected object. Without one, the
    // new band goes below all others.
    QString anchor = selection().band;
    if (anchor.isEmpty() && !selection().objects.isEmpty())
        anchor = m_scene->bandOf(selection().objects.first());
    QString name;
    change(QStringLiteral("添加") + BandKindCaption(kind), [&](Report& r, DesignerSelection& sel) {
        Page& page = r.pages[index];
        Band band;
        band.kind = kind;
        band.height = PanelMmToPx(10);
        band.width = round2(page.contentWidthPx());
        const int after = page.indexOfBand(anchor);
        if (after >= 0) {
            // Right below the chosen band, at the distance the band below it had; the bands further
            // down make room, so deleting the new band again gives the old layout back.
            const Band& above = page.bands[after];
            const double aboveTop = above.top;
            // Finds the nearest band below by its top, since the order of the list need not be the
            // order on the page; -1 means there is none.
            double next = -1;
            for (const Band& other : page.bands)
                if (other.top > aboveTop && (next < 0 || other.top < next))
                    next = other.top;
            // With the chosen band ending at 60 and the next starting at 85, the gap is 25: a new
            // band 38 high goes to 85 and the next moves to 85 + 38 + 25 = 148. Gaps below the
            // caption's height of 18 are replaced by 22.68, so that the new caption has room.
            double gap = next >= 0 ? next - above.bottom() : DesignerScene::kBandGap;
            if (gap < DesignerScene::kCaptionHeight)
                gap = DesignerScene::kBandGap;
            band.top = round2(above.bottom() + gap);
            for (Band& other : page.bands)
                if (other.top > aboveTop)
                    other.top = round2(other.top + band.height + gap);
        } else {
            // Starting one gap above zero puts the first band of an empty page exactly at 0.
            double bottom = -DesignerScene::kBandGap;
            for (const Band& other : page.bands)
                bottom = std::max(bottom, other.bottom());
            band.top = round2(bottom + DesignerScene::kBandGap);
        }
        // From here on the chosen band is reached by its index, as adding to the list may move the
        // bands in memory.
        Band& added = r.addBand(index, band);
        name = added.name;
        // A child band prints after the band it is put under, when that band has no child yet.
        if (kind == BandKind::Child && after >= 0 && page.bands[after].child.isEmpty())
            page.bands[after].child = name;
        sel = {{}, name};
    });
    return name;
}

// Selected objects go before a selected band. The names are copied first, because the edit clears
// the selection it is given.
bool ReportDesigner::deleteSelection() {
    const DesignerSelection sel = selection();
    const int index = m_scene->pageIndex();
    if (!sel.objects.isEmpty()) {
        return change(sel.objects.size() == 1 ? QStringLiteral("删除对象")
                                              : QStringLiteral("删除 %1 个对象").arg(sel.objects.size()),
                      [&](Report& r, DesignerSelection& after) {
                          for (const QString& name : sel.objects)
                              r.removeObject(name);
                          after = {};
                      });
    }
    if (!sel.band.isEmpty()) {
        return change(QStringLiteral("删除带区"), [&](Report& r, DesignerSelection& after) {
            Page& page = r.pages[index];
            const int at = page.indexOfBand(sel.band);
            if (at < 0)
                return;
            // Both tops are kept as plain numbers before the band is removed. A band at 85 with
            // the next at 148 pulls the ones below up by 63, so the next lands at 85. Removing the
            // lowest band moves nothing.
            const double top = page.bands[at].top;
            double next = -1;
            for (const Band& other : page.bands)
                if (other.top > top && (next < 0 || other.top < next))
                    next = other.top;
            r.removeBand(sel.band);
            if (next >= 0) // close the gap it leaves
                for (Band& other : r.pages[index].bands)
                    if (other.top > top)
                        other.top = round2(other.top - (next - top));
            after = {};
        });
    }
    return false;
}

// With exactly one text object selected the expression is appended to its text. Anything else,
// including several texts, leads to a new text in the corner of the current band.
void ReportDesigner::insertField(const QString& expression) {
    const DesignerSelection sel = selection();
    if (sel.objects.size() == 1) {
        const ReportObject* o = report().findObject(sel.objects.first());
        if (o && o->kind == ObjectKind::Memo) {
            // The object lies in the current report, which this change replaces, so it must not be
            // used afterwards.
            setObjectText(o->name, o->text + expression);
            return;
        }
    }
    addText(expression, currentBandForInsert(), QPointF(0, 0));
}

void ReportDesigner::copySelection() {
    const DesignerSelection sel = selection();
    if (sel.objects.isEmpty())
        return;
    // Cleared only now, so copying with nothing selected keeps what was copied before. The objects
    // are stored as values and can still be pasted after their originals are changed or deleted.
    m_clipboard.clear();
    for (const QString& name : sel.objects)
        if (const ReportObject* o = report().findObject(name))
            m_clipboard.append(*o);
    // Only the first object's band is remembered; a paste puts all copies into one band, even when
    // they came from several.
    m_clipboardBand = m_scene->bandOf(sel.objects.first());
}

bool ReportDesigner::pasteClipboard() {
    if (m_clipboard.isEmpty())
        return false;
    QString band = currentBandForInsert();
    // Without a selection the copies go back to the band they came from and not to the topmost
    // one, which currentBandForInsert() would give.
    if (selection() == DesignerSelection{} || band.isEmpty())
        band = m_clipboardBand;
    const double offset = PanelMmToPx(2);
    return change(QStringLiteral("粘贴"), [&](Report& r, DesignerSelection& sel) {
        sel = {};
        const QString target = r.findBand(band) ? band : QString();
        // Each object is taken by value, so the clipboard keeps its names and places. The offset
        // counts from the copied place each time: a second paste into the same band lands where
        // the first did.
        for (ReportObject o : m_clipboard) {
            o.left = round2(o.left + offset);
            o.top = round2(o.top + offset);
            o.name.clear(); // a fresh name: the copied one is taken
            sel.objects.append(r.addObject(target, o).name);
        }
    });
}

bool ReportDesigner::bringToFront() {
    const QStringList names = selection().objects;
    const int index = m_scene->pageIndex();
    return change(QStringLiteral("置于顶层"), [&](Report& r, DesignerSelection&) {
        // The front is the end of the list. Moving the objects there one after another keeps their
        // order: A and B out of A, B, C give C, A, B.
        for (const QString& name : names) {
            int at = -1;
            if (QList<ReportObject>* list = containerOf(r.pages[index], name, &at))
                list->move(at, list->size() - 1);
        }
    });
}

bool ReportDesigner::sendToBack() {
    const QStringList names = selection().objects;
    const int index = m_scene->pageIndex();
    return change(QStringLiteral("置于底层"), [&](Report& r, DesignerSelection&) {
        // Goes backwards because each object is put before the last one: for C and D out of A, B,
        // C, D, first D and then C moves to the start, giving C, D, A, B. Going forwards would
        // swap them.
        for (auto it = names.crbegin(); it != names.crend(); ++it) {
            int at = -1;
            if (QList<ReportObject>* list = containerOf(r.pages[index], *it, &at))
                list->move(at, 0);
        }
    });
}

bool ReportDesigner::moveSelectedBand(int direction) {
    const QString name = selection().band;
    const int index = m_scene->pageIndex();
    if (name.isEmpty())
        return false;
    return change(direction < 0 ? QStringLiteral("带区上移") : QStringLiteral("带区下移"),
                  [&](Report& r, DesignerSelection&) {
                      Page& page = r.pages[index];
                      const QList<int> order = page.bandOrder();
                      // Position counts from top to bottom, while the values in order are indexes
                      // into the page's band list. A band that is not on this page gives -1, and
                      // the first or last band has no neighbour; both cases leave the page
                      // unchanged.
                      const int position = order.indexOf(page.indexOfBand(name));
                      const int neighbour = position + (direction < 0 ? -1 : 1);
                      if (position < 0 || neighbour < 0 || neighbour >= order.size())
                          return;
                      Band& upper = page.bands[order[std::min(position, neighbour)]];
                      Band& lower = page.bands[order[std::max(position, neighbour)]];
                      // Swap them in the space the two take, keeping the gap between them.
                      const double gap = lower.top - upper.bottom();
                      // Gap and top are read before either band moves. With 40 high at 0 and 100
                      // high at 60 the gap is 20; the lower band goes to 0 and the upper to 0 +
                      // 100 + 20 = 120, so the pair still ends at 160 and the bands below can
                      // stay.
                      const double top = upper.top;
                      lower.top = round2(top);
                      upper.top = round2(top + lower.height + gap);
                  });
}

// ---- double-click, pictures, preview -----------------------------------------------------------

void ReportDesigner::editObject(const QString& name) {
    const ReportObject* o = report().findObject(name);
    if (!o)
        return;
    if (o->kind == ObjectKind::Memo) {
        // The dialog works on its own copy of the text; a cancelled dialog changes nothing. Kinds
        // other than text and picture have no editor here and are ignored.
        DesignerTextDialog dialog(name, o->text, m_contract, this);
        if (Dialogs::ExecDialog(dialog) == QDialog::Accepted)
            setObjectText(name, dialog.text());
    } else if (o->kind == ObjectKind::Picture) {
        loadPictureFile(name);
    }
}

void ReportDesigner::loadPictureFile(const QString& name) {
    const QString path =
        Dialogs::GetOpenFileName(QStringLiteral("选择图片文件"), QFileInfo(m_fileName).absolutePath(),
                                 QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    // The file is read before the change begins, so a picture that fails to load leaves neither an
    // edit nor an undo step.
    const PictureData picture = PictureFromFile(path); // an unknown file stops here with the loader's message
    change(QStringLiteral("修改图片"), [&](Report& r, DesignerSelection&) {
        if (ReportObject* o = r.findObject(name); o && o->kind == ObjectKind::Picture)
            o->picture = picture;
    });
}

void ReportDesigner::showPreview() {
    // A separate engine gets a copy of the report as it stands, unsaved edits included, so the
    // sample rows do not end up in the caller's data sources. They have to be filled in before the
    // report is prepared.
    ReportEngine preview;
    preview.setReport(report());
    if (m_contract.fillSampleData)
        m_contract.fillSampleData(preview.dataSources());
    preview.prepareReport();
    preview.showPreparedReport(this,
                               QFileInfo(m_fileName).completeBaseName() + QStringLiteral("（示例数据）"));
}

void ReportDesigner::showContextMenu(const QPoint& screenPos) {
    // The menu is put together from the toolbar's own actions, so handlers and enabled states are
    // shared with it and need no second copy here.
    QMenu menu(this);
    const DesignerSelection sel = selection();
    if (!sel.objects.isEmpty()) {
        menu.addAction(ui->actCopy);
        menu.addAction(ui->actPaste);
        menu.addAction(ui->actDelete);
        menu.addSeparator();
        menu.addAction(ui->actBringToFront);
        menu.addAction(ui->actSendToBack);
    } else if (!sel.band.isEmpty()) {
        menu.addAction(ui->actPaste);
        menu.addAction(ui->actDelete);
        menu.addSeparator();
        menu.addAction(ui->actBandUp);
        menu.addAction(ui->actBandDown);
        // The shared band menu was created without a title, so its entry takes the text of the
        // toolbar action.
        menu.addMenu(ui->actAddBand->menu())->setText(ui->actAddBand->text());
    } else {
        menu.addAction(ui->actPaste);
        menu.addMenu(ui->actAddBand->menu())->setText(ui->actAddBand->text());
    }
    menu.exec(screenPos);
}

// ---- zoom, title, actions ----------------------------------------------------------------------

void ReportDesigner::setZoom(double zoom) {
    ui->gvPage->setZoom(zoom);
    // Centres the page from side to side and brings the upper edge of the scene into view.
    ui->gvPage->centerOn(m_scene->pageRect().center().x(), m_scene->sceneRect().top());
}

void ReportDesigner::cbbZoomChange() {
    const QString text = ui->cbbZoom->currentText();
    // The last entry of the list is the one that fits the page's width; entries must not be added
    // after it.
    if (ui->cbbZoom->currentIndex() == ui->cbbZoom->count() - 1) {
        // At zoom 1.0 a scene unit takes dpi / 96 screen pixels. A page 800 wide at 120 dpi is
        // 1000 pixels, so a viewport of 1240, less 40 pixels of room, gives a zoom of 1.2.
        const double pageWidth = m_scene->pageRect().width() * ui->gvPage->logicalDpiX() / 96.0;
        if (pageWidth > 0)
            setZoom((ui->gvPage->viewport()->width() - 40) / pageWidth);
        return;
    }
    bool ok = false;
    // Accepts typed values with or without the percent sign: "125%" becomes 1.25. Text that is not
    // a number, zero and negative values leave the zoom alone.
    const double percent = QString(text).remove(QLatin1Char('%')).toDouble(&ok);
    if (ok && percent > 0)
        setZoom(percent / 100.0);
}

void ReportDesigner::updateTitle() {
    const QString name =
        m_fileName.isEmpty() ? QStringLiteral("新模板") : QFileInfo(m_fileName).completeBaseName();
    setWindowTitle(QStringLiteral("模板设计器 - ") + name +
                   (isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::updateActions() {
    // Has to run after every change of selection or undo position. Paste stays enabled, as
    // pasteClipboard() itself returns when there is nothing to paste.
    const DesignerSelection sel = selection();
    ui->actUndo->setEnabled(m_undo->canUndo());
    ui->actRedo->setEnabled(m_undo->canRedo());
    ui->actUndo->setToolTip(m_undo->canUndo() ? QStringLiteral("撤销：") + m_undo->undoText()
                                              : QStringLiteral("撤销"));
    ui->actRedo->setToolTip(m_undo->canRedo() ? QStringLiteral("重做：") + m_undo->redoText()
                                              : QStringLiteral("重做"));
    ui->actDelete->setEnabled(!sel.objects.isEmpty() || !sel.band.isEmpty());
    ui->actCopy->setEnabled(!sel.objects.isEmpty());
    ui->actBringToFront->setEnabled(!sel.objects.isEmpty());
    ui->actSendToBack->setEnabled(!sel.objects.isEmpty());
    ui->actBandUp->setEnabled(!sel.band.isEmpty());
    ui->actBandDown->setEnabled(!sel.band.isEmpty());
}

// ---- saving and closing ------------------------------------------------------------------------

bool ReportDesigner::save() {
    // A template without a file asks for a name first; cancelling counts as not saved.
    if (m_fileName.isEmpty()) {
        m_fileName =
            Dialogs::GetSaveFileName(QStringLiteral("保存模板"), QString(), QStringLiteral("模板 (*.fr3)"));
        if (m_fileName.isEmpty())
            return false;
    }
    // Caught here and not left to the toolbar's guard, because confirmClose() needs the false to
    // keep the window open. The saved copy and the clean mark are set only once the file is
    // written.
    try {
        SaveFr3File(report(), m_fileName);
    } catch (...) {
        ErrorGuard::ShowException();
        return false;
    }
    m_saved = report();
    m_savedToFile = true;
    m_undo->setClean();
    // Called directly because cleanChanged comes only when the state changes: a new template saved
    // before its first edit still needs its file name in the title.
    updateTitle();
    ui->lblStatus->setText(QStringLiteral("已保存：") + QFileInfo(m_fileName).fileName());
    return true;
}

// True means the window may close. Choosing to save and then failing, or cancelling the file name,
// gives false and keeps it open with the edits intact.
bool ReportDesigner::confirmClose() {
    if (!isModified())
        return true;
    if (Dialogs::ShowConfirmMsg(QStringLiteral("模板已修改，是否保存？")))
        return save();
    // Not saved: the report object goes back to what the file holds.
    m_engine.setReport(m_saved);
    return true;
}

// QDialog leads Esc and the title bar's close button here too, so each way out asks about unsaved
// edits.
void ReportDesigner::reject() {
    if (!confirmClose())
        return;
    // Accepted tells the caller that the file was written.
    done(m_savedToFile ? QDialog::Accepted : QDialog::Rejected);
}

// Returns once the window is closed. Accepted means that the file was written at least once, even
// if later edits were dropped; the engine then holds the report as last saved.
int DesignReport(ReportEngine& engine, const TemplateContract& contract, QWidget* parent) {
    // What the loaded file holds that the designer cannot show or print, told once as it opens.
    if (const QString warnings = engine.loadWarningsText(true); !warnings.isEmpty())
        Dialogs::ShowTipMsg(warnings);
    ReportDesigner designer(engine, contract, parent);
    return Dialogs::ExecDialog(designer);
}

} // namespace report
