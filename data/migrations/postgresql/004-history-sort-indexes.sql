-- The history list is read a page at a time in the order of a chosen column, the receipt number breaking
-- ties: one index per column in that order lets a page start where the last one ended.
DROP INDEX IF EXISTS ix_ReceiptMain_ReceiptDate;
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_ReceiptDate ON tb_ReceiptMain (ReceiptDate, ReceiptNO);
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_RoomNo ON tb_ReceiptMain (RoomNo, ReceiptNO);
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_CheckIn ON tb_ReceiptMain (CheckIn, ReceiptNO);
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_CheckOut ON tb_ReceiptMain (CheckOut, ReceiptNO);
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Total ON tb_ReceiptMain (Total, ReceiptNO);
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Deposit ON tb_ReceiptMain (Deposit, ReceiptNO);
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Payee ON tb_ReceiptMain (Payee, ReceiptNO);
-- No index on Remark: the server refuses an index entry longer than a third of a page, and a remark may be
-- longer; the list sorts by it without one.
