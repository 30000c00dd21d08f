; RET without a call: the return address is whatever the stack holds.
; diff: s51-stop after
; diff: exit 3
; diff: stderr Return without Call PC=0009
; why: TAVRO keeps a table of the calls in progress and reports "Return
; why: without Call" for a RET that finds it empty (RET at 0009), then returns
; why: anyway; batch mode ends the run after the RET. s51 just returns.
        .org    0
        mov     sp, #0x21
        mov     0x21, #0x00             ; high byte of the return address
        mov     0x20, #0x0c             ; low byte: after
        ret
        nop
        nop
after:  mov     0x30, sp
done:   sjmp    done
