; IDLE ended by a timer-0 interrupt. The cycle count stands still in IDLE;
; every pass of the wait advances timer 0 by the 2 cycles of the ORL that
; set IDL.
;   LJMP 2, four MOVs 10, SETB TR0 11 (TL0 F1), ORL PCON 13.
;   The wait: F3, F5, ..., FF, then F1 with TF0 (reload F0): IDL cleared,
;   the entry ends at cycle 15 (TL0 F1).
;   LJMP 17 (F3), INC 18 (F4), MOV 41h,TL0 20 (41h = F4, TL0 F6), RETI 22
;   (F8), MOV 30h,TL0 24 (30h = F8), MOV 31h,40h 26 (31h = 01): DONE at 26.
        .org    0
        ljmp    start
        .org    0x0b
        ljmp    t0_isr

        .org    0x30
start:  mov     tmod, #0x02
        mov     th0, #0xf0
        mov     tl0, #0xf0
        mov     ie, #0x82       ; EA, ET0
        setb    tr0
        orl     pcon, #0x01     ; IDLE
        mov     0x30, tl0
        mov     0x31, 0x40
done:   sjmp    done

t0_isr: inc     0x40
        mov     0x41, tl0
        reti
