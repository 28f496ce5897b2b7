#pragma once
// The rows of one statement, held in memory: the row count is known at once, and reading stays
// valid after the statement's connection is closed. Cells are kept as UTF-8 and turned into text only
// when read, so that large lists load quickly. Bytes and cell entries go into fixed-size blocks that
// are never moved, so a growing result is never copied and its memory goes back in whole blocks.
// Reading a result set that is not open throws EDatabaseError.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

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
        if (m_cellCount == qsizetype(m_cellBlocks.size()) * kCellsPerBlock)
            addCellBlock();
        quint32 position = 0;
        if (length > 0) {
            if (length > kBytesPerBlock - m_blockUsed)
                addByteBlock(length);
            position = quint32(m_byteBlocks.size() - 1) << kOffsetBits | quint32(m_blockUsed);
            memcpy(m_byteBlocks.back().get() + m_blockUsed, utf8, size_t(length));
            m_blockUsed += length;
        }
        m_cellBlocks.back()[m_cellCount % kCellsPerBlock] = Cell{position, length};
        ++m_cellCount;
    }
    void endFill();
    // Leaves the result set closed; reason becomes the message of a later read.
    void close(const QString& reason = {});

private:
    struct Cell {
        quint32 position; // byte block << kOffsetBits | offset in it
        qint32 length;    // -1 for NULL
    };
    // A cell longer than a block gets a block of its own, so the block count bounds the total at 4 GiB.
    static constexpr int kOffsetBits = 20;
    static constexpr int kBytesPerBlock = 1 << kOffsetBits;
    static constexpr size_t kMaxByteBlocks = size_t(1) << (32 - kOffsetBits);
    static constexpr qsizetype kCellsPerBlock = 1 << 16;
    void addByteBlock(int atLeast);
    void addCellBlock();
    const Cell& cellAt(int row, int column) const {
        const qsizetype i = qsizetype(row) * m_fields.size() + column;
        return m_cellBlocks[size_t(i / kCellsPerBlock)][i % kCellsPerBlock];
    }
    const char* bytesOf(const Cell& cell) const {
        return m_byteBlocks[cell.position >> kOffsetBits].get() + (cell.position & (kBytesPerBlock - 1));
    }
    [[noreturn]] static void failTooLarge();

    int columnIndex(const QString& name) const;
    void requireOpen() const;
    QString cellText(int row, int column) const;
    int cellLength(int row, int column) const;

    bool m_open = false;
    QString m_closedReason;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-cased name → first column of that name
    std::vector<std::unique_ptr<char[]>> m_byteBlocks;
    int m_blockUsed = kBytesPerBlock; // bytes taken in the last byte block
    std::vector<std::unique_ptr<Cell[]>> m_cellBlocks;
    qsizetype m_cellCount = 0;
    int m_rowCount = 0;
    int m_current = 0;
};
