; Timers 0 and 1 in their modes, polled, interrupts off. Each result comes
; from counting the machine cycles after each instruction (SETB TRx counts
; its own cycle, CLR TRx does not). Results in IRAM 30h..3Bh.
        .org    0
        ; timer 0, mode 1: FFF1 +1 (SETB) = FFF2, 7 x JNB +2 = 0000 and TF0,
        ; the 8th JNB falls through: 0002
        mov     tmod, #0x01
        mov     th0, #0xff
        mov     tl0, #0xf1
        setb    tr0
w01:    jnb     tf0, w01
        clr     tr0
        mov     0x30, tl0
        mov     0x31, th0
        clr     tf0
        ; timer 0, mode 0 (13 bits): 1FFC +1 = 1FFD, +2 = 1FFF, +2 = 0001 and
        ; TF0, the third JNB falls through: 0003
        mov     tmod, #0x00
        mov     th0, #0xff
        mov     tl0, #0x1c
        setb    tr0
w00:    jnb     tf0, w00
        clr     tr0
        mov     0x32, tl0
        mov     0x33, th0
        clr     tf0
        ; timer 0, mode 2 (reload F0): FE +1 = FF, +2 wraps to F0 and counts
        ; on to F1 with TF0, the second JNB falls through: F3
        mov     tmod, #0x02
        mov     th0, #0xf0
        mov     tl0, #0xfe
        setb    tr0
w02:    jnb     tf0, w02
        clr     tr0
        mov     0x34, tl0
        clr     tf0
        ; timer 0, mode 3: TL0 runs on TR0, TH0 on TR1.
        ;   SETB TR0  TL0 FF        TH0 FD
        ;   SETB TR1  TL0 00 TF0    TH0 FE
        ;   NOP       TL0 01        TH0 FF
        ;   NOP       TL0 02        TH0 00 TF1
        ;   CLR TR0   TL0 02        TH0 01
        ;   CLR TR1                 TH0 01
        ; TCON then holds TF1 and TF0 only: A0
        mov     tmod, #0x03
        mov     tl0, #0xfe
        mov     th0, #0xfd
        setb    tr0
        setb    tr1
        nop
        nop
        clr     tr0
        clr     tr1
        mov     0x35, tl0
        mov     0x36, th0
        mov     0x37, tcon
        clr     tf0
        clr     tf1
        ; timer 1, mode 1: FFFB +1 = FFFC, +2 = FFFE, +2 = 0000 and TF1,
        ; the third JNB falls through: 0002
        mov     tmod, #0x10
        mov     th1, #0xff
        mov     tl1, #0xfb
        setb    tr1
w11:    jnb     tf1, w11
        clr     tr1
        mov     0x38, tl1
        mov     0x39, th1
        clr     tf1
        ; timer 0 gated by INT0 (P3.2): no count while the pin is low; SETB
        ; P3.2 counts its own cycle, NOP one more: 02
        mov     tmod, #0x09
        mov     th0, #0
        mov     tl0, #0
        clr     p3.2
        setb    tr0
        nop
        nop
        setb    p3.2
        nop
        clr     tr0
        mov     0x3a, tl0
        ; timer 1 in mode 3 holds its count: 55
        mov     tmod, #0x30
        mov     tl1, #0x55
        setb    tr1
        nop
        nop
        clr     tr1
        mov     0x3b, tl1
done:   sjmp    done
