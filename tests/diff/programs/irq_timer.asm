; Timer 0 overflows (mode 2, auto-reload from F0: one every 16 counts)
; interrupting a counted loop: three entries, the last one from the loop's
; final DJNZ. IRAM 30 counts the entries, 31 and 32 keep TL0 and TCON.
; diff: tavro TL0=F9 IRAM31=F9 IRAM08=40 CYCLES=+3
; why: An interrupt entry takes 2 machine cycles, counted in CYCLES and by
; why: the timers as on the chip; s51 counts 1. Timer 0 counts SETB TR0 (1),
; why: MOV R7 (1), 20 DJNZ (40), three entries (6) and three passes of the
; why: routine (INC 1 + RETI 2), not the CLR TR0 that stops it: 57 counts
; why: from F0, TL0 = F9. The overflows come at counts 16 (after DJNZ 7),
; why: 32 (DJNZ 13) and 48 (DJNZ 18), so the last entry returns into the
; why: loop: return address 0040 (IRAM 08 = 40; s51, its entries shorter,
; why: takes the last one from the final DJNZ: 42). CYCLES: 3 entries of 2
; why: cycles where s51 has 1.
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
