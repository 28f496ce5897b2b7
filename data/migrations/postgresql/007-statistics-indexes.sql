-- The receipt statistics list the receipts newest first and page on from where a page ended; their
-- totals over a span of days read this index alone. No texts in it: the server refuses an index entry
-- longer than a third of a page. Voided receipts count for no amount and are left out of it; the few
-- there are have an index of their own for their count.
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Statistics ON tb_ReceiptMain (ReceiptDate, ID) INCLUDE (Total) WHERE VoidReason IS NULL;
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Voided ON tb_ReceiptMain (ReceiptDate) WHERE VoidReason IS NOT NULL;
