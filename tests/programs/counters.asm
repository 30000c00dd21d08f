; Timers 0 and 1 as counters (C/T = 1), mode 1, fed by the pulse generators.
; TR0 and TR1 are on from cycle 11 (the SETBs) to the CLRs; the loop runs
; 50 x (250 x 4 + 3) cycles in between, about 50 170 cycles in all. With
; 1 kHz and 10 kHz at 12 MHz: TL0 = 50 (32h), TH1:TL1 = 501 (01F5h).
; Results: 30h TL0, 31h TH0, 32h TL1, 33h TH1.
        .org    0
        mov     tmod, #0x55
        mov     tl0, #0
        mov     th0, #0
        mov     tl1, #0
        mov     th1, #0
        setb    tr0
        setb    tr1
        mov     r6, #50
outer:  mov     r7, #250
inner:  nop
        nop
        djnz    r7, inner
        djnz    r6, outer
        clr     tr0
        clr     tr1
        mov     0x30, tl0
        mov     0x31, th0
        mov     0x32, tl1
        mov     0x33, th1
done:   sjmp    done
