; Sending in serial modes 0, 2 and 1: TI after the frame, counted in poll
; passes (INC Rn 1 cycle + JNB TI 2 cycles), and the serial interrupt it raises.
; diff: tavro IRAM03=12 CYCLES=+25
; why: A mode 2 frame lasts 54 machine cycles in TAVRO (SMOD 0), counted from
; why: the SBUF write's own 2 cycles on: 52 left after MOV SBUF, 17 passes
; why: of 3 cycles leave 1, and the INC of pass 18 ends the frame, so JNB
; why: sees TI at once (R3 = 12). s51 ends the frame after 10 passes. CYCLES:
; why: 8 passes more (24) and one interrupt entry of 2 cycles where s51 has 1.
; diff: tavro TL1=F1
; why: Timer 1 (mode 2, reload F0) counts 2 more than in s51: the SETB TR1
; why: that starts it (s51 counts an instruction's cycles before it runs,
; why: with TR1 still clear) and the serial interrupt's entry, 2 cycles
; why: where s51 has 1. s51's FF, 2 counts on, wraps to F1.
; diff: tavro SBUF_OUT=99 SBUF_IN=FF
; why: TAVRO keeps the last byte sent (99) apart from the receive buffer,
; why: which holds its reset value FF as nothing was received.
        .org    0
        ljmp    start
        .org    0x23
        inc     0x34
        clr     ti
        reti
        .org    0x30
start:  ; ---- mode 0, shift register: 8 bits at one per machine cycle
        mov     scon, #0x00
        mov     sbuf, #0x55
w0:     inc     r2
        jnb     ti, w0
        mov     0x30, scon
        clr     ti
        ; ---- mode 2, 9 bits at fosc/64 (SMOD 0)
        mov     scon, #0x88             ; mode 2, TB8
        mov     sbuf, #0xaa
w2:     inc     r3
        jnb     ti, w2
        mov     0x31, scon
        clr     ti
        ; ---- mode 1, timer 1 in mode 2 as the baud clock
        mov     tmod, #0x20
        mov     th1, #0xf0
        mov     tl1, #0xf0
        setb    tr1
        mov     scon, #0x40
        mov     sbuf, #0x3c
w1:     inc     r4
        cjne    r4, #0, w1b
        inc     r5
w1b:    jnb     ti, w1
        mov     0x32, scon
        clr     ti
        ; ---- mode 0 again, with the serial interrupt
        mov     scon, #0x00
        mov     ie, #0x90               ; EA ES
        mov     sbuf, #0x99
wi:     inc     r6
        mov     a, 0x34
        jz      wi
        mov     0x33, scon
        clr     ea
done:   sjmp    done
