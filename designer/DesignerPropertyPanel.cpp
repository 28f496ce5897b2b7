/*
 * Binds the designer's property controls to the selected objects, the selected band or the page.
 * Tables of rows pair a control with a getter, a setter and an optional filter; bind sends a
 * user's change through the setter into one of the designer's edit calls, and load sends the
 * model's values back through the getters. Names, the band height and the buttons that run a
 * command are connected separately. Both directions share m_loading: it is set while load fills
 * the controls, so that the signals this raises are not taken for edits.
 */
#include "designer/DesignerPropertyPanel.h"

#include "core/Dialogs.h"
#include "core/ErrorGuard.h"
#include "designer/DesignerScene.h"
#include "designer/ReportDesigner.h"
#include "report/ReportPainter.h"
#include "ui_ReportDesigner.h"

#include <QColorDialog>
#include <algorithm>
#include <cmath>

namespace report {

// Converts the panel's millimetres to the model's pixels, rounded to hundredths: a result of
// 12.3456 is stored as 12.35. PanelPxToMm rounds the other way in the same manner, so a trip
// through both can differ slightly from the starting value.
double PanelMmToPx(double mm) {
    return std::round(MmToPx(mm) * 100.0) / 100.0;
}

double PanelPxToMm(double px) {
    return std::round(PxToMm(px) * 100.0) / 100.0;
}

namespace {

using ObjectRow = DesignerPropertyPanel::Row<ReportObject>;

// Packs a colour with red in the lowest byte, the form the model stores. Red 255, green 128, blue
// 0 gives 255 + 128 * 256 = 33023. The alpha value is dropped.
qint64 fromQColor(const QColor& c) {
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

// A stored value that ToQColor turns into an invalid colour is shown as the word for "none"; the
// style sheet is then cleared so that the swatch of an earlier object does not remain.
void showColor(QPushButton* button, qint64 stored) {
    const QColor color = ToQColor(stored);
    if (color.isValid()) {
        button->setText(QString());
        button->setStyleSheet(QStringLiteral("background-color: %1; min-width: 48px;").arg(color.name()));
    } else {
        button->setText(QStringLiteral("无"));
        button->setStyleSheet(QString());
    }
}

bool isMemo(const ReportObject& o) {
    return o.kind == ObjectKind::Memo;
}
bool isPicture(const ReportObject& o) {
    return o.kind == ObjectKind::Picture;
}
bool isFramed(const ReportObject& o) {
    return o.kind == ObjectKind::Memo || o.kind == ObjectKind::Picture;
}
bool isFillable(const ReportObject& o) {
    return o.kind != ObjectKind::Line;
}
bool isShape(const ReportObject& o) {
    return o.kind == ObjectKind::Shape;
}

// A text's own font setting: it no longer follows the band's font.
std::function<void(ReportObject&, const QVariant&)>
fontSetter(std::function<void(FontSpec&, const QVariant&)> set) {
    return [set](ReportObject& o, const QVariant& v) {
        set(o.font, v);
        o.parentFont = false;
    };
}

// A bit of a flag word, checked or not.
template <class Flags> Flags withBit(Flags flags, int bit, bool on) {
    return on ? Flags(flags | bit) : Flags(flags & ~bit);
}

// The index of `value` in a combo box's list of choices; 0 for one the list lacks.
template <class T, size_t N> int indexIn(const T (&choices)[N], T value) {
    for (size_t i = 0; i < N; ++i)
        if (choices[i] == value)
            return int(i);
    return 0;
}
// The reverse of indexIn. The index is clamped, so -1, which a combo box reports when nothing is
// chosen, gives the first choice, and 7 in a list of three gives the third.
template <class T, size_t N> T choiceAt(const T (&choices)[N], const QVariant& index) {
    return choices[std::clamp(index.toInt(), 0, int(N) - 1)];
}

// The position in these lists is the index in the matching combo box, in both directions.
// Reordering a list or the entries of its box alone would make the panel show and store the wrong
// choice.
const HAlign kHAligns[] = {HAlign::Left, HAlign::Center, HAlign::Right, HAlign::Block};
const VAlign kVAligns[] = {VAlign::Top, VAlign::Center, VAlign::Bottom};
const ShapeKind kShapes[] = {ShapeKind::Rectangle, ShapeKind::RoundRectangle, ShapeKind::Ellipse,
                             ShapeKind::Triangle, ShapeKind::Diamond};
// The paper presets after "自定义": portrait A4, A5, and the halves and thirds of A4.
const QSizeF kPaperSizes[] = {{210, 297}, {148, 210}, {210, 148.5}, {210, 99}};

// Finds the preset for a page's size, in either orientation and within 0.05 mm. A page of 297 x
// 210 gives 1, like 210 x 297; 210 x 148.5 gives 3 and not 2, because A5 on its side is 148 high
// and differs by 0.5. A size that fits none gives 0, the custom entry.
int paperPreset(const Page& page) {
    int preset = 0;
    for (int i = 0; i < 4; ++i) {
        const QSizeF s = kPaperSizes[i];
        if ((std::abs(page.paperWidth - s.width()) < 0.05 &&
             std::abs(page.paperHeight - s.height()) < 0.05) ||
            (std::abs(page.paperWidth - s.height()) < 0.05 && std::abs(page.paperHeight - s.width()) < 0.05))
            preset = i + 1;
    }
    return preset;
}

// Index 0 means a custom size and leaves the page as it is. On a landscape page A5 becomes 210 x
// 148, while the half sheet stays 210 x 148.5, since its long side already lies across. Only the
// size is written; the orientation is not touched.
void setPaperPreset(Page& page, int index) {
    if (index <= 0 || index > 4)
        return;
    QSizeF size = kPaperSizes[index - 1];
    // The presets are portrait sheets; a landscape page keeps its long side across.
    if (page.orientation == Orientation::Landscape && size.width() < size.height())
        size.transpose();
    page.paperWidth = size.width();
    page.paperHeight = size.height();
}

// Connects the signal that reports a change for each type of control. The control must be one of
// the five types tested here, because the last two branches take whatever is left to be an
// editable combo box. A fixed combo box uses activated, which Qt emits only for a user's choice,
// whereas check boxes and spin boxes also signal when the program sets them.
void connectControl(QObject* context, QWidget* control, DesignerPropertyPanel::Trigger trigger,
                    const std::function<void()>& changed) {
    if (auto* box = qobject_cast<QCheckBox*>(control))
        QObject::connect(box, &QCheckBox::toggled, context, changed);
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, context, changed);
    else if (auto* intSpin = qobject_cast<QSpinBox*>(control))
        QObject::connect(intSpin, &QSpinBox::valueChanged, context, changed);
    else if (auto* button = qobject_cast<QPushButton*>(control))
        QObject::connect(button, &QPushButton::clicked, context, changed);
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && !combo->isEditable())
        QObject::connect(combo, &QComboBox::activated, context, changed);
    else if (trigger == DesignerPropertyPanel::Trigger::Changed)
        QObject::connect(combo, &QComboBox::currentTextChanged, context, changed);
    else {
        // A committed value comes either from picking an entry or from finishing the typing with
        // Enter or by leaving the field. Half-typed text therefore never reaches the setter.
        QObject::connect(combo, &QComboBox::textActivated, context, changed);
        QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, context, changed);
    }
}

// Writes a value into a control, the counterpart of readControl. The variant must hold what the
// control's type expects: an index for a fixed combo box, text for an editable one, a stored
// colour for a button. Spin boxes clamp the value to their own range, so what is shown can differ
// from the model.
void showControl(QWidget* control, const QVariant& value) {
    if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setChecked(value.toBool());
    else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
        spin->setValue(value.toDouble());
    else if (auto* intSpin = qobject_cast<QSpinBox*>(control))
        intSpin->setValue(value.toInt());
    else if (auto* button = qobject_cast<QPushButton*>(control))
        showColor(button, value.toLongLong());
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
        combo->setCurrentText(value.toString());
    else if (combo)
        combo->setCurrentIndex(value.toInt());
}

} // namespace

// The tables copy the control pointers out of ui, so the widgets must exist before the panel is
// constructed. The tables must also be filled before bind walks them, as rows added later would
// have no connection. The designer is the QObject parent and so deletes the panel.
DesignerPropertyPanel::DesignerPropertyPanel(ReportDesigner& designer, Ui::ReportDesigner& ui)
    : QObject(&designer), m_designer(designer), ui(ui) {
    m_objectRows = geometryRows() + textRows() + frameRows() + pictureAndShapeRows();
    m_bandRows = bandRows();
    m_pageRows = pageRows();
    bind<ReportObject>(m_objectRows, [this](const QString& what, int mergeId, const auto& edit) {
        return m_designer.editSelectedObjects(what, mergeId, edit);
    });
    bind<Band>(m_bandRows, [this](const QString& what, int mergeId, const auto& edit) {
        return m_designer.editSelectedBand(what, mergeId, edit);
    });
    bind<Page>(m_pageRows, [this](const QString& what, int mergeId, const auto& edit) {
        return m_designer.editPage(what, mergeId, edit);
    });
    connectCommands();
}

// ---- the tables ----------------------------------------------------------------------------------

QList<ObjectRow> DesignerPropertyPanel::geometryRows() {
    // A line may be flat (height 0) or vertical (width 0); any other object keeps a pixel.
    auto size = [](ReportObject& o, double& side, const QVariant& v) {
        const double px = PanelMmToPx(v.toDouble());
        side = o.kind == ObjectKind::Line ? px : std::max(1.0, px);
    };
    const QString moved = QStringLiteral("修改位置和大小");
    return {
        {ui.spnLeft, moved, kMergeLeft, [](const ReportObject& o) { return PanelPxToMm(o.left); },
         [](ReportObject& o, const QVariant& v) { o.left = PanelMmToPx(v.toDouble()); }},
        {ui.spnTop, moved, kMergeTop, [](const ReportObject& o) { return PanelPxToMm(o.top); },
         [](ReportObject& o, const QVariant& v) { o.top = PanelMmToPx(v.toDouble()); }},
        {ui.spnWidth, moved, kMergeWidth, [](const ReportObject& o) { return PanelPxToMm(o.width); },
         [size](ReportObject& o, const QVariant& v) { size(o, o.width, v); }},
        {ui.spnHeight, moved, kMergeHeight, [](const ReportObject& o) { return PanelPxToMm(o.height); },
         [size](ReportObject& o, const QVariant& v) { size(o, o.height, v); }},
        {ui.chkVisible, QStringLiteral("修改是否打印"), kMergeNone,
         [](const ReportObject& o) { return o.visible; },
         [](ReportObject& o, const QVariant& v) { o.visible = v.toBool(); }},
    };
}

QList<ObjectRow> DesignerPropertyPanel::textRows() {
    // The style boxes share one flag word. Each reads and writes just its own bit, so making a
    // selection bold keeps the italic or underline setting of each text.
    auto style = [](QCheckBox* box, int bit) {
        return ObjectRow{box,
                         QStringLiteral("修改字形"),
                         kMergeNone,
                         [bit](const ReportObject& o) { return bool(o.font.style & bit); },
                         fontSetter([bit](FontSpec& f, const QVariant& v) {
                             f.style = withBit(f.style, bit, v.toBool());
                         }),
                         isMemo};
    };
    return {
        {ui.cbbFontName, QStringLiteral("修改字体"), kMergeNone,
         [](const ReportObject& o) { return o.font.name; },
         [](ReportObject& o, const QVariant& v) {
             // An emptied font box changes nothing, not even parentFont. The setter is built
             // inside the test for that reason: wrapping the whole lambda in fontSetter would cut
             // the text off from the band's font even for an empty name.
             if (!v.toString().isEmpty())
                 fontSetter([](FontSpec& f, const QVariant& name) { f.name = name.toString(); })(o, v);
         },
         isMemo, Trigger::Committed},
        {ui.spnFontSize, QStringLiteral("修改字号"), kMergeFontSize,
         [](const ReportObject& o) { return o.font.pointSize(); },
         fontSetter([](FontSpec& f, const QVariant& v) { f.setPointSize(v.toDouble()); }), isMemo},
        style(ui.chkBold, kFontBold),
        style(ui.chkItalic, kFontItalic),
        style(ui.chkUnderline, kFontUnderline),
        {ui.btnFontColor, QStringLiteral("修改文字颜色"), kMergeNone,
         [](const ReportObject& o) { return o.font.color; },
         fontSetter([](FontSpec& f, const QVariant& v) { f.color = v.toLongLong(); }), isMemo},
        {ui.cbbHAlign, QStringLiteral("修改对齐"), kMergeNone,
         [](const ReportObject& o) { return indexIn(kHAligns, o.hAlign); },
         [](ReportObject& o, const QVariant& v) { o.hAlign = choiceAt(kHAligns, v); }, isMemo},
        {ui.cbbVAlign, QStringLiteral("修改对齐"), kMergeNone,
         [](const ReportObject& o) { return indexIn(kVAligns, o.vAlign); },
         [](ReportObject& o, const QVariant& v) { o.vAlign = choiceAt(kVAligns, v); }, isMemo},
        {ui.chkWordWrap, QStringLiteral("修改自动换行"), kMergeNone,
         [](const ReportObject& o) { return o.wordWrap; },
         [](ReportObject& o, const QVariant& v) { o.wordWrap = v.toBool(); }, isMemo},
        {ui.chkGrow, QStringLiteral("修改随内容增高"), kMergeNone,
         [](const ReportObject& o) { return o.stretchMode != StretchMode::DontStretch; },
         [](ReportObject& o, const QVariant& v) {
             // The box shows checked for every mode except DontStretch, but checking it stores
             // ActualHeight. An object with another stretching mode keeps that mode until the box
             // is toggled.
             o.stretchMode = v.toBool() ? StretchMode::ActualHeight : StretchMode::DontStretch;
         },
         isMemo},
    };
}

QList<ObjectRow> DesignerPropertyPanel::frameRows() {
    auto side = [](QCheckBox* box, int bit) {
        return ObjectRow{box,
                         QStringLiteral("修改边框"),
                         kMergeNone,
                         [bit](const ReportObject& o) { return bool(o.frame.sides & bit); },
                         [bit](ReportObject& o, const QVariant& v) {
                             o.frame.sides = withBit(o.frame.sides, bit, v.toBool());
                         },
                         isFramed};
    };
    // The side boxes apply to texts and pictures, and the fill rows to everything but lines. Line
    // width and colour have no filter, so they reach every kind in the selection, lines included.
    return {
        side(ui.chkFrameLeft, kFrameLeft),
        side(ui.chkFrameTop, kFrameTop),
        side(ui.chkFrameRight, kFrameRight),
        side(ui.chkFrameBottom, kFrameBottom),
        {ui.spnFrameWidth, QStringLiteral("修改线宽"), kMergeFrameWidth,
         [](const ReportObject& o) { return o.frame.width; },
         // The panel's width and colour are the whole frame's: sides with their own give them up.
         [](ReportObject& o, const QVariant& v) {
             o.frame.width = v.toDouble();
             for (FrameLineSpec& line : o.frame.lines)
                 line.width.reset();
         }},
        {ui.btnFrameColor, QStringLiteral("修改边框颜色"), kMergeNone,
         [](const ReportObject& o) { return o.frame.color; },
         [](ReportObject& o, const QVariant& v) {
             o.frame.color = v.toLongLong();
             for (FrameLineSpec& line : o.frame.lines)
                 line.color.reset();
         }},
        {ui.chkFill, QStringLiteral("修改填充"), kMergeNone,
         [](const ReportObject& o) { return o.fillColor != kColorNone; },
         [](ReportObject& o, const QVariant& v) {
             // Filling starts with a light grey; the colour button picks another.
             const qint64 filled = o.fillColor == kColorNone ? qint64(0xF2F2F2) : o.fillColor;
             // Unchecking overwrites the colour, so it is not remembered: an object filled with
             // 255 that is unchecked and checked again comes back as 0xF2F2F2. An object that
             // already has a fill keeps it when the box is checked for a mixed selection.
             o.fillColor = v.toBool() ? filled : kColorNone;
         },
         isFillable},
        {ui.btnFillColor, QStringLiteral("修改填充颜色"), kMergeNone,
         [](const ReportObject& o) { return o.fillColor; },
         [](ReportObject& o, const QVariant& v) { o.fillColor = v.toLongLong(); }, isFillable},
    };
}

// The filters matter in a mixed selection: the edit call visits the selected objects, and bind
// skips the setter for those of another kind. A shape selected along with two pictures keeps its
// own stretched value.
QList<ObjectRow> DesignerPropertyPanel::pictureAndShapeRows() {
    return {
        {ui.chkPicStretch, QStringLiteral("修改图片缩放"), kMergeNone,
         [](const ReportObject& o) { return o.stretched; },
         [](ReportObject& o, const QVariant& v) { o.stretched = v.toBool(); }, isPicture},
        {ui.chkPicKeepAspect, QStringLiteral("修改图片比例"), kMergeNone,
         [](const ReportObject& o) { return o.keepAspectRatio; },
         [](ReportObject& o, const QVariant& v) { o.keepAspectRatio = v.toBool(); }, isPicture},
        {ui.chkPicCenter, QStringLiteral("修改图片居中"), kMergeNone,
         [](const ReportObject& o) { return o.center; },
         [](ReportObject& o, const QVariant& v) { o.center = v.toBool(); }, isPicture},
        {ui.cbbShape, QStringLiteral("修改形状"), kMergeNone,
         [](const ReportObject& o) { return indexIn(kShapes, o.shape); },
         [](ReportObject& o, const QVariant& v) { o.shape = choiceAt(kShapes, v); }, isShape},
    };
}

// These rows need no filter, as the target is a single band. All of them are loaded for any kind
// of band; showBandLabels decides which data source and row count controls are visible.
QList<DesignerPropertyPanel::Row<Band>> DesignerPropertyPanel::bandRows() {
    return {
        {ui.cbbBandDataSet, QStringLiteral("修改数据源"), kMergeBandDataSet,
         [](const Band& b) { return b.dataSetName; },
         [](Band& b, const QVariant& v) { b.dataSetName = v.toString(); }},
        {ui.spnBandRowCount, QStringLiteral("修改行数"), kMergeBandRowCount,
         [](const Band& b) { return b.rowCount; },
         [](Band& b, const QVariant& v) { b.rowCount = v.toInt(); }},
        {ui.spnBandToNRows, QStringLiteral("修改补足行数"), kMergeBandToNRows,
         [](const Band& b) { return b.toNRows; }, [](Band& b, const QVariant& v) { b.toNRows = v.toInt(); }},
        {ui.chkBandStretched, QStringLiteral("修改带区伸展"), kMergeNone,
         [](const Band& b) { return b.stretched; },
         [](Band& b, const QVariant& v) { b.stretched = v.toBool(); }},
        {ui.chkBandVisible, QStringLiteral("修改是否打印"), kMergeNone,
         [](const Band& b) { return b.visible; }, [](Band& b, const QVariant& v) { b.visible = v.toBool(); }},
    };
}

QList<DesignerPropertyPanel::Row<Page>> DesignerPropertyPanel::pageRows() {
    // The member pointer lets one helper serve all four margins. They share a merge id, unlike the
    // paper width and height, which have one each.
    auto margin = [](QDoubleSpinBox* spin, double Page::*side) {
        return Row<Page>{spin, QStringLiteral("修改页边距"), kMergeMargin,
                         [side](const Page& p) { return p.*side; },
                         [side](Page& p, const QVariant& v) { p.*side = v.toDouble(); }};
    };
    return {
        {ui.cbbPaperSize, QStringLiteral("修改纸张"), kMergeNone,
         [](const Page& p) { return paperPreset(p); },
         [](Page& p, const QVariant& v) { setPaperPreset(p, v.toInt()); }},
        {ui.spnPaperWidth, QStringLiteral("修改纸张宽度"), kMergePaperWidth,
         [](const Page& p) { return p.paperWidth; },
         [](Page& p, const QVariant& v) { p.paperWidth = v.toDouble(); }},
        {ui.spnPaperHeight, QStringLiteral("修改纸张高度"), kMergePaperHeight,
         [](const Page& p) { return p.paperHeight; },
         [](Page& p, const QVariant& v) { p.paperHeight = v.toDouble(); }},
        {ui.cbbOrientation, QStringLiteral("修改纸张方向"), kMergeNone,
         [](const Page& p) { return p.orientation == Orientation::Landscape ? 1 : 0; },
         [](Page& p, const QVariant& v) {
             // Goes through setOrientation instead of assigning the field, unlike the size rows
             // above, which write their members directly.
             p.setOrientation(v.toInt() == 1 ? Orientation::Landscape : Orientation::Portrait);
         }},
        margin(ui.spnMarginLeft, &Page::leftMargin),
        margin(ui.spnMarginRight, &Page::rightMargin),
        margin(ui.spnMarginTop, &Page::topMargin),
        margin(ui.spnMarginBottom, &Page::bottomMargin),
    };
}

// The controls that are not a property: names (renaming checks the new name), the band's height
// (its own command, shared with dragging the band's edge), and the buttons that open a box.
void DesignerPropertyPanel::connectCommands() {
    // Wraps a command so that it does nothing during load and otherwise runs under ErrorGuard. The
    // command is captured by value because the connection outlives this function.
    auto guarded = [this](std::function<void()> command) {
        return [this, command] {
            if (!m_loading)
                ErrorGuard::Run(command);
        };
    };
    // Gives the first selected object of a kind, in selection order, or an empty name. With a
    // picture and two texts selected, the text button thus opens the first text. Names the report
    // no longer has are skipped.
    auto firstSelected = [this](ObjectKind kind) {
        for (const QString& name : m_designer.selection().objects)
            if (const ReportObject* o = m_designer.report().findObject(name); o && o->kind == kind)
                return name;
        return QString();
    };
    connect(ui.edtName, &QLineEdit::editingFinished, this, guarded([this] {
                // A local copy of the selection keeps the old name alive during the call, even if
                // renaming changes the selection. Pressing Enter without typing also gets here, so
                // the new name can equal the old one.
                const QStringList objects = m_designer.selection().objects;
                if (objects.size() == 1)
                    m_designer.renameObject(objects.first(), ui.edtName->text().trimmed());
            }));
    connect(ui.edtBandName, &QLineEdit::editingFinished, this, guarded([this] {
                const QString band = m_designer.selection().band;
                if (!band.isEmpty())
                    m_designer.renameBand(band, ui.edtBandName->text().trimmed());
            }));
    // The height reacts to each value change and not just to the end of typing. load also sets
    // this box, through showBandLabels, so the guard against loading is essential here.
    connect(ui.spnBandHeight, &QDoubleSpinBox::valueChanged, this, guarded([this] {
                const QString band = m_designer.selection().band;
                if (!band.isEmpty())
                    m_designer.setBandHeight(band, PanelMmToPx(ui.spnBandHeight->value()));
            }));
    // The captures are by value, apart from this: firstSelected is a local variable and would be
    // gone by the time the button is clicked.
    connect(ui.btnEditText, &QPushButton::clicked, this, [=, this] {
        if (const QString name = firstSelected(ObjectKind::Memo); !name.isEmpty())
            ErrorGuard::Run([&] { m_designer.editObject(name); });
    });
    connect(ui.btnPictureFile, &QPushButton::clicked, this, [=, this] {
        if (const QString name = firstSelected(ObjectKind::Picture); !name.isEmpty())
            ErrorGuard::Run([&] { m_designer.loadPictureFile(name); });
    });
    connect(ui.btnPictureClear, &QPushButton::clicked, this, guarded([this] {
                // This edit does not pass through a table row, so it tests the kind itself. Other
                // objects in the selection stay unchanged.
                m_designer.editSelectedObjects(QStringLiteral("清除图片"), kMergeNone, [](ReportObject& o) {
                    if (o.kind == ObjectKind::Picture)
                        o.picture = PictureData();
                });
            }));
}

// ---- binding ---------------------------------------------------------------------------------------

template <class Target>
void DesignerPropertyPanel::bind(
    const QList<Row<Target>>& rows,
    std::function<bool(const QString&, int, const std::function<void(Target&)>&)> edit) {
    for (const Row<Target>& row : rows) {
        connectControl(this, row.control, row.trigger, [this, row, edit] {
            // Without this test, showing a selection would change it. With texts of size 9 and 12
            // selected, load puts 9 into the size box, the box signals a change, and the second
            // text would be set to 9 as well.
            if (m_loading)
                return;
            // Read once, before the edit starts: a colour button opens its dialog here, and one
            // answer then serves all targets. A cancelled dialog leaves without calling edit at
            // all.
            const std::optional<QVariant> value = readControl(row.control);
            if (!value)
                return;
            ErrorGuard::Run([&] {
                edit(row.what, row.mergeId, [&](Target& target) {
                    if (!row.applies || row.applies(target))
                        row.set(target, *value);
                });
            });
        });
    }
}

// A control's value; a colour button asks for the colour (nothing when that box is cancelled).
std::optional<QVariant> DesignerPropertyPanel::readControl(QWidget* control) {
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
        return spin->value();
    if (auto* intSpin = qobject_cast<QSpinBox*>(control))
        return intSpin->value();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->isEditable() ? QVariant(combo->currentText().trimmed())
                                   : QVariant(combo->currentIndex());
    auto* button = qobject_cast<QPushButton*>(control);
    // Only object rows have colour buttons, so without a selected object there is nothing to
    // colour and no dialog opens.
    if (!button || m_designer.selection().objects.isEmpty())
        return std::nullopt;
    QColorDialog dialog(&m_designer);
    dialog.setObjectName(QStringLiteral("dlgColor"));
    dialog.setCurrentColor(button->palette().color(QPalette::Button));
    if (Dialogs::ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The colour confirmed by the dialog comes first; its current colour is the fallback when that
    // one is invalid.
    return fromQColor(dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor());
}

// Fills each control from the first target its row applies to. With a picture selected first and a
// text of size 9 second, the position comes from the picture and the font size from the text. A
// row that applies to no target leaves its control with the old value.
template <class Target>
void DesignerPropertyPanel::show(const QList<Row<Target>>& rows, const QList<const Target*>& targets) {
    for (const Row<Target>& row : rows)
        for (const Target* target : targets)
            if (!row.applies || row.applies(*target)) {
                showControl(row.control, row.get(*target));
                break;
            }
}

// ---- loading -----------------------------------------------------------------------------------

void DesignerPropertyPanel::load() {
    m_loading = true;
    const DesignerSelection sel = m_designer.selection();
    QList<const ReportObject*> objects;
    // A name without an object is left out. If no selected name can be found, the panel falls back
    // to the band or the page.
    for (const QString& name : sel.objects)
        if (const ReportObject* o = m_designer.report().findObject(name))
            objects.append(o);
    const Band* band = objects.isEmpty() ? m_designer.report().findBand(sel.band) : nullptr;
    const Page* page = m_designer.scene()->page();

    showGroups(objects, band, page);
    if (!objects.isEmpty()) {
        showObjectLabels(objects);
        show(m_objectRows, objects);
    } else if (band) {
        showBandLabels(*band);
        show(m_bandRows, {band});
    } else if (page) {
        showPageLabel(*page);
        show(m_pageRows, {page});
    }
    m_loading = false;
}

// The first object decides on the picture and shape groups, but one text anywhere in the selection
// is enough for the text group. A text followed by a picture therefore hides the picture settings,
// while a picture followed by a text shows both groups. With no object, band or page, every group
// is hidden.
void DesignerPropertyPanel::showGroups(const QList<const ReportObject*>& objects, const Band* band,
                                       const Page* page) {
    // value(0) gives null for an empty list, where first() would not be allowed.
    const ReportObject* first = objects.value(0);
    const bool anyMemo =
        std::any_of(objects.begin(), objects.end(), [](const ReportObject* o) { return isMemo(*o); });
    ui.gbGeometry->setVisible(first);
    ui.gbText->setVisible(anyMemo);
    ui.gbFrame->setVisible(first);
    ui.gbPicture->setVisible(first && isPicture(*first));
    ui.gbShape->setVisible(first && isShape(*first));
    ui.gbBand->setVisible(band != nullptr);
    ui.gbPage->setVisible(!first && !band && page);
    if (!first)
        return;
    const bool line = first->kind == ObjectKind::Line;
    ui.gbFrame->setTitle(line ? QStringLiteral("线条") : QStringLiteral("边框和填充"));
    // The casts give the labels and check boxes one common type, which the initializer list needs.
    // Line width and colour are not in the list, as they apply to every kind.
    for (QWidget* w : {static_cast<QWidget*>(ui.lblFrameSides), static_cast<QWidget*>(ui.chkFrameLeft),
                       static_cast<QWidget*>(ui.chkFrameTop), static_cast<QWidget*>(ui.chkFrameRight),
                       static_cast<QWidget*>(ui.chkFrameBottom)})
        w->setVisible(isFramed(*first));
    ui.chkFill->setVisible(!line);
    ui.btnFillColor->setVisible(!line);
}

// The list must not be empty. With several objects the name box is disabled and blanked, in step
// with the rename command, which acts only on a selection of one.
void DesignerPropertyPanel::showObjectLabels(const QList<const ReportObject*>& objects) {
    const ReportObject& o = *objects.first();
    const bool one = objects.size() == 1;
    ui.lblSelection->setText(one ? ObjectKindCaption(o.kind) + QStringLiteral("：") + o.name
                                 : QStringLiteral("已选中 %1 个对象（修改作用于全部）").arg(objects.size()));
    ui.edtName->setEnabled(one);
    ui.edtName->setText(one ? o.name : QString());
    // The role is looked up by name and kind together, so the label can also hold the warning that
    // the name is reserved for another kind of object.
    const QString role = one ? ReservedNameRole(m_designer.contract(), o.name, o.kind) : QString();
    ui.lblNameRole->setText(role);
    ui.lblNameRole->setVisible(!role.isEmpty());
}

void DesignerPropertyPanel::showBandLabels(const Band& band) {
    ui.lblSelection->setText(QStringLiteral("带区：") + band.name);
    QString kind = BandKindCaption(band.kind);
    if (IsDataBand(band.kind))
        kind += QStringLiteral("：每一行数据打印一次；没有数据源时打印指定的行数。");
    else if (band.kind == BandKind::Child)
        kind += QStringLiteral(
            "：跟在指定它为子带区的带区后面打印；设置“补足到行数”可把上面的数据带区补足到固定行数。");
    ui.lblBandKind->setText(kind);
    ui.edtBandName->setText(band.name);
    // The height has no row in the band table and is loaded here. This must happen while m_loading
    // is set; otherwise merely selecting a band would send its rounded height back as an edit.
    ui.spnBandHeight->setValue(PanelPxToMm(band.height));
    const bool data = IsDataBand(band.kind);
    // Data source and row count belong to data bands, filling up to a number of rows to child
    // bands. Both settings are set or hidden on every load, so nothing carries over from the band
    // shown before.
    ui.lblBandDataSet->setVisible(data);
    ui.cbbBandDataSet->setVisible(data);
    ui.lblBandRowCount->setVisible(data);
    ui.spnBandRowCount->setVisible(data);
    ui.lblBandToNRows->setVisible(band.kind == BandKind::Child);
    ui.spnBandToNRows->setVisible(band.kind == BandKind::Child);
}

// A page without bands gets a hint on how to begin; as soon as it has one, only the plain page
// title is shown.
void DesignerPropertyPanel::showPageLabel(const Page& page) {
    ui.lblSelection->setText(
        QStringLiteral("页面") +
        (page.bands.isEmpty() ? QStringLiteral("（空白模板：用“添加带区”添加带区，或直接在页面上放置对象）")
                              : QString()));
}

} // namespace report
