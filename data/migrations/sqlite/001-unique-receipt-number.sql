-- One receipt per number, letter case disregarded (the column is NOCASE). The first databases had only
-- an ordinary index; receipts that share a number are renumbered (ReceiptRenumbering) in this step's
-- transaction before the index is made.
DROP INDEX IF EXISTS ix_ReceiptMain_ReceiptNO;
CREATE UNIQUE INDEX IF NOT EXISTS ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO);
