; Serial echo: every byte received in mode 1 is sent back unchanged.
; Timer 1 in mode 2 with TH1 = FE and SMOD = 1: a frame is 160 overflows,
; one every 2 machine cycles, so 320 cycles.
        .org 0
        mov tmod, #20h
        mov th1, #0feh
        mov tl1, #0feh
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
