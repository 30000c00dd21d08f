; PUSH past the end of the 128-byte IRAM.
; diff: s51-stop after
; diff: exit 3
; diff: stderr SP overflow 7F PC=0005
; why: With SP = 7F a push finds no IRAM at 80: TAVRO reports "SP overflow 7F",
; why: stores nothing and keeps SP = 80; batch mode ends the run after the
; why: PUSH. s51 also leaves SP at 80.
        .org    0
        mov     sp, #0x7e
        push    acc                     ; 7F
        push    acc                     ; 80: no IRAM
after:  mov     sp, #0x07
done:   sjmp    done
