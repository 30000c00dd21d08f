; Sends the bytes 00 to FF 160 times (40960 bytes) as fast as serial mode 2
; with SMOD = 1 goes, then waits at "done" with the receiver off.
        .org 0
        mov scon, #80h
        orl pcon, #80h
        mov r6, #160
        mov r5, #0
next:   mov sbuf, r5
wait:   jnb ti, wait
        clr ti
        inc r5
        cjne r5, #0, next
        djnz r6, next
done:   sjmp done
