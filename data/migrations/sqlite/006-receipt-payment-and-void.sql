-- How each receipt was paid, and why it was voided: a voided receipt keeps its number and rows, so the
-- numbers run without gaps. Receipts stored before stay without a payment method (NULL), none voided.
ALTER TABLE tb_ReceiptMain ADD COLUMN Payment TEXT COLLATE NOCASE;
ALTER TABLE tb_ReceiptMain ADD COLUMN VoidReason TEXT COLLATE NOCASE;
