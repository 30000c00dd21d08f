; Sends "ONMLKJIHGFEDCBA" LF over and over, as fast as serial mode 2 with
; SMOD = 1 goes (a frame every 32 machine cycles or so).
        .org 0
        mov scon, #80h
        orl pcon, #80h
loop:   mov r7, #15
line:   mov a, r7
        add a, #41h
        acall putc
        djnz r7, line
        mov a, #10
        acall putc
        sjmp loop
putc:   mov sbuf, a
sent:   jnb ti, sent
        clr ti
        ret
