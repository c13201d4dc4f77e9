	NOP
!	NOP
