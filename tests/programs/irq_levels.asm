; Interrupts at both levels with nesting. Timer 0 (low) interrupts the main
; loop; its routine raises IE0, whose high-level routine is entered nested
; inside it. Requests that cannot be taken are lost: TF0 raised again inside
; the timer-0 routine (same level), TF1 raised inside it (same level) and
; inside the high-level routine (lower level, reported). So the timer-1
; routine never runs.
; Results: 40h timer-0 entries (3), 41h SP in the timer-0 routine (61h),
; 43h external-0 entries (3), 44h SP in the external-0 routine (63h),
; 45h timer-1 entries (0).
        .org    0
        ljmp    start
        .org    0x03
        ljmp    ex0_isr
        .org    0x0b
        ljmp    t0_isr
        .org    0x1b
        ljmp    t1_isr

        .org    0x30
start:  mov     sp, #0x5f
        mov     ip, #0x01       ; PX0: external 0 high
        mov     tmod, #0x02     ; timer 0 mode 2, an overflow every 256 cycles
        mov     th0, #0
        mov     tl0, #0xf0
        mov     ie, #0x8b       ; EA, ET1, ET0, EX0
        setb    tr0
main:   mov     a, 0x40
        cjne    a, #3, main
        clr     ea
        clr     tr0
done:   sjmp    done

t0_isr: inc     0x40
        mov     0x41, sp
        setb    ie0             ; taken right after this instruction, nested
        setb    tf0             ; same level: refused, flag lost
        setb    tf1             ; same level: refused, flag lost
        reti

ex0_isr:
        inc     0x43
        mov     0x44, sp
        setb    tf1             ; lower level: reported, flag lost
        reti

t1_isr: inc     0x45
        reti
