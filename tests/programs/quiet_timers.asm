; Timers 0 and 1 read inside runs of plain instructions at every phase of
; their count: in modes 0, 1, 2 and 3, gated by P3.2 and P3.3 (the gate
; opened and closed on the way), as counters, written and read-modified-
; written (a reload inside a run), with both timer interrupts on and their
; routines reading the timers too. Every value read goes into a checksum
; (30h, 31h) and a ring of samples (40h..5Fh); the routines count into
; 32h..37h. Ends at done (SJMP $).
        .org    0
        ljmp    main
        .org    0x0b
        ljmp    isr0
        .org    0x1b
        ljmp    isr1

        .org    0x30
main:   mov     sp, #0x60
        mov     r0, #0x40       ; the ring of samples
        mov     r6, #0          ; the phase
        mov     dptr, #table
        setb    et0
        setb    et1
        setb    ea
cfg:    clr     tr0
        clr     tr1
        clr     a
        movc    a, @a+dptr
        cjne    a, #0xee, cfg1
done:   sjmp    done
cfg1:   mov     tmod, a
        inc     dptr
        clr     a
        movc    a, @a+dptr
        mov     p3, a           ; the gate pins
        inc     dptr
        clr     a
        movc    a, @a+dptr
        mov     tl0, a
        inc     dptr
        clr     a
        movc    a, @a+dptr
        mov     th0, a
        inc     dptr
        mov     tl1, #0x00
        mov     th1, #0x90
        setb    tr0
        setb    tr1
        mov     r7, #250
pass:   inc     r6
        ; 1 to 8 DJNZ (2 cycles each), one NOP on odd phases and a MUL on
        ; every second pair: the reads fall on every cycle of the count
        mov     a, r6
        anl     a, #7
        inc     a
        mov     r4, a
delay:  djnz    r4, delay
        mov     a, r6
        jnb     acc.0, even1
        nop
even1:  jnb     acc.1, even2
        mul     ab
even2:  mov     a, tl0
        xrl     0x30, a
        add     a, 0x31
        mov     0x31, a
        mov     @r0, a
        inc     r0
        mov     a, th0
        xrl     0x30, a
        mov     @r0, a
        inc     r0
        mov     a, tl1
        add     a, 0x31
        mov     0x31, a
        mov     a, th1
        xrl     0x30, a
        mov     a, tcon
        xrl     0x30, a
        mov     c, tf0          ; a flag read as a bit
        addc    a, 0x31
        mov     0x31, a
        cjne    r0, #0x60, ring
        mov     r0, #0x40
ring:   mov     a, r6
        anl     a, #0x0f
        jnz     nowrite
        mov     a, #0xfd
        xch     a, tl0          ; read and written: counted from the new value
        xrl     0x30, a
nowrite:
        mov     a, r6
        anl     a, #0x1f
        cjne    a, #0x07, nodjnz
        djnz    th1, nodjnz     ; a read-modify-write of a timer register
nodjnz: cjne    a, #0x13, nogate
        cpl     p3.2            ; opens or closes the gate of timer 0
        cpl     p3.3
nogate: push    tl1
        pop     acc
        add     a, 0x31
        mov     0x31, a
        inc     th0             ; another read-modify-write
        djnz    r7, more
        ljmp    cfg
more:   ljmp    pass

isr0:   push    acc
        push    psw
        mov     a, tl0
        xrl     0x32, a
        mov     a, th1
        add     a, 0x33
        mov     0x33, a
        inc     0x34
        pop     psw
        pop     acc
        reti

isr1:   push    acc
        push    psw
        mov     a, tl1
        xrl     0x35, a
        mov     a, th0
        add     a, 0x36
        mov     0x36, a
        inc     0x37
        pop     psw
        pop     acc
        reti

        ; TMOD, P3, TL0, TH0 of each configuration; EE ends the table
table:  .db     0x11, 0xff, 0x10, 0xf0  ; both in mode 1
        .db     0x00, 0xff, 0xf0, 0xfe  ; both in mode 0, TL0 above 1F
        .db     0x22, 0xff, 0x10, 0xc0  ; both in mode 2, reloads C0 and 90
        .db     0x21, 0xff, 0x00, 0xff  ; timer 0 in mode 1, timer 1 in mode 2
        .db     0x99, 0xfb, 0x00, 0xff  ; both gated, INT0 low: timer 0 waits
        .db     0x8a, 0xf7, 0x80, 0x80  ; both gated, INT1 low: timer 1 waits
        .db     0x03, 0xff, 0x80, 0x80  ; timer 0 in mode 3, timer 1 in mode 0
        .db     0x32, 0xff, 0x40, 0x40  ; timer 1 in mode 3 holds, timer 0 in mode 2
        .db     0x15, 0xff, 0x00, 0xff  ; timer 0 counts its pin
        .db     0x51, 0xff, 0x00, 0xff  ; timer 1 counts its pin
        .db     0xee
