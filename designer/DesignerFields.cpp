/*
 * Turns a template contract into what the designer lists and inserts: data sources with their
 * fields, the expression text of a field, and the meaning of a reserved object name.
 * PickerDataSources prepares the list; setDataSources makes tree rows of it and stores each
 * field's expression under kExpressionRole. currentExpression and mimeData both read that role, so
 * a field yields the same text whether it is picked or dragged.
 */
#include "designer/DesignerFields.h"

#include <QHeaderView>
#include <QMimeData>
#include <QRegularExpression>

namespace report {

QStringList TemplateDataSource::fieldNames() const {
    QStringList names;
    for (const TemplateField& field : fields)
        names.append(field.name);
    return names;
}

// A source stays in the list even when none of its fields has a description; it then shows as a
// row without children.
QList<TemplateDataSource> PickerDataSources(const TemplateContract& contract) {
    QList<TemplateDataSource> list;
    for (const TemplateDataSource& source : contract.dataSources) {
        TemplateDataSource shown{source.name, source.description, {}};
        for (const TemplateField& field : source.fields)
            if (!field.description.isEmpty())
                shown.fields.append(field);
        list.append(shown);
    }
    // The empty name makes FieldExpression return these entries unchanged, so [Date] goes in as
    // [Date].
    list.append({QString(),
                 QStringLiteral("系统变量"),
                 {{QStringLiteral("[Page#]"), QStringLiteral("页码")},
                  {QStringLiteral("[TotalPages#]"), QStringLiteral("总页数")},
                  {QStringLiteral("[Date]"), QStringLiteral("打印日期")},
                  {QStringLiteral("[Time]"), QStringLiteral("打印时间")}}});
    return list;
}

QString FieldExpression(const QString& dataSet, const QString& field) {
    if (dataSet.isEmpty())
        return field;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a data set name stays
    // as it is.
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

QString ReservedNameRole(const TemplateContract& contract, const QString& objectName, ObjectKind kind) {
    for (const ReservedObjectName& reserved : contract.reservedNames) {
        // The first matching entry decides, so the order of reservedNames counts. A pattern
        // without anchors also matches inside a longer name.
        const auto match = QRegularExpression(reserved.pattern).match(objectName);
        if (!match.hasMatch())
            continue;
        if (kind != reserved.kind)
            return reserved.wrongKind;
        return reserved.role.contains(QStringLiteral("%1")) ? reserved.role.arg(match.captured(1))
                                                            : reserved.role;
    }
    return {};
}

DesignerFieldTree::DesignerFieldTree(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("字段"), QStringLiteral("说明")});
    setRootIsDecorated(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setStretchLastSection(true);
}

void DesignerFieldTree::setDataSources(const QList<TemplateDataSource>& sources) {
    clear();
    for (const TemplateDataSource& source : sources) {
        auto* top = new QTreeWidgetItem(this);
        top->setText(0, source.name.isEmpty() ? source.description : source.name);
        top->setText(1, source.name.isEmpty() ? QString() : source.description);
        // Without the selectable and drag flags, a source's row can be opened and closed but not
        // dragged.
        top->setFlags(Qt::ItemIsEnabled);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setFont(0, bold);
        for (const TemplateField& field : source.fields) {
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, field.name);
            item->setText(1, field.description);
            const QString expression = FieldExpression(source.name, field.name);
            item->setData(0, kExpressionRole, expression);
            item->setToolTip(0, expression);
            item->setToolTip(1, expression);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    expandAll();
    resizeColumnToContents(0);
}

QString DesignerFieldTree::currentExpression() const {
    const QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, kExpressionRole).toString() : QString();
}

QStringList DesignerFieldTree::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* DesignerFieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // Qt starts no drag when it gets null here. Otherwise the caller takes ownership of the
    // returned object.
    if (items.isEmpty() || items.first()->data(0, kExpressionRole).toString().isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setText(items.first()->data(0, kExpressionRole).toString());
    return data;
}

} // namespace report
