/*
 * Gives receipts that share a number new, unique ones and moves guest lines along where their
 * storage order shows the owner. RenumberDuplicates reads the shared receipts and their guest
 * lines through the caller's run function, hands them to Plan, and then writes the planned changes
 * back. Plan does no database work of its own: it asks the taken callback whether a candidate
 * number is free. All reading and planning ends before the first update, because the shared
 * numbers are found by a query that would give other rows once numbers change.
 */
#include "data/ReceiptRenumbering.h"

#include "data/SqlText.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace ReceiptRenumbering {
namespace {

// The numbers stored more than once and the earliest receipt of each, compared as the engine compares
// the column (letter case disregarded); a missing number is no number and may repeat.
const QString kShared =
    QStringLiteral("(select ReceiptNO, min(ID) as First from tb_ReceiptMain where ReceiptNO "
                   "is not null group by ReceiptNO having count(*) > 1)");

// The guest lines in runs of rows stored one after the other.
QList<QList<qint64>> runsOf(const QList<Guest>& guests) {
    QList<QList<qint64>> runs;
    const Guest* last = nullptr;
    for (const Guest& guest : guests) {
        // A row of another number stored in between also ends the run, since previous is taken
        // from the whole table and not from this list.
        if (!last || guest.previous != last->id || guest.line <= last->line)
            runs.append(QList<qint64>());
        runs.last().append(guest.id);
        last = &guest;
    }
    return runs;
}

// The given set is needed beside taken, because numbers planned earlier are not in the database
// yet. With three receipts "A7", the second gets "A7-2"; the third finds that in given and gets
// "A7-3".
QString freeNumber(const QString& number, const Taken& taken, QSet<QString>* given) {
    for (int suffix = 2;; ++suffix) {
        const QString candidate = number + QLatin1Char('-') + QString::number(suffix);
        const QString folded = candidate.toCaseFolded();
        if (!given->contains(folded) && !taken(candidate)) {
            given->insert(folded);
            return candidate;
        }
    }
}

qint64 idOf(const QStringList& row, int column) {
    return row.value(column).toLongLong();
}

QString idList(const QList<qint64>& ids) {
    QStringList texts;
    for (const qint64 id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

} // namespace

QList<Change> Plan(const QList<Receipt>& receipts, const QList<Guest>& guests, const Taken& taken) {
    // Keyed by the earliest receipt's ID and not by the text, so "A7" and "a7" land in one group
    // when the engine treats them as equal.
    QMap<qint64, QList<Receipt>> byNumber;
    for (const Receipt& receipt : receipts)
        byNumber[receipt.first].append(receipt);
    QMap<qint64, QList<Guest>> guestsByNumber;
    for (const Guest& guest : guests)
        guestsByNumber[guest.first].append(guest);

    QList<Change> changes;
    QSet<QString> given;
    for (auto group = byNumber.begin(); group != byNumber.end(); ++group) {
        QList<Receipt>& sharing = group.value();
        std::sort(sharing.begin(), sharing.end(),
                  [](const Receipt& a, const Receipt& b) { return a.id < b.id; });
        // A number without guest lines yields an empty list, hence no runs, and nothing is moved.
        QList<Guest> lines = guestsByNumber.value(group.key());
        std::sort(lines.begin(), lines.end(), [](const Guest& a, const Guest& b) { return a.id < b.id; });
        const QList<QList<qint64>> runs = runsOf(lines);
        // Three receipts with only two runs leave the owner of each run open, so then no guest
        // line moves.
        const bool told = runs.size() == sharing.size();
        // Starts at 1 because the receipt at index 0 is the earliest and keeps its number.
        for (qsizetype k = 1; k < sharing.size(); ++k) {
            Change change;
            change.receipt = sharing[k].id;
            change.from = sharing[k].number;
            change.to = freeNumber(sharing[k].number, taken, &given);
            if (told)
                change.guests = runs[k];
            changes.append(change);
        }
    }
    // Groups were visited by their earliest receipt: groups {1, 9} and {2, 5} produce 9 before 5,
    // which this puts right.
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.receipt < b.receipt; });
    return changes;
}

QString RenumberDuplicates(const Run& run, QList<Change>* changes) {
    QString failure;
    const auto receiptRows =
        run(QStringLiteral("select m.ID, m.ReceiptNO, f.First from tb_ReceiptMain m join %1 f "
                           "on f.ReceiptNO = m.ReceiptNO order by m.ID")
                .arg(kShared),
            &failure);
    if (!receiptRows)
        return failure;
    // Filled again only after the last update, so a failure from here on leaves the caller an
    // empty list.
    changes->clear();
    if (receiptRows->isEmpty())
        return {};
    QList<Receipt> receipts;
    for (const QStringList& row : *receiptRows)
        receipts.append({idOf(row, 0), row.value(1), idOf(row, 2)});

    // A null index reads as 0, so two such rows in succession fall into separate runs.
    const auto guestRows =
        run(QStringLiteral("select d.ID, f.First, coalesce((select max(o.ID) from tb_ReceiptDetail o where "
                           "o.ID < d.ID), 0), coalesce(d.\"index\", 0) from tb_ReceiptDetail d join %1 f on "
                           "f.ReceiptNO = d.ReceiptNO "
                           "order by d.ID")
                .arg(kShared),
            &failure);
    if (!guestRows)
        return failure;
    QList<Guest> guests;
    for (const QStringList& row : *guestRows)
        guests.append({idOf(row, 0), idOf(row, 1), idOf(row, 2), idOf(row, 3)});

    // Once failure is set, the answer must be false: freeNumber loops until a candidate is free
    // and would otherwise never return.
    const Taken taken = [&](const QString& number) {
        if (!failure.isEmpty())
            return false; // a statement failed: the plan is thrown away, no need to look further
        const auto found = run(QStringLiteral("select count(*) from tb_ReceiptMain where ReceiptNO = %1")
                                   .arg(ADOHelper::Quoted(number)),
                               &failure);
        // A failed query counts as taken; the next candidate then ends the search through the
        // check above.
        return !found || found->value(0).value(0) != QLatin1String("0");
    };
    const QList<Change> planned = Plan(receipts, guests, taken);
    if (!failure.isEmpty())
        return failure;

    // Keeps each statement's length bounded: 1200 guest lines go out as 500, 500 and 200.
    constexpr qsizetype kIdsPerStatement = 500;
    for (const Change& change : planned) {
        const QString number = ADOHelper::Quoted(change.to);
        if (!run(QStringLiteral("update tb_ReceiptMain set ReceiptNO = %1 where ID = %2")
                     .arg(number)
                     .arg(change.receipt),
                 &failure))
            return failure;
        for (qsizetype at = 0; at < change.guests.size(); at += kIdsPerStatement)
            if (!run(QStringLiteral("update tb_ReceiptDetail set ReceiptNO = %1 where ID in (%2)")
                         .arg(number, idList(change.guests.mid(at, kIdsPerStatement))),
                     &failure))
                return failure;
    }
    *changes = planned;
    return {};
}

QStringList Describe(const QList<Change>& changes) {
    QStringList lines;
    for (const Change& change : changes)
        lines << QStringLiteral("%1 → %2").arg(change.from, change.to);
    return lines;
}

} // namespace ReceiptRenumbering
