-- A returning guest is looked up by the identity number typed into the editor.
CREATE INDEX IF NOT EXISTS ix_ReceiptDetail_IDCard ON tb_ReceiptDetail (IDCard);
