; IDLE mode (PCON.IDL) ended by a timer 0 interrupt: the wait lasts until the
; overflow, the routine runs and the program goes on after the ORL PCON.
; diff: tavro PCON=70 TL0=0C TH0=00 IRAM08=51 CYCLES=27
; diff: tavro IRAM30=01 IRAM31=02 IRAM32=70 IRAM33=08 IRAM34=70
; why: s51 0.6.4 does not stop for IDL (it runs on with PCON 71 and timer 0
; why: never overflows), so every value here is TAVRO's own. Timer 0 counts
; why: SETB TR0 (FF80 -> FF81). The IDLE wait repeats the 2 cycles of the ORL
; why: that set IDL until timer 0 overflows: 64 passes, FF81 -> 0001, TF0,
; why: IDL cleared. The wait adds nothing to CYCLES. The entry (TF0 cleared,
; why: return address 0051 at 08) adds 2 cycles that the timer does not count;
; why: then INC (TL0 02), MOV 31,TL0 reads 02, MOV 32,PCON reads 70, RETI
; why: (08), MOV 33,TL0 reads 08, MOV 34,PCON 70, CLR TR0 stops it at 0C.
; why: CYCLES: LJMP 2, four MOV 8, SETB 1, ORL 2, entry 2, routine 7, three
; why: instructions 5 = 27.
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
