#pragma once
// The rows of one statement, held in memory: the row count is known at once, and reading stays
// valid after the statement's connection is closed. Cells are kept as UTF-8 in one buffer and
// turned into text only when read, so that large lists load quickly.
// Reading a result set that is not open throws EDatabaseError.
#include <QByteArray>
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
    // By position, for callers that walk every column.
    QString valueAt(int row, int column) const;
    // The cell's UTF-8 bytes as stored, empty for NULL: lets a caller share repeated values before
    // making texts of them.
    QByteArrayView utf8At(int row, int column) const;

    // Filling, by the database layer: begin, then cells row by row, then end. A cell is appended for
    // every column of every row of a large list, so this stays inline and does one append per cell.
    void beginFill(const QStringList& fieldNames);
    void appendCell(const char* utf8, int length) { // length -1: NULL
        const qsizetype offset = m_buffer.size();
        if (offset > kMaxOffset)
            failTooLarge();
        m_cells.append(Cell{quint32(offset), length});
        if (length > 0)
            m_buffer.append(utf8, length);
    }
    void endFill();
    // Leaves the result set closed; reason becomes the message of a later read.
    void close(const QString& reason = {});

private:
    struct Cell {
        quint32 offset; // into m_buffer
        qint32 length;  // -1 for NULL
    };
    static constexpr qsizetype kMaxOffset = 0xFFFFFFFF;
    [[noreturn]] static void failTooLarge();

    int columnIndex(const QString& name) const;
    void requireOpen() const;
    QString cellText(int row, int column) const;
    int cellLength(int row, int column) const;

    bool m_open = false;
    QString m_closedReason;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-cased name → first column of that name
    QByteArray m_buffer;
    QList<Cell> m_cells;
    int m_rowCount = 0;
    int m_current = 0;
};
