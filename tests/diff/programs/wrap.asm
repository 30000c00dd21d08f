; The 16-bit wraps of code addresses: MOVC A,@A+DPTR and MOVC A,@A+PC past
; FFFF, JMP @A+DPTR past FFFF, and SJMP from the top of memory forward to
; 0018. IRAM 32..37 keep one mark each. (A byte at FFFF itself, to run off
; the end, is more than as31 assembles.)
; diff: tavro IRAM32=80 IRAM33=99
; why: The code address of MOVC is 16 bits wide and wraps: FFFF + 01 reads
; why: CODE 0000 (80, the SJMP opcode) and FFE9 + 20 reads CODE 0009 (99).
; why: s51 0.6.4 reads 00 for both (it does not wrap MOVC's address; its JMP
; why: @A+DPTR and SJMP do wrap).
        .org    0
        sjmp    start
        .org    0x08
        .db     0x77, 0x99              ; read by MOVC A,@A+PC at FFE8
        .org    0x10
        mov     0x35, #0x10             ; JMP @A+DPTR: FFF0 + 20
        ljmp    relwrap
        .org    0x18
        mov     0x37, #0x37             ; the SJMP at FFF3
        ljmp    done
        .org    0x30
start:  mov     dptr, #0xffff
        mov     a, #0x01
        movc    a, @a+dptr              ; CODE 0000: 80
        mov     0x32, a
        ljmp    movcpc
third:  mov     dptr, #0xfff0
        mov     a, #0x20
        jmp     @a+dptr
done:   sjmp    done

        .org    0xffe6
movcpc: mov     a, #0x20
        movc    a, @a+pc                ; FFE9 + 20: CODE 0009
        mov     0x33, a
        ljmp    third
        .org    0xfff0
relwrap: mov    0x36, #0x36
        .db     0x80, 0x23              ; SJMP: FFF5 + 23 = 0018
