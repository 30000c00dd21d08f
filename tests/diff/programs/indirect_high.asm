; Every @Ri form with R0 and R1 holding addresses of 80 or more, where the
; 8051 has no internal RAM (91 and C1: no SFR there either). Each result is
; kept in IRAM 30..40 (30 and 31 preset to EE).
; diff: tavro IRAM30=EE IRAM31=EE IRAM32=FF IRAM33=FF IRAM34=5A IRAM35=00
; diff: tavro IRAM36=5A IRAM37=80 IRAM38=5A IRAM39=80 IRAM3A=5A IRAM3B=5A
; diff: tavro IRAM3C=5F IRAM3D=00 IRAM3E=01 IRAM3F=00 IRAM40=5F A=5F
; why: Indirect addresses 80..FF reach no RAM in TAVRO (the 8051 has 128
; why: bytes): writes, INC, DEC, MOV direct,@Ri, the arithmetic and logic
; why: forms and XCH do nothing (30, 31 keep EE; ACC 5A and the flags stay
; why: through ADD, ADDC, SUBB, ORL, ANL, XRL, XCH: 34..3B), reads give FF
; why: (MOV A,@Ri: 32, 33; XCHD: 5A -> 5F in 3C and 40; CJNE compares FF:
; why: equal to FF with CY 0 in 3D, jumps for 00 with CY 0 in 3E, 3F).
; why: s51 -t 8051 keeps 256 bytes of IRAM and stores and reads them.
        .org    0
        mov     r0, #0x91
        mov     r1, #0xc1
        mov     0x30, #0xee
        mov     0x31, #0xee
        ; ---- the moves
        mov     a, #0x5a
        mov     @r0, a                  ; F6
        mov     @r1, #0x3c              ; 77
        mov     @r0, #0x3d              ; 76
        mov     @r1, a                  ; F7
        mov     0x30, @r0               ; 86
        mov     0x31, @r1               ; 87
        mov     a, @r0                  ; E6
        mov     0x32, a
        mov     a, #0x11
        mov     a, @r1                  ; E7
        mov     0x33, a
        mov     @r0, 0x30               ; A6
        mov     @r1, 0x31               ; A7
        ; ---- INC and DEC
        inc     @r0                     ; 06
        inc     @r1                     ; 07
        dec     @r0                     ; 16
        dec     @r1                     ; 17
        ; ---- arithmetic: ACC and the flags
        mov     a, #0x5a
        clr     c
        add     a, @r0                  ; 26
        add     a, @r1                  ; 27
        mov     0x34, a
        mov     0x35, psw
        setb    c
        addc    a, @r0                  ; 36
        addc    a, @r1                  ; 37
        mov     0x36, a
        mov     0x37, psw
        subb    a, @r0                  ; 96
        subb    a, @r1                  ; 97
        mov     0x38, a
        mov     0x39, psw
        ; ---- logic, exchanges
        orl     a, @r0                  ; 46
        orl     a, @r1                  ; 47
        anl     a, @r0                  ; 56
        anl     a, @r1                  ; 57
        xrl     a, @r0                  ; 66
        xrl     a, @r1                  ; 67
        mov     0x3a, a
        xch     a, @r0                  ; C6
        xch     a, @r1                  ; C7
        mov     0x3b, a
        xchd    a, @r1                  ; D7
        mov     0x3c, a
        mov     a, #0x5a
        xchd    a, @r0                  ; D6
        mov     0x40, a
        ; ---- CJNE reads FF
        setb    c
        cjne    @r0, #0xff, c1          ; B6: equal, CY 0
c1:     mov     0x3d, psw
        cjne    @r1, #0x00, c2          ; B7: FF > 00, jumps, CY 0
        mov     0x3e, #0xbb
        sjmp    c3
c2:     mov     0x3e, #0x01
c3:     mov     0x3f, psw
done:   sjmp    done
