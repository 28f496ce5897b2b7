-- The receipt statistics list the receipts newest first and page on from where a page ended; their
-- totals over a span of days read this index alone. No texts in it: the server refuses an index entry
-- longer than a third of a page.
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Statistics ON tb_ReceiptMain (ReceiptDate, ID) INCLUDE (Total);
