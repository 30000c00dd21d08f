; A jump to 1FFEh, the last bytes of the 8052's 8 KB of CODE, and on to 2000h
; just above them.
        .org 0
        ljmp 1ffeh
        .org 1ffeh
        inc a
        inc a
        inc a
done:   sjmp done
