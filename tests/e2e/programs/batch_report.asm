; Writes the SFR address 84h, which the 8051 does not have.
        .org 0
        mov a, #1
        mov 84h, a
done:   sjmp done
