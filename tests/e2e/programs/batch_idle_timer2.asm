; Timer 2 in auto-reload mode with its interrupt enabled, then IDLE: the
; overflow ends the wait, the routine at 002Bh counts in R7 and stops the timer.
        .org 0
        ljmp start
        .org 2bh
        inc r7
        clr tf2
        clr tr2
        reti
start:  mov rcap2h, #0ffh
        mov rcap2l, #0f0h
        mov th2, #0ffh
        mov tl2, #0f0h
        setb et2
        setb ea
        mov t2con, #04h
        orl pcon, #1
done:   sjmp done
