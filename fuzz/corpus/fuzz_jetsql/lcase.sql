 select UserName
 from tb_User
 where LCase(UserName) = 'admin' and Status = '有效'
