#include "receipts/Receipt.h"

#include "values/MoneyText.h"

QString Receipt::totalBig() const {
    return total.capitals(totalBigForm);
}

QString Receipt::totalBigPlace(int place) const {
    // Each digit stands before its unit, so the digits are every second character from the end.
    return MyHelper::CapitalAt(total.capitals(), 2 * place);
}
