; Demo program: timer 0 interrupt ticks, serial output, a port that counts.
;
; Timer 0 (mode 2, auto-reload) interrupts every 200 machine cycles; the
; routine counts ticks in R7 of bank 1 and every 250 ticks steps P1.
; The main loop sends "HELLO 8051" and CR LF over the serial port (mode 1,
; timer 1 in mode 2 as the baud-rate generator, 9600 Bd at 11.0592 MHz)
; and keeps a checksum of the sent bytes at 30h.

        .org    0000h
        ljmp    start

        .org    000Bh
        ljmp    tick

        .org    0030h
start:  mov     sp, #5Fh
        mov     tmod, #22h          ; timer 1 mode 2, timer 0 mode 2
        mov     th0, #38h           ; 256 - 200
        mov     tl0, #38h
        mov     th1, #0FDh          ; 9600 Bd at 11.0592 MHz
        mov     tl1, #0FDh
        mov     scon, #50h          ; mode 1, receiver on
        mov     30h, #0
        mov     p1, #0
        setb    tr1
        setb    tr0
        setb    et0
        setb    ea

again:  mov     dptr, #text
next:   clr     a
        movc    a, @a+dptr
        jz      again
        acall   send
        inc     dptr
        sjmp    next

; Sends A and adds it to the checksum.
send:   mov     sbuf, a
        add     a, 30h
        mov     30h, a
wait:   jnb     ti, wait
        clr     ti
        ret

; Timer 0 tick: bank 1 keeps the count.
tick:   push    psw
        setb    rs0
        inc     r7
        cjne    r7, #250, done
        mov     r7, #0
        inc     p1
done:   pop     psw
        reti

text:   .db     "HELLO 8051", 13, 10, 0
