; A direct address in 80..FF where the 8051 has no SFR (84h).
; diff: s51-stop after
; diff: exit 3
; diff: stderr Addr. IDATA Out of Range PC=0005
; why: TAVRO reports "Addr. IDATA Out of Range" and reads FF; batch mode ends
; why: the run after that instruction. s51 reads the unused cell (00).
; diff: tavro A=FF PSW=00
; why: The read gave FF (even parity: P 0).
        .org    0
        mov     a, #0x01
        mov     b, #0x02
        mov     a, 0x84
after:  mov     0x30, a
done:   sjmp    done
