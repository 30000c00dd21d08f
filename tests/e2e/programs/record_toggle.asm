; P1.0 toggles ten times, every 24 machine cycles: CPL 1, MOV 1, nine DJNZ
; of 2, two NOPs, DJNZ 2. The run stops at DONE (0080).
        .org    0
start:  mov     r6, #10
loop:   cpl     p1.0
        mov     r7, #9
dly:    djnz    r7, dly
        nop
        nop
        djnz    r6, loop
        ljmp    done
        .org    0x80
done:   sjmp    done
