; XDATA of 256 bytes (--xdata-256): MOVX @Ri stays in page 00 whatever P2
; holds, and MOVX @DPTR above 00FF finds no memory.
; diff: args --xdata-256
; diff: xdata 0000:000F
; diff: tavro XDATA0005=66
; why: With 256 bytes of XDATA, MOVX @Ri addresses 00xx and P2 plays no part:
; why: the write lands at 0005 (s51 uses P2 and writes 1205).
; diff: s51-stop after
; diff: exit 3
; diff: stderr XDATA Address 0123 undef. PC=0011
; why: MOVX @DPTR,A at 0011 writes to 0123, outside the 256 bytes: TAVRO
; why: reports "XDATA Address 0123 undef.", drops the byte, and batch mode ends
; why: the run after that instruction. s51 has 64 KB and takes the write.
        .org    0
        mov     p2, #0x12
        mov     r0, #0x05
        mov     a, #0x66
        movx    @r0, a
        clr     a
        movx    a, @r0
        mov     0x30, a
        mov     dptr, #0x0123
        mov     a, #0x44
        movx    @dptr, a
after:  mov     0x31, a
done:   sjmp    done
