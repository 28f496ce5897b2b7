#pragma once
// The rows of one statement, held in memory: the row count is known at once, and reading stays
// valid after the statement's connection is closed. Cells are kept as UTF-8 and turned into text only
// when read, so that large lists load quickly. Bytes and cell entries go into fixed-size blocks that
// are never moved, so a growing result is never copied and its memory goes back in whole blocks; the
// blocks of a large result are pages of their own, taken as huge pages where the system offers them.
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
    bool isNullAt(int row, int column) const;
    // The cell's UTF-8 bytes as stored, empty for NULL: lets a caller share repeated values before
    // making texts of them.
    QByteArrayView utf8At(int row, int column) const;

    // Filling, by the database layer: begin, then cells row by row, then end. A cell is appended for
    // every column of every row of a large list, so this stays inline and does one append per cell.
    void beginFill(const QStringList& fieldNames);
    void appendCell(const char* utf8, int length) { // length -1: NULL
        if (m_cellsUsed == m_cellsRoom)
            addCellBlock();
        quint32 position = 0;
        if (length > 0) {
            if (length > m_blockRoom - m_blockUsed)
                addByteBlock(length);
            position = quint32(m_byteBlocks.size() - 1) << kOffsetBits | quint32(m_blockUsed);
            memcpy(m_byteBlocks.back().get() + m_blockUsed, utf8, size_t(length));
            m_blockUsed += length;
        }
        cellsOf(m_cellBlocks.back())[m_cellsUsed++] = Cell{position, length};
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
    // Frees a block the way it was taken: from the heap, or as pages mapped for it alone.
    struct BlockRelease {
        size_t mappedSize = 0; // 0: from the heap
        void operator()(char* data) const noexcept;
    };
    using Block = std::unique_ptr<char[], BlockRelease>;
    // The first block of each kind comes from the heap, which a short result reuses without cost;
    // later ones are mapped for themselves: one page fault per huge page, and back to the system
    // as soon as the result is closed.
    static Block takeBlock(size_t size, bool first);
    static Cell* cellsOf(const Block& block) { return reinterpret_cast<Cell*>(block.get()); }

    // A cell longer than a block gets a block of its own, so the block count bounds the total at 4 GiB.
    // The first blocks are small enough for the heap to hand out again without system calls.
    static constexpr int kOffsetBits = 21;
    static constexpr int kBytesPerBlock = 1 << kOffsetBits; // one huge page
    static constexpr int kFirstBlockBytes = 64 * 1024;
    static constexpr size_t kMaxByteBlocks = size_t(1) << (32 - kOffsetBits);
    static constexpr qsizetype kCellsPerBlock = kBytesPerBlock / qsizetype(sizeof(Cell));
    static constexpr qsizetype kFirstBlockCells = kFirstBlockBytes / qsizetype(sizeof(Cell));
    void addByteBlock(int atLeast);
    void addCellBlock();
    const Cell& cellAt(int row, int column) const {
        const qsizetype i = qsizetype(row) * m_fields.size() + column;
        if (i < kFirstBlockCells)
            return cellsOf(m_cellBlocks[0])[i];
        const qsizetype later = i - kFirstBlockCells;
        return cellsOf(m_cellBlocks[size_t(1 + later / kCellsPerBlock)])[later % kCellsPerBlock];
    }
    const char* bytesOf(const Cell& cell) const {
        return m_byteBlocks[cell.position >> kOffsetBits].get() + (cell.position & (kBytesPerBlock - 1));
    }
    [[noreturn]] static void failTooLarge();

    int columnIndex(const QString& name) const;
    void requireOpen() const;
    void requirePosition(int row, int column) const;
    QString cellText(int row, int column) const;
    int cellLength(int row, int column) const;

    bool m_open = false;
    QString m_closedReason;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-cased name → first column of that name
    std::vector<Block> m_byteBlocks;
    int m_blockUsed = 0, m_blockRoom = 0; // bytes taken in the last byte block, and its size
    std::vector<Block> m_cellBlocks;
    qsizetype m_cellsUsed = 0, m_cellsRoom = 0; // the same for the last cell block
    qsizetype m_cellCount = 0;
    int m_rowCount = 0;
    int m_current = 0;
};
