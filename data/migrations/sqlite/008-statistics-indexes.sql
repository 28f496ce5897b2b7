-- The receipt statistics list the receipts newest first and page on from where a page ended; their
-- sums over a span of days read this index alone, without the rows.
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_Statistics ON tb_ReceiptMain (ReceiptDate, ID, RoomNo, Payee, Total, Deposit);
