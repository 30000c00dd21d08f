; A low-priority request while a high-priority routine runs: the timer 0
; routine (PT0) raises IE0 (low). On the chip the request waits for RETI;
; TAVRO reports it and the run ends after that instruction.
; diff: s51-stop after
; diff: exit 3
; diff: stderr High Level Interrupt is being executed PC=000D
; why: TAVRO shows the report "High Level Interrupt" / "is being executed"
; why: when a low-priority request is selected while a high-priority routine
; why: runs; batch mode prints it with the PC of the instruction that raised
; why: it (SETB IE0 at 000D) and ends the run as ESC would, so it stops at
; why: "after" (the next instruction). s51 runs on; it is stopped there too.
; diff: tavro TCON=01 CYCLES=+1
; why: IE0 was cleared when it was selected, so the refused request is lost
; why: (TCON 01, s51 03). One interrupt entry: 2 cycles in TAVRO, 1 in s51.
        .org    0
        ljmp    start
        .org    0x03
        inc     0x31
        reti
        .org    0x0b
        inc     0x30
        setb    ie0                     ; low priority, enabled
after:  nop
        reti
        .org    0x30
start:  setb    it0
        mov     ip, #0x02               ; PT0
        mov     ie, #0x83
        setb    tf0
        nop
done:   sjmp    done
