; Sets IDL with EA off: no interrupt can end the wait.
        .org 0
        orl pcon, #1
done:   sjmp done
