; PC wraps from FFFF to 0000 in the middle of runs of plain instructions:
; MOV A,#data at FFFF takes its data byte from 0000, and 0001 goes on.
; From reset, 0000 is SJMP 0004. Ends at done (SJMP $). The assembler
; places nothing at FFFF: the test writes the opcode there (74).
        .org    0
        .db     0x80            ; SJMP 0004, and the data byte of FFFF
        ljmp    main            ; 0001, after the wrap
        .org    4
        mov     r7, #100
        mov     0x30, #0
        ljmp    next
main:   add     a, 0x30
        mov     0x30, a
        inc     0x31
next:   djnz    r7, more
done:   sjmp    done
more:   ljmp    0xfff8
        .org    0xfff8
        inc     0x32            ; FFF8
        mov     a, 0x32         ; FFFA
        add     a, #3           ; FFFC
        nop                     ; FFFE
