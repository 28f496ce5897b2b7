-- The first server databases lacked Jet's InStr; the unique receipt number and its lowered index are
-- made here too, for a database laid out by hand from an older text.
CREATE OR REPLACE FUNCTION instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT
  AS $$ SELECT strpos($1 COLLATE "C", $2 COLLATE "C") $$;
CREATE UNIQUE INDEX IF NOT EXISTS ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO);
CREATE INDEX IF NOT EXISTS ix_ReceiptMain_ReceiptNO_lower ON tb_ReceiptMain (lower(ReceiptNO));
