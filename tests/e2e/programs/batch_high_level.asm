; A low-priority request while the high-priority timer 0 routine runs: the
; refusal is a report and ends the run.
        .org 0
        ljmp start
        .org 0bh
        setb tf1
hold:   sjmp hold
start:  setb pt0
        setb et0
        setb et1
        setb ea
        setb tf0
done:   sjmp done
