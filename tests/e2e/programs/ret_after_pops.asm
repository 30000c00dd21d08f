; The inner function discards its own return address with two POPs and its
; RET returns from the outer call, which closes both calls. The last RET of
; MOV-written bytes then finds no call open and is reported.
        .org 0
        mov sp,#0x30
        lcall outer
        mov r7,#0x02
        mov dptr,#landed
        mov 0x31,0x82
        mov 0x32,0x83
        mov sp,#0x32
        ret
landed: sjmp landed
outer:  lcall inner
        mov r5,#0xEE            ; never reached
        ret
inner:  pop 0xE0
        pop 0xE0
        mov r6,#0x66
        ret
