; Timers 0 and 1 polled in all four modes, with GATE and the INT pins, the
; TF flags, and timer 1 running beside timer 0 in mode 3. Each case starts
; the timer with SETB TRx, lets it run for a known stretch (a TF poll loop or
; straight code) and stops it with CLR TRx; the timer registers and TCON are
; then kept in IRAM 30..6F.
;
; diff: tavro IRAM30=03 IRAM33=03 IRAM3B=15 IRAM3C=03 IRAM3E=1B IRAM43=03 IRAM46=03
; diff: tavro IRAM48=83 IRAM49=86 IRAM4A=86 CYCLES=+12
; why: Each "JNB TFx,$" poll leaves one pass (2 cycles, 2 counts) later in
; why: TAVRO: its timers advance after an instruction by that instruction's
; why: cycles, so the JNB during which the timer overflows still reads TF 0.
; why: s51 counts an instruction's cycles before it runs (its SETB TRx does
; why: not count, its CLR TRx does), so it sees the flag in that same JNB.
; why: Six of the polls end this way (+2 in each register read after them, +12
; why: cycles); the mode 2 case of timer 0 ends in step by chance of phase.
; diff: tavro IRAM50=00
; why: With timer 0 in mode 3, TH0 owns TF1 and timer 1 sets no flag; s51 0.6.4
; why: sets TF1 on timer 1's overflows all the same (8A there, with IE0/IE1).
; diff: tavro IRAM57=00 IRAM58=00
; why: Counter mode counts only the pulses of TAVRO's T0 input generator
; why: (off here), not the program's own writes to the P3.4 latch; s51 takes
; why: every falling edge the program writes (3 of them).
; diff: tavro IRAM59=01 IRAM5A=01 TL0=01 TH0=01
; why: In mode 0 TAVRO carries from TL0 into TH0 whenever TL0 is above 1F
; why: (E0 + 1 gives 00 and a carry, then 01); s51 counts in the low 5 bits
; why: and keeps bits 7..5 (E2, TH0 00). The upper bits are not defined on
; why: the chip.
        .org    0
        ; ---- timer 0, mode 1: FFF0 overflows to 0000 and sets TF0
        mov     tmod, #0x01
        mov     th0, #0xff
        mov     tl0, #0xf0
        setb    tr0
w1:     jnb     tf0, w1
        clr     tr0
        mov     0x30, tl0
        mov     0x31, th0
        mov     0x32, tcon
        clr     tf0
        ; ---- timer 0, mode 0 (13 bits): TL0 carries into TH0 after 1F
        mov     tmod, #0x00
        mov     th0, #0xfe
        mov     tl0, #0x10
        setb    tr0
w0:     jnb     tf0, w0
        clr     tr0
        mov     0x33, tl0
        mov     0x34, th0
        mov     0x35, tcon
        clr     tf0
        ; mode 0 without an overflow, across several TL0 carries
        mov     th0, #0x00
        mov     tl0, #0x00
        setb    tr0
        mov     r7, #40
l0:     djnz    r7, l0                  ; 80 cycles
        clr     tr0
        mov     0x36, tl0
        mov     0x37, th0
        ; ---- timer 0, mode 2: 8 bits reloaded from TH0
        mov     tmod, #0x02
        mov     th0, #0xf8
        mov     tl0, #0xfc
        setb    tr0
w2:     jnb     tf0, w2
        clr     tf0
w2b:    jnb     tf0, w2b                ; a second overflow after the reload
        clr     tr0
        mov     0x38, tl0
        mov     0x39, th0
        mov     0x3a, tcon
        clr     tf0
        ; ---- timer 0, mode 3: TL0 runs on TR0/TF0, TH0 on TR1/TF1
        mov     tmod, #0x03
        mov     tl0, #0xf0
        mov     th0, #0xe0
        setb    tr0
        setb    tr1
w3:     jnb     tf1, w3                 ; TH0 overflows first after 32 cycles
        clr     tr1
        mov     0x3b, tl0
        mov     0x3c, th0
        mov     0x3d, tcon              ; TF0 too: TL0 passed FF before
        clr     tr0
        mov     0x3e, tl0
        anl     tcon, #0x5f             ; TF1 and TF0 off
        ; ---- GATE0: timer 0 runs only while P3.2 (INT0) is 1
        mov     tmod, #0x09             ; GATE0, mode 1
        mov     th0, #0
        mov     tl0, #0
        clr     p3.2
        setb    tr0
        nop
        nop
        nop
        mov     0x3f, tl0               ; 00: gated off
        setb    p3.2
        nop
        nop
        clr     tr0
        mov     0x40, tl0
        clr     ie0                     ; s51 raises IE0 while INT0 is low
        ; ---- timer 0 as a counter with no pulses on T0: it keeps its value
        mov     tmod, #0x05
        mov     th0, #0x12
        mov     tl0, #0x34
        setb    tr0
        mov     r7, #10
l1:     djnz    r7, l1
        clr     tr0
        mov     0x41, tl0
        mov     0x42, th0
        ; ---- timer 1, mode 1 and mode 0
        mov     tmod, #0x10
        mov     th1, #0xff
        mov     tl1, #0xe0
        setb    tr1
w11:    jnb     tf1, w11
        clr     tr1
        mov     0x43, tl1
        mov     0x44, th1
        mov     0x45, tcon
        clr     tf1
        mov     tmod, #0x00
        mov     th1, #0xff
        mov     tl1, #0x18
        setb    tr1
w10:    jnb     tf1, w10
        clr     tr1
        mov     0x46, tl1
        mov     0x47, th1
        clr     tf1
        ; ---- timer 1, mode 2 with reload, and mode 3 (timer 1 stops)
        mov     tmod, #0x20
        mov     th1, #0x80
        mov     tl1, #0xfa
        setb    tr1
w12:    jnb     tf1, w12
        mov     0x48, tl1
        clr     tf1
        mov     tmod, #0x30
        mov     0x49, tl1
        nop
        nop
        nop
        mov     0x4a, tl1               ; unchanged in mode 3
        mov     0x4b, tcon              ; TF1 stays 0
        clr     tr1
        ; ---- GATE1 with P3.3 (INT1)
        mov     tmod, #0x90             ; GATE1, mode 1
        mov     th1, #0
        mov     tl1, #0
        clr     p3.3
        setb    tr1
        nop
        nop
        mov     0x4c, tl1
        setb    p3.3
        nop
        nop
        nop
        clr     tr1
        mov     0x4d, tl1
        clr     ie1                     ; s51 raises IE1 while INT1 is low
        ; ---- timer 1 in mode 2 beside timer 0 in mode 3: no TF1 from it
        mov     tmod, #0x23             ; T1 mode 2, T0 mode 3
        mov     th1, #0xfc
        mov     tl1, #0xfc
        mov     th0, #0
        mov     tl0, #0
        setb    tr1                     ; runs timer 1 and TH0
        mov     r7, #8
l2:     djnz    r7, l2                  ; 16 cycles: timer 1 overflows 4 times
        clr     tr1
        mov     0x4e, tl1
        mov     0x4f, th0
        mov     0x50, tcon              ; no TF1
        ; ---- both timers at once in mode 1, read while running
        mov     tmod, #0x11
        mov     th0, #0
        mov     tl0, #0
        mov     th1, #0
        mov     tl1, #0x80
        orl     tcon, #0x50             ; TR1 and TR0 in one write
        mov     0x51, tl0
        mov     0x52, tl1
        mov     r7, #100
l3:     djnz    r7, l3
        anl     tcon, #0xaf
        mov     0x53, tl0
        mov     0x54, th0
        mov     0x55, tl1
        mov     0x56, th1
        ; ---- counter mode with the program toggling P3.4 (T0) itself
        mov     tmod, #0x05
        mov     th0, #0
        mov     tl0, #0
        setb    tr0
        cpl     p3.4
        cpl     p3.4
        cpl     p3.4
        cpl     p3.4
        cpl     p3.4
        cpl     p3.4
        clr     tr0
        mov     0x57, tl0
        mov     0x58, th0
        ; ---- mode 0 with TL0 bits 7..5 set
        mov     tmod, #0x00
        mov     th0, #0
        mov     tl0, #0xe0
        setb    tr0
        nop
        clr     tr0
        mov     0x59, tl0
        mov     0x5a, th0
        mov     tmod, #0
        mov     tcon, #0
done:   sjmp    done
