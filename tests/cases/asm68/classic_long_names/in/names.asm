* Names keep 32 significant characters and the spelling of their definition.
        LDX     #messagebuffer
        LDAA    MESSAGEBUFFER+1
MessageBuffer RMB 2
ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 EQU 1
ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 EQU 2
Short   EQU     3
