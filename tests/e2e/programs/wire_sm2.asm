; Serial mode 3 with SM2 = 1 at 9600 baud (11.0592 MHz, timer 1 in mode 2,
; TH1 = FD, SMOD = 0): only frames whose ninth bit is 1 are received (as an
; address byte of a multiprocessor bus); each one is kept from 30h on.
        .org 0
        mov tmod, #20h
        mov th1, #0fdh
        mov tl1, #0fdh
        setb tr1
        mov scon, #0f0h         ; mode 3, SM2, REN
        mov r0, #30h
wait:   jnb ri, wait
        mov a, sbuf
        clr ri
        mov @r0, a
        inc r0
        sjmp wait
