/*
 * Stores a statement's cells in blocks and reads them back by field name at a cursor or by row and
 * column. Filling runs from beginFill through appendCell to endFill; the result counts as open
 * only after endFill, so reads during filling throw. Reads by name go through columnIndex and
 * reads by position through requirePosition, and both check before the unchecked cell helpers
 * touch a block. close drops the blocks and resets the counters, which also prepares the object
 * for the next filling.
 */
#include "data/ResultSet.h"

#include "core/AppErrors.h"

#include <algorithm>
#include <cstring>
#include <new>
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace {
QString notOpenMessage(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral("数据集未打开，无法读取。") : reason;
}
} // namespace

void ResultSet::requireOpen() const {
    if (!m_open)
        throw EDatabaseError(notOpenMessage(m_closedReason));
}

int ResultSet::recordCount() const {
    requireOpen();
    return m_rowCount;
}

void ResultSet::first() {
    requireOpen();
    m_current = 0;
}

// Stops one past the last row, so further calls at the end change nothing and eof stays true.
void ResultSet::next() {
    requireOpen();
    if (m_current < m_rowCount)
        ++m_current;
}

bool ResultSet::eof() const {
    requireOpen();
    return m_current >= m_rowCount;
}

// Needs no open result: close empties the names, so a closed set answers with an empty list.
QStringList ResultSet::fieldNames() const {
    return m_fields;
}

bool ResultSet::hasField(const QString& name) const {
    return m_index.contains(name.toLower());
}

// The name is checked before the row, so an unknown field is reported as such even when the result
// has no rows.
int ResultSet::columnIndex(const QString& name) const {
    requireOpen();
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.constEnd())
        throw EDatabaseError(QStringLiteral("找不到字段“%1”。").arg(name));
    if (m_current >= m_rowCount)
        throw EDatabaseError(QStringLiteral("没有当前记录，无法读取字段“%1”。").arg(name));
    return *it;
}

// Checks nothing itself; callers must have validated the row and column, or cellAt would index
// outside the blocks.
int ResultSet::cellLength(int row, int column) const {
    return cellAt(row, column).length;
}

QString ResultSet::cellText(int row, int column) const {
    const Cell& cell = cellAt(row, column);
    // NULL and empty text both come back as a null QString; only the length, -1 or 0, tells them
    // apart.
    if (cell.length <= 0)
        return QString();
    return QString::fromUtf8(bytesOf(cell), cell.length);
}

QString ResultSet::fieldAsString(const QString& name) const {
    return cellText(m_current, columnIndex(name));
}

bool ResultSet::fieldIsNull(const QString& name) const {
    return cellLength(m_current, columnIndex(name)) < 0;
}

double ResultSet::fieldAsFloat(const QString& name) const {
    const int column = columnIndex(name);
    // Only NULL reads as zero. An empty text has length 0, fails the conversion below and throws.
    if (cellLength(m_current, column) < 0)
        return 0.0;
    const QString text = cellText(m_current, column).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("“%1”不是有效的数字。").arg(text));
    return value;
}

int ResultSet::fieldAsInteger(const QString& name) const {
    const int column = columnIndex(name);
    if (cellLength(m_current, column) < 0)
        return 0;
    const QString text = cellText(m_current, column).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        return value;
    const double real = text.toDouble(&ok); // a numeric column read as integer rounds, as the engine would
    // The bounds keep the rounded value within int. "12.6" gives 13, while "2147483647.5" is
    // refused; NaN fails both comparisons and is refused too.
    if (ok && real > -2147483648.5 && real < 2147483647.5)
        return qRound(real);
    throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(text));
}

void ResultSet::requirePosition(int row, int column) const {
    requireOpen();
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_fields.size())
        throw EDatabaseError(QStringLiteral("读取位置超出结果范围。"));
}

QString ResultSet::valueAt(int row, int column) const {
    requirePosition(row, column);
    return cellText(row, column);
}

bool ResultSet::isNullAt(int row, int column) const {
    requirePosition(row, column);
    return cellLength(row, column) < 0;
}

// The view points into the block itself and is valid only until close or the next beginFill.
QByteArrayView ResultSet::utf8At(int row, int column) const {
    requirePosition(row, column);
    const Cell& cell = cellAt(row, column);
    return cell.length <= 0 ? QByteArrayView() : QByteArrayView(bytesOf(cell), cell.length);
}

void ResultSet::beginFill(const QStringList& fieldNames) {
    close();
    m_fields = fieldNames;
    // With duplicate names the first column wins; for "ID, id" the second is reachable only by
    // position.
    for (int i = 0; i < m_fields.size(); ++i)
        if (!m_index.contains(m_fields[i].toLower()))
            m_index.insert(m_fields[i].toLower(), i);
}

void ResultSet::addByteBlock(int atLeast) {
    // A cell's 32-bit position has 11 bits for the block number, so at most 2048 blocks can be
    // addressed.
    if (m_byteBlocks.size() >= kMaxByteBlocks)
        failTooLarge();
    const bool first = m_byteBlocks.empty();
    // Room left in the previous block stays unused, because a cell's bytes must lie in one piece.
    const int size = std::max(atLeast, first ? kFirstBlockBytes : kBytesPerBlock);
    m_byteBlocks.push_back(takeBlock(size_t(size), first));
    m_blockUsed = 0; // a long cell fills its own block: the next cell starts another
    m_blockRoom = size;
}

// The sizes must match the arithmetic in cellAt: 8192 cells in the first block and 262144 in each
// later one, every block full before the next begins.
void ResultSet::addCellBlock() {
    const bool first = m_cellBlocks.empty();
    m_cellsRoom = first ? kFirstBlockCells : kCellsPerBlock;
    m_cellBlocks.push_back(takeBlock(size_t(m_cellsRoom) * sizeof(Cell), first));
    m_cellsUsed = 0;
}

ResultSet::Block ResultSet::takeBlock(size_t size, bool first) {
#if defined(Q_OS_LINUX)
    if (!first) {
        constexpr size_t kHuge = size_t(kBytesPerBlock);
        // Rounds up to whole huge pages: 3 MiB becomes 4 MiB, with 6 MiB mapped at first.
        const size_t wanted = (size + kHuge - 1) / kHuge * kHuge;
        // Mapped with room to start on a huge-page boundary; the rest is given back at once.
        const size_t mapped = wanted + kHuge;
        void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            throw std::bad_alloc();
        char* start = static_cast<char*>(area);
        char* aligned =
            reinterpret_cast<char*>((reinterpret_cast<quintptr>(start) + kHuge - 1) & ~quintptr(kHuge - 1));
        if (aligned > start)
            munmap(start, size_t(aligned - start));
        // If the boundary lies 0.5 MiB after the start, a 2 MiB block out of 4 MiB mapped leaves
        // 1.5 MiB to give back here.
        const size_t tail = mapped - size_t(aligned - start) - wanted;
        if (tail > 0)
            munmap(aligned + wanted, tail);
        // Only a hint, so its result is not checked; the block works with ordinary pages as well.
        madvise(aligned, wanted, MADV_HUGEPAGE);
        // The deleter must know the rounded size, not the requested one, to unmap the whole block.
        return Block(aligned, BlockRelease{wanted});
    }
#else
    Q_UNUSED(first)
#endif
    return Block(new char[size], BlockRelease{});
}

void ResultSet::BlockRelease::operator()(char* data) const noexcept {
#if defined(Q_OS_LINUX)
    if (mappedSize > 0) {
        munmap(data, mappedSize);
        return;
    }
#endif
    delete[] data;
}

void ResultSet::failTooLarge() {
    throw EDatabaseError(QStringLiteral("查询结果超过 4 GB，无法读入内存。"));
}

void ResultSet::endFill() {
    // Division by the field count drops an incomplete last row; a statement without fields has
    // zero rows and must not divide.
    m_rowCount = m_fields.isEmpty() ? 0 : int(m_cellCount / m_fields.size());
    m_current = 0;
    m_open = true;
    m_closedReason.clear();
}

void ResultSet::close(const QString& reason) {
    m_open = false;
    m_closedReason = reason;
    m_fields.clear();
    m_index.clear();
    m_byteBlocks.clear();
    // Used and room both at zero make appendCell take a new block before it writes; the cell
    // counters below work the same way.
    m_blockUsed = m_blockRoom = 0;
    m_cellBlocks.clear();
    m_cellsUsed = m_cellsRoom = 0;
    m_cellCount = 0;
    m_rowCount = 0;
    m_current = 0;
}
