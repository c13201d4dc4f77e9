 .ORG $100
GO: NOP
 .END GO
 NOP
junk !!! not read
