-- The receipt statistics list the receipts newest first and page on from where a page ended; their
-- sums over a span of days read this index alone, without the rows. Voided receipts count for no amount
-- and are left out of it; the few there are have an index of their own for their count.
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Statistics ON tb_ReceiptMain (ReceiptDate, ID, RoomNo, Payee, Total, Deposit) WHERE VoidReason IS NULL;
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Voided ON tb_ReceiptMain (ReceiptDate) WHERE VoidReason IS NOT NULL;
