; SP, DPL, DPH, ACC, B and PSW read and written as direct addresses, as bits
; and through the stack, P set by PSW writes and kept by rotations, the
; registers of another bank, MUL and DIV writing B, and timer 0 counting
; and read on the way: runs of plain instructions with these in them.
; Ends at done (SJMP $).
        .org    0
        mov     tmod, #0x01
        mov     tl0, #0x00
        mov     th0, #0x00
        setb    tr0
        mov     r7, #60
loop:   mov     a, r7
        mov     b, #7
        mul     ab
        mov     0x30, b
        xch     a, b
        mov     dpl, a
        mov     dph, b
        inc     dptr
        mov     a, dph
        add     a, dpl
        mov     psw, #0x01      ; P set by the write, ACC unchanged
        rl      a               ; a rotation keeps P as it is
        mov     0x31, psw
        mov     c, 0xd0         ; P as a bit
        mov     0x00, c
        inc     a               ; P follows ACC again
        jnb     0xd0, even
        inc     0x33
even:   push    psw
        push    acc
        push    b
        push    dpl
        mov     psw, #0x18      ; bank 3
        mov     r0, a
        mov     r1, sp
        pop     b
        pop     acc
        pop     dph
        pop     0x34
        setb    0xd0            ; the P bit written
        mov     0x35, psw
        cpl     0xd7            ; CY as a bit
        xrl     psw, #0x20      ; F0
        orl     a, psw
        mov     0x36, a
        mov     0x37, tl0
        mov     a, th0
        add     a, tl0
        mov     b, #3
        div     ab
        inc     b
        dec     dpl
        mov     b, acc
        xch     a, 0xf0
        cjne    a, b, differ
        inc     0x38
differ: inc     sp
        dec     sp
        mov     a, sp
        add     a, r0
        mov     0x39, a
        anl     psw, #0x07      ; bank 0 again
        djnz    r7, loop
done:   sjmp    done
