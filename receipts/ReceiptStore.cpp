#include "receipts/ReceiptStore.h"

#include "data/ADOHelper.h"
#include "data/SystemFormats.h"
#include "receipts/MoneyText.h"

namespace ReceiptStore {

using ADOHelper::JoinLines;
using ADOHelper::Quoted;

TReceipt CollectReceipt(const ReceiptInput& input, const QDateTime& now) {
    auto capital = [&](int k) { return Quoted(MyHelper::CapitalAt(input.totalBig, k)); };
    TReceipt r;
    r.ReceiptNO = Quoted(input.receiptNO);
    r.ReceiptDate = Quoted(now.toString(SystemFormats::kDateTime));
    r.RoomNo = Quoted(input.roomNo);
    r.Deposit = Quoted(input.deposit);
    r.CheckIn = Quoted(input.checkInDate + QLatin1Char(' ') + input.checkInTime + QStringLiteral(":00"));
    r.CheckOut = Quoted(input.checkOutDate + QLatin1Char(' ') + input.checkOutTime + QStringLiteral(":00"));
    r.Payee = Quoted(input.payee);
    r.Total = input.total;
    r.TotalBig = Quoted(input.totalBig);
    r.TotalBig9 = capital(18);
    r.TotalBig8 = capital(16);
    r.TotalBig7 = capital(14);
    r.TotalBig6 = capital(12);
    r.TotalBig5 = capital(10);
    r.TotalBig4 = capital(8);
    r.TotalBig3 = capital(6);
    r.TotalBig2 = capital(4);
    r.TotalBig1 = capital(2);
    r.Remark = Quoted(input.remark);
    return r;
}

TGuest CollectGuest(int lineNumber, const QStringList& cells, const QString& quotedReceiptNO) {
    auto cell = [&](int i) { return Quoted(cells.value(i).trimmed()); };
    TGuest g;
    g.index = QString::number(lineNumber);
    g.ReceiptNO = quotedReceiptNO;
    g.Name = cell(0);
    g.Phone = cell(1);
    g.IDCard = cell(2);
    g.PlateNo = cell(3);
    g.Address = cell(4);
    g.VIP = cell(5);
    return g;
}

QVector<TGuest> CollectGuests(const QVector<QStringList>& lines, const QString& quotedReceiptNO) {
    QVector<TGuest> guests;
    for (int r = 0; r < lines.size() && r < kGuestLines; ++r)
        if (!lines[r].value(0).trimmed().isEmpty())
            guests.append(CollectGuest(r + 1, lines[r], quotedReceiptNO));
    return guests;
}

QString MainInsertStatement(const TReceipt& r) {
    const QString sep = QStringLiteral(",  ");
    return JoinLines({
        QStringLiteral(" insert into tb_ReceiptMain ( "),
        QStringLiteral(" ReceiptNO,  "),
        QStringLiteral(" ReceiptDate,"),
        QStringLiteral(" RoomNo,     "),
        QStringLiteral(" Deposit,    "),
        QStringLiteral(" CheckIn,    "),
        QStringLiteral(" CheckOut,   "),
        QStringLiteral(" Payee,      "),
        QStringLiteral(" Total,      "),
        QStringLiteral(" TotalBig,   "),
        QStringLiteral(" TotalBig9,  "),
        QStringLiteral(" TotalBig8,  "),
        QStringLiteral(" TotalBig7,  "),
        QStringLiteral(" TotalBig6,  "),
        QStringLiteral(" TotalBig5,  "),
        QStringLiteral(" TotalBig4,  "),
        QStringLiteral(" TotalBig3,  "),
        QStringLiteral(" TotalBig2,  "),
        QStringLiteral(" TotalBig1,  "),
        QStringLiteral(" Remark      "),
        QStringLiteral(" ) values (  "),
        r.ReceiptNO + sep,
        r.ReceiptDate + QStringLiteral(","),
        r.RoomNo + QStringLiteral(", "),
        r.Deposit + QStringLiteral(","),
        r.CheckIn + QStringLiteral(",    "),
        r.CheckOut + QStringLiteral(",   "),
        r.Payee + QStringLiteral(",      "),
        r.Total + QStringLiteral(",      "),
        r.TotalBig + QStringLiteral(",   "),
        r.TotalBig9 + sep,
        r.TotalBig8 + sep,
        r.TotalBig7 + sep,
        r.TotalBig6 + sep,
        r.TotalBig5 + sep,
        r.TotalBig4 + sep,
        r.TotalBig3 + sep,
        r.TotalBig2 + sep,
        r.TotalBig1 + sep,
        r.Remark + QStringLiteral(")     "),
    });
}

QString GuestInsertStatement(const TGuest& g) {
    return JoinLines({
        QStringLiteral(" insert into tb_ReceiptDetail ( "),
        QStringLiteral("[index],    "),
        QStringLiteral(" ReceiptNO, "),
        QStringLiteral(" Name,      "),
        QStringLiteral(" Phone,     "),
        QStringLiteral(" IDCard,    "),
        QStringLiteral(" PlateNo,   "),
        QStringLiteral(" Address,   "),
        QStringLiteral(" VIP        "),
        QStringLiteral(" ) values ( "),
        g.index + QStringLiteral(",            "),
        g.ReceiptNO + QStringLiteral(",    "),
        g.Name + QStringLiteral(",   "),
        g.Phone + QStringLiteral(",  "),
        g.IDCard + QStringLiteral(", "),
        g.PlateNo + QStringLiteral(","),
        g.Address + QStringLiteral(","),
        g.VIP + QStringLiteral(")    "),
    });
}

QStringList DeleteReceiptStatements(const QString& receiptNO) {
    const QString q = Quoted(receiptNO);
    return {JoinLines({QStringLiteral(" delete from tb_ReceiptMain where ReceiptNO=") + q}),
            JoinLines({QStringLiteral(" delete from tb_ReceiptDetail where ReceiptNO=") + q})};
}

QStringList DeleteAllReceiptsStatements() {
    return {JoinLines({QStringLiteral(" delete from tb_ReceiptMain")}),
            JoinLines({QStringLiteral(" delete from tb_ReceiptDetail")})};
}

bool ReceiptNOExists(const TReceipt& receipt) {
    // The number arrives quoted already; the layer then takes it as a finished literal.
    return ADOHelper::Exists(QStringLiteral("tb_ReceiptMain"), QStringLiteral("ReceiptNO"), receipt.ReceiptNO,
                             true);
}

void ReceiptWriter::DeleteReceipt(const QString& receiptNO) {
    m_statements << DeleteReceiptStatements(receiptNO);
}

void ReceiptWriter::DeleteAllReceipts() {
    m_statements << DeleteAllReceiptsStatements();
}

void ReceiptWriter::InsertReceiptMain(const TReceipt& receipt) {
    m_inserts << int(m_statements.size());
    m_statements << MainInsertStatement(receipt);
}

void ReceiptWriter::InsertReceiptDetails(const QVector<TGuest>& guests) {
    for (const TGuest& guest : guests) {
        m_inserts << int(m_statements.size());
        m_statements << GuestInsertStatement(guest);
    }
}

bool ReceiptWriter::Commit() {
    if (m_statements.isEmpty())
        return true;
    const bool stored = ADOHelper::ExecTransaction(m_statements, ADOHelper::kAccess, m_inserts);
    m_statements.clear();
    m_inserts.clear();
    return stored;
}

} // namespace ReceiptStore
