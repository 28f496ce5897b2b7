#pragma once
// Data sources that feed a report, and the expansion of expressions inside texts.
// A text holds expressions in square brackets: [Orders."Total"], [<Orders."Total">], [Page#],
// [TotalPages#], [Line#], [Date], [Time], and the expressions report/Expression.h evaluates. A
// field reference gives the current row's value, or an empty text when the data source, its
// current row or the field is missing. A bracket the evaluator cannot work out (a script call,
// an unknown name, a division by zero) prints nothing rather than code on a receipt; the reader
// names such expressions in its load warnings. Nothing is ever run as a script.
#include "report/ReportModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace report {

// A named table of texts: rows of field values.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // The value of field number `field` in row `row` (both counted from 0).
    virtual QString value(int row, int field) const = 0;
    // Field number by name, ignoring case like the database does; -1 when there is none.
    virtual int fieldIndex(const QString& field) const;
    // The row that fields outside this source's data bands print (the first, unless told).
    virtual int currentRow() const { return 0; }
};

// A data source holding its rows in memory.
class TableDataSource : public DataSource {
public:
    TableDataSource(const QString& name, const QStringList& fields);
    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    QString value(int row, int field) const override;
    int fieldIndex(const QString& field) const override;

    // Appends a row; missing values are empty, extra values ignored.
    void addRow(const QStringList& values);
    // Sets one value of an existing row; false when row or field does not exist.
    bool setValue(int row, const QString& field, const QString& value);
    void clearRows() { m_rows.clear(); }
    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) { m_current = std::max(0, row); }

private:
    int m_current = 0;
    QString m_name;
    QStringList m_fields;
    QList<QStringList> m_rows;
};

// The report's data sources, looked up by name without regard to case.
class DataSources {
public:
    // Adds a data source; one with the same name is replaced.
    void add(std::shared_ptr<const DataSource> source);
    void clear() { m_sources.clear(); }
    const DataSource* find(const QString& name) const;
    QList<std::shared_ptr<const DataSource>> all() const { return m_sources; }

private:
    QList<std::shared_ptr<const DataSource>> m_sources;
};

// What an expression may ask about while a report is built.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // Value of the field in the data source's current row; false when the data source is unknown.
    virtual bool fieldValue(const QString& dataSet, const QString& field, QString* value) const = 0;
    virtual int pageNumber() const = 0;
    // 0 while not yet known: the expansion then leaves kTotalPagesMarker for a later pass.
    virtual int totalPages() const = 0;
    virtual int lineNumber() const = 0;
    virtual QDateTime now() const = 0;
    // The expression a report variable stands for; false when there is no such variable.
    virtual bool variableExpression(const QString& name, QString* expression) const {
        Q_UNUSED(name);
        Q_UNUSED(expression);
        return false;
    }
    // The rows of `source` the data band named `band` printed for the footer being printed (a
    // group's rows in a group footer, all rows in a footer or the report summary); an empty name
    // means the data band the footer belongs to. False outside a footer or for an unknown band.
    virtual bool aggregateRows(const QString& band, const DataSource** source, int* first, int* last) const {
        Q_UNUSED(band);
        Q_UNUSED(source);
        Q_UNUSED(first);
        Q_UNUSED(last);
        return false;
    }
    // The Filter of the data band whose rows aggregateRows gives; empty when it has none.
    virtual QString aggregateFilter(const QString& band) const {
        Q_UNUSED(band);
        return {};
    }
};

// Stands for [TotalPages#] until the page count is known (a private-use character).
inline constexpr char16_t kTotalPagesMarker = 0xE000;

// Expands every expression of the text; values are formatted by `format`.
QString ExpandText(const QString& text, const ExpressionContext& context, const DisplayFormat& format = {});

// Formats one value: numbers ("%2.2f", "%n", "#,##0.00"), dates ("yyyy-mm-dd hh:nn:ss") and
// Booleans ("否,是"). A value that does not fit the kind is returned unchanged.
QString FormatValue(const QString& value, const DisplayFormat& format);

// A date or date and time as data fields hold them ("2024-05-01", "2024-05-01 14:32:10",
// "2024/05/01"); invalid when the text is none.
QDateTime ParseDateTimeValue(const QString& value);

// Splits "Orders."Total"" or "<Orders."Total">" into data source and field; false otherwise.
bool ParseFieldReference(const QString& expression, QString* dataSet, QString* field);

// The expressions of a text: what stands between each "[" and its closing "]".
QStringList BracketExpressions(const QString& text);

// Every field reference used in the texts of a report, as "DataSet.Field" (for a field picker
// or a check of a template against the data it will get).
QStringList FieldReferences(const Report& report);

} // namespace report
