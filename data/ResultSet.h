#pragma once
// The rows of one statement, held in memory: the row count is known at once, and reading stays
// valid after the statement's connection is closed. Reading a closed result set throws EDatabaseError.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class ResultSet {
public:
    bool isOpen() const { return m_open; }
    int recordCount() const;
    void first();
    void next();
    bool eof() const;

    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    QString fieldAsString(const QString& name) const;
    double fieldAsFloat(const QString& name) const;
    int fieldAsInteger(const QString& name) const;
    bool fieldIsNull(const QString& name) const;

    // Filled by the database layer.
    void open(QStringList fieldNames, QVector<QVector<QString>> rows, QVector<QVector<bool>> nulls);
    void close(const QString& reason = {});

private:
    int columnIndex(const QString& name) const;
    void requireOpen() const;
    const QString& cell(const QString& name) const;

    bool m_open = false;
    QString m_closedReason;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-cased name → column
    QVector<QVector<QString>> m_rows;
    QVector<QVector<bool>> m_nulls;
    int m_current = 0;
};
