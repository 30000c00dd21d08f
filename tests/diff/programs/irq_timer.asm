; Timer 0 overflows (mode 2, auto-reload from F0: one every 16 counts)
; interrupting a counted loop: three entries, the last one from the loop's
; final DJNZ. IRAM 30 counts the entries, 31 and 32 keep TL0 and TCON.
; diff: tavro TL0=F3 IRAM31=F3 CYCLES=+3
; why: TAVRO advances the timers after each instruction by its cycles and
; why: enters an interrupt after that, so the 2 cycles of an entry are counted
; why: in CYCLES but not by the timers. Timer 0 counts SETB TR0 (1), MOV R7 (1),
; why: 20 DJNZ (40) and three passes of the routine (INC 1 + RETI 2), not the
; why: CLR TR0 that stops it: 51 counts from F0, three overflows (at 16, 32
; why: and 48, the last in the final DJNZ), TL0 = F3. s51 counts 1 cycle per
; why: entry, in CYCLES and in the timer (F6); CYCLES: 3 entries of 2 cycles
; why: where s51 has 1.
        .org    0
        ljmp    start
        .org    0x0b
        inc     0x30
        reti
        .org    0x30
start:  mov     tmod, #0x02
        mov     th0, #0xf0
        mov     tl0, #0xf0
        mov     ie, #0x82
        setb    tr0
        mov     r7, #20
loop:   djnz    r7, loop
        clr     tr0
        clr     ea
        mov     0x31, tl0
        mov     0x32, tcon
done:   sjmp    done
