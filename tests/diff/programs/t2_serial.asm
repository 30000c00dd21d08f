; Timer 2 as the baud-rate generator: sending in mode 1 and mode 3 with TCLK
; (16 timer-2 overflows a bit, whatever SMOD says), TF2 never set in this
; mode, and RCLK alone, where the sending side keeps timer 1. TI is awaited
; in poll passes (INC Rn 1 cycle + JNB TI 2 cycles) counted in R2..R7.
; diff: args --8052
; diff: tavro IRAM05=FF IRAM06=03 CYCLES=+4478 TL1=F4 TL2=F8
; why: With RCLK alone the sending side keeps timer 1, as the data sheet
; why: gives it: 320 overflows of 16 cycles (SMOD 0) make a 5120-cycle frame,
; why: 1023 passes of 5 cycles (R6:R5 03FF). s51 0.6.4 ends that frame after
; why: 128 passes. The 895 passes more and R6's three INCs give 4478 cycles,
; why: 14 more counts of timer 1 (period 16 from F0: F6 -> F4) and 26868 of
; why: timer 2 (6 a cycle, period 32 from FFE0: E4 -> F8).
        .org    0
        ; ---- mode 1, TCLK: RCAP2 FFF0, 16 counts of 6 a machine cycle
        mov     rcap2h, #0xff
        mov     rcap2l, #0xf0
        mov     th2, #0xff
        mov     tl2, #0xf0
        mov     t2con, #0x14            ; TCLK, TR2
        mov     scon, #0x40
        mov     sbuf, #0x41
w1:     inc     r2
        jnb     ti, w1
        clr     ti
        mov     0x30, t2con
        ; SMOD does not halve the timer-2 rate
        orl     pcon, #0x80
        mov     sbuf, #0x42
w2:     inc     r3
        jnb     ti, w2
        clr     ti
        anl     pcon, #0x7f
        ; ---- mode 3 (11 bits), TCLK, RCAP2 FFE0
        clr     tr2
        mov     rcap2l, #0xe0
        setb    tr2
        mov     scon, #0xc8             ; mode 3, TB8
        mov     sbuf, #0x43
w3:     inc     r4
        jnb     ti, w3
        clr     ti
        mov     0x31, t2con
        ; ---- RCLK only: timer 1 (mode 2, TH1 F0) clocks the sending
        mov     t2con, #0x24            ; RCLK, TR2
        mov     tmod, #0x20
        mov     th1, #0xf0
        mov     tl1, #0xf0
        setb    tr1
        mov     scon, #0x40
        mov     sbuf, #0x44
w4:     inc     r5
        cjne    r5, #0, w4b
        inc     r6
w4b:    jnb     ti, w4
        clr     ti
        clr     tr1
        clr     tr2
        mov     0x32, t2con
done:   sjmp    done
