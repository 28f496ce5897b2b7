#pragma once
// What a template may refer to, as the program that prints it describes it to the designer: its
// data sources with their fields, sample rows for the preview, and the object names it fills
// when it prints. The designer knows no such program of its own; it adds only the engine's
// variables. The field picker lists the fields and inserts them as expressions.
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <functional>

#include "report/ReportData.h"
#include "report/ReportModel.h"

namespace report {

struct TemplateField {
    QString name;        // field name, or the whole expression for a variable
    QString description; // what it holds, for the shop owner; "" keeps it out of the picker
};

struct TemplateDataSource {
    QString name; // empty for the engine's variables
    QString description;
    QList<TemplateField> fields;
    QStringList fieldNames() const;
};

// Objects whose names match `pattern` (one capture: the object's number) are filled by the
// printing program when they are of `kind`.
struct ReservedObjectName {
    QString pattern;
    ObjectKind kind;
    QString role;      // what is filled in; "%1" stands for the captured number
    QString wrongKind; // the warning for an object of another kind
};

struct TemplateContract {
    QList<TemplateDataSource> dataSources;
    QList<ReservedObjectName> reservedNames;
    QString fieldHint; // shown over the text editor
    std::function<void(DataSources&)> fillSampleData;
    QString barcodeExpression; // what a new barcode encodes, e.g. a record's number
};

// The contract's data sources and the engine's variables, in the order the picker shows them,
// without the fields that have no description.
QList<TemplateDataSource> PickerDataSources(const TemplateContract& contract);

// "[Orders."Total"]" for a field; a variable is its own expression.
QString FieldExpression(const QString& dataSet, const QString& field);

// What the printing program puts into an object of this name, or "" for a free name; a warning
// when the name is reserved for another kind of object.
QString ReservedNameRole(const TemplateContract& contract, const QString& objectName, ObjectKind kind);

// The field picker: a tree of the data sources and their fields; a field is dragged onto the page
// as its expression.
class DesignerFieldTree : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kExpressionRole = Qt::UserRole + 1;
    explicit DesignerFieldTree(QWidget* parent = nullptr);
    void setDataSources(const QList<TemplateDataSource>& sources);
    // The expression of the current item, "" when a data source's own row is current.
    QString currentExpression() const;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

} // namespace report
