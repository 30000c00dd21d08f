; ANL, ORL and XRL in all six forms (A,#data  A,direct  A,@Ri  A,Rn
; direct,A  direct,#data), CLR A, CPL A, RL, RR, RLC, RRC and SWAP. Each
; result is logged to XDATA as (ACC, PSW): the logic operations change only
; P, the rotates through carry change CY and P, RL and RR nothing.
; diff: xdata 0000:006F
        .org    0
        mov     dptr, #0
        mov     r0, #0x41
        mov     r1, #0x42
        mov     0x40, #0x0f
        mov     0x41, #0x3c
        mov     0x42, #0xa5
        mov     r2, #0x01
        mov     r3, #0x80
        mov     r4, #0xff
        mov     r5, #0x00
        mov     r6, #0x5a
        mov     r7, #0x77
        mov     psw, #0xc4      ; CY AC OV set: the logic operations keep them
        ; ---- ANL
        mov     a, #0xf3
        anl     a, #0x3e        ; 32
        lcall   log
        mov     a, #0xff
        anl     a, 0x40         ; 0F
        lcall   log
        mov     b, #0x81
        mov     a, #0xc1
        anl     a, b            ; 81
        lcall   log
        mov     a, #0xff
        anl     a, @r0          ; 3C
        lcall   log
        mov     a, #0x0f
        anl     a, @r1          ; 05
        lcall   log
        mov     a, #0xff
        anl     a, r0
        lcall   log
        mov     a, #0xff
        anl     a, r1
        lcall   log
        mov     a, #0xff
        anl     a, r2
        lcall   log
        mov     a, #0xff
        anl     a, r3
        lcall   log
        mov     a, #0x5a
        anl     a, r4
        lcall   log
        mov     a, #0xff
        anl     a, r5
        lcall   log
        mov     a, #0xf0
        anl     a, r6
        lcall   log
        mov     a, #0x0f
        anl     a, r7
        lcall   log
        mov     0x43, #0xee
        mov     a, #0x3b
        anl     0x43, a         ; 2A
        mov     0x44, #0xff
        anl     0x44, #0x96     ; 96
        mov     b, #0xf0
        anl     b, #0x3c        ; SFR: 30
        mov     0x45, b
        mov     a, #0xc7
        anl     acc, #0x7e      ; into ACC: 46, P recomputed
        lcall   log
        mov     a, #0xe7
        anl     acc, a          ; E7
        lcall   log
        ; ---- ORL
        mov     a, #0x10
        orl     a, #0x01        ; 11
        lcall   log
        mov     a, #0x80
        orl     a, 0x40         ; 8F
        lcall   log
        mov     a, #0x00
        orl     a, @r0
        lcall   log
        mov     a, #0x00
        orl     a, @r1
        lcall   log
        mov     a, #0x10
        orl     a, r0
        lcall   log
        mov     a, #0x00
        orl     a, r1
        lcall   log
        mov     a, #0x00
        orl     a, r2
        lcall   log
        mov     a, #0x01
        orl     a, r3
        lcall   log
        mov     a, #0x00
        orl     a, r4
        lcall   log
        mov     a, #0x00
        orl     a, r5
        lcall   log
        mov     a, #0x81
        orl     a, r6
        lcall   log
        mov     a, #0x08
        orl     a, r7
        lcall   log
        mov     0x46, #0x11
        mov     a, #0x22
        orl     0x46, a         ; 33
        mov     0x47, #0x40
        orl     0x47, #0x05     ; 45
        mov     b, #0x01
        orl     b, #0x80
        mov     0x48, b
        mov     a, #0x01
        orl     acc, #0x02      ; 03
        lcall   log
        ; ---- XRL
        mov     a, #0xff
        xrl     a, #0x0f        ; F0
        lcall   log
        mov     a, #0x0e
        xrl     a, 0x40         ; 01
        lcall   log
        mov     a, #0x3c
        xrl     a, @r0          ; 00
        lcall   log
        mov     a, #0xff
        xrl     a, @r1          ; 5A
        lcall   log
        mov     a, #0x40
        xrl     a, r0
        lcall   log
        mov     a, #0x40
        xrl     a, r1
        lcall   log
        mov     a, #0x00
        xrl     a, r2
        lcall   log
        mov     a, #0x80
        xrl     a, r3
        lcall   log
        mov     a, #0x0f
        xrl     a, r4
        lcall   log
        mov     a, #0x55
        xrl     a, r5
        lcall   log
        mov     a, #0xa5
        xrl     a, r6
        lcall   log
        mov     a, #0x77
        xrl     a, r7
        lcall   log
        mov     0x49, #0x96
        mov     a, #0x69
        xrl     0x49, a         ; FF
        mov     0x4a, #0xaa
        xrl     0x4a, #0xa0     ; 0A
        mov     a, #0x10
        xrl     acc, #0x11      ; 01
        lcall   log
        ; ---- CLR A, CPL A
        mov     a, #0x5b
        clr     a
        lcall   log
        mov     a, #0x5b
        cpl     a               ; A4
        lcall   log
        mov     a, #0x00
        cpl     a
        lcall   log
        ; ---- rotates: RL and RR change no flag, RLC and RRC CY and P
        mov     psw, #0x00
        mov     a, #0x81
        rl      a               ; 03
        lcall   log
        mov     a, #0x81
        rr      a               ; C0
        lcall   log
        mov     a, #0x80
        rl      a               ; 01: P stays as it was
        lcall   log
        clr     c
        mov     a, #0x81
        rlc     a               ; 02 CY
        lcall   log
        setb    c
        mov     a, #0x40
        rlc     a               ; 81
        lcall   log
        clr     c
        mov     a, #0x81
        rrc     a               ; 40 CY
        lcall   log
        setb    c
        mov     a, #0x02
        rrc     a               ; 81
        lcall   log
        setb    c
        mov     a, #0xff
        rlc     a               ; FF CY
        lcall   log
        ; ---- SWAP
        mov     a, #0x1e
        swap    a               ; E1
        lcall   log
        mov     a, #0x70
        swap    a
        lcall   log
        ; a 16-bit shift made of RLC, as compilers use it
        mov     r2, #0x12
        mov     r3, #0xb4
        mov     r4, #8
sh:     clr     c
        mov     a, r3
        rlc     a
        mov     r3, a
        mov     a, r2
        rlc     a
        mov     r2, a
        djnz    r4, sh
        mov     0x4b, r2
        mov     0x4c, r3
done:   sjmp    done

; Log ACC and PSW (as they were on the call) to XDATA at DPTR.
log:    push    psw
        movx    @dptr, a
        inc     dptr
        pop     acc
        movx    @dptr, a
        inc     dptr
        ret
