#include "receipts/ReceiptPanel.h"

// The one road to printing a receipt: "预览收据", "打印收据" and "新增并打印" (after its add has made the
// history's row 1 current) all end here. The report over the templates fills this in; until then
// nothing is printed.
void ReceiptPanel::PrintReceipt() {}
