#pragma once
// The designer's drawing surface: the page at its paper size with its bands (a caption above each,
// a height that is dragged at its lower edge) and their objects, drawn by the report engine. The
// scene shows the template and turns the mouse into requests (move these objects there, make this
// one that size, put a new text here); the designer makes them changes of the template and the
// scene is rebuilt from it. Scene units are the template's pixels at 96 dpi, the paper's top-left
// corner at 0,0.
#include "designer/DesignerCommands.h"
#include "designer/DesignerRender.h"
#include "report/ReportModel.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <memory>
#include <optional>

class QGraphicsRectItem;

namespace report {

class DesignerBandItem;
class DesignerObjectItem;

// The names a shop owner reads for the kinds of bands and objects.
QString BandKindCaption(BandKind kind);
QString ObjectKindCaption(ObjectKind kind);
class DesignerPageItem;

// One object's new place after a drag: the band it now belongs to ("" for the page itself) and its
// Left/Top inside that band.
struct ObjectPlacement {
    QString name;
    QString band;
    double left = 0, top = 0;
};

class DesignerScene : public QGraphicsScene {
    Q_OBJECT

public:
    static constexpr double kCaptionHeight = 18; // the band caption above each band
    static constexpr double kHandleScreenPx = 7; // resize handles, in screen pixels
    static constexpr double kBandGap = 22.68;    // room kept above a band for its caption (6 mm)

    explicit DesignerScene(QObject* parent = nullptr);
    ~DesignerScene() override;

    // The template shown (not owned) and its page; call rebuild() after the template changed.
    void setReport(const Report* report, int pageIndex = 0);
    const Report* report() const { return m_report; }
    const Page* page() const;
    int pageIndex() const { return m_pageIndex; }
    // Re-creates the items from the template, keeping the selection by name.
    void rebuild();

    DesignerSelection selection() const;
    void setSelection(const DesignerSelection& selection);

    // Where the template's parts are on the scene.
    QPointF contentOrigin() const;                 // inside the page's margins
    QPointF bandOrigin(const QString& band) const; // "" or an unknown band: the content origin
    QRectF bandRect(const QString& band) const;
    QString bandAt(const QPointF& scenePos) const; // the band whose area holds the point, "" if none
    QString bandOf(const QString& objectName) const;
    QRectF objectRect(const QString& objectName) const; // the object's box, normalised
    QString objectAt(const QPointF& scenePos) const;    // topmost object there, "" if none
    QRectF pageRect() const;

    // Snapping to a grid of millimetres, measured from the band's (or page's) origin.
    void setGridMm(double mm);
    double gridMm() const { return m_gridMm; }
    void setSnapToGrid(bool on);
    bool snapToGrid() const { return m_snap; }
    // A band-relative coordinate on the grid when snapping is on; always rounded to 0.01 pixel.
    double snap(double px) const;

    // Screen pixels per scene unit, so handles keep their size at every zoom.
    void setViewScale(double scale);
    double viewScale() const { return m_viewScale; }
    double handleSize() const { return kHandleScreenPx / m_viewScale; }

    // After this, a click in the page asks for a new object of this kind there.
    void armPlacement(ObjectKind kind);
    void disarmPlacement();
    bool placementArmed() const { return m_placement.has_value(); }

signals:
    void selectionNamesChanged();
    void objectsMoved(const QList<report::ObjectPlacement>& placements);
    // The object's new Left, Top, Width, Height in its band (a line's Height may be negative).
    void objectResized(const QString& name, const QRectF& geometry);
    void bandResized(const QString& band, double height);
    void placeRequested(report::ObjectKind kind, const QString& band, const QPointF& at);
    void editRequested(const QString& objectName);
    void textDropped(const QString& text, const QString& band, const QPointF& at);
    void contextMenuRequested(const QPoint& screenPos);
    // The pointer's place inside the margins, in millimetres, for the status line.
    void pointerMoved(const QPointF& mm);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Rubber };

    DesignerObjectItem* objectItemAt(const QPointF& scenePos) const;
    // The handle of a selected object under the point: the item and the handle's number.
    DesignerObjectItem* handleAt(const QPointF& scenePos, int* handle) const;
    DesignerBandItem* bandEdgeAt(const QPointF& scenePos) const;
    DesignerBandItem* bandCaptionAt(const QPointF& scenePos) const;
    QList<DesignerObjectItem*> selectedObjectItems() const;
    void selectOnly(const QStringList& objects, const QString& band);
    void notifySelection();
    void updateCursor(const QPointF& scenePos);
    void resizeTo(const QPointF& scenePos);
    void finishDrag(const QPointF& scenePos);

    const Report* m_report = nullptr;
    int m_pageIndex = 0;
    DesignerPageItem* m_pageItem = nullptr;
    QHash<QString, DesignerBandItem*> m_bands;
    QHash<QString, DesignerObjectItem*> m_objects;
    QHash<QString, std::shared_ptr<const ObjectPicture>> m_pictures; // reused while an object is unchanged
    double m_gridMm = 1;
    bool m_snap = true;
    double m_viewScale = 1;
    std::optional<ObjectKind> m_placement;
    bool m_rebuilding = false;
    bool m_selectionDirty = false;

    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    bool m_dragStarted = false;
    DesignerObjectItem* m_primary = nullptr;
    QHash<QString, QPointF> m_dragOrigins; // scene positions of the dragged objects at the press
    int m_handle = -1;
    DesignerBandItem* m_dragBand = nullptr;
    QGraphicsRectItem* m_rubber = nullptr;
    QStringList m_rubberBase;
    ReportObject m_resizeOriginal;
    QRectF m_resizeGeometry;
    double m_bandHeight = 0;
};

// The view of the scene: zoom (1.0 is the paper's size on the screen), Ctrl + wheel zooms, and the
// keys of the design surface are reported to the designer.
class DesignerView : public QGraphicsView {
    Q_OBJECT

public:
    explicit DesignerView(QWidget* parent = nullptr);

    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

signals:
    void zoomChanged(double zoom);
    // Ctrl + arrow: move by one pixel; Shift + arrow: resize by one pixel.
    void nudgeRequested(double dx, double dy);
    void resizeRequested(double dw, double dh);
    void deleteRequested();
    // Esc on the surface; `handled` set when it only cancelled something there.
    void escapeRequested(bool* handled);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double m_zoom = 1;
};

} // namespace report
