; The timer 2 interrupt (vector 002B) from TF2 on an overflow, from EXF2 set
; by the program, and from both flags at once; neither flag is cleared by the
; entry. Then the serial port and timer 2 request together: at one level the
; serial port goes first, with PT2 timer 2 does (its routine clears ES so
; that no low request waits while it runs; the program sets ES again). Each
; routine notes an entry in IRAM 50.. (R0 walks on): the T2CON it met, or 53
; for the serial port.
; diff: args --8052
; diff: tavro TL2=0C IRAM30=0C CYCLES=+5
; why: TAVRO advances timer 2 after an instruction by all of its cycles, so
; why: the MOV T2CON that sets TR2 counts 2 (s51: 1) and the overflow ends the
; why: 7th CJNE pass (s51: inside the 8th), 2 cycles sooner. Each of the seven
; why: interrupt entries takes 2 cycles in TAVRO, 1 in s51 (+7). From the
; why: reload (FF00) TAVRO counts the entry's 2 cycles, the routine's 8 and the
; why: last CJNE's 2 (0C); s51 counts 1 of its 8th pass, its 1-cycle entry, the
; why: routine, the CJNE and its CLR TR2 (0D).
; diff: tavro IRAM08=80
; why: A write to IE (SETB ES) holds an interrupt back for one more
; why: instruction, as on the chip: TAVRO takes the serial interrupt after the
; why: NOP that follows (return address 0080), s51 right after SETB ES (007F).
        .org    0
        ljmp    start
        .org    0x23
        mov     @r0, #0x53
        inc     r0
        clr     ti
        reti
        .org    0x2b
        clr     es
        mov     @r0, t2con
        inc     r0
        clr     tf2
        clr     exf2
        reti
        .org    0x40
start:  mov     r0, #0x50
        ; ---- TF2 from an overflow in auto-reload mode
        mov     rcap2h, #0xff
        mov     rcap2l, #0x00
        mov     th2, #0xff
        mov     tl2, #0xf0
        mov     ie, #0xa0               ; EA, ET2
        mov     t2con, #0x04
w1:     cjne    r0, #0x51, w1
        clr     tr2
        mov     0x30, tl2
        mov     0x31, th2
        ; ---- EXF2 alone, set by the program
        setb    exf2
        nop
        ; ---- both flags at once
        mov     t2con, #0xc0
        nop
        ; ---- the serial port and timer 2 at one level: serial first
        mov     ie, #0x30               ; ET2, ES
        setb    ti
        setb    tf2
        setb    ea
        nop
        nop
        ; ---- PT2: timer 2 at the high level goes first
        clr     ea
        setb    ti
        setb    tf2
        mov     ip, #0x20
        setb    ea
        nop
        setb    es
        nop
        nop
        clr     ea
        mov     0x4f, r0
done:   sjmp    done
