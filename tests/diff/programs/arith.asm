; ADD, ADDC, SUBB in every addressing form, INC, DEC, MUL, DIV and DA, with
; the flags after each operation. Every result is logged to XDATA 0000 on as
; the pair (ACC, PSW) by the subroutine log, so the dump shows each flag.
; diff: xdata 0000:009F
        .org    0
        mov     dptr, #0
        mov     r0, #0x41       ; @R0 operand
        mov     r1, #0x42       ; @R1 operand
        ; ---- ADD A,#data: carry, overflow, auxiliary carry, parity
        mov     a, #0x80
        add     a, #0x80        ; 00 CY OV
        lcall   log
        mov     a, #0x0f
        add     a, #0x01        ; 10 AC
        lcall   log
        mov     a, #0x7f
        add     a, #0x01        ; 80 AC OV
        lcall   log
        mov     a, #0xff
        add     a, #0x01        ; 00 CY AC
        lcall   log
        mov     a, #0x00
        add     a, #0x00        ; 00 nothing
        lcall   log
        mov     a, #0x88
        add     a, #0x88        ; 10 CY AC OV
        lcall   log
        mov     a, #0x35
        add     a, #0x41        ; 76, no flags, odd parity
        lcall   log
        setb    c
        mov     a, #0x10
        add     a, #0x10        ; carry in ignored: 20
        lcall   log
        ; ---- ADD A,direct (IRAM, B, ACC itself)
        mov     0x40, #0xc3
        mov     a, #0x5e
        add     a, 0x40         ; 21 CY AC
        lcall   log
        mov     b, #0x7a
        mov     a, #0x06
        add     a, b            ; 80 AC OV
        lcall   log
        mov     a, #0x91
        add     a, acc          ; 22 CY OV
        lcall   log
        ; ---- ADD A,@Ri
        mov     0x41, #0x9c
        mov     0x42, #0x64
        mov     a, #0x64
        add     a, @r0          ; 00 CY AC
        lcall   log
        mov     a, #0x1c
        add     a, @r1          ; 80 AC OV
        lcall   log
        ; ---- ADD A,Rn for every register
        mov     r2, #0x01
        mov     r3, #0x02
        mov     r4, #0x04
        mov     r5, #0x08
        mov     r6, #0x10
        mov     r7, #0x20
        mov     a, #0xf0
        add     a, r0           ; R0 = 41
        lcall   log
        mov     a, #0xf0
        add     a, r1
        lcall   log
        mov     a, #0xff
        add     a, r2
        lcall   log
        mov     a, #0xfe
        add     a, r3
        lcall   log
        mov     a, #0x7c
        add     a, r4
        lcall   log
        mov     a, #0x78
        add     a, r5
        lcall   log
        mov     a, #0x70
        add     a, r6
        lcall   log
        mov     a, #0xe0
        add     a, r7
        lcall   log
        ; ---- ADDC: the same forms, carry in 0 and 1
        clr     c
        mov     a, #0x7f
        addc    a, #0x00        ; 7F
        lcall   log
        setb    c
        mov     a, #0x7f
        addc    a, #0x00        ; 80 AC OV
        lcall   log
        setb    c
        mov     a, #0xff
        addc    a, #0xff        ; FF CY AC
        lcall   log
        setb    c
        mov     a, #0x0e
        addc    a, #0x01        ; 10 AC
        lcall   log
        setb    c
        mov     0x40, #0x80
        mov     a, #0x7f
        addc    a, 0x40         ; 00 CY AC
        lcall   log
        clr     c
        mov     a, #0x80
        addc    a, 0x40         ; 00 CY OV
        lcall   log
        setb    c
        mov     a, #0x63
        addc    a, @r0          ; 63 + 9C + 1 = 00 CY AC
        lcall   log
        setb    c
        mov     a, #0x1b
        addc    a, @r1          ; 1B + 64 + 1 = 80 AC OV
        lcall   log
        setb    c
        mov     a, #0x00
        addc    a, r0
        lcall   log
        setb    c
        mov     a, #0x0f
        addc    a, r1
        lcall   log
        setb    c
        mov     a, #0xfe
        addc    a, r2
        lcall   log
        clr     c
        mov     a, #0xfe
        addc    a, r3
        lcall   log
        setb    c
        mov     a, #0x7b
        addc    a, r4
        lcall   log
        setb    c
        mov     a, #0x07
        addc    a, r5
        lcall   log
        setb    c
        mov     a, #0x6f
        addc    a, r6
        lcall   log
        setb    c
        mov     a, #0xdf
        addc    a, r7
        lcall   log
        ; ---- SUBB: borrow, auxiliary borrow, overflow
        clr     c
        mov     a, #0x00
        subb    a, #0x01        ; FF CY AC
        lcall   log
        clr     c
        mov     a, #0x80
        subb    a, #0x01        ; 7F AC OV
        lcall   log
        setb    c
        mov     a, #0x80
        subb    a, #0x00        ; 7F AC OV
        lcall   log
        setb    c
        mov     a, #0x00
        subb    a, #0xff        ; 00 CY AC
        lcall   log
        clr     c
        mov     a, #0x7f
        subb    a, #0xff        ; 80 CY AC OV
        lcall   log
        clr     c
        mov     a, #0x55
        subb    a, #0x55        ; 00
        lcall   log
        clr     c
        mov     a, #0x10
        subb    a, #0x01        ; 0F AC
        lcall   log
        setb    c
        mov     0x40, #0x30
        mov     a, #0x30
        subb    a, 0x40         ; FF CY AC
        lcall   log
        clr     c
        mov     a, #0xc9
        subb    a, @r0          ; C9 - 9C = 2D AC
        lcall   log
        setb    c
        mov     a, #0x20
        subb    a, @r1          ; 20 - 64 - 1 = BB CY AC
        lcall   log
        clr     c
        mov     a, #0x41
        subb    a, r0
        lcall   log
        setb    c
        mov     a, #0x42
        subb    a, r1
        lcall   log
        setb    c
        mov     a, #0x01
        subb    a, r2
        lcall   log
        clr     c
        mov     a, #0x01
        subb    a, r3
        lcall   log
        setb    c
        mov     a, #0x84
        subb    a, r4
        lcall   log
        clr     c
        mov     a, #0x88
        subb    a, r5
        lcall   log
        setb    c
        mov     a, #0x90
        subb    a, r6
        lcall   log
        clr     c
        mov     a, #0x1f
        subb    a, r7
        lcall   log
        ; ---- INC and DEC keep CY, AC and OV; INC A and DEC A change P
        setb    c
        mov     psw, #0xc4      ; CY AC OV set
        mov     a, #0xff
        inc     a               ; 00, flags kept
        lcall   log
        mov     psw, #0x00
        mov     a, #0x00
        dec     a               ; FF
        lcall   log
        mov     0x43, #0xff
        inc     0x43            ; direct
        mov     0x44, #0x00
        dec     0x44
        mov     b, #0x7f
        inc     b               ; SFR direct
        mov     a, #0x0e
        inc     acc             ; INC direct on ACC recomputes P
        lcall   log
        mov     a, #0x01
        dec     acc
        lcall   log
        mov     psw, #0x00
        inc     psw             ; 00 read, 01 written: P set until ACC changes
        mov     0x45, psw
        dec     psw             ; 01 -> 00
        mov     0x46, psw
        mov     0x41, #0x7f
        inc     @r0             ; @R0 = 41
        mov     0x42, #0x00
        dec     @r1             ; @R1 = 42
        inc     r0
        inc     r1
        inc     @r0             ; 42
        dec     @r1             ; 43
        dec     r0
        dec     r1
        inc     r2
        inc     r3
        inc     r4
        inc     r5
        dec     r6
        dec     r7
        mov     r6, #0xff
        inc     r6
        mov     r7, #0x00
        dec     r7
        mov     0x47, r0
        mov     0x48, r1
        mov     0x49, r2
        mov     0x4a, r3
        mov     0x4b, r4
        mov     0x4c, r5
        mov     0x4d, r6
        mov     0x4e, r7
        mov     0x4f, b
        ; the remaining register forms: INC @R1, DEC @R0, INC R7, DEC R2..R5
        inc     @r1             ; 42: 00 -> 01
        dec     @r0             ; 41: 80 -> 7F
        inc     r7
        dec     r2
        dec     r3
        dec     r4
        dec     r5
        mov     0x65, 0x41
        mov     0x66, 0x42
        mov     0x67, r7
        mov     0x68, r2
        mov     0x69, r3
        mov     0x6a, r4
        mov     0x6b, r5
        ; ---- MUL AB: OV when the product passes FF, CY always 0
        setb    c
        mov     a, #0x80
        mov     b, #0x02
        mul     ab              ; 0100: A 00 B 01 OV
        lcall   log
        mov     0x50, b
        mov     a, #0xff
        mov     b, #0xff
        mul     ab              ; FE01
        lcall   log
        mov     0x51, b
        setb    c
        mov     a, #0x0f
        mov     b, #0x11
        mul     ab              ; 00FF, OV 0
        lcall   log
        mov     0x52, b
        mov     a, #0x00
        mov     b, #0x37
        mul     ab
        lcall   log
        mov     0x53, b
        ; ---- DIV AB: quotient in A, remainder in B; B = 0 sets OV
        setb    c
        mov     a, #0xfb
        mov     b, #0x12
        div     ab              ; 0D rest 11
        lcall   log
        mov     0x54, b
        mov     a, #0xff
        mov     b, #0x01
        div     ab
        lcall   log
        mov     0x55, b
        mov     a, #0x05
        mov     b, #0x10
        div     ab              ; 00 rest 05
        lcall   log
        mov     0x56, b
        setb    c
        mov     a, #0xfb
        mov     b, #0x00
        div     ab              ; OV, A kept, B 00
        lcall   log
        mov     0x57, b
        ; ---- DA A after BCD additions
        mov     a, #0x99
        add     a, #0x99        ; 32 CY AC
        da      a               ; 98 CY
        lcall   log
        mov     a, #0x15
        add     a, #0x27        ; 3C
        da      a               ; 42
        lcall   log
        mov     a, #0x38
        add     a, #0x49        ; 81 AC
        da      a               ; 87
        lcall   log
        mov     a, #0x75
        add     a, #0x46        ; BB
        da      a               ; 21 CY
        lcall   log
        mov     a, #0x50
        add     a, #0x50        ; A0
        da      a               ; 00 CY
        lcall   log
        setb    c
        mov     a, #0x49
        addc    a, #0x50        ; 9A
        da      a               ; 00 CY
        lcall   log
        mov     psw, #0x80      ; CY set before DA: +60
        mov     a, #0x12
        da      a               ; 72 CY
        lcall   log
        mov     psw, #0x40      ; AC set before DA: +06
        mov     a, #0x12
        da      a               ; 18
        lcall   log
        mov     psw, #0x00
        mov     a, #0x9a
        da      a               ; A0 -> 00 CY
        lcall   log
        mov     psw, #0x00
        mov     a, #0xfa
        da      a               ; +06 passes FF: 00 CY, then +60: 60
        lcall   log
        ; ---- INC DPTR with carries into DPH and the 16-bit wrap
        mov     0x58, dpl
        mov     0x59, dph
        mov     dptr, #0x12ff
        inc     dptr
        mov     0x5a, dpl
        mov     0x5b, dph
        mov     dptr, #0xffff
        inc     dptr
        mov     0x5c, dpl
        mov     0x5d, dph
        mov     dptr, #0x00fe
        inc     dptr
        inc     dptr
done:   sjmp    done

; Log ACC and PSW (as they were on the call) to XDATA at DPTR.
log:    push    psw
        movx    @dptr, a
        inc     dptr
        pop     acc
        movx    @dptr, a
        inc     dptr
        ret
