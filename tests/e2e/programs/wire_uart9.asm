; Serial mode 3 (9 data bits) at 9600 baud (11.0592 MHz, timer 1 in mode 2,
; TH1 = FD, SMOD = 0). Each byte received is kept from 30h on with its ninth
; bit (RB8) after it, and sent back with that bit as TB8.
        .org 0
        mov tmod, #20h
        mov th1, #0fdh
        mov tl1, #0fdh
        setb tr1
        mov scon, #0d0h         ; mode 3, REN
        mov r0, #30h
wait:   jnb ri, wait
        mov a, sbuf
        mov c, rb8
        clr ri
        mov @r0, a
        inc r0
        mov tb8, c
        mov sbuf, a
        clr a
        mov acc.0, c
        mov @r0, a
        inc r0
sent:   jnb ti, sent
        clr ti
        sjmp wait
