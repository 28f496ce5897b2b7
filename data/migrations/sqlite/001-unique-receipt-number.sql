-- One receipt per number, letter case disregarded (the column is NOCASE). The first databases had only
-- an ordinary index; a file that holds one number twice stops this step until the clerk has renumbered.
DROP INDEX IF EXISTS ix_ReceiptMain_ReceiptNO;
CREATE UNIQUE INDEX IF NOT EXISTS ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO);
