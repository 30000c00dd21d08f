; Sets PD: power down.
        .org 0
        orl pcon, #2
done:   sjmp done
