#pragma once
// The template window: lists the receipt templates of the template folder and opens one in the
// report designer, which edits it in its own file.
#include "report/ReportEngine.h"

#include <QWidget>
#include <memory>

class StringGrid;

namespace Ui {
class TfrmTemplate;
}

class TfrmTemplate : public QWidget {
    Q_OBJECT

public:
    explicit TfrmTemplate(QWidget* parent = nullptr);
    ~TfrmTemplate() override;

    StringGrid* sg() const;
    // The report object the designer edits; it holds the template last opened.
    report::ReportEngine& frxRprt1() { return m_report; }

    void InitTemplateGrid();
    void btnOpenFolderClick();
    void btnRefreshClick();
    void sgDblClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormResize();

    std::unique_ptr<Ui::TfrmTemplate> ui;
    report::ReportEngine m_report;
};
