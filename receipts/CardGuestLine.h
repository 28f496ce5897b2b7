#pragma once
// From an ID card read by the reader to a guest line of the editor: the checks a card must pass, the
// line it goes into, and which lines came from a card (for the marks, the status line and the audit
// trail). Nothing of the card beyond the guest line's name, number and address is kept.
#include "devices/IdCardRecord.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>

namespace CardGuestLine {

// The columns a card fills, as the guest grid numbers them.
constexpr int kName = 1, kIDCard = 3, kAddress = 5;

// What is wrong with the card's number as a typed number is checked, or with its birth date and sex
// against that number; empty when nothing is.
QString CardProblem(const IdCardRecord& card, const QDate& today);

struct Placement {
    int line = 0;    // the guest line to fill, 1 to 6; 0 when the card is refused
    QString refusal; // why it is refused
    QString expiry;  // "证件已过期 2024-05-01" for a card past its last valid day
    QString message; // what the status line says
};

// Where the card goes among the editor's lines (the six cells of each line): the first line whose
// cells are all blank. Refused: a card that fails its checks, one already in a line, one for which
// no line is left.
Placement Place(const QVector<QStringList>& lines, const IdCardRecord& card, const QDate& today);

// The lines filled from a card, while they still hold the card's number.
class CardLines {
public:
    void mark(int line, const QString& idNumber, const QString& expiry);
    void clear() { m_lines.clear(); }
    // The line's expiry notice while it holds the card's number; empty otherwise.
    QString expiryOf(int line, const QString& idNumber) const;
    // The lines among lines (the six cells each) that still hold their card's number.
    QList<int> readFromCard(const QVector<QStringList>& lines) const;

private:
    struct Mark {
        QString idNumber, expiry;
    };
    QHash<int, Mark> m_lines;
};

} // namespace CardGuestLine
