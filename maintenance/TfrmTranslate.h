#pragma once
// The custom texts window: the entries of the current language file, built-in text beside the text
// shown instead. An edit is written into the file as soon as it ends; a double click on the
// built-in text restores it. Its own texts are not translated.
#include <QWidget>
#include <memory>

class StringGrid;

namespace Ui {
class TfrmTranslate;
}

class TfrmTranslate : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTranslate(QWidget* parent = nullptr);
    ~TfrmTranslate() override;

    StringGrid* sg() const;

    void LoadTranslations();
    void btnRefreshClick();
    void sgCellEdited(int col, int row);
    void sgDblClick(int row);

private:
    void InitGrid();

    std::unique_ptr<Ui::TfrmTranslate> ui;
};
