; The bit instructions on the carry, on IRAM bits 00..7F (bytes 20..2F) and on
; bits of the SFRs (ACC, B, PSW, P1, TCON): CLR, SETB, CPL, MOV C,bit,
; MOV bit,C, ANL C,bit, ANL C,/bit, ORL C,bit, ORL C,/bit, and the bit tests
; JB, JNB and JBC taken and not taken. Each step leaves a trace in IRAM.
; diff: tavro IRAM00=00 IRAM08=BB
; why: SETB RS0 selects register bank 1, so MOV R0,#BB writes IRAM 08. s51 0.6.4
; why: switches banks only on byte writes to PSW, not when a bit instruction
; why: changes RS0 or RS1, and writes IRAM 00 (an s51 fault, not the chip's).
        .org    0
        ; carry
        clr     c
        mov     0x30, psw               ; 00
        setb    c
        mov     0x31, psw               ; 80
        cpl     c
        mov     0x32, psw               ; 00
        cpl     c
        mov     0x33, psw               ; 80
        ; IRAM bits: the first and last bit of 20 and 2F, bits in between
        setb    0x00
        setb    0x07
        setb    0x78
        setb    0x7f
        setb    0x3c
        cpl     0x3d
        cpl     0x3c                    ; 27 = 20
        clr     0x07                    ; 20 = 01
        mov     0x21, #0xff
        clr     0x0a                    ; 21 = FB
        cpl     0x0f                    ; 21 = 7B
        ; MOV C,bit and MOV bit,C
        mov     c, 0x0f                 ; 0
        mov     0x11, c                 ; 22.1 = 0
        mov     c, 0x08                 ; 1
        mov     0x12, c                 ; 22.2 = 1
        mov     0x34, psw
        ; ANL / ORL with the bit and its complement
        setb    c
        anl     c, 0x08                 ; 1 AND 1 = 1
        mov     0x13, c
        anl     c, 0x0a                 ; 1 AND 0 = 0
        mov     0x14, c
        orl     c, 0x0a                 ; 0 OR 0 = 0
        mov     0x15, c
        orl     c, /0x0a                ; 0 OR 1 = 1
        mov     0x16, c
        anl     c, /0x08                ; 1 AND 0 = 0
        mov     0x17, c
        orl     c, 0x08                 ; 1
        mov     0x18, c
        anl     c, /0x0a                ; 1 AND 1 = 1
        mov     0x19, c
        clr     c
        orl     c, /0x08                ; 0 OR 0 = 0
        mov     0x1a, c
        ; SFR bits: ACC (P follows), B, PSW (F0, RS0), P1, TCON
        mov     a, #0x00
        setb    acc.7
        mov     0x35, psw               ; P 1
        setb    acc.0
        mov     0x36, psw               ; P 0
        mov     0x37, a                 ; 81
        mov     b, #0x0f
        cpl     b.7
        clr     b.0
        mov     0x38, b                 ; 8E
        setb    f0
        setb    rs0
        mov     0x39, psw               ; 28 (bank 1)
        mov     r0, #0xbb               ; goes to 08
        clr     rs0
        clr     f0
        mov     0x3a, psw
        mov     p1, #0x55
        cpl     p1.0
        setb    p1.7
        clr     p1.6
        mov     c, p1.2
        mov     p1.3, c
        mov     0x3b, p1                ; D4 -> bits: 55^01=54, |80=D4, &~40=94, bit3=1: 9C
        setb    tcon.0                  ; IT0 (TCON is bit-addressable)
        setb    it1
        mov     0x3c, tcon
        clr     it0
        clr     it1
        ; JB / JNB / JBC taken and not taken
        mov     0x3d, #0
        jb      0x00, j1                ; bit 00 set: taken
        inc     0x3d
j1:     jb      0x01, j2                ; clear: not taken
        orl     0x3d, #0x10
j2:     jnb     0x01, j3                ; taken
        inc     0x3d
j3:     jnb     0x00, j4                ; not taken
        orl     0x3d, #0x20
j4:     jbc     0x00, j5                ; set: taken, bit cleared
        inc     0x3d
j5:     jbc     0x00, j6                ; now clear: not taken
        orl     0x3d, #0x40
j6:     mov     a, #0x80
        jbc     acc.7, j7               ; on ACC: clears it
        inc     0x3d
j7:     mov     0x3e, a                 ; 00
        mov     0x3f, psw
        mov     p1, #0xff
        jbc     p1.1, j8                ; on a port latch
        inc     0x3d
j8:     mov     0x40, p1                ; FD
        jb      p1.1, j9
        orl     0x3d, #0x80
j9:     mov     p1, #0xff
done:   sjmp    done
