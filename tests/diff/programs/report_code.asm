; Processor mode 8051 (--8051): 4 KB of internal CODE, nothing above it.
; diff: args --8051
; diff: s51-stop 1001
; diff: exit 3
; diff: stderr CODE Address 1000 undefined PC=1000
; why: The jump to 1000 (0FA6 + 5A) leaves the 4 KB of the 8051: the fetch there reports
; why: "CODE Address 1000 undefined" and yields FF (MOV R7,A: R7 = 5A), and
; why: batch mode ends the run after that instruction, at 1001. s51 has
; why: 64 KB of zeroed CODE and runs a NOP there; it is stopped at 1001 too.
; diff: tavro IRAM07=5A
; why: The FF fetched runs as MOV R7,A.
        .org    0
        mov     dptr, #0x0fa6
        mov     a, #0x5a
        jmp     @a+dptr                 ; 1000
done:   sjmp    done
