; AJMP and ACALL into each of the eight 256-byte pages of a 2 KB block (the
; opcode carries address bits 10..8), and an ACALL in the last two bytes of
; the block, whose target and return address lie in the next block (the
; block is taken from the address after the instruction). Each stop writes
; a mark at @R0 (40 on); each subroutine writes 9x. IRAM 32/33 keep the
; return address the edge ACALL pushed.
        .org    0
        mov     r0, #0x40
        ajmp    pg1                     ; page 1
back0:  mov     @r0, #0x08
        inc     r0
        acall   sub1                    ; page 1
        ljmp    edge
sub0:   mov     @r0, #0x90
        inc     r0
        ret
done:   sjmp    done

        .org    0x0100
pg1:    mov     @r0, #0x01
        inc     r0
        acall   sub2
        ajmp    pg2
sub1:   mov     @r0, #0x91
        inc     r0
        ret

        .org    0x0200
pg2:    mov     @r0, #0x02
        inc     r0
        acall   sub3
        ajmp    pg3
sub2:   mov     @r0, #0x92
        inc     r0
        ret

        .org    0x0300
pg3:    mov     @r0, #0x03
        inc     r0
        acall   sub4
        ajmp    pg4
sub3:   mov     @r0, #0x93
        inc     r0
        ret

        .org    0x0400
pg4:    mov     @r0, #0x04
        inc     r0
        acall   sub5
        ajmp    pg5
sub4:   mov     @r0, #0x94
        inc     r0
        ret

        .org    0x0500
pg5:    mov     @r0, #0x05
        inc     r0
        acall   sub6
        ajmp    pg6
sub5:   mov     @r0, #0x95
        inc     r0
        ret

        .org    0x0600
pg6:    mov     @r0, #0x06
        inc     r0
        acall   sub7
        ajmp    pg7
sub6:   mov     @r0, #0x96
        inc     r0
        ret

        .org    0x0700
pg7:    mov     @r0, #0x07
        inc     r0
        acall   sub0                    ; page 0
        ajmp    back0                   ; page 0
sub7:   mov     @r0, #0x97
        inc     r0
        ret

        .org    0x07fc
edge:   mov     @r0, #0xee
        acall   far                     ; at 07FE: the block of 0800
        mov     0x30, #0x88             ; 0800, the return address
        ljmp    done

        .org    0x0810
far:    mov     0x32, 0x08
        mov     0x33, 0x09
        ret
