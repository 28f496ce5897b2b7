// The card-to-guest-line rules of the editor.
#include "receipts/CardGuestLine.h"

#include "receipts/IdentityCard.h"
#include "receipts/ReceiptStore.h"

namespace CardGuestLine {

namespace {
// A line with no cells at all counts as blank, as does one holding only spaces.
bool blankLine(const QStringList& cells) {
    for (const QString& cell : cells)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}
} // namespace

QString CardProblem(const IdCardRecord& card, const QDate& today) {
    const QString number = IdentityCard::Normalized(card.idNumber);
    const IdentityCard::Verdict verdict = IdentityCard::Check(number, today);
    // Problem() returns an empty text for NotMainland, which would pass for a good card here, so
    // this verdict needs its own message first.
    if (verdict == IdentityCard::Verdict::NotMainland)
        return QStringLiteral("身份证号“%1”不是18位的公民身份号码").arg(number);
    if (verdict != IdentityCard::Verdict::Valid)
        return IdentityCard::Problem(verdict);
    // A valid 15-character number skips the comparisons below, whose positions exist only in the
    // 18-character form.
    if (number.size() == 18) {
        // Characters 7 to 14 are the birth date: 19900307 matches 1990-03-07. An invalid card date
        // formats as empty text and so is refused.
        if (number.mid(6, 8) != card.birthDate.toString(QStringLiteral("yyyyMMdd")))
            return QStringLiteral("身份证号与卡上的出生日期不符");
        // The 17th digit is odd for men and even for women; a sex code other than 1 or 2 is not
        // compared.
        const bool odd = number.at(16).digitValue() % 2 == 1;
        if ((card.sexCode == QLatin1String("1") && !odd) || (card.sexCode == QLatin1String("2") && odd))
            return QStringLiteral("身份证号与卡上的性别不符");
    }
    return QString();
}

Placement Place(const QVector<QStringList>& lines, const IdCardRecord& card, const QDate& today) {
    Placement placement;
    if (const QString problem = CardProblem(card, today); !problem.isEmpty()) {
        placement.refusal = QStringLiteral("读卡失败：%1（%2），未填入").arg(problem, card.name);
        placement.message = placement.refusal;
        return placement;
    }
    const QString number = IdentityCard::Normalized(card.idNumber);
    // Looked for before a blank line is chosen, so reading a card twice does not fill a second
    // line. kIDCard counts from 1, so the number sits at cell index 2.
    for (int r = 0; r < lines.size(); ++r)
        if (lines[r].size() > kIDCard - 1 && IdentityCard::Normalized(lines[r][kIDCard - 1]) == number) {
            placement.refusal = QStringLiteral("%1的身份证已在第%2行").arg(card.name).arg(r + 1);
            placement.message = placement.refusal;
            return placement;
        }
    for (int r = 0; r < lines.size() && r < ReceiptStore::kGuestLines; ++r)
        if (blankLine(lines[r])) {
            placement.line = r + 1;
            break;
        }
    if (placement.line == 0) {
        placement.refusal = QStringLiteral("客人已满%1位，%2的身份证未填入；请先清空一行")
                                .arg(ReceiptStore::kGuestLines)
                                .arg(card.name);
        placement.message = placement.refusal;
        return placement;
    }
    placement.message = QStringLiteral("已读取：%1").arg(card.name);
    // Expiry does not refuse the card: the line stays set and the notice is only added.
    if (card.expiredOn(today)) {
        placement.expiry =
            QStringLiteral("证件已过期 %1").arg(card.validTo.toString(QStringLiteral("yyyy-MM-dd")));
        placement.message += QStringLiteral("；") + placement.expiry;
    }
    return placement;
}

// Marking a line again replaces its earlier mark.
void CardLines::mark(int line, const QString& idNumber, const QString& expiry) {
    m_lines.insert(line, {IdentityCard::Normalized(idNumber), expiry});
}

// A changed number hides the notice without removing the mark, so typing the card's number back
// shows it again.
QString CardLines::expiryOf(int line, const QString& idNumber) const {
    const auto found = m_lines.constFind(line);
    return found != m_lines.cend() && found->idNumber == IdentityCard::Normalized(idNumber) ? found->expiry
                                                                                            : QString();
}

QList<int> CardLines::readFromCard(const QVector<QStringList>& lines) const {
    QList<int> read;
    for (int r = 0; r < lines.size(); ++r) {
        const auto found = m_lines.constFind(r + 1);
        if (found != m_lines.cend() && lines[r].size() > kIDCard - 1 &&
            IdentityCard::Normalized(lines[r][kIDCard - 1]) == found->idNumber)
            read << r + 1;
    }
    return read;
}

} // namespace CardGuestLine
