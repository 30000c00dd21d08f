; Timer 0's interrupt enabled, but the timer never runs: nothing can end
; the IDLE wait.
        .org 0
        mov tmod, #02h
        setb et0
        setb ea
        orl pcon, #1
done:   sjmp done
