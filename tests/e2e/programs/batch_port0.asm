; Writes port 0: not present in 8031 mode, a port in 8051 mode.
        .org 0
        mov p0, #55h
done:   sjmp done
