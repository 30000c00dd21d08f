; Serial echo: every byte received in mode 1 is sent back unchanged.
; Timer 1 in mode 2 with TH1 = FF and SMOD = 1: one frame is 160 cycles.
        .org 0
        mov tmod, #20h
        mov th1, #0ffh
        mov tl1, #0ffh
        orl pcon, #80h
        setb tr1
        mov scon, #50h
loop:   jnb ri, loop
        mov a, sbuf
        clr ri
        mov sbuf, a
sent:   jnb ti, sent
        clr ti
        sjmp loop
