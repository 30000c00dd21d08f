; A request that comes while a routine of its own level runs. The timer 0
; routine (low level) raises TF0 and IE0 itself on its first pass.
; diff: tavro IRAM30=01 IRAM31=00 IRAM32=01 IRAM08=37 A=01 CYCLES=24
; why: TAVRO examines the requests after every instruction and clears the
; why: flag of the source it selects (IE0, TF0, IE1, TF1) before it decides;
; why: a request that meets a routine of the same level is then refused
; why: silently and is lost. So TF0 and IE0 raised inside the timer 0
; why: routine are gone at once (TCON 01 in 32), no second entry follows
; why: (30 = 01, 31 = 00, A = 01), and the only entry leaves the return address
; why: 0037 (after SETB TF0) at 08/09. On the chip and in s51 both wait until RETI
; why: and are served then (30 = 02, 31 = 01, TCON 23). TAVRO's cycles: LJMP 2,
; why: SETB 1, MOV IE 2, SETB 1, entry 2, routine 11, three NOPs 3, MOV 2 = 24.
        .org    0
        ljmp    start
        .org    0x03
        inc     0x31
        reti
        .org    0x0b
        inc     0x30
        mov     a, 0x30
        cjne    a, #1, t0_end
        setb    tf0                     ; the same source again
        setb    ie0                     ; another source of the same level
        nop
        mov     0x32, tcon
t0_end: reti
        .org    0x30
start:  setb    it0
        mov     ie, #0x83               ; EA ET0 EX0
        setb    tf0
        nop
        nop
        nop
        mov     0x33, tcon
done:   sjmp    done
