 select top 30 * 
 from tb_Room    
 order by RoomNo asc 
