; IDLE mode (PCON.IDL) ended by a timer 0 interrupt: the wait lasts until the
; overflow, the routine runs and the program goes on after the ORL PCON.
; diff: tavro PCON=70 TL0=0E TH0=00 IRAM08=51 CYCLES=153
; diff: tavro IRAM30=01 IRAM31=04 IRAM32=70 IRAM33=0A IRAM34=70
; why: s51 0.6.4 does not stop for IDL (it runs on with PCON 71 and timer 0
; why: never overflows), so every value here is TAVRO's own. Timer 0 counts
; why: SETB TR0 (FF80 -> FF81). The IDLE wait repeats the 2 cycles of the ORL
; why: that set IDL until timer 0 overflows: 64 passes, FF81 -> 0001, TF0,
; why: IDL cleared; the 63 passes after the ORL's own add 126 cycles. The
; why: entry (TF0 cleared, return address 0051 at 08) adds 2 cycles, counted
; why: by the timer too (0003); then INC (TL0 04), MOV 31,TL0 reads 04, MOV
; why: 32,PCON reads 70, RETI (0A), MOV 33,TL0 reads 0A, MOV 34,PCON 70, CLR
; why: TR0 stops it at 0E. CYCLES: LJMP 2, four MOV 8, SETB 1, ORL 2, wait
; why: 126, entry 2, routine 7, three instructions 5 = 153.
        .org    0
        ljmp    start
        .org    0x0b
        inc     0x30
        mov     0x31, tl0
        mov     0x32, pcon
        reti
        .org    0x40
start:  mov     tmod, #0x01
        mov     th0, #0xff
        mov     tl0, #0x80
        mov     ie, #0x82
        setb    tr0
        orl     pcon, #0x01
        mov     0x33, tl0
        mov     0x34, pcon
        clr     tr0
done:   sjmp    done
