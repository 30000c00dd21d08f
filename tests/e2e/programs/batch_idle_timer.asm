; Timer 0 in mode 2 with its interrupt enabled, then IDLE: the overflow
; ends the wait, the routine at 000Bh counts in R7 and stops the timer.
        .org 0
        ljmp start
        .org 0bh
        inc r7
        clr tr0
        reti
start:  mov tmod, #02h
        mov th0, #0f0h
        mov tl0, #0f0h
        setb et0
        setb ea
        setb tr0
        orl pcon, #1
done:   sjmp done
