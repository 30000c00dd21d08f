; Interrupt acceptance with flags set by the program: the vectors of all five
; sources, their order when several are pending at one level, the priority
; bits, a high-priority routine nesting into a low-priority one, and the
; instruction that always runs after a write to IE or IP and after RETI.
; The main program counts its steps in IRAM 40 (INC 40h, one per
; instruction); each routine logs its number, that count and the stack
; pointer it found to XDATA 0000 on (three bytes per entry).
; Every routine closes EA in its first instruction and opens it again just
; before RETI: TAVRO refuses a request that meets a routine of its own level
; or reports one of a lower level (see irq_refused and irq_same_level); with
; EA closed the requests wait, as on the chip, and are served in turn.
; diff: xdata 0000:005F
; diff: tavro CYCLES=+21
; why: An interrupt entry (the hardware LCALL) costs 2 machine cycles in
; why: TAVRO and 1 in s51; this program takes 21 interrupts.
; diff: tavro XDATA002D=00 XDATA002E=13 XDATA002F=25 XDATA0030=00 XDATA0031=15 XDATA0032=25
; why: Entries 16 and 17 (after SETB EA, after MOV IP): the chip and TAVRO run
; why: one more instruction after any write to IE or IP before an interrupt;
; why: s51 0.6.4 does so only after a byte write to IE, so it logs the
; why: counts 12 and 14 where TAVRO logs 13 and 15.
; diff: tavro XDATA0033=02 XDATA0034=17 XDATA0035=25 XDATA0036=04 XDATA0037=18 XDATA0038=25
; diff: tavro XDATA0039=00 XDATA003A=19 XDATA003B=25 XDATA003C=01 XDATA003D=1A XDATA003E=25
; diff: tavro XDATA003F=03 XDATA0040=1B XDATA0041=25
; why: Entries 18..22: five requests enabled at once with PX1 and PS set. TAVRO
; why: (as the chip) takes the high ones first, external 1 then serial, then
; why: external 0, timer 0, timer 1, each after RETI and one more INC (counts
; why: 17..1B, SP 25 each time). s51 takes external 0 first and lets external 1
; why: and the serial port nest into low routines before their first
; why: instruction (SP 27).
; diff: tavro IRAM21=14 IRAM26=25 IRAM27=49
; why: Stack bytes: 0114 is the return address of TAVRO's last entry (timer 1
; why: after the fifth INC); 26 and 27 were last written in the nesting case
; why: (ACC = 25 pushed, the low byte of the return address 0049), as TAVRO
; why: nests nowhere later.
        .org    0
        ljmp    start
        .org    0x03
        clr     ea
        push    acc
        mov     a, #0x00
        sjmp    isr
        .org    0x0b
        clr     ea
        push    acc
        mov     a, #0x01
        sjmp    isr
        .org    0x13
        clr     ea
        push    acc
        mov     a, #0x02
        sjmp    isr
        .org    0x1b
        clr     ea
        push    acc
        mov     a, #0x03
        sjmp    isr
        .org    0x23
        clr     ea
        push    acc
        mov     a, #0x04
        clr     ti
        clr     ri
isr:    jb      0x78, nest              ; bit 2F.0: the nesting case
        lcall   log
isr_end:
        pop     acc
        setb    ea
        reti
nest:   cjne    a, #0x01, nest0
        lcall   log
        setb    ea
        setb    tf1                     ; high priority: entered right after this
        clr     ea
        mov     a, #0x11                ; runs after the nested routine
nest0:  lcall   log
        sjmp    isr_end

; log the number in A, the step count and SP to XDATA at DPTR
log:    movx    @dptr, a
        inc     dptr
        mov     a, 0x40
        movx    @dptr, a
        inc     dptr
        mov     a, sp
        movx    @dptr, a
        inc     dptr
        ret

        .org    0x80
start:  mov     sp, #0x20
        mov     dptr, #0
        setb    it0
        setb    it1
        ; ---- one source at a time: taken right after the instruction that sets its flag
        mov     ie, #0x9f               ; EA and all five enables
        inc     0x40
        setb    ie0
        inc     0x40
        setb    tf0
        inc     0x40
        setb    ie1
        inc     0x40
        setb    tf1
        inc     0x40
        setb    ti
        inc     0x40
        setb    ri
        inc     0x40
        ; ---- all five pending at low priority: taken in source order, one main
        ;      instruction between two (after RETI); the write to IE delays the first
        clr     ea
        setb    ie0
        setb    tf0
        setb    ie1
        setb    tf1
        setb    ti
        mov     ie, #0x9f
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        ; ---- high priority nests into a low-priority routine: the timer 0
        ;      routine sets TF1, which has PT1
        mov     ie, #0x8a               ; EA ET1 ET0
        mov     ip, #0x08
        setb    0x78
        setb    tf0
        inc     0x40
        inc     0x40
        clr     0x78
        ; ---- the instruction after a write to IE runs before the entry
        mov     ie, #0x00
        setb    ie0
        mov     ie, #0x9f
        inc     0x40
        inc     0x40
        ; ---- the same after SETB EA and after a write to IP
        clr     ea
        setb    ie0
        setb    ea
        inc     0x40
        inc     0x40
        clr     ea
        setb    ie0
        mov     ie, #0x9f
        mov     ip, #0x00
        inc     0x40
        inc     0x40
        ; ---- PX1 and PS at high priority: external 1, then serial, then the others
        clr     ea
        mov     ip, #0x14
        setb    ie0
        setb    tf0
        setb    ie1
        setb    tf1
        setb    ri
        mov     ie, #0x9f
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        inc     0x40
        mov     ie, #0x00
        mov     ip, #0x00
done:   sjmp    done
