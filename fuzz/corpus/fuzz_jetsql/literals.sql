 select RoomNo from tb_Room where RoomNo = '#2016-08-28#' or RoomNo like '%it''s top 1%'
