 select * 
 from tb_ReceiptMain
 where ReceiptDate between #2016-08-28 00:00:00# and #2016-08-28 23:59:59#
 order by ReceiptDate desc 
