#pragma once
// Receipt numbers stored more than once (the first databases allowed it) made unique: the earliest
// receipt of each number keeps it, each later one gets the number with a visible suffix ("A0007-2"),
// and its guest lines go with it where the order of the rows tells which were stored with it. Used by
// the schema upgrade and by anything that brings in old data.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ReceiptRenumbering {

// One receipt that shares its number: its ID, its number, and the ID of the earliest receipt of that
// number (the engine's comparison, letter case disregarded, decides which numbers are one).
struct Receipt {
    qint64 id = 0;
    QString number;
    qint64 first = 0;
};

// One guest line under a shared number: its ID, the earliest receipt of its number, the ID of the
// guest line just before it in the whole table (0 for none), and its line on the receipt.
struct Guest {
    qint64 id = 0;
    qint64 first = 0;
    qint64 previous = 0;
    qint64 line = 0;
};

struct Change {
    qint64 receipt = 0;
    QString from, to;
    QList<qint64> guests; // the guest lines that move with it
};

// Whether a number is in use already (letter case disregarded).
using Taken = std::function<bool(const QString& number)>;

// The new numbers, in the order of the receipts' IDs. A shared number's guest lines fall into runs:
// rows stored one after the other with rising line numbers (a receipt's lines are stored in order).
// When there are exactly as many runs as receipts, the k-th run is the k-th receipt's; otherwise they
// all stay with the earliest receipt.
QList<Change> Plan(const QList<Receipt>& receipts, const QList<Guest>& guests, const Taken& taken);

// Runs one statement in the caller's transaction: the rows' texts (none for a statement without
// rows), or nullopt with the engine's reason in *failure.
using Run = std::function<std::optional<QList<QStringList>>(const QString& sql, QString* failure)>;

// Finds the shared numbers, plans and stores the new ones. Empty on success, else the reason; the
// caller rolls its transaction back then.
QString RenumberDuplicates(const Run& run, QList<Change>* changes);

// "A0007 → A0007-2", one line per change.
QStringList Describe(const QList<Change>& changes);

} // namespace ReceiptRenumbering
