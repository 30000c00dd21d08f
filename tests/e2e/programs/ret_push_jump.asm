; A call through a pointer: the helper jumps with PUSH, PUSH, RET, and the
; target's RET returns from the call. The stack is then written by MOV and
; a last RET pops it with no call open: that one is reported.
        .org 0
        mov sp,#0x30
        lcall dispatch
        mov r7,#0x01
        mov dptr,#landed
        mov 0x31,0x82           ; return address by MOV, not by a call
        mov 0x32,0x83
        mov sp,#0x32
        ret
landed: sjmp landed
dispatch:
        mov dptr,#target
        push 0x82
        push 0x83
        ret                     ; a jump to target
target: mov r6,#0x55
        ret                     ; the return of lcall dispatch
