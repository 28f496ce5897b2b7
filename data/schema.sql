-- The database behind the "access" kind: six tables and their fixed rows, and the audit trail.
-- Text columns compare without regard to case, as the statements expect; date-time columns
-- accept only real dates in 'yyyy-MM-dd HH:mm:ss' form (a NULL strftime result must not slip through,
-- hence IS rather than =).
PRAGMA journal_mode = DELETE;
BEGIN;
-- The schema version: the number of the last step under data/migrations/sqlite.
PRAGMA user_version = 7;

CREATE TABLE tb_User (
  ID       INTEGER PRIMARY KEY AUTOINCREMENT,
  UserName TEXT COLLATE NOCASE,
  RealName TEXT COLLATE NOCASE,
  PWD      TEXT,                 -- Argon2id hash string, never the password
  Power    TEXT COLLATE NOCASE,
  Status   TEXT COLLATE NOCASE
);

CREATE TABLE tb_Room (
  ID      INTEGER PRIMARY KEY AUTOINCREMENT,
  RoomNo  TEXT COLLATE NOCASE,
  Charge  TEXT COLLATE NOCASE,   -- amounts go in and come out as typed
  Deposit TEXT COLLATE NOCASE
);

CREATE TABLE tb_Remark (
  ID   INTEGER PRIMARY KEY AUTOINCREMENT,
  Name TEXT COLLATE NOCASE
);

CREATE TABLE tb_ReceiptMain (
  ID          INTEGER PRIMARY KEY AUTOINCREMENT,
  ReceiptNO   TEXT COLLATE NOCASE,
  ReceiptDate DATETIME CHECK (ReceiptDate IS NULL OR ReceiptDate IS strftime('%Y-%m-%d %H:%M:%S', julianday(ReceiptDate))),
  RoomNo      TEXT COLLATE NOCASE,
  Deposit     TEXT COLLATE NOCASE,
  CheckIn     DATETIME CHECK (CheckIn IS NULL OR CheckIn IS strftime('%Y-%m-%d %H:%M:%S', julianday(CheckIn))),
  CheckOut    DATETIME CHECK (CheckOut IS NULL OR CheckOut IS strftime('%Y-%m-%d %H:%M:%S', julianday(CheckOut))),
  Payee       TEXT COLLATE NOCASE,
  Total       REAL,
  TotalBig    TEXT COLLATE NOCASE,
  TotalBig9   TEXT COLLATE NOCASE,
  TotalBig8   TEXT COLLATE NOCASE,
  TotalBig7   TEXT COLLATE NOCASE,
  TotalBig6   TEXT COLLATE NOCASE,
  TotalBig5   TEXT COLLATE NOCASE,
  TotalBig4   TEXT COLLATE NOCASE,
  TotalBig3   TEXT COLLATE NOCASE,
  TotalBig2   TEXT COLLATE NOCASE,
  TotalBig1   TEXT COLLATE NOCASE,
  Remark      TEXT COLLATE NOCASE,
  Charge      TEXT COLLATE NOCASE,
  Days        TEXT COLLATE NOCASE,
  Payment     TEXT COLLATE NOCASE,
  VoidReason  TEXT COLLATE NOCASE
);
-- Payment: how the receipt was paid (现金, 微信, …), NULL on receipts stored before it was kept.
-- VoidReason: why the receipt was voided (作废); NULL while it stands.
-- Charge and Days: the room charge per day and the number of days, as typed; NULL on receipts stored
-- before they were kept, whose Total stands on its own.
-- One receipt per number, letter case disregarded (the column is NOCASE).
CREATE UNIQUE INDEX ux_ReceiptMain_ReceiptNO ON tb_ReceiptMain (ReceiptNO);
-- The history list pages through the receipts in a chosen column's order, the number breaking ties.
CREATE INDEX ix_ReceiptMain_ReceiptDate ON tb_ReceiptMain (ReceiptDate, ReceiptNO);
CREATE INDEX ix_ReceiptMain_RoomNo ON tb_ReceiptMain (RoomNo, ReceiptNO);
CREATE INDEX ix_ReceiptMain_CheckIn ON tb_ReceiptMain (CheckIn, ReceiptNO);
CREATE INDEX ix_ReceiptMain_CheckOut ON tb_ReceiptMain (CheckOut, ReceiptNO);
CREATE INDEX ix_ReceiptMain_Total ON tb_ReceiptMain (Total, ReceiptNO);
CREATE INDEX ix_ReceiptMain_Deposit ON tb_ReceiptMain (Deposit, ReceiptNO);
CREATE INDEX ix_ReceiptMain_Payee ON tb_ReceiptMain (Payee, ReceiptNO);
CREATE INDEX ix_ReceiptMain_Remark ON tb_ReceiptMain (Remark, ReceiptNO);
-- The statistics: newest first by pages, and sums over a span of days from the index alone; voided
-- receipts apart.
CREATE INDEX ix_ReceiptMain_Statistics ON tb_ReceiptMain (ReceiptDate, ID, RoomNo, Payee, Total, Deposit) WHERE VoidReason IS NULL;
CREATE INDEX ix_ReceiptMain_Voided ON tb_ReceiptMain (ReceiptDate) WHERE VoidReason IS NOT NULL;

CREATE TABLE tb_ReceiptDetail (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  [index]   INTEGER,
  ReceiptNO TEXT COLLATE NOCASE,
  Name      TEXT COLLATE NOCASE,
  Phone     TEXT COLLATE NOCASE,
  IDCard    TEXT COLLATE NOCASE,
  PlateNo   TEXT COLLATE NOCASE,
  Address   TEXT COLLATE NOCASE,
  VIP       TEXT COLLATE NOCASE
);
CREATE INDEX ix_ReceiptDetail_ReceiptNO ON tb_ReceiptDetail (ReceiptNO);
-- Returning guests are found by their identity number.
CREATE INDEX ix_ReceiptDetail_IDCard ON tb_ReceiptDetail (IDCard);

CREATE TABLE tb_PrintSetting (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  Logo         TEXT COLLATE NOCASE,
  QRCode       TEXT COLLATE NOCASE,
  ReceiptTitle TEXT COLLATE NOCASE,
  BottomRemark TEXT COLLATE NOCASE
);

-- Who changed what and when: one row per change, written in the change's own transaction. The program
-- only ever adds rows; a restore keeps the current rows and never takes a backup's.
CREATE TABLE tb_AuditLog (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  LogTime   DATETIME CHECK (LogTime IS strftime('%Y-%m-%d %H:%M:%S', julianday(LogTime))),
  UserName  TEXT COLLATE NOCASE,
  Operation TEXT COLLATE NOCASE,
  Target    TEXT COLLATE NOCASE,
  OldValue  TEXT,                -- compact JSON of the values before, empty for an addition
  NewValue  TEXT                 -- compact JSON of the values after, empty for a deletion
);
CREATE INDEX ix_AuditLog_LogTime ON tb_AuditLog (LogTime);

-- The shipped administrator: password empty (this is the Argon2id hash of the empty text).
INSERT INTO tb_User (UserName, RealName, PWD, Power, Status)
VALUES ('admin', '管理员', '$argon2id$v=19$m=65536,t=2,p=1$d/pdBuuVndyYtv2NRa37iw$JBv0YM4y05TjOgG4boCx0V+9JK5n20W0JAoEZNZCsLA', '管理员', '有效');

INSERT INTO tb_PrintSetting (id, Logo, QRCode, ReceiptTitle, BottomRemark)
VALUES (1, '', '', '住宿收据', '请妥善保管本收据，退房时凭此收据退还押金。');

COMMIT;
