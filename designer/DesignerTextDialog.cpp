/*
 * Lets the user edit one text object's text in a plain text box and insert field expressions
 * chosen from a list built from the template contract. The caller passes the text in, runs the
 * dialog and reads text() after acceptance; line ends are turned to LF on the way in and to CR LF
 * on the way out.
 */
#include "designer/DesignerTextDialog.h"

#include "designer/DesignerFields.h"
#include "ui_DesignerTextDialog.h"

namespace report {

DesignerTextDialog::DesignerTextDialog(const QString& objectName, const QString& text,
                                       const TemplateContract& contract, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DesignerTextDialog>()) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("编辑文本 - ") + objectName);
    ui->lblHint->setText(contract.fieldHint);
    ui->lblHint->setVisible(!contract.fieldHint.isEmpty());
    for (const TemplateDataSource& source : PickerDataSources(contract))
        for (const TemplateField& field : source.fields) {
            const QString expression = FieldExpression(source.name, field.name);
            ui->cbbField->addItem(field.description + QStringLiteral("  ") + expression, expression);
        }
    setText(text);
    connect(ui->btnInsertField, &QPushButton::clicked, this, &DesignerTextDialog::btnInsertFieldClick);
    ui->edtText->setFocus();
}

DesignerTextDialog::~DesignerTextDialog() = default;

// The editor gives LF between lines, so "a" and "b" on two lines come back joined by CR LF.
QString DesignerTextDialog::text() const {
    QString value = ui->edtText->toPlainText();
    value.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return value;
}

void DesignerTextDialog::setText(const QString& text) {
    QString shown = text;
    // CR LF must go first: replacing lone CRs before it would turn each pair into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui->edtText->setPlainText(shown);
    ui->edtText->selectAll();
}

void DesignerTextDialog::insertExpression(const QString& expression) {
    ui->edtText->insertPlainText(expression);
    ui->edtText->setFocus();
}

void DesignerTextDialog::btnInsertFieldClick() {
    insertExpression(ui->cbbField->currentData().toString());
}

} // namespace report
