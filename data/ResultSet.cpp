#include "data/ResultSet.h"

#include "core/AppErrors.h"

#include <algorithm>
#include <cstring>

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

void ResultSet::next() {
    requireOpen();
    if (m_current < m_rowCount)
        ++m_current;
}

bool ResultSet::eof() const {
    requireOpen();
    return m_current >= m_rowCount;
}

QStringList ResultSet::fieldNames() const {
    return m_fields;
}

bool ResultSet::hasField(const QString& name) const {
    return m_index.contains(name.toLower());
}

int ResultSet::columnIndex(const QString& name) const {
    requireOpen();
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.constEnd())
        throw EDatabaseError(QStringLiteral("找不到字段“%1”。").arg(name));
    if (m_current >= m_rowCount)
        throw EDatabaseError(QStringLiteral("没有当前记录，无法读取字段“%1”。").arg(name));
    return *it;
}

int ResultSet::cellLength(int row, int column) const {
    return cellAt(row, column).length;
}

QString ResultSet::cellText(int row, int column) const {
    const Cell& cell = cellAt(row, column);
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
    if (ok && real > -2147483648.5 && real < 2147483647.5)
        return qRound(real);
    throw EConvertError(QStringLiteral("“%1”不是有效的整数。").arg(text));
}

QString ResultSet::valueAt(int row, int column) const {
    requireOpen();
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_fields.size())
        throw EDatabaseError(QStringLiteral("读取位置超出结果范围。"));
    return cellText(row, column);
}

QByteArrayView ResultSet::utf8At(int row, int column) const {
    requireOpen();
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_fields.size())
        throw EDatabaseError(QStringLiteral("读取位置超出结果范围。"));
    const Cell& cell = cellAt(row, column);
    return cell.length <= 0 ? QByteArrayView() : QByteArrayView(bytesOf(cell), cell.length);
}

void ResultSet::beginFill(const QStringList& fieldNames) {
    close();
    m_fields = fieldNames;
    for (int i = 0; i < m_fields.size(); ++i)
        if (!m_index.contains(m_fields[i].toLower()))
            m_index.insert(m_fields[i].toLower(), i);
}

void ResultSet::addByteBlock(int atLeast) {
    if (m_byteBlocks.size() >= kMaxByteBlocks)
        failTooLarge();
    const int size = std::max(atLeast, kBytesPerBlock);
    m_byteBlocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(size)));
    m_blockUsed = 0; // a long cell fills its own block beyond the block size: the next cell starts another
}

void ResultSet::addCellBlock() {
    m_cellBlocks.push_back(std::make_unique_for_overwrite<Cell[]>(size_t(kCellsPerBlock)));
}

void ResultSet::failTooLarge() {
    throw EDatabaseError(QStringLiteral("查询结果超过 4 GB，无法读入内存。"));
}

void ResultSet::endFill() {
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
    m_blockUsed = kBytesPerBlock;
    m_cellBlocks.clear();
    m_cellCount = 0;
    m_rowCount = 0;
    m_current = 0;
}
