-- The room charge and the number of days of each receipt, so that a changed receipt starts from what
-- the clerk typed. Receipts stored before stay without them (NULL) and keep their Total as it is.
ALTER TABLE tb_ReceiptMain ADD COLUMN IF NOT EXISTS Charge TEXT COLLATE nocase;
ALTER TABLE tb_ReceiptMain ADD COLUMN IF NOT EXISTS Days TEXT COLLATE nocase;
