; Serial mode 1 clocked by timer 2 (8052) for both directions: RCLK and
; TCLK set, RCAP2 = FFDC. Timer 2 counts at half the oscillator, 6 a machine
; cycle, and overflows every 36 counts (6 cycles); 16 overflows a bit: 96
; cycles, 9600 baud at 11.0592 MHz. Every byte received is sent back.
        .org 0
        mov rcap2h, #0ffh
        mov rcap2l, #0dch
        mov th2, #0ffh
        mov tl2, #0dch
        mov t2con, #34h         ; RCLK, TCLK, TR2
        mov scon, #50h          ; mode 1, REN
loop:   jnb ri, loop
        mov a, sbuf
        clr ri
        mov sbuf, a
sent:   jnb ti, sent
        clr ti
        sjmp loop
