; 256 bytes of internal RAM: @R0/@R1 reach 80..FF while direct addresses
; 80..FF stay the SFRs, and the stack crosses from 7F into 80 and back.
; Results are kept in IRAM 30..4F and in the upper RAM itself.
; diff: args --8052
; diff: tavro CYCLES=+1
; why: The interrupt entry takes 2 machine cycles in TAVRO, as on the chip; s51 counts 1.
        .org    0
        ljmp    start
        .org    0x2b
        clr     tf2
        clr     ea
        reti
        .org    0x40
start:  mov     r0, #0x80
        mov     r1, #0xff
        mov     a, #0x5a
        mov     @r0, a                  ; IRAM 80
        mov     @r1, #0xa5              ; IRAM FF
        mov     p1, #0x0f
        mov     r0, #0x90               ; P1's address, but RAM through @R0
        mov     @r0, #0x77
        mov     a, @r0
        mov     0x30, a                 ; 77
        mov     0x31, p1                ; 0F: the port is untouched
        inc     @r0
        inc     @r0
        dec     @r1
        mov     a, #0x10
        add     a, @r0                  ; 10 + 79
        mov     0x32, a
        mov     a, #0x33
        xch     a, @r1                  ; FF gets 33, A gets A4
        mov     0x33, a
        mov     a, #0x0c
        xchd    a, @r0                  ; 90: 7C, A: 09
        mov     0x34, a
        mov     0x35, @r0               ; MOV direct,@Ri
        mov     @r1, 0x30               ; MOV @Ri,direct: FF = 77
        mov     r1, #0xc0
        mov     @r1, #0x81
        cjne    @r1, #0x81, bad
        mov     0x36, #1
        mov     a, #0xf0
        orl     a, @r1
        mov     0x37, a
        ; ---- the stack from 7C across 7F into the upper RAM
        mov     sp, #0x7c
        push    0x30                    ; 7D
        push    0x31                    ; 7E
        lcall   sub                     ; 7F, 80
        mov     0x39, sp
        pop     0x3b
        pop     0x3a
        mov     0x3c, sp
        ; ---- an interrupt entry and RETI with the stack at FD
        mov     sp, #0xfc
        mov     ie, #0xa0
        setb    tf2                     ; TF2 by the program
        nop
        mov     0x3d, sp
        mov     sp, #0x07
bad:    nop
done:   sjmp    done
sub:    push    acc                     ; 81
        mov     0x38, sp
        mov     r1, sp
        mov     @r1, #0xee
        pop     acc
        ret
