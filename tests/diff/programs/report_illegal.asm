; The reserved opcode A5.
; diff: s51-stop after
; diff: exit 3
; diff: stderr Illegal Instruction.  PC=0002
; why: TAVRO reports "Illegal Instruction. " and treats A5 as a 1-byte,
; why: 1-cycle instruction that does nothing; batch mode ends the run after
; why: it. s51 runs A5 as a 1-byte, 1-cycle no-operation too.
        .org    0
        mov     a, #0x33
        .db     0xa5
after:  mov     0x30, a
done:   sjmp    done
