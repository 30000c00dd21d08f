// Break / Record and Break / Exec counts: recording the coverage, profile and waveform
// of the runs, and the execution counts in the code list.
#pragma once

namespace tavro {

struct Ui;

// Record: without a recording, asks the three names (as the trace listing's
// name is asked) in the window "Record: Coverage, Profile, VCD"; with one
// under way, stops it and writes its files.
void Record_start_or_stop(Ui& ui);
// The names accepted: "coverage, profile, vcd", an empty one leaves that
// file out.
void Record_names_accepted(Ui& ui);
// Exec counts: the code list shows each line's execution count, or "never" for a
// line not executed, while a recording counts and after it.
void Toggle_code_counts(Ui& ui);
// Quit writes the files of a recording under way.
void Stop_recording_at_quit(Ui& ui);

}  // namespace tavro
