; Timer 0 in mode 2 with reload 00 interrupts every 256 machine cycles while
; the main loop waits for 100 entries: the rate of a timer interrupt. An
; entry's 2 cycles are counted by the timer, so 100 periods end after
; 25,600 cycles of the timer, entries included.
; diff: tavro TL0=08 IRAM31=08 IRAM08=3E CYCLES=-2
; why: Both count the 100th overflow at timer count 25600 (the rate agrees).
; why: TAVRO's timer counts the SETB TR0 that starts it (s51 counts an
; why: instruction's cycles before it runs), so it overflows at cycle 25610,
; why: at the end of the loop's CJNE: the last entry returns to 003E. s51's
; why: 1-cycle entries shift the loop's phase: its last overflow comes at
; why: cycle 25611, 2 cycles before the end of a MOV A, and its entry returns
; why: to 0040. Then entry 2 (TAVRO; s51 1), INC 1, RETI 2, MOV A 1, CJNE 2
; why: and CLR TR0 (counted by s51 only): TL0 = 08 (s51 0A). CYCLES: 25610 +
; why: 8 + CLR 1 + MOV 2 = 25621, s51 25613 + 7 + 1 + 2 = 25623.
        .org    0
        ljmp    start
        .org    0x0b
        inc     0x30
        reti
        .org    0x30
start:  mov     tmod, #0x02
        mov     th0, #0x00
        mov     tl0, #0x00
        mov     ie, #0x82
        setb    tr0
wait:   mov     a, 0x30
        cjne    a, #100, wait
        clr     tr0
        mov     0x31, tl0
done:   sjmp    done
