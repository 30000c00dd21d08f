; The receiver's start-bit check, driven through the P3.0 latch (the pin is
; the line AND the latch). Mode 1, timer 1 in mode 2 with TH1 = FF and
; SMOD = 1: the receiver's clock ticks every machine cycle, a bit is 16.
; A low of 3 cycles is a glitch (samples 7, 8 and 9 after the fall read
; high): nothing is received. A low of 200 cycles is a frame of 00h with a
; stop bit of 0: received with RB8 = 0. SCON is kept after each at 30h and
; 31h, SBUF at 32h.
        .org 0
        mov tmod, #20h
        mov th1, #0ffh
        mov tl1, #0ffh
        orl pcon, #80h
        setb tr1
        mov scon, #50h          ; mode 1, REN
        clr p3.0                ; low for CLR, NOP, NOP
        nop
        nop
        setb p3.0
        mov r7, #50
g1:     djnz r7, g1             ; 100 cycles
        mov 30h, scon
        clr p3.0                ; low for 200 cycles and more
        mov r7, #100
g2:     djnz r7, g2
        setb p3.0
        mov 31h, scon
        mov 32h, sbuf
done:   sjmp done
