; Timer 0 interrupts taken and refused inside quiet stretches: at the high
; level from the main loop and nested in a low routine, refusing a high one,
; refused at the same level, raised again in the entry's own cycles and
; right after each RETI, and with the stack at the top of the lower IRAM (the pushes reach 7F,
; then 80: upper IRAM on an 8052, a report on an 8051).
; Results: 40h timer-0 entries, 41h SP in the timer-0 routine, 42h TCON at
; the vector, 43h external-1 entries, 44h timer-0 entries seen by the
; external-1 routine, 45h phase (1, 6, 2 to 5).
        .org    0
        ljmp    start
        .org    0x0b
        mov     0x42, 0x88      ; TCON, before anything clears TF0
        ljmp    t0_isr
        .org    0x13
        ljmp    ex1_isr

        .org    0x30
start:  mov     sp, #0x5f
        mov     tmod, #0x02     ; timer 0 mode 2, an overflow every 100 cycles
        mov     th0, #0x9c
        mov     tl0, #0x9c
        mov     ip, #0x02       ; PT0: timer 0 high
        mov     ie, #0x86       ; EA, EX1, ET0
        setb    tr0
; 1: timer 0 high, from the main loop and nested in the external-1 routine
        mov     0x45, #1
        mov     r7, #6
ph1:     setb    ie1
        mov     r6, #200
ph1w:    djnz    r6, ph1w
        djnz    r7, ph1
; 6: timer 0 high from the main loop, raising external 1, high too: lost
        mov     0x45, #6
        mov     ip, #0x06
        mov     r5, 0x40
        inc     r5
        inc     r5
        inc     r5
ph6:    mov     a, 0x40
        xrl     a, r5
        jnz     ph6
; 2: timer 0 low, refused while the external-1 routine runs
        mov     0x45, #2
        mov     ip, #0
        mov     r7, #6
ph2:     setb    ie1
        mov     r6, #200
ph2w:    djnz    r6, ph2w
        djnz    r7, ph2
; 3: an overflow every cycle: TF0 again in each entry and after each RETI
        mov     0x45, #3
        mov     th0, #0xff
        mov     r6, #100
ph3:     djnz    r6, ph3
; 4: the stack near the top: pushes up to 7F, then past it
        mov     0x45, #4
        mov     th0, #0x9c
        mov     sp, #0x7d
        mov     r5, 0x40
ph4:     mov     a, 0x40
        xrl     a, r5
        jz      ph4
        mov     0x45, #5
        mov     sp, #0x7e
ph5:     sjmp    ph5              ; the routine leaves from 80 to finish
finish: clr     ea
        clr     tr0
done:   sjmp    done

t0_isr: inc     0x40
        mov     0x41, sp
        mov     r3, 0x45
        cjne    r3, #6, t0_sp
        setb    ie1
t0_sp:
        mov     r3, sp
        cjne    r3, #0x80, t0_ret
        mov     sp, #0x5f       ; the stack went past 7F: no return from there
        ljmp    finish
t0_ret: reti

ex1_isr:
        inc     0x43
        mov     r4, #250
ex1w:   djnz    r4, ex1w
        mov     0x44, 0x40
        reti
