 select top 30 * 
 from tb_Remark
 order by id desc 
