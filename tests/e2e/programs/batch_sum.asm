; Running sums of 10..1 into IRAM 30h.., two XDATA bytes, B and the carry
; set, then SJMP $ at 0016h. 50 instructions, 65 machine cycles.
        .org 0
        mov r0, #30h
        mov r2, #10
        clr a
loop:   add a, r2
        mov @r0, a
        inc r0
        djnz r2, loop
        mov dptr, #0100h
        movx @dptr, a
        inc dptr
        mov a, #0abh
        movx @dptr, a
        mov b, #3
        setb c
done:   sjmp done
