#pragma once
// The box in which the designer edits a text object's text, with the fields at hand.
#include <QDialog>
#include <memory>

namespace Ui {
class DesignerTextDialog;
}

namespace report {

struct TemplateContract;

class DesignerTextDialog : public QDialog {
    Q_OBJECT

public:
    DesignerTextDialog(const QString& objectName, const QString& text, const TemplateContract& contract,
                       QWidget* parent = nullptr);
    ~DesignerTextDialog() override;

    // The text as the template stores it: lines joined by CR LF.
    QString text() const;
    void setText(const QString& text);
    // Puts the expression where the cursor is.
    void insertExpression(const QString& expression);

private:
    void btnInsertFieldClick();

    std::unique_ptr<Ui::DesignerTextDialog> ui;
};

} // namespace report
