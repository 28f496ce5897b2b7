#include "receipts/ReceiptLists.h"

#include "app/AppErrors.h"
#include "data/ADOHelper.h"
#include "data/ResultSet.h"
#include "receipts/MoneyText.h"
#include "receipts/TextConversion.h"

namespace ReceiptLists {

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

namespace {

int columnOf(const ResultSet& rows, const QString& name) {
    const QStringList fields = rows.fieldNames();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("找不到字段“%1”。").arg(name));
}

QString moneyTextOf(const QString& stored) {
    if (stored.isEmpty()) // a NULL total reads as 0
        return MyHelper::MoneyText(0.0);
    return MyHelper::MoneyText(TextConversion::StrToFloat(stored));
}

QString dayStart(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}
QString dayEnd(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

} // namespace

QString RoomNoListStatement() {
    return JoinLines({QStringLiteral(" select top 30 * "), QStringLiteral(" from tb_Room    "),
                      QStringLiteral(" order by RoomNo asc ")});
}

QString RoomLookupStatement(const QString& roomText) {
    return JoinLines({QStringLiteral(" select * "), QStringLiteral(" from tb_Room    "),
                      QStringLiteral(" where RoomNo like ") +
                          Quoted(QLatin1Char('%') + roomText.trimmed() + QLatin1Char('%'))});
}

QString ReceiptListStatement(int range, const QDate& today) {
    QStringList lines{QStringLiteral(" select * "), QStringLiteral(" from tb_ReceiptMain")};
    if (range != AllReceipts) {
        QString from, to;
        if (range == TodaysReceipts) {
            from = dayStart(today);
            to = dayEnd(today);
        } else {
            const QDate first(today.year(), today.month(), 1);
            from = dayStart(first);
            to = dayEnd(first.addMonths(1).addDays(-1));
        }
        lines << QStringLiteral(" where ReceiptDate between ") + QLatin1Char('#') + from + QLatin1Char('#') +
                     QStringLiteral(" and ") + QLatin1Char('#') + to + QLatin1Char('#');
    }
    lines << QStringLiteral("  order by  ReceiptNO desc ");
    return JoinLines(lines);
}

QString ReceiptGuestsStatement(const QString& receiptNO) {
    return JoinLines({QStringLiteral(" select * "), QStringLiteral(" from   tb_ReceiptDetail "),
                      QStringLiteral(" where  ReceiptNO =") + Quoted(receiptNO),
                      QStringLiteral(" order  by ID asc ")});
}

QVector<QStringList> HistoryRows(const ResultSet& rows) {
    const int count = rows.recordCount();
    const int receiptNO = columnOf(rows, QStringLiteral("ReceiptNO"));
    const int receiptDate = columnOf(rows, QStringLiteral("ReceiptDate"));
    const int roomNo = columnOf(rows, QStringLiteral("RoomNo"));
    const int checkIn = columnOf(rows, QStringLiteral("CheckIn"));
    const int checkOut = columnOf(rows, QStringLiteral("CheckOut"));
    const int total = columnOf(rows, QStringLiteral("Total"));
    const int deposit = columnOf(rows, QStringLiteral("Deposit"));
    const int payee = columnOf(rows, QStringLiteral("Payee"));
    const int remark = columnOf(rows, QStringLiteral("Remark"));

    QVector<QStringList> out;
    out.reserve(count);
    for (int a = 0; a < count; ++a) {
        out.append(QStringList{QString::number(a + 1), rows.valueAt(a, receiptNO),
                               rows.valueAt(a, receiptDate), rows.valueAt(a, roomNo),
                               rows.valueAt(a, checkIn), rows.valueAt(a, checkOut),
                               moneyTextOf(rows.valueAt(a, total)), rows.valueAt(a, deposit),
                               rows.valueAt(a, payee), rows.valueAt(a, remark)});
    }
    return out;
}

QVector<QStringList> GuestLines(const ResultSet& rows) {
    const int count = rows.recordCount();
    static const char* const names[] = {"Name", "Phone", "IDCard", "PlateNo", "Address", "VIP"};
    int columns[6];
    for (int i = 0; i < 6; ++i)
        columns[i] = columnOf(rows, QString::fromLatin1(names[i]));
    QVector<QStringList> out;
    out.reserve(count);
    for (int t = 0; t < count; ++t) {
        QStringList cells;
        for (int column : columns)
            cells << rows.valueAt(t, column);
        out.append(cells);
    }
    return out;
}

} // namespace ReceiptLists
