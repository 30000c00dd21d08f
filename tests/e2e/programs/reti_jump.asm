; RETI used as a jump, at the top level and inside a call: neither is a
; return. The target's RET returns from the call; the last RET of
; MOV-written bytes finds no call open and is reported.
        .org 0
        mov sp,#0x30
        mov dptr,#start
        push 0x82
        push 0x83
        reti                    ; a jump to start
start:  lcall helper
        mov r7,#0x03
        mov dptr,#landed
        mov 0x31,0x82
        mov 0x32,0x83
        mov sp,#0x32
        ret
landed: sjmp landed
helper: mov dptr,#target
        push 0x82
        push 0x83
        reti
target: mov r6,#0x77
        ret
