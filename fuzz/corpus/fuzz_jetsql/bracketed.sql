 insert into tb_ReceiptDetail ([index], ReceiptNO, Name) 
 values(3, 'N1', '张三')
