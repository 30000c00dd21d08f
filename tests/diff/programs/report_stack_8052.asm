; PUSH past the end of the 256-byte IRAM of the 8052.
; diff: args --8052
; diff: s51-stop after
; diff: exit 3
; diff: stderr SP overflow FF PC=0009
; diff: tavro IRAM00=00
; why: With SP = FF a push wraps SP to 00: TAVRO reports "SP overflow FF",
; why: stores nothing and keeps SP = 00; batch mode ends the run after the
; why: PUSH. s51 also leaves SP at 00 but stores the byte in IRAM 00 (R0).
        .org    0
        mov     sp, #0xfd
        mov     a, #0x6b
        push    acc                     ; FE
        push    acc                     ; FF
        push    acc                     ; 00: past the end
after:  mov     sp, #0x07
done:   sjmp    done
