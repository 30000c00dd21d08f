; IDLE ended by a timer-0 interrupt. Every pass of the wait advances
; timer 0 and the cycle count by the 2 cycles of the ORL that set IDL.
;   LJMP 2, four MOVs 10, SETB TR0 11 (TL0 F1), ORL PCON 13 (F3).
;   The wait: F5, ..., FF, then F1 with TF0 (reload F0): 7 passes more,
;   cycle 27, IDL cleared. The entry ends at cycle 29 (TL0 F3).
;   LJMP 31 (F5), INC 32 (F6), MOV 41h,TL0 34 (41h = F6, TL0 F8), RETI 36
;   (FA), MOV 30h,TL0 38 (30h = FA), MOV 31h,40h 40 (31h = 01): DONE at 40.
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
