; Sends "Hi!" CR LF through the serial port in mode 1 (timer 1 in mode 2
; overflowing every cycle), then SJMP $ at "done".
        .org 0
        mov tmod, #20h
        mov th1, #0ffh
        mov tl1, #0ffh
        setb tr1
        mov scon, #40h
        mov dptr, #text
next:   clr a
        movc a, @a+dptr
        jz done
        clr ti
        mov sbuf, a
wait:   jnb ti, wait
        inc dptr
        sjmp next
done:   sjmp done
text:   .db "Hi!", 13, 10, 0
