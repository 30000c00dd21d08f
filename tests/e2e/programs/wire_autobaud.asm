; Finds the terminal's bit rate from a space character on RxD, as ROM
; monitors do, then greets and echoes through the serial port (mode 1).
; Crystal 11.0592 MHz: one bit of B baud lasts 921600 / B machine cycles.
;
; A space (20h) on the line is low for the start bit and data bits 0 to 4,
; six bit times, then high. Each pass of the counting loop below takes 24
; cycles, so the low time gives n = 6 * bit / 24 = bit / 4 passes (within
; one). Timer 1 in mode 2 with SMOD = 1 gives a bit of 16 * (256 - TH1)
; cycles, so 256 - TH1 = bit / 16 = n / 4: TH1 = -((n + 2) / 4), rounded.
; 9600 baud: bit 96, n = 24, TH1 = -6 (FA); 2400: n = 96, TH1 = -24 (E8).
        .org 0
        mov sp, #60h
fall:   jb p3.0, fall           ; wait for the start bit
        mov r7, #0
count:  mov r6, #10             ; 1
cdly:   djnz r6, cdly           ; 20
        inc r7                  ; 1
        jnb p3.0, count         ; 2: 24 cycles a pass while RxD is low
        mov a, r7
        add a, #2
        rr a
        rr a
        anl a, #3fh             ; (n + 2) / 4
        cpl a
        inc a                   ; its negative
        mov th1, a
        mov tl1, a
        mov tmod, #20h
        orl pcon, #80h          ; SMOD = 1
        setb tr1
        ; Let the rest of the space pass (three bits, less than n passes
        ; of 24 cycles) before the receiver looks at the line.
rest:   mov r6, #10
rdly:   djnz r6, rdly
        djnz r7, rest
        mov scon, #50h          ; mode 1, REN
        mov dptr, #hello
greet:  clr a
        movc a, @a+dptr
        jz echo
        mov sbuf, a
gwait:  jnb ti, gwait
        clr ti
        inc dptr
        sjmp greet
echo:   jnb ri, echo
        mov a, sbuf
        clr ri
        mov sbuf, a
ewait:  jnb ti, ewait
        clr ti
        sjmp echo
hello:  .db "READY", 13, 10, 0
