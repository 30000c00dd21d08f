; Every form of MOV, MOVC, MOVX, PUSH, POP, XCH and XCHD: immediate, direct,
; register, register-indirect, indexed and the 16-bit data pointer. Results
; land in IRAM 30..7F and XDATA; P2 selects the XDATA page of MOVX @Ri.
; diff: xdata 1200:121F
        .org    0
        ljmp    start
table:  .db     0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
start:  ; ---- MOV A,...
        mov     a, #0x5a
        mov     0x30, a                 ; F5
        mov     0x31, #0xc3             ; 75
        mov     a, 0x31                 ; E5
        mov     0x32, a
        mov     r0, #0x31
        mov     r1, #0x30
        mov     a, @r0                  ; E6
        mov     0x33, a
        mov     a, @r1                  ; E7
        mov     0x34, a
        ; ---- MOV Rn,#data and MOV A,Rn, MOV Rn,A for each register
        mov     r0, #0x10
        mov     r1, #0x11
        mov     r2, #0x12
        mov     r3, #0x13
        mov     r4, #0x14
        mov     r5, #0x15
        mov     r6, #0x16
        mov     r7, #0x17
        mov     a, r0
        mov     r7, a
        mov     a, r1
        mov     r6, a
        mov     a, r2
        mov     r5, a
        mov     a, r3
        mov     r4, a
        mov     a, r4
        mov     r3, a
        mov     a, r5
        mov     r2, a
        mov     a, r6
        mov     r1, a
        mov     a, r7
        mov     r0, a
        ; R0..R7 now 10 11 12 13 13 12 11 10
        ; ---- MOV direct,Rn and MOV Rn,direct
        mov     0x35, r0
        mov     0x36, r1
        mov     0x37, r2
        mov     0x38, r3
        mov     0x39, r4
        mov     0x3a, r5
        mov     0x3b, r6
        mov     0x3c, r7
        mov     0x3d, #0xa0
        mov     r0, 0x3d
        mov     r1, 0x3d
        mov     r2, 0x3d
        mov     r3, 0x3d
        mov     r4, 0x3d
        mov     r5, 0x3d
        mov     r6, 0x3d
        mov     r7, 0x3d
        inc     r1
        inc     r2
        inc     r2
        ; ---- MOV direct,direct (source first in the code) and SFRs
        mov     0x3e, 0x31              ; 85
        mov     b, 0x30
        mov     0x3f, b
        mov     0x40, sp
        ; ---- indirect: MOV @Ri,#data, MOV @Ri,A, MOV @Ri,direct, MOV direct,@Ri
        mov     r0, #0x41
        mov     r1, #0x42
        mov     @r0, #0x9e              ; 76
        mov     @r1, #0x9f              ; 77
        inc     r0
        inc     r1
        inc     r1
        mov     a, #0x6d
        mov     @r1, a                  ; F7 -> 44
        dec     r1
        mov     a, #0x6c
        mov     @r1, a                  ; F7 -> 43
        inc     r1
        inc     r1
        mov     @r1, 0x31               ; A7 -> 45
        inc     r0
        inc     r0
        inc     r0
        inc     r0
        mov     @r0, 0x30               ; A6 -> 46
        mov     0x47, @r0               ; 86
        mov     0x48, @r1               ; 87
        mov     a, #0x11
        mov     r0, #0x49
        mov     @r0, a                  ; F6
        ; ---- MOV DPTR, MOVC A,@A+DPTR and MOVC A,@A+PC
        mov     dptr, #table
        mov     a, #3
        movc    a, @a+dptr              ; 44
        mov     0x4a, a
        mov     a, #7
        movc    a, @a+dptr              ; 88
        mov     0x4b, a
        mov     a, #1
        movc    a, @a+pc                ; PC+1: the offset byte of the SJMP (02)
        sjmp    pcdata_end
        .db     0xe7, 0xd8
pcdata_end:
        mov     0x4c, a
        mov     dptr, #0xfffe           ; A + DPTR wraps at 16 bits
        mov     a, #0x03
        movc    a, @a+dptr              ; CODE 0001 = byte of the LJMP
        mov     0x4d, a
        ; ---- MOVX through DPTR and through R0/R1 with P2 as the page
        mov     dptr, #0x1200
        mov     a, #0xa1
        movx    @dptr, a                ; F0
        inc     dptr
        mov     a, #0xa2
        movx    @dptr, a
        mov     p2, #0x12
        mov     r0, #0x10
        mov     r1, #0x11
        mov     a, #0xb0
        movx    @r0, a                  ; F2 -> 1210
        mov     a, #0xb1
        movx    @r1, a                  ; F3 -> 1211
        mov     dptr, #0x1200
        movx    a, @dptr                ; E0
        mov     0x4e, a
        mov     r0, #0x01
        movx    a, @r0                  ; E2 <- 1201
        mov     0x4f, a
        mov     r1, #0x10
        movx    a, @r1                  ; E3 <- 1210
        mov     0x50, a
        mov     dptr, #0x1211
        movx    a, @dptr
        mov     0x51, a
        ; a block copy 1200..1203 -> 1218..121B
        mov     r2, #4
        mov     r0, #0x00
        mov     r1, #0x18
copy:   movx    a, @r0
        movx    @r1, a
        inc     r0
        inc     r1
        djnz    r2, copy
        ; ---- PUSH and POP, also of SFRs
        mov     sp, #0x60
        push    0x30
        push    0x31
        push    b
        push    acc
        push    dpl
        push    dph
        mov     0x52, sp
        pop     0x53                    ; dph
        pop     0x54                    ; dpl
        pop     b                       ; acc
        pop     acc                     ; b
        pop     0x55
        pop     0x56
        mov     0x57, sp
        mov     0x58, a
        mov     0x59, b
        mov     sp, #0x07
        ; ---- XCH A,direct, XCH A,@Ri, XCH A,Rn, XCHD A,@Ri
        mov     0x5a, #0x12
        mov     a, #0x34
        xch     a, 0x5a                 ; A 12, 5A = 34
        mov     0x5b, a
        mov     b, #0x77
        xch     a, b
        mov     0x5c, a
        mov     0x5d, b
        mov     r0, #0x5e
        mov     r1, #0x5f
        mov     0x5e, #0xe1
        mov     0x5f, #0xf1
        mov     a, #0x01
        xch     a, @r0
        xch     a, @r1                  ; A F1, 5E 01, 5F E1
        mov     0x60, a
        mov     r2, #0x22
        mov     r3, #0x33
        mov     r4, #0x44
        mov     r5, #0x55
        mov     r6, #0x66
        mov     r7, #0x77
        mov     a, #0x5e
        xch     a, r0
        xch     a, r1
        xch     a, r2
        xch     a, r3
        xch     a, r4
        xch     a, r5
        xch     a, r6
        xch     a, r7
        mov     0x61, a                 ; 77
        mov     0x62, r0
        mov     0x63, r7
        mov     r0, #0x64
        mov     r1, #0x65
        mov     0x64, #0x34
        mov     0x65, #0xcd
        mov     a, #0x12
        xchd    a, @r0                  ; A 14, 64 = 32
        mov     0x66, a
        mov     a, #0xab
        xchd    a, @r1                  ; A AD, 65 = CB
        mov     0x67, a
        ; ---- MOV A,direct on ACC and MOV direct,#data on ACC
        mov     a, #0x07
        mov     a, acc
        mov     0x68, psw
        mov     acc, #0x03
        mov     0x69, psw
done:   sjmp    done
