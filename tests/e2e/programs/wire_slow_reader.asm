; Serial mode 1 at 9600 baud (11.0592 MHz, timer 1 in mode 2, TH1 = FD,
; SMOD = 0): each received byte is kept from 30h on, but RI is cleared only
; some 2000 machine cycles later, two frames' time: bytes that arrive
; meanwhile find RI set and are lost.
        .org 0
        mov tmod, #20h
        mov th1, #0fdh
        mov tl1, #0fdh
        setb tr1
        mov scon, #50h          ; mode 1, REN
        mov r0, #30h
wait:   jnb ri, wait
        mov a, sbuf
        mov @r0, a
        inc r0
        mov r6, #4
slow:   mov r5, #250
sdly:   djnz r5, sdly           ; 500 cycles
        djnz r6, slow           ; 4 x 503
        clr ri
        sjmp wait
