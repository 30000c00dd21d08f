; P0 as a port (processor mode 8051) and what MOVX does to it.
; diff: args --8051
; diff: xdata 0100:010F
; diff: tavro IRAM31=FF IRAM32=FF IRAM33=FF P0=FF
; why: MOVX drives P0 as the multiplexed address/data bus, which leaves FF in
; why: the P0 latch on the chip; TAVRO writes FF to it after every MOVX, s51
; why: keeps the value the program wrote (5A, then A5 and C3).
        .org    0
        mov     p0, #0x5a
        mov     0x30, p0                ; 5A: a port in 8051 mode
        mov     dptr, #0x0100
        mov     a, #0x77
        movx    @dptr, a
        mov     0x31, p0                ; FF after MOVX @DPTR,A
        mov     p0, #0xa5
        movx    a, @dptr
        mov     0x32, p0                ; FF after MOVX A,@DPTR
        mov     p0, #0xc3
        mov     r0, #0x01
        movx    @r0, a                  ; P2 = FF: XDATA FF01 is the target
        mov     0x33, p0
        mov     dptr, #0x0101
        mov     a, #0x88
        movx    @dptr, a
done:   sjmp    done
