/*
 * Lets the simulator go back and forth over what it has executed: an earlier snapshot is restored
 * and the instructions after it are executed again with inputs from a log. position_ counts the
 * instructions up to the machine's state and present_ marks the end of the record. Attach has to
 * come first, since it takes the first snapshot and fills expected_. A run then adds run starts
 * and snapshots, while the moves restore, replay through Advance and remember the state they
 * leave. A difference from that remembered state counts as a change by the user, which drops the
 * recorded future.
 */
#include "debug/history.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "core/instruction_cycle.h"
#include "core/serial_wire.h"
#include "debug/condition.h"

namespace tavro {

namespace {

// Snapshots and the expected state are raw memcpy copies, which C++ allows only for trivially
// copyable types. A string or vector added to these records stops the build here instead of
// breaking Restore.
static_assert(std::is_trivially_copyable_v<Machine_state>);
static_assert(std::is_trivially_copyable_v<Sim_settings>);
static_assert(std::is_trivially_copyable_v<Run_state>);
// CODE has to come first and XDATA right after it: a member placed between the two would be in
// neither the shared code block nor the rest, and Restore would leave it as it was.
static_assert(offsetof(Machine_state, Code_memory) == 0);

// Everything of the machine after CODE, which seldom changes and is shared.
constexpr std::size_t Rest_offset = offsetof(Machine_state, Xdata_memory);
constexpr std::size_t Rest_size = sizeof(Machine_state) - Rest_offset;
constexpr std::size_t Code_size = sizeof(Machine_state::Code_memory);

constexpr std::uint64_t Poll_interval = 1 << 16;  // instructions between user polls

// ACALL or LCALL: the length of the call, else 0.
int Call_length(std::uint8_t opcode) {
    // The upper three bits of an ACALL opcode belong to the target address, so they are masked
    // off: B1 & 1F = 11 gives length 2, as do 11, 31 and the others up to F1.
    if ((opcode & 0x1F) == 0x11) return 2;
    if (opcode == 0x12) return 3;
    return 0;
}

// The settings the Go mode and trace-over switches change: they choose how
// a run is shown, not what the machine does.
void Copy_run_switches(Sim_settings& to, const Sim_settings& from) {
    // Same_machine does not compare these four, so switching them between two moves keeps the
    // recorded future, and Restore carries the present values over the old ones.
    to.Run_mode = from.Run_mode;
    to.Fast_flag = from.Fast_flag;
    to.Watch_flag = from.Watch_flag;
    to.Trace_over = from.Trace_over;
}

// Field by field, so that the padding of the records is never read.
template <class Expected_state>
bool Same_machine(const Simulator& x, const Expected_state& y) {
    // A state field that is not compared in this function can be edited without Changed seeing it;
    // the edit would then be lost at the next Restore. New fields of Machine_state therefore need
    // a line here.
    const auto f = [](const auto& a, const auto& b) { return a == b; };
    const auto bytes = [](const auto& a, const auto& b) { return a == b; };
    const Machine_state& a = x.m;
    const Machine_state& b = y.m;
    if (!bytes(a.Code_memory, b.Code_memory)) return false;
    if (!bytes(a.Xdata_memory, b.Xdata_memory)) return false;
    if (!bytes(a.Iram, b.Iram)) return false;
    if (!f(a.PC, b.PC)) return false;
    if (!f(a.Instruction_address, b.Instruction_address)) return false;
    if (!f(a.ACC, b.ACC)) return false;
    if (!f(a.B, b.B)) return false;
    if (!f(a.SP, b.SP)) return false;
    if (!f(a.DPTR, b.DPTR)) return false;
    if (!f(a.CY, b.CY)) return false;
    if (!f(a.AC, b.AC)) return false;
    if (!f(a.OV, b.OV)) return false;
    if (!f(a.P, b.P)) return false;
    if (!f(a.F0, b.F0)) return false;
    if (!f(a.F1, b.F1)) return false;
    if (!f(a.Bank_base, b.Bank_base)) return false;
    if (!bytes(a.Port_latch, b.Port_latch)) return false;
    if (!f(a.TL0, b.TL0)) return false;
    if (!f(a.TH0, b.TH0)) return false;
    if (!f(a.TL1, b.TL1)) return false;
    if (!f(a.TH1, b.TH1)) return false;
    if (!f(a.EA, b.EA)) return false;
    if (!f(a.ES, b.ES)) return false;
    if (!f(a.ET1, b.ET1)) return false;
    if (!f(a.EX1, b.EX1)) return false;
    if (!f(a.ET0, b.ET0)) return false;
    if (!f(a.EX0, b.EX0)) return false;
    if (!f(a.PS, b.PS)) return false;
    if (!f(a.PT1, b.PT1)) return false;
    if (!f(a.PX1, b.PX1)) return false;
    if (!f(a.PT0, b.PT0)) return false;
    if (!f(a.PX0, b.PX0)) return false;
    if (!f(a.TF1, b.TF1)) return false;
    if (!f(a.TR1, b.TR1)) return false;
    if (!f(a.TF0, b.TF0)) return false;
    if (!f(a.TR0, b.TR0)) return false;
    if (!f(a.IE1, b.IE1)) return false;
    if (!f(a.IT1, b.IT1)) return false;
    if (!f(a.IE0, b.IE0)) return false;
    if (!f(a.IT0, b.IT0)) return false;
    if (!f(a.GATE1, b.GATE1)) return false;
    if (!f(a.CT1, b.CT1)) return false;
    if (!f(a.GATE0, b.GATE0)) return false;
    if (!f(a.CT0, b.CT0)) return false;
    if (!f(a.T1_mode, b.T1_mode)) return false;
    if (!f(a.T0_mode, b.T0_mode)) return false;
    if (!f(a.Serial_mode, b.Serial_mode)) return false;
    if (!f(a.SM2, b.SM2)) return false;
    if (!f(a.REN, b.REN)) return false;
    if (!f(a.TB8, b.TB8)) return false;
    if (!f(a.RB8, b.RB8)) return false;
    if (!f(a.TI, b.TI)) return false;
    if (!f(a.RI, b.RI)) return false;
    if (!f(a.Sbuf_out, b.Sbuf_out)) return false;
    if (!f(a.Sbuf_in, b.Sbuf_in)) return false;
    if (!f(a.SMOD, b.SMOD)) return false;
    if (!f(a.GF1, b.GF1)) return false;
    if (!f(a.GF0, b.GF0)) return false;
    if (!f(a.PD, b.PD)) return false;
    if (!f(a.IDL, b.IDL)) return false;
    if (!f(a.TF2, b.TF2)) return false;
    if (!f(a.EXF2, b.EXF2)) return false;
    if (!f(a.RCLK, b.RCLK)) return false;
    if (!f(a.TCLK, b.TCLK)) return false;
    if (!f(a.EXEN2, b.EXEN2)) return false;
    if (!f(a.TR2, b.TR2)) return false;
    if (!f(a.CT2, b.CT2)) return false;
    if (!f(a.CPRL2, b.CPRL2)) return false;
    if (!f(a.TL2, b.TL2)) return false;
    if (!f(a.TH2, b.TH2)) return false;
    if (!f(a.RCAP2L, b.RCAP2L)) return false;
    if (!f(a.RCAP2H, b.RCAP2H)) return false;
    if (!f(a.ET2, b.ET2)) return false;
    if (!f(a.PT2, b.PT2)) return false;
    if (!f(a.Timer2, b.Timer2)) return false;
    if (!f(a.ntp, b.ntp)) return false;
    if (!f(a.Ntp_wraps, b.Ntp_wraps)) return false;
    if (!f(a.Cycle_start, b.Cycle_start)) return false;
    if (!f(a.Fre, b.Fre)) return false;
    if (!f(a.Tcy, b.Tcy)) return false;
    if (!bytes(a.Level_stack, b.Level_stack)) return false;
    if (!f(a.Level_top, b.Level_top)) return false;
    if (!f(a.Reti_guard, b.Reti_guard)) return false;
    if (!f(a.last_nesting, b.last_nesting)) return false;
    // Entries of a struct type are compared member by member, over the whole table and not just
    // its valid part. That works because Expected holds a full copy, unused entries included.
    for (std::size_t i = 0; i < a.Nesting_table.size(); ++i) {
        const Nesting_entry& p = a.Nesting_table[i];
        const Nesting_entry& q = b.Nesting_table[i];
        if (p.return_address != q.return_address || p.kind != q.kind || p.level != q.level) {
            return false;
        }
    }
    if (!f(a.Nesting_valid, b.Nesting_valid)) return false;
    if (!bytes(a.Stack_mark, b.Stack_mark)) return false;
    for (std::size_t i = 0; i < a.Access_mark.size(); ++i) {
        if (a.Access_mark[i].valid != b.Access_mark[i].valid ||
            a.Access_mark[i].address != b.Access_mark[i].address)
            return false;
    }
    if (!f(a.Read_latch, b.Read_latch)) return false;
    if (!f(a.T0_mode3, b.T0_mode3)) return false;
    if (!f(a.T1_overflow, b.T1_overflow)) return false;
    if (!f(a.T2_overflows, b.T2_overflows)) return false;
    if (!f(a.Tx_busy, b.Tx_busy)) return false;
    if (!f(a.Tx_remaining, b.Tx_remaining)) return false;
    if (!f(a.Rx_busy, b.Rx_busy)) return false;
    if (!f(a.Rx_remaining, b.Rx_remaining)) return false;

    // What the windows of the settings show: generators and serial lists.
    const Sim_settings& s = x.s;
    const Sim_settings& t = y.s;
    const auto gen = [&](const Int_generator& p, const Int_generator& q) {
        if (p.Time_on != q.Time_on || p.Period_us != q.Period_us || p.Next_time != q.Next_time ||
            p.Address_on != q.Address_on || p.Address != q.Address || p.Key_on != q.Key_on)
            return false;
        return true;
    };
    if (!gen(s.Int0_generator, t.Int0_generator)) return false;
    if (!gen(s.Int1_generator, t.Int1_generator)) return false;
    const auto pulse = [&](const Pulse_generator& p, const Pulse_generator& q) {
        if (p.On != q.On || p.Frequency != q.Frequency || p.Period != q.Period ||
            p.Accumulated != q.Accumulated)
            return false;
        return true;
    };
    if (!pulse(s.T0_generator, t.T0_generator)) return false;
    if (!pulse(s.T1_generator, t.T1_generator)) return false;
    if (!pulse(s.T2_generator, t.T2_generator)) return false;
    if (!pulse(s.T2ex_generator, t.T2ex_generator)) return false;
    const Serial_generator& g = s.Serial_gen;
    const Serial_generator& h = t.Serial_gen;
    if (g.Time_on != h.Time_on || g.Period_us != h.Period_us || g.Start_time != h.Start_time ||
        g.Key_on != h.Key_on || g.Address_on != h.Address_on || g.Address != h.Address)
        return false;
    const auto list = [&](const Serial_list& p, const Serial_list& q) {
        if (p.count != q.count || p.index != q.index || p.ch != q.ch || p.ninth != q.ninth)
            return false;
        return true;
    };
    if (!list(s.Serial_in_list, t.Serial_in_list)) return false;
    if (!list(s.Serial_out_list, t.Serial_out_list)) return false;
    if (s.Processor_mode != t.Processor_mode || s.Xdata_size != t.Xdata_size ||
        s.Code_map != t.Code_map || s.Xdata_map != t.Xdata_map || s.Port_map != t.Port_map ||
        s.Saved_code_map != t.Saved_code_map || s.Saved_xdata_map != t.Saved_xdata_map ||
        s.Saved_port_map != t.Saved_port_map || s.Nesting_on != t.Nesting_on)
        return false;
    return true;
}

}  // namespace

// Held through a shared_ptr, so that neighbouring snapshots with the same CODE contents use one
// block between them.
struct History::Code_block {
    std::array<std::uint8_t, Code_size> bytes;
};

// Holds all that Restore needs to continue from a position: the machine, the settings, the run
// state, and how far the input log and the run starts had been used. The last two are indexes into
// lists that Keep_within_limit shortens, so they have to be adjusted with them.
struct History::Snapshot {
    std::uint64_t position = 0;
    std::shared_ptr<const Code_block> code;
    // The Rest_size bytes of Machine_state from XDATA on, copied raw.
    std::unique_ptr<std::uint8_t[]> rest;
    Sim_settings s;
    Run_state run;
    bool rx_from_line = false;
    std::optional<Serial_wire> wire;  // the line as a wire: its frames, receiver, decoder
    Outside_inputs::Position inputs;
    // How many entries of segments_ had been applied here; replay from this snapshot goes on with
    // the entry of this index.
    std::size_t segments = 0;
    bool trace = true;
    bool set_address = true;
    bool barrier = false;  // the state after a change made at this position
};

// The state as the last run or move left it. It also holds the break registers and the condition
// texts, so editing a breakpoint counts as a change just like editing a register.
struct History::Expected {
    Machine_state m;
    Sim_settings s;
    std::array<Break_reg, 5> breaks;
    std::array<bool, 5> cond_on;
    std::array<std::string, 5> cond_text;
    bool any_cond = false;
    // The line as a wire, and at which rate and format.
    bool wire = false;
    long baud = 0;
    Wire_format format;
};

History::History(History_limits limits) : limits_(limits) {
    // With at least 1, next_due_ lies beyond the position at which the last snapshot was taken.
    if (limits_.interval == 0) limits_.interval = 1;
}

// Defined here because the owning pointers can only delete Snapshot and Expected where these types
// are complete.
History::~History() = default;

void History::Attach(Simulator& sim, Serial_line* live) {
    inputs_.Attach(sim, live);
    sim.dbg.history = this;
    attached_ = true;
    snapshots_.clear();
    segments_.clear();
    position_ = present_ = 0;
    segments_applied_ = 0;
    trace_ = true;
    inputs_.Replay_until(inputs_.Now());
    // Taken as a barrier, so thinning leaves it alone. With it snapshots_ is not empty, which
    // Snapshot_at_or_before relies on.
    Take_snapshot(sim, true);
    next_due_ = limits_.interval;
    Remember_expected(sim);
}

void History::Detach(Simulator& sim) {
    inputs_.Detach(sim);
    // Another History may have been attached to the simulator since; its pointer has to stay.
    if (sim.dbg.history == this) sim.dbg.history = nullptr;
    attached_ = false;
}

std::uint64_t History::Oldest() const {
    return snapshots_.empty() ? 0 : snapshots_.front()->position;
}

// ---- what a run left, and what the user changed ---------------------------

void History::Remember_expected(const Simulator& sim) {
    // Has to follow each run and each move. Otherwise Changed would take the machine's own
    // progress for an edit by the user, and the next call would drop the recorded future.
    if (!expected_) expected_ = std::make_unique<Expected>();
    Expected& e = *expected_;
    std::memcpy(static_cast<void*>(&e.m), &sim.m, sizeof e.m);
    std::memcpy(static_cast<void*>(&e.s), &sim.s, sizeof e.s);
    e.breaks = sim.dbg.Break_regs;
    for (std::size_t k = 0; k < 5; ++k) {
        e.cond_on[k] = sim.dbg.Cond_regs[k].Cond_ON;
        e.cond_text[k] = sim.dbg.Cond_regs[k].Cond_txt;
    }
    e.any_cond = sim.dbg.Any_cond_on;
    e.wire = sim.wire != nullptr;
    e.baud = e.wire ? sim.wire->Baud() : 0;
    e.format = e.wire ? sim.wire->Format() : Wire_format{};
}

bool History::Changed(const Simulator& sim) const {
    // Needs expected_ to be filled, which Attach does.
    const Expected& e = *expected_;
    if (!Same_machine(sim, e)) return true;
    if (e.any_cond != sim.dbg.Any_cond_on) return true;
    if (e.wire != (sim.wire != nullptr)) return true;
    if (sim.wire != nullptr &&
        (e.baud != sim.wire->Baud() || e.format.parity != sim.wire->Format().parity ||
         e.format.stop_bits != sim.wire->Format().stop_bits))
        return true;
    for (std::size_t k = 0; k < 5; ++k) {
        const Break_reg& a = e.breaks[k];
        const Break_reg& b = sim.dbg.Break_regs[k];
        if (a.ON != b.ON || a.Mem != b.Mem || a.Address != b.Address) return true;
        if (e.cond_on[k] != sim.dbg.Cond_regs[k].Cond_ON ||
            e.cond_text[k] != sim.dbg.Cond_regs[k].Cond_txt)
            return true;
    }
    return false;
}

// The change is kept as a snapshot at this position that replaces the
// state reached by executing; the future beyond it is dropped.
void History::New_history_here(Simulator& sim) {
    // The time comes from the expected state and not from the simulator, because the user's change
    // may have touched the cycle counters themselves. It has to be read before the log is
    // truncated.
    const std::uint64_t cycle = inputs_.Save().base + Total_cycles(expected_->m);
    while (snapshots_.size() > 1 && snapshots_.back()->position >= position_) snapshots_.pop_back();
    // The loop above stops at one snapshot; that one goes too unless it lies before this position,
    // where it is still the base for replaying up to the change.
    if (snapshots_.size() == 1 && snapshots_.back()->position >= position_) snapshots_.clear();
    // Run starts already applied belong to the past and stay; those not yet reached belong to the
    // dropped future.
    segments_.resize(std::min(segments_.size(), segments_applied_));
    inputs_.Truncate(cycle);
    inputs_.Rebase(cycle);
    inputs_.Replay_until(cycle);
    // From here on nothing lies ahead. After an edit at position 500 of 900, present_ is 500 and a
    // move to 700 is refused.
    present_ = position_;
    Take_snapshot(sim, true);
    next_due_ = position_ + limits_.interval;
    Keep_within_limit();
}

// ---- the run control's calls -----------------------------------------------

void History::Take_changes(Simulator& sim) {
    // Has to come before a move or a run, as Restore would overwrite the edit and executing would
    // mix it with the machine's own changes.
    if (Changed(sim)) New_history_here(sim);
}

void History::Run_starts(Simulator& sim) {
    if (!attached_) return;
    Take_changes(sim);
    inputs_.Set_running(true);
}

void History::Segment_starts(Simulator& sim, bool set_address, bool trace, bool resume_idle) {
    // The run state and the access marks are stored because a run start sets them from outside, so
    // executing the instructions again would not produce them. Entries have to be added in order
    // of position, since replay takes them one after the other.
    segments_.push_back({position_, sim.run, sim.m.Access_mark, set_address, trace, resume_idle});
    // The machine is already in this run, so its start counts as applied. It is applied again only
    // after a Restore to a snapshot taken before it.
    segments_applied_ = segments_.size();
    trace_ = trace;
    set_address_ = set_address;
}

void History::Chunk_done(Simulator& sim, std::uint64_t instructions) {
    position_ += instructions;
    // Snapshots fall on chunk ends, not on exact multiples. With an interval of 1000 and chunks of
    // 256 the first is taken at 1024, and the next is due at 2024.
    if (position_ >= next_due_) Due(sim);
}

void History::Run_ends(Simulator& sim) {
    // When the position is short of the end of the record, present_ stays where it is and the
    // instructions beyond remain reachable.
    if (position_ >= present_) {
        present_ = position_;
        inputs_.Replay_until(inputs_.Now());
    }
    inputs_.Set_running(false);
    Remember_expected(sim);
}

void History::Due(Simulator& sim) {
    Take_snapshot(sim, false);
    next_due_ = position_ + limits_.interval;
    Keep_within_limit();
}

// ---- snapshots ---------------------------------------------------------------

void History::Take_snapshot(Simulator& sim, bool barrier) {
    // A second snapshot at the same position would hold nothing new, except for a barrier, whose
    // state differs from the one reached by executing.
    if (!barrier && !snapshots_.empty() && snapshots_.back()->position == position_) return;
    auto snap = std::make_unique<Snapshot>();
    snap->position = position_;
    if (!snapshots_.empty() &&
        std::memcmp(snapshots_.back()->code->bytes.data(), sim.m.Code_memory.data(), Code_size) == 0) {
        // Only the newest snapshot is compared, so equal blocks are shared between neighbours.
        // Memory_used counts on this.
        snap->code = snapshots_.back()->code;
    } else {
        auto code = std::make_shared<Code_block>();
        code->bytes = sim.m.Code_memory;
        snap->code = std::move(code);
    }
    snap->rest = std::make_unique<std::uint8_t[]>(Rest_size);
    // Raw bytes, padding included. That does no harm here, as the copy is only written back and
    // not compared.
    std::memcpy(snap->rest.get(), reinterpret_cast<const std::uint8_t*>(&sim.m) + Rest_offset,
                Rest_size);
    std::memcpy(static_cast<void*>(&snap->s), &sim.s, sizeof snap->s);
    snap->run = sim.run;
    snap->rx_from_line = sim.Rx_from_line;
    if (sim.wire != nullptr) snap->wire.emplace(*sim.wire);
    snap->inputs = inputs_.Save();
    // The applied count and not the size of segments_, so that run starts after this point are
    // applied again when replaying from here.
    snap->segments = segments_applied_;
    snap->trace = trace_;
    snap->set_address = set_address_;
    snap->barrier = barrier;
    snapshots_.push_back(std::move(snap));
}

void History::Restore(Simulator& sim, const Snapshot& snap) {
    std::memcpy(sim.m.Code_memory.data(), snap.code->bytes.data(), Code_size);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&sim.m) + Rest_offset, snap.rest.get(), Rest_size);
    // The run switches are the user's now, not the machine's then.
    Sim_settings switches;
    // Saved before the settings are overwritten and put back after it; in the other order the
    // user's Go mode would jump back with the machine.
    Copy_run_switches(switches, sim.s);
    std::memcpy(static_cast<void*>(&sim.s), &snap.s, sizeof sim.s);
    Copy_run_switches(sim.s, switches);
    sim.run = snap.run;
    sim.Rx_from_line = snap.rx_from_line;
    // The same wire object goes back to its state then (a change of the line's
    // rate is a change: its snapshots lie after it).
    if (sim.wire != nullptr && snap.wire && snap.wire->Baud() == sim.wire->Baud()) *sim.wire = *snap.wire;
    // Asked again; the log answers what it holds.
    sim.Rx_armed = sim.serial_line != nullptr ? 1 : 0;
    // The log position, the instruction count and the run start index have to go back together
    // with the machine. If one stayed behind, replay would feed inputs or run starts at the wrong
    // instruction.
    inputs_.Restore(snap.inputs);
    position_ = snap.position;
    segments_applied_ = snap.segments;
    trace_ = snap.trace;
    set_address_ = snap.set_address;
}

std::size_t History::Snapshot_at_or_before(std::uint64_t position) const {
    // Searches from the newest end and stops at index 0 at the latest, even if that snapshot lies
    // after the position; callers check against Oldest first. With snapshots at 0, 1024 and 2048,
    // position 1500 gives index 1. The list must not be empty.
    std::size_t i = snapshots_.size();
    while (i > 1 && snapshots_[i - 1]->position > position) --i;
    return i - 1;
}

std::size_t History::Memory_used() const {
    std::size_t bytes = inputs_.Memory_used() + segments_.capacity() * sizeof(Segment) +
                        sizeof(Expected) + snapshots_.capacity() * sizeof(void*);
    // A shared CODE block is counted once per row of neighbours that use it, by comparing with the
    // block of the snapshot before.
    const Code_block* last = nullptr;
    for (const auto& snap : snapshots_) {
        bytes += sizeof(Snapshot) + Rest_size;
        if (snap->code.get() != last) bytes += sizeof(Code_block);
        last = snap->code.get();
    }
    return bytes;
}

// Old snapshots are thinned out (every other one goes), the last
// keep_dense instructions never; when that is not enough, the oldest part
// of the history goes.
void History::Keep_within_limit() {
    // The last remaining snapshot stays even when the limit is exceeded, since without it no
    // position could be restored.
    while (Memory_used() > limits_.memory_bytes && snapshots_.size() > 1) {
        // Tested this way round because the unsigned difference would wrap while fewer than
        // keep_dense instructions have been recorded.
        const std::uint64_t dense_from =
            present_ > limits_.keep_dense ? present_ - limits_.keep_dense : 0;
        std::vector<std::size_t> thin;
        // The first and the newest snapshot are not candidates. Positions rise along the list, so
        // the search can end at the first one in the dense part.
        for (std::size_t i = 1; i + 1 < snapshots_.size(); ++i) {
            const Snapshot& s = *snapshots_[i];
            if (s.position >= dense_from) break;
            // A barrier holds a change made by the user, which executing cannot produce again;
            // without it replay would run on with the unchanged state.
            if (!s.barrier) thin.push_back(i);
        }
        // With fewer than two candidates nothing would be erased below and the loop would not end,
        // so the oldest snapshot goes instead.
        if (thin.size() >= 2) {
            // From the back, so that the indexes still to be used stay right. Candidates 1, 2, 3,
            // 4, 5 lose 4 and then 2, leaving 1, 3 and 5.
            for (std::size_t k = thin.size(); k-- > 0;)
                if (k % 2 == 1) snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(thin[k]));
            continue;
        }
        // The oldest goes, with the log and run starts only it needed.
        snapshots_.erase(snapshots_.begin());
        Snapshot& first = *snapshots_.front();
        // Copies, not references: the loop below also adjusts this first snapshot, bringing its
        // own indexes to 0, and the later ones still need the old values.
        const Outside_inputs::Position drop = first.inputs;
        const std::size_t segments = first.segments;
        inputs_.Drop_before(drop);
        segments_.erase(segments_.begin(),
                        segments_.begin() + static_cast<std::ptrdiff_t>(std::min(segments, segments_.size())));
        // Memory_used counts the capacity, which erase leaves unchanged.
        segments_.shrink_to_fit();
        segments_applied_ -= std::min(segments, segments_applied_);
        for (auto& snap : snapshots_) {
            snap->inputs.serial -= drop.serial;
            snap->inputs.keys -= drop.keys;
            snap->inputs.reports -= drop.reports;
            snap->inputs.power -= drop.power;
            // If the new first snapshot had 3 run starts applied and a later one 7, the later one
            // now has 4, matching the shortened list.
            snap->segments -= segments;
        }
    }
}

// ---- executing what was recorded ---------------------------------------------

// The starts of the runs at this position, as they happened: their run
// state, and an IDLE wait a run resumed before its first instruction.
void History::Apply_run_starts(Simulator& sim) {
    while (segments_applied_ < segments_.size() &&
           segments_[segments_applied_].position == position_) {
        // Several runs may have started at one position; they are applied in order, so the last
        // one's state and switches remain.
        const Segment& seg = segments_[segments_applied_++];
        sim.run = seg.run;
        sim.m.Access_mark = seg.marks;
        trace_ = seg.trace;
        set_address_ = seg.set_address;
        if (seg.resume_idle) {
            Resume_idle_wait(sim);
        }
    }
}

void History::Reach_present(Simulator& sim) {
    // Advance ends at its target without applying run starts recorded there. At the end of the
    // record they are applied here, so that the machine is as the last run left it. The host is
    // silenced meanwhile, as a resumed IDLE wait belongs to the past.
    if (position_ != present_) return;
    Host* const host = sim.host;
    Recorder* const recording = sim.dbg.Recording;
    sim.host = &silent_;
    sim.dbg.Recording = nullptr;
    Apply_run_starts(sim);
    sim.host = host;
    sim.dbg.Recording = recording;
}

void History::Advance(Simulator& sim, std::uint64_t target, const Observer& observe,
                      bool watch_marks) {
    // Executes up to target in stretches. Each stretch ends at the next run start or barrier,
    // because there the state has to be set from the record before executing goes on. The observer
    // is called after each instruction and ends the replay by returning true.
    Machine_state& m = sim.m;
    Host* const host = sim.host;
    Recorder* const recording = sim.dbg.Recording;
    sim.host = &silent_;
    sim.dbg.Recording = nullptr;
    const auto begin_marks = [&] {
        // With the marks cleared before an instruction, a valid mark after it means that this very
        // instruction made the access. The break tests depend on that; an old mark would otherwise
        // hit again and again.
        saved_marks_ = m.Access_mark;
        for (std::size_t k = 1; k < m.Access_mark.size(); ++k) m.Access_mark[k].valid = false;
    };
    // Marks this instruction did not set are as they were before it.
    const auto end_marks = [&] {
        for (std::size_t k = 1; k < m.Access_mark.size(); ++k)
            if (!m.Access_mark[k].valid) m.Access_mark[k] = saved_marks_[k];
    };
    bool stop = false;
    while (!stop && position_ < target) {
        // Has to come before the limit is worked out: the run starts at this position are then
        // used up, and the next one lies ahead, so that the stretch has at least one instruction.
        Apply_run_starts(sim);
        std::uint64_t limit = target;
        if (segments_applied_ < segments_.size())
            limit = std::min(limit, segments_[segments_applied_].position);
        const Snapshot* barrier = nullptr;
        for (const auto& snap : snapshots_) {
            if (snap->barrier && snap->position > position_ && snap->position <= limit) {
                barrier = snap.get();
                limit = snap->position;
                break;
            }
        }
        if (watch_marks) begin_marks();
        // Stays the same for the whole stretch, since trace_ changes only at a run start or a
        // restored barrier, and both end the stretch.
        const bool trace = trace_;
        Run_instructions(sim, set_address_, [&] {
            ++position_;
            if (trace) m.Access_mark[Mark_pc].address = m.PC;
            if (observe) {
                // The observer comes before end_marks, so it sees just the marks of this
                // instruction. Afterwards the older marks are put back for those it did not set.
                stop = observe(sim, position_);
                if (watch_marks) {
                    end_marks();
                    if (!stop && position_ < limit) begin_marks();
                }
            }
            return stop || position_ >= limit;
        });
        // Without an observer the marks were cleared just once, at the start of the stretch, and
        // are merged once here.
        if (watch_marks && !observe) end_marks();
        // Executing gives the state before the user's change; the barrier's snapshot now puts the
        // changed state in its place.
        if (!stop && barrier != nullptr && position_ == barrier->position) Restore(sim, *barrier);
    }
    sim.host = host;
    sim.dbg.Recording = recording;
}

Forward_result History::Forward(Simulator& sim, bool step) {
    Forward_result result;
    Machine_state& m = sim.m;
    // Kept here because Advance puts the silent host into the simulator, and the user's keys have
    // to be asked from the real one.
    Host* const host = sim.host;
    // In the fast Go mode the breakpoints and conditions are not tested; a single step tests them
    // in any case.
    const bool tests = step || sim.s.Fast_flag == 0;
    const std::uint64_t start = position_;
    const std::uint8_t opcode = m.Code_memory[m.PC];
    const int call = step && sim.s.Trace_over == 1 ? Call_length(opcode) : 0;
    // LCALL at 0100 has length 3, so stepping over it ends at 0103. The cast wraps at the end of
    // CODE: ACALL at FFFE returns to 0000.
    const std::uint16_t return_address = static_cast<std::uint16_t>(m.PC + call);
    Advance(sim, present_, [&](Simulator& s, std::uint64_t position) {
        // Counted from the start of this move, so the first poll comes after 65536 instructions
        // and short moves do not poll.
        if ((position - start) % Poll_interval == 0) {
            const int key = host->Poll_key();
            if (key == ' ' || key == Key_esc) {
                result.stop = Forward_stop::User;
                return true;
            }
        }
        if (tests) {
            for (int k = 1; k <= 5; ++k) {
                const Break_reg& b = s.dbg.Break_regs[static_cast<std::size_t>(k - 1)];
                if (!b.ON || b.Mem >= s.m.Access_mark.size()) continue;
                const Access_mark_entry& mark = s.m.Access_mark[b.Mem];
                // A PC breakpoint compares the address of the instruction to come, the others the
                // access made by the instruction just executed.
                const bool hit = b.Mem == Mark_pc ? s.m.PC == b.Address
                                                  : mark.valid && mark.address == b.Address;
                if (hit) {
                    result = {Forward_stop::Break_point, k};
                    return true;
                }
            }
            if (s.dbg.Any_cond_on) {
                for (int k = 1; k <= 5; ++k) {
                    const Cond_reg& c = s.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
                    if (c.Cond_ON && Condition_holds_quick(s.m, c.compiled)) {
                        result = {Forward_stop::Condition, k};
                        return true;
                    }
                }
            }
        }
        // Tested last, so a step that also meets a breakpoint or a condition reports that instead.
        // While stepping over a call, they can stop inside the subroutine too.
        if (step && (call == 0 || s.m.PC == return_address)) {
            result.stop = Forward_stop::Done;
            return true;
        }
        return false;
    }, true);
    if (result.stop == Forward_stop::Present) Reach_present(sim);
    Remember_expected(sim);
    return result;
}

Fast_run_result History::Forward_limited(Simulator& sim, const std::uint8_t* stop_map,
                                         std::uint64_t max_instructions,
                                         std::uint64_t max_cycles) {
    Fast_run_result r;
    // Stands for the instruction limit and also for reaching the end of the record, as in both
    // cases the observer did not stop.
    r.stop = Fast_stop::Instruction_limit;
    const std::uint64_t start = position_;
    const std::uint64_t start_cycles = Total_cycles(sim.m);
    // Comparing the distance avoids an overflow for very large limits: at position 100 of 150 with
    // the largest 64-bit limit, the target is simply 150.
    const std::uint64_t target =
        present_ - position_ > max_instructions ? position_ + max_instructions : present_;
    Advance(sim, target, [&](Simulator& s, std::uint64_t) {
        r.cycles = Total_cycles(s.m) - start_cycles;
        // Tested only after an instruction, so a move that begins on a stop address leaves it. The
        // map needs an entry for each PC value. When the cycle limit is met at the same time, the
        // stop address is reported.
        if (stop_map[s.m.PC] != 0) {
            r.stop = Fast_stop::Stop_address;
            return true;
        }
        if (r.cycles >= max_cycles) {
            r.stop = Fast_stop::Cycle_limit;
            return true;
        }
        return false;
    });
    if (r.stop == Fast_stop::Instruction_limit) Reach_present(sim);
    r.instructions = position_ - start;
    // Counted again from the final state, as Reach_present may still have changed the machine
    // after the last call of the observer.
    r.cycles = Total_cycles(sim.m) - start_cycles;
    Remember_expected(sim);
    return r;
}

// ---- going back ---------------------------------------------------------------

bool History::Go_to(Simulator& sim, std::uint64_t position) {
    if (!attached_) return false;
    Take_changes(sim);
    return Move_to(sim, position);
}

bool History::Move_to(Simulator& sim, std::uint64_t position) {
    // Does not look for changes itself: Step_back_to calls it when the machine already differs
    // from expected_ through its own replay, and that would be taken for an edit. Callers from
    // outside go through Take_changes first.
    if (position > present_ || position < Oldest()) return false;
    // Forward from here, so that what is sent on the way is shown again;
    // back from the nearest snapshot before.
    if (position < position_) Restore(sim, *snapshots_[Snapshot_at_or_before(position)]);
    // Going from 3000 to 1500 with a snapshot at 1024 restores that one and executes 476
    // instructions here.
    if (position > position_) Advance(sim, position, {});
    Reach_present(sim);
    Remember_expected(sim);
    return true;
}

bool History::Step_back(Simulator& sim, std::uint64_t n) {
    if (!attached_) return false;
    Take_changes(sim);
    if (position_ <= Oldest() || n == 0) return false;
    // Cut to what is recorded: 100 steps back from position 10 with the oldest at 4 go back 6.
    return Move_to(sim, position_ - std::min(n, position_ - Oldest()));
}

Back_result History::Step_back_to(Simulator& sim,
                                  const std::function<bool(const Simulator&)>& test) {
    if (!attached_) return Back_result::Nothing;
    Take_changes(sim);
    if (position_ <= Oldest()) return Back_result::Nothing;
    const std::uint64_t now = position_;
    // Replay only goes forward, so the stretches between snapshots are searched from the newest to
    // the oldest. With snapshots at 0, 1000 and 2000 and the machine at 2500, it replays from 2000
    // to 2499, then from 1000 to 2000, then from 0 to 1000. The present position itself is left
    // out, or a repeated search would find it again.
    for (std::size_t i = Snapshot_at_or_before(now - 1);; --i) {
        const std::uint64_t end =
            i + 1 < snapshots_.size() ? std::min(snapshots_[i + 1]->position, now - 1) : now - 1;
        Restore(sim, *snapshots_[i]);
        std::uint64_t found = 0;
        bool any = false;
        if (position_ < end) {
            Advance(sim, end, [&](Simulator& s, std::uint64_t position) {
                if (test(s)) {
                    // Overwritten by each later hit without stopping, so that the hit nearest to
                    // the present remains.
                    found = position;
                    any = true;
                }
                return false;
            }, true);
        }
        if (any) {
            Move_to(sim, found);
            return Back_result::Found;
        }
        if (i == 0) break;
    }
    // The oldest position has no executed instruction before it, so it is not tested and is
    // reported as Oldest.
    Move_to(sim, Oldest());
    return Back_result::Oldest;
}

Back_result History::Back_to_last_break(Simulator& sim, int* number) {
    // Negative for a breakpoint and positive for a condition: -3 is breakpoint 3, and 3 is
    // condition 3. The test runs for every replayed instruction, so the last value written belongs
    // to the hit that Step_back_to picks.
    int last = 0;
    const Back_result r = Step_back_to(sim, [&](const Simulator& s) {
        for (int k = 1; k <= 5; ++k) {
            const Break_reg& b = s.dbg.Break_regs[static_cast<std::size_t>(k - 1)];
            if (!b.ON || b.Mem >= s.m.Access_mark.size()) continue;
            const Access_mark_entry& mark = s.m.Access_mark[b.Mem];
            if (b.Mem == Mark_pc ? s.m.PC == b.Address : mark.valid && mark.address == b.Address) {
                last = -k;
                return true;
            }
        }
        if (s.dbg.Any_cond_on) {
            for (int k = 1; k <= 5; ++k) {
                const Cond_reg& c = s.dbg.Cond_regs[static_cast<std::size_t>(k - 1)];
                if (c.Cond_ON && Condition_holds_quick(s.m, c.compiled)) {
                    last = k;
                    return true;
                }
            }
        }
        return false;
    });
    if (number != nullptr) *number = r == Back_result::Found ? last : 0;
    return r;
}

std::vector<std::uint16_t> History::Recent_addresses(Simulator& sim, int count) {
    std::vector<std::uint16_t> addresses;
    if (!attached_ || count <= 0) return addresses;
    Take_changes(sim);
    const std::uint64_t now = position_;
    // Shortened when fewer instructions are recorded than asked for.
    const std::uint64_t back = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), now - Oldest());
    if (back == 0) return addresses;
    Move_to(sim, now - back);
    // The PC before an instruction is that instruction's address, so the list starts with the PC
    // at the earlier position and runs from old to new.
    addresses.push_back(sim.m.PC);
    Advance(sim, now, [&](Simulator& s, std::uint64_t) {
        addresses.push_back(s.m.PC);
        return false;
    });
    // The last entry is the PC at the present position, whose instruction has not been executed.
    // Asking for 3 at position 10 collects the PC at 7, 8, 9 and 10 and keeps the first three.
    addresses.pop_back();
    // Move_to remembered the earlier position; without this the return to the present would look
    // like a change.
    Remember_expected(sim);
    return addresses;
}

}  // namespace tavro
