; P0 in processor mode 8031 (the default): the port is not present, as the
; chip's P0 is its address/data bus.
; diff: s51-stop after
; diff: exit 3
; diff: stderr Port P0 undefined PC=0003
; why: TAVRO reports "Port P0 undefined" for the write and drops the value;
; why: batch mode ends the run after that instruction. s51 has no such mode
; why: and takes the write; it is stopped at the same place.
; diff: tavro P0=FF
; why: The write was dropped; s51 shows 12.
        .org    0
        mov     0x30, #0x11
        mov     p0, #0x12
after:  mov     0x31, #0x22
done:   sjmp    done
