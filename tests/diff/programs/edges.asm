; Instructions whose operand is the register they change: PUSH SP, POP SP,
; XCH A,ACC, DJNZ ACC, CJNE A,ACC, and PSW written whole (P and bit 1 kept
; until ACC is next written).
; diff: tavro IRAM31=40 IRAM41=40
; why: TAVRO's PUSH reads its operand before it increments SP, so PUSH SP
; why: with SP = 40 stores 40 at 41; s51 stores the incremented SP (41), as
; why: the chip's description of PUSH has it (increment, then copy).
; diff: tavro IRAM32=5F
; why: TAVRO's POP writes the byte read (60) to its operand and then
; why: decrements SP, so POP SP leaves 5F; s51 decrements first and leaves 60.
        .org    0
        mov     sp, #0x40
        push    sp
        mov     0x30, sp
        mov     0x31, 0x41
        mov     0x50, #0x60
        mov     sp, #0x50
        pop     sp
        mov     0x32, sp
        mov     sp, #0x07
        mov     a, #0x03
        xch     a, acc
        mov     0x33, a
dj:     djnz    acc, dj
        mov     0x34, psw
        mov     a, #0x81
        cjne    a, acc, no
        mov     0x35, psw
        mov     psw, #0xff
        mov     0x36, psw
        mov     a, psw
        mov     0x37, a
no:     mov     psw, #0
done:   sjmp    done
