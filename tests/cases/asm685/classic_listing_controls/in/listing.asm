        NAM     first title
        TTL     Listing controls ; the title ends at a comment
        NOP
        PAGE
        NOP
        SPC     2
        NOP
        SPC
        OPT     NOL
        NOP     not listed
        OPT     L,CRE
        NOP
        END
