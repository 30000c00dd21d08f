; Jumps, conditional jumps, calls and returns: SJMP, LJMP, JMP @A+DPTR, JZ,
; JNZ, JC, JNC taken and not taken, CJNE in all forms with the carry it
; leaves, DJNZ on every register and on a direct byte, LCALL, ACALL, RET and
; RETI closing a call. Every decision leaves a mark in IRAM 30..5F.
        .org    0
        ljmp    start
        .org    0x40
start:  mov     sp, #0x60
        ; ---- SJMP forward and backward
        sjmp    fwd
back:   mov     0x30, #0x11
        sjmp    past
fwd:    sjmp    back
past:   ; ---- JZ / JNZ
        mov     a, #0
        jz      z1
        mov     0x31, #0xee             ; skipped
z1:     jnz     z2
        mov     0x32, #0x21             ; done
z2:     mov     a, #1
        jz      z3
        mov     0x33, #0x22
z3:     jnz     z4
        mov     0x34, #0xee
z4:     ; ---- JC / JNC
        clr     c
        jc      c1
        mov     0x35, #0x31
c1:     jnc     c2
        mov     0x36, #0xee
c2:     setb    c
        jnc     c3
        mov     0x37, #0x32
c3:     jc      c4
        mov     0x38, #0xee
c4:     ; ---- JMP @A+DPTR through a table of two-byte jumps
        mov     dptr, #jtab
        mov     a, #4
        jmp     @a+dptr
jtab:   sjmp    jt0
        sjmp    jt1
        sjmp    jt2
jt0:     mov     0x39, #0xe0
        sjmp    tend
jt1:     mov     0x39, #0xe1
        sjmp    tend
jt2:     mov     0x39, #0xe2
tend:   ; ---- CJNE: carry set when the first operand is lower
        mov     a, #0x0f
        cjne    a, #0x10, n1            ; jumps, CY 1
        mov     0x3a, #0xee
n1:     mov     0x3a, psw
        mov     a, #0x10
        cjne    a, #0x10, n2            ; falls through, CY 0
        mov     0x3b, psw
n2:     mov     a, #0x80
        cjne    a, #0x7f, n3            ; jumps, CY 0
n3:     mov     0x3c, psw
        mov     0x50, #0x90
        mov     a, #0x8f
        cjne    a, 0x50, n4             ; direct: jumps, CY 1
n4:     mov     0x3d, psw
        mov     b, #0x8f
        cjne    a, b, n5                ; SFR, equal: CY 0
        mov     0x3e, psw
n5:     mov     r0, #0x50
        mov     r1, #0x51
        mov     0x51, #0x01
        cjne    @r0, #0x91, n6          ; 90 < 91
n6:     mov     0x3f, psw
        cjne    @r1, #0x00, n7          ; 01 > 00
n7:     mov     0x40, psw
        mov     r2, #2
        mov     r3, #3
        mov     r4, #4
        mov     r5, #5
        mov     r6, #6
        mov     r7, #7
        mov     a, #0
        cjne    r0, #0x50, m0           ; equal: no jump
        inc     a
m0:     cjne    r1, #0x52, m1
        inc     a                       ; skipped
m1:     cjne    r2, #0x02, m2
        inc     a
m2:     cjne    r3, #0x04, m3
        inc     a
m3:     cjne    r4, #0x04, m4
        inc     a
m4:     cjne    r5, #0x00, m5
        inc     a
m5:     cjne    r6, #0xff, m6
        inc     a
m6:     cjne    r7, #0x07, m7
        inc     a
m7:     mov     0x41, a                 ; 4 fall-throughs
        mov     0x42, psw               ; last CJNE: equal, CY 0
        ; ---- DJNZ on each register: R0 counts from 0 (256 passes)
        mov     r0, #0
        mov     r1, #1
        mov     r2, #2
        mov     r3, #3
        mov     r4, #4
        mov     r5, #5
        mov     r6, #6
        mov     r7, #7
        mov     0x43, #0
        mov     0x44, #0
d0:     inc     0x43
        djnz    r0, d0
d1:     inc     0x44
        djnz    r1, d1
d2:     inc     0x44
        djnz    r2, d2
d3:     inc     0x44
        djnz    r3, d3
d4:     inc     0x44
        djnz    r4, d4
d5:     inc     0x44
        djnz    r5, d5
d6:     inc     0x44
        djnz    r6, d6
d7:     inc     0x44
        djnz    r7, d7
        mov     0x45, #3
        mov     0x46, #0
dd:     inc     0x46
        djnz    0x45, dd
        mov     b, #2
dsfr:     inc     0x46
        djnz    b, dsfr                   ; DJNZ on an SFR
        ; ---- calls and returns, nested, with the stack contents kept
        mov     0x47, #0
        lcall   sub1
        acall   sub2
        lcall   sub3                    ; returns with RETI
        mov     0x48, sp
        ; ---- LJMP far away and back
        ljmp    far
farback:
        mov     0x4a, #0x77
done:   sjmp    done

sub1:   inc     0x47
        mov     0x49, sp                ; 62: two bytes pushed
        acall   sub2
        ret
sub2:   inc     0x47
        mov     a, sp
        mov     r0, a
        mov     a, @r0                  ; high byte of the return address
        mov     r0, #0x4b
        add     a, 0x4b
        mov     0x4b, a
        ret
sub3:   inc     0x47
        reti

        .org    0x7f00
far:    mov     0x4c, #0x66
        ljmp    farback
