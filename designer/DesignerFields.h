#pragma once
// What a receipt template may refer to: the three data sources with the fields the program fills,
// the engine's own variables, and the object names the program fills when it prints. The
// designer's field picker lists them and inserts them as expressions.
#include <QList>
#include <QString>
#include <QTreeWidget>

#include "report/ReportModel.h"

namespace report {

struct TemplateField {
    QString name;        // field name, or the whole expression for a variable
    QString description; // what it holds, for the shop owner
};

struct TemplateDataSource {
    QString name; // empty for the engine's variables
    QString description;
    QList<TemplateField> fields;
};

// Setting, Main, Detail and the variables, in the order the picker shows them.
const QList<TemplateDataSource>& TemplateDataSources();

// "[Main."ReceiptNO"]" for a field; a variable is its own expression.
QString FieldExpression(const QString& dataSet, const QString& field);

// What the program puts into an object of this name when it prints, or "" for a free name;
// a warning when the name is reserved for another kind of object.
QString ReservedNameRole(const QString& objectName, ObjectKind kind);

// The field picker: a tree of the data sources and their fields; a field is dragged onto the page
// as its expression.
class DesignerFieldTree : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kExpressionRole = Qt::UserRole + 1;
    explicit DesignerFieldTree(QWidget* parent = nullptr);
    // The expression of the current item, "" when a data source's own row is current.
    QString currentExpression() const;

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

} // namespace report
