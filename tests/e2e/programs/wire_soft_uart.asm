; Software UART at 10000 baud with a 12 MHz crystal: one bit is 100 machine
; cycles. Each byte is received by timing P3.0, kept from 30h on and sent
; back by writing P3.1. The serial port itself stays off (SCON = 00).
;
; Receive: the JB that first reads RxD low starts at cycle P; the start bit
; began in the 2 cycles before it. Data bit j is read by MOV C,P3.0 at
; P + 150 + 100j, half a bit into it. The last DJNZ R7 ends at P + 950, in
; the middle of the stop bit.
; Send: CLR P3.1 ends at T = P + 953 (the start bit falls there); data bit k
; is on TxD from T + 100 (k + 1) (MOV P3.1,C ends there), the stop bit from
; T + 900; then polling again from T + 900.
        .org 0
        mov sp, #60h            ; 2
        mov r0, #30h            ; 1
poll:   jb p3.0, poll           ; 2: starts at P when it reads 0
        mov r7, #8              ; 1  (ends P + 3)
        mov r6, #73             ; 1  (P + 4)
rdly:   djnz r6, rdly           ; 146 (P + 150)
rbit:   mov c, p3.0             ; 1: reads at P + 150 + 100j
        rrc a                   ; 1
        nop                     ; 1
        mov r6, #47             ; 1
rwait:  djnz r6, rwait          ; 94
        djnz r7, rbit           ; 2: 100 a bit
        mov @r0, a              ; 1  (P + 951)
        inc r0                  ; 1  (P + 952)
        clr p3.1                ; 1: the start bit from T = P + 953
        mov r7, #8              ; 1
        nop                     ; 1
        mov r6, #47             ; 1
tdly:   djnz r6, tdly           ; 94
tbit:   rrc a                   ; 1
        mov p3.1, c             ; 2: bit k from T + 100 (k + 1)
        mov r6, #47             ; 1
twait:  djnz r6, twait          ; 94
        djnz r7, tbit           ; 2: 100 a bit
        nop                     ; 1
        nop                     ; 1
        setb p3.1               ; 1: the stop bit from T + 900
        sjmp poll               ; 2
