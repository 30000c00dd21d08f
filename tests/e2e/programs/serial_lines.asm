; Sends "Line 000" to "Line 149", each with CR LF (1500 characters), then
; echoes every byte it receives. Mode 1, timer 1 in mode 2 with TH1 = FE and
; SMOD = 1: a frame is 320 machine cycles.
        .org 0
        mov tmod, #20h
        mov th1, #0feh
        mov tl1, #0feh
        orl pcon, #80h
        setb tr1
        mov scon, #50h
        mov r7, #0
line:   mov dptr, #text
        acall puts
        mov a, r7
        mov b, #100
        div ab
        add a, #30h
        acall putc
        mov a, b
        mov b, #10
        div ab
        add a, #30h
        acall putc
        mov a, b
        add a, #30h
        acall putc
        mov a, #13
        acall putc
        mov a, #10
        acall putc
        inc r7
        cjne r7, #150, line
echo:   jnb ri, echo
        mov a, sbuf
        clr ri
        acall putc
        sjmp echo
putc:   mov sbuf, a
sent:   jnb ti, sent
        clr ti
        ret
puts:   clr a
        movc a, @a+dptr
        jz done
        acall putc
        inc dptr
        sjmp puts
done:   ret
text:   .db "Line ", 0
