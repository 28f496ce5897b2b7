/*
 * Shows the language file's entries in a three-column grid and writes each finished edit straight
 * back. LoadTranslations fills the rows from two lists matched by position. From then on the
 * handlers work from the grid's cells, using the built-in text of the row as the name the custom
 * text is written under. Row 0 is the heading, so the handlers ignore it.
 */
#include "maintenance/TfrmTranslate.h"

#include "app/WindowKeys.h"
#include "core/ErrorGuard.h"
#include "data/LanguageHelper.h"
#include "ui_TfrmTranslate.h"
#include "widgets/StringGrid.h"

namespace {
constexpr int kNumberCol = 0;
constexpr int kDefaultCol = 1;
constexpr int kCustomCol = 2;
} // namespace

TfrmTranslate::TfrmTranslate(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfrmTranslate>()) {
    ui->setupUi(this);
    WindowKeys::CloseOnEscape(this);
    connect(ui->btnRefresh, &QPushButton::clicked, this,
            ErrorGuard::Guarded(this, &TfrmTranslate::btnRefreshClick));
    connect(ui->sg, &StringGrid::cellEdited, this,
            [this](int col, int row) { ErrorGuard::Run([&] { sgCellEdited(col, row); }); });
    connect(ui->sg, &StringGrid::rowDoubleClicked, this,
            [this](int row) { ErrorGuard::Run([&] { sgDblClick(row); }); });
    ErrorGuard::Run([this] {
        InitGrid();
        LoadTranslations();
    });
}

// Destroying the window closes an open cell editor, which commits and reports the edit; by then this
// object is only a QWidget, so its handlers must no longer be reached.
TfrmTranslate::~TfrmTranslate() {
    ui->sg->disconnect(this);
}

StringGrid* TfrmTranslate::sg() const {
    return ui->sg;
}

void TfrmTranslate::InitGrid() {
    StringGrid* grid = ui->sg;
    grid->setSortable(false);
    grid->setRowSelect(false);
    grid->setColCount(3);
    grid->setRowCount(1);
    grid->setFixedCols(1);
    // The built-in text is what an edit is stored under, so it must not change while the rest of
    // the row is edited.
    grid->setColReadOnly(kDefaultCol, true);
    grid->setEditable(true);
    grid->setEnterMovesDown(true); // the clerk types one custom text after the other
    grid->setDefaultRowHeight(25);
    grid->setCells(kNumberCol, 0, QStringLiteral("序号"));
    grid->setCells(kDefaultCol, 0, QStringLiteral("默认文字"));
    grid->setCells(kCustomCol, 0, QStringLiteral("自定义文字"));
    grid->setColWidths({60, 300, 300});
    grid->setAlignmentCallback([](int col, int) {
        return col == kNumberCol ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
    });
    // Red marks a custom text that differs from the built-in one. The live cells are compared, so
    // the colour follows an edit or a restored text without any flag to maintain. The lambda
    // captures the grid itself, not the window.
    grid->setTextColorCallback([grid](int col, int row) {
        if (col == kNumberCol || row < 1)
            return QColor();
        return grid->Cells(kDefaultCol, row) != grid->Cells(kCustomCol, row) ? QColor(Qt::red) : QColor();
    });
}

void TfrmTranslate::LoadTranslations() {
    const QStringList keys = LanguageHelper::GetLanguageKeys();
    const QStringList values = LanguageHelper::GetLanguageValues();
    QVector<QStringList> rows;
    rows.reserve(keys.size());
    // The entry at index 0 gets number 1 and lands in the first row under the heading. value(i)
    // gives an empty text when there are fewer values than keys, where an index would run out of
    // range.
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows.append({QString::number(i + 1), keys[i], values.value(i)});
    ui->sg->setRows(std::move(rows));
}

void TfrmTranslate::btnRefreshClick() {
    LoadTranslations();
}

void TfrmTranslate::sgCellEdited(int col, int row) {
    if (col != kCustomCol || row < 1)
        return;
    // A file that cannot be written says nothing; the grid keeps what was typed.
    LanguageHelper::WriteLanguageText(LanguageHelper::kTranslationsSection, ui->sg->Cells(kDefaultCol, row),
                                      ui->sg->Cells(kCustomCol, row));
}

void TfrmTranslate::sgDblClick(int row) {
    // The signal carries only the row, so the column is taken from the grid's current cell; a
    // double click in the custom column restores nothing.
    if (row < 1 || ui->sg->Col() == kCustomCol)
        return;
    const QString builtIn = ui->sg->Cells(kDefaultCol, row);
    // The built-in text is written as its own replacement, so the entry stays in the file and the
    // two cells become equal, which ends the red.
    ui->sg->setCells(kCustomCol, row, builtIn);
    LanguageHelper::WriteLanguageText(LanguageHelper::kTranslationsSection, builtIn, builtIn);
}
