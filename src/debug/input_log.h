// The log of what came from outside during the runs: serial bytes, polled
// keys, the answers to reports and to the power-down question, each with
// the cycle it came at. Attached to a simulator it stands between the core
// and the outside (the tap and the serial line): up to a cycle it answers
// from the log and suppresses the output already sent, beyond that it asks
// the outside and logs what comes. Also written to and read from a file
// (--record-inputs, --replay-inputs).
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/input_tap.h"
#include "core/serial_line.h"
#include "core/simulator.h"

namespace tavro {

struct Logged_input {
    std::uint64_t cycle = 0;  // the log's clock (Outside_inputs::Now)
    std::uint8_t value = 0;   // the byte, the key, 1 for a report that stopped
};

class Outside_inputs final : public Input_tap, public Serial_line {
public:
    Outside_inputs() = default;
    ~Outside_inputs() override;
    Outside_inputs(const Outside_inputs&) = delete;
    Outside_inputs& operator=(const Outside_inputs&) = delete;

    // Stands between sim and the outside: its tap, and its serial line in
    // front of live (which may be null: nothing comes from outside).
    void Attach(Simulator& sim, Serial_line* live);
    void Detach(Simulator& sim);

    // Machine cycles since the log began, counted on through resets.
    std::uint64_t Now() const;

    // Up to this cycle everything comes from the log and nothing is sent
    // out again (the history's present).
    void Replay_until(std::uint64_t cycle) { replay_until_ = cycle; }
    std::uint64_t Replaying_until() const { return replay_until_; }
    // Inputs only from the log, whatever the cycle (a replayed file); the
    // output is sent as usual.
    void Replay_file_only() { file_replay_ = true; }

    // Where a run stands in the log: restored with a snapshot.
    struct Position {
        std::size_t serial = 0, keys = 0, reports = 0, power = 0;
        std::uint64_t base = 0;  // Now() = base + Total_cycles
        std::uint64_t sent = 0;  // characters the port sent
    };
    Position Save() const;
    void Restore(const Position& p);
    // A change made at the present: Now() goes on from cycle.
    void Rebase(std::uint64_t cycle);
    // The future beyond cycle is dropped: keys and answers after it go,
    // serial bytes not yet taken are offered again at once.
    void Truncate(std::uint64_t cycle);
    // Entries before p are no longer needed; positions saved before shift.
    Position Drop_before(const Position& p);
    std::size_t Memory_used() const;
    std::uint64_t Sent_count() const { return at_.sent; }

    // File form: one line a record, "serial CYCLE HH" or "key CYCLE HH"
    // (decimal cycle, hex value), after the line "tavro-inputs 1".
    bool Read_file(const std::string& path, std::string& error);
    // Appends every new serial byte and generator key to path as it comes.
    bool Record_to(const std::string& path, std::string& error);
    // The record file starts again (a reset outside a run).
    void Restart_record();
    // A run is going on: a reset then belongs to it (power-down).
    void Set_running(bool running) { running_ = running; }

    const std::vector<Logged_input>& Serial_log() const { return serial_; }
    const std::vector<Logged_input>& Key_log() const { return keys_; }

    // Input_tap
    int Key(Simulator& sim, int polled) override;
    bool Report_answer(Simulator& sim, bool stop) override;
    int Power_down_answer(Simulator& sim, int key) override;
    void Reset(Simulator& sim) override;
    bool Output_is_new(const Simulator& sim) override;

    // Serial_line
    bool Peek(std::uint8_t& ch, bool waiting) override;
    void Take() override;
    bool Ended() override;
    void Sent(std::uint8_t ch) override;
    void Sent_again(std::uint8_t ch) override;

private:
    bool Replaying() const { return file_replay_ || Now() <= replay_until_; }
    void Write_record(const char* kind, std::uint64_t cycle, std::uint8_t value);

    Simulator* sim_ = nullptr;
    Serial_line* live_ = nullptr;
    std::vector<Logged_input> serial_, keys_, reports_, power_;
    Position at_;
    bool live_pending_ = false;  // the last serial byte is still the live line's
    std::uint64_t replay_until_ = 0;
    bool file_replay_ = false;
    bool running_ = false;
    std::FILE* record_ = nullptr;
    std::string record_path_;
    std::uint64_t record_origin_ = 0;  // Now() at the last reset outside a run
};

}  // namespace tavro
