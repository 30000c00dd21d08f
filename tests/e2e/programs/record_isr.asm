; Timer 0 (mode 2, every 200 machine cycles) enters T0_ISR, which counts in
; 30h; timer 1 (mode 2, every 250) enters the handler at 001B, which has no
; label, counting in 31h. The main program calls WORK six times (MOV 1,
; DJNZ 2 x 200, RET 2: 403 cycles of its own a call, the interrupts apart)
; and stops at DONE (0100).
        .org    0
reset:  ljmp    start
        .org    0x0b
t0_isr: inc     0x30
        reti
        .org    0x1b
        inc     0x31
        reti
        .org    0x30
start:  mov     tmod, #0x22
        mov     th0, #0x38
        mov     tl0, #0x38
        mov     th1, #0x06
        mov     tl1, #0x06
        mov     ie, #0x8a
        setb    tr0
        setb    tr1
        mov     r6, #6
again:  acall   work
        djnz    r6, again
        ljmp    done
work:   mov     r7, #200
wdly:   djnz    r7, wdly
        ret
        .org    0x100
done:   sjmp    done
