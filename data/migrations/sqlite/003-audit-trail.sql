-- The audit trail: one row per change of receipts, users, rooms and print settings, per backup, restore
-- and copy to the server.
CREATE TABLE IF NOT EXISTS tb_AuditLog (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  LogTime   DATETIME CHECK (LogTime IS strftime('%Y-%m-%d %H:%M:%S', julianday(LogTime))),
  UserName  TEXT COLLATE NOCASE,
  Operation TEXT COLLATE NOCASE,
  Target    TEXT COLLATE NOCASE,
  OldValue  TEXT,                -- compact JSON of the values before, empty for an addition
  NewValue  TEXT                 -- compact JSON of the values after, empty for a deletion
);
CREATE INDEX IF NOT EXISTS ix_AuditLog_LogTime ON tb_AuditLog (LogTime);
