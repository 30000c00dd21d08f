; Serial mode 1 clocked by timer 1 in mode 2 (reload FD: an overflow every
; 3 machine cycles), SMOD 0: a character takes 320 timer-1 overflows.
; Overflow j falls in cycle 8 + 3j (SETB TR1 ends at cycle 9 and counts
; its own cycle). "H" is written in cycles 10-11 (overflow 1 counts), so
; TI rises at overflow 320, cycle 968, at the end of the JNB that ends at
; 969. "i" is written in cycles 973-974 (overflow 322), TI at overflow 641,
; cycle 1931, in the JNB ending at 1932. DONE is reached at cycle 1935.
        .org    0
        mov     tmod, #0x20
        mov     th1, #0xfd
        mov     tl1, #0xfd
        mov     scon, #0x40
        setb    tr1
        mov     sbuf, #'H'
w1:     jnb     ti, w1
        clr     ti
        mov     sbuf, #'i'
w2:     jnb     ti, w2
        clr     ti
done:   sjmp    done
