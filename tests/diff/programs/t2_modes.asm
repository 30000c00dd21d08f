; Timer 2 polled in its 16-bit auto-reload and capture modes, stopped, as
; baud-rate generator (overflows reload RCAP2 but set no TF2), and the EXEN2
; and EXF2 bits without a T2EX edge. Each case starts the timer through
; T2CON, lets it run for a known stretch and stops it with CLR TR2; the
; timer registers and T2CON are kept in IRAM 30..4F.
; diff: args --8052
        .org    0
        ; ---- auto-reload: RCAP2 FFC0, FFF0 overflows, reloads and sets TF2
        mov     rcap2h, #0xff
        mov     rcap2l, #0xc0
        mov     th2, #0xff
        mov     tl2, #0xf0
        mov     t2con, #0x04            ; TR2, CP/RL2 = 0
w1:     jnb     tf2, w1
        clr     tr2
        mov     0x30, tl2
        mov     0x31, th2
        mov     0x32, t2con
        clr     tf2
        ; 100 cycles more: one reload of the 64-count period on the way
        setb    tr2
        mov     r7, #50
l1:     djnz    r7, l1
        clr     tr2
        mov     0x33, tl2
        mov     0x34, th2
        mov     0x35, t2con
        clr     tf2
        ; ---- capture mode: FFF0 wraps to 0000 and sets TF2, RCAP2 stays
        mov     rcap2h, #0x12
        mov     rcap2l, #0x34
        mov     th2, #0xff
        mov     tl2, #0xf0
        mov     t2con, #0x05            ; TR2, CP/RL2
w2:     jnb     tf2, w2
        clr     tr2
        mov     0x36, tl2
        mov     0x37, th2
        mov     0x38, t2con
        mov     0x39, rcap2l
        mov     0x3a, rcap2h
        clr     tf2
        ; a long capture-mode stretch without an overflow
        mov     th2, #0x00
        mov     tl2, #0x00
        setb    tr2
        mov     r7, #200
l2:     djnz    r7, l2                  ; 400 cycles
        clr     tr2
        mov     0x3b, tl2
        mov     0x3c, th2
        ; ---- stopped: nothing counts
        mov     tl2, #0x55
        mov     th2, #0xaa
        nop
        nop
        mov     0x3d, tl2
        mov     0x3e, th2
        ; ---- auto-reload from RCAP2 = 0000: the full 16-bit period
        mov     rcap2h, #0x00
        mov     rcap2l, #0x00
        mov     th2, #0xff
        mov     tl2, #0xfe
        setb    tr2
        nop
        nop
        nop
        clr     tr2
        mov     0x3f, tl2
        mov     0x40, th2
        mov     0x41, t2con
        clr     tf2
        ; ---- EXEN2 with no edge on T2EX: no EXF2; the program sets and clears it
        mov     t2con, #0x08
        mov     0x42, t2con
        setb    exf2
        mov     0x43, t2con
        clr     exf2
        mov     t2con, #0x00
        mov     0x44, t2con
done:   sjmp    done
