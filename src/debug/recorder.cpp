#include "debug/recorder.h"

#include <algorithm>
#include <cstring>

namespace tavro {

namespace {

constexpr std::uint32_t Interrupt_entry_cycles = 2;  // the hardware LCALL

}  // namespace

Recorder::Recorder(const Simulator& sim, Recorder_setup setup)
    : counts_(setup.coverage || setup.profile) {
    const Machine_state& m = sim.m;
    next_pc_ = m.PC;
    last_ntp_ = static_cast<std::uint32_t>(m.ntp);
    level_ = m.Level_top;
    profile_on_ = setup.profile;
    // Coverage alone counts the calls, without the profile's cycles.
    calls_only_ = setup.coverage && !setup.profile;
    if (profile_on_ || calls_only_) {
        profile_.emplace(std::move(setup.functions), setup.by_call, calls_only_, m.PC);
        profile_->On_functions_moved([this](const Machine_state& now) { Functions_moved(now); });
    }
    if (setup.vcd != nullptr) waveform_.emplace(sim, setup.vcd);
}

Recorder::~Recorder() = default;

void Recorder::Resume(const Simulator& sim) {
    const Machine_state& m = sim.m;
    next_pc_ = m.PC;
    last_ntp_ = static_cast<std::uint32_t>(m.ntp);
    if (profile_ && m.Level_top < level_) profile_->Leave_above(m.Level_top);
    level_ = m.Level_top;
}

// ---- Quiet stretches ----

void Recorder::Build_marks(const Machine_state& m) {
    marks_.assign(0x10000, 0);
    marked_code_.assign(m.Code_memory.begin(), m.Code_memory.end());
    marks_stale_ = false;
    if (profile_on_) profile_->Mark_stops(m, marks_);
}

void Recorder::Merge_stops() {
    merged_.resize(0x10000);
    for (std::size_t a = 0; a < 0x10000; ++a) merged_[a] = marks_[a] | stops_[a];
    merged_movx_ = merged_;
    if (waveform_) Waveform::Mark_pin_changes(marked_code_, merged_movx_);
}

// A handler found at its vector: the next stretch must see its range.
void Recorder::Functions_moved(const Machine_state& m) {
    marks_stale_ = true;
    if (stops_ != nullptr) {
        Build_marks(m);
        Merge_stops();
    }
}

void Recorder::Begin_stretches(const Simulator& sim, const std::uint8_t* stops) {
    const Machine_state& m = sim.m;
    stops_ = stops;
    flows_.count = 0;
    if (marks_stale_ ||
        std::memcmp(marked_code_.data(), m.Code_memory.data(), m.Code_memory.size()) != 0) {
        Build_marks(m);
    }
    Merge_stops();
}

std::uint64_t Recorder::Replay_logged(const Machine_state& m, std::uint64_t limit,
                                      const Flow_entry*& at_limit) {
    std::uint64_t step = 0;
    for (unsigned i = 0; i < flows_.count; ++i) {
        const Flow_entry& e = flows_.entries[i];
        if (e.step >= limit) {
            if (e.step == limit) at_limit = &e;
            break;
        }
        Plain_steps(e.step - step, e.start - last_ntp_);
        const std::uint32_t own = Opcode_cycles[e.opcode];
        cycles_ += own;
        ++instructions_;
        // Inside a stretch no interrupt entry follows it: that ends the stretch.
        if (profile_on_) {
            profile_->Logged_flow(m, e, level_);
        } else if (calls_only_) {
            profile_->Count_logged_flow(m, e);
        }
        level_ = e.level;
        if (waveform_) waveform_->Logged_flow(own, e.priority);
        last_ntp_ = e.start + own;
        next_pc_ = e.next;
        step = e.step + 1u;
    }
    flows_.count = 0;
    return step;
}

// A stretch's last step, as After_step takes it; its counter is the loop's.
void Recorder::Last_step(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta,
                         const Flow_entry* flow) {
    const Machine_state& m = sim.m;
    cycles_ += delta;
    ++instructions_;
    const std::uint32_t own = std::min(delta, instruction);
    if (profile_on_) {
        const bool entered = m.Level_top > level_;
        if (flow != nullptr) {
            profile_->Flow_step(m, flow->pc, flow->opcode, delta, level_);
        } else {
            profile_->Charge(profile_->Running(next_pc_), level_, entered ? own : delta);
            if (m.Level_top != level_) profile_->Level_step(m, m.Level_top, entered ? delta - own : 0, level_);
        }
    } else if (calls_only_) {
        if (flow != nullptr) {
            profile_->Count_step(m, flow->pc, flow->opcode, level_);
        } else if (m.Level_top != level_) {
            profile_->Count_step(m, 0, 0, level_);
        }
    }
    level_ = m.Level_top;
    if (waveform_) waveform_->Last_step(sim, own, delta);
}

void Recorder::Stretch_end(const Simulator& sim, std::uint64_t steps) {
    const Machine_state& m = sim.m;
    const auto now = static_cast<std::uint32_t>(m.ntp);
    if (steps != 0) {
        // The last instruction began at Cycle_start; an entry after it is the
        // hardware call's two cycles.
        const auto start = static_cast<std::uint32_t>(m.Cycle_start);
        const Flow_entry* last_flow = nullptr;
        const std::uint64_t replayed = Replay_flows(m, steps - 1, last_flow);
        const std::uint32_t last = now - start;
        const std::uint32_t entry = m.Level_top > level_ ? Interrupt_entry_cycles : 0;
        Plain_steps(steps - 1 - replayed, start - last_ntp_);
        Last_step(sim, last - std::min(last, entry), last, last_flow);
    }
    last_ntp_ = now;
    next_pc_ = m.PC;
}

void Recorder::Before_wait(const Simulator& sim, std::uint64_t steps) {
    const Machine_state& m = sim.m;
    const auto start = static_cast<std::uint32_t>(m.Cycle_start);
    const Flow_entry* waiting = nullptr;  // no flow instruction waits
    const std::uint64_t replayed = Replay_flows(m, steps, waiting);
    Plain_steps(steps - replayed, start - last_ntp_);
    wait_instruction_ = static_cast<std::uint32_t>(m.ntp) - start;
    last_ntp_ = start;
}

void Recorder::After_wait(const Simulator& sim) {
    const auto now = static_cast<std::uint32_t>(sim.m.ntp);
    Last_step(sim, wait_instruction_, now - last_ntp_, nullptr);
    last_ntp_ = now;
    next_pc_ = sim.m.PC;
}

// ---- Coverage alone: the calls of a counted stretch ----

void Recorder::Count_level(const Machine_state& m) {
    profile_->Count_step(m, 0, 0, level_);
    level_ = m.Level_top;
}

// An interrupt's entry inside the stretch shows only as the higher level of
// the flows after it.
void Recorder::Count_logged(const Machine_state& m) {
    for (unsigned i = 0; i < flows_.count; ++i) {
        const Flow_entry& e = flows_.entries[i];
        level_ = e.level;
        profile_->Count_logged_flow(m, e);
    }
    flows_.count = 0;
}

// ---- Results ----

std::vector<Function_profile> Recorder::Profile() const {
    if (!profile_on_) return {};
    return profile_->Profile();
}

std::vector<std::uint64_t> Recorder::Calls_by_address() const {
    if (!profile_) return std::vector<std::uint64_t>(0x10000, 0);
    return profile_->Calls_by_address();
}

void Recorder::Finish(const Simulator& sim) {
    if (finished_) return;
    finished_ = true;
    if (profile_) profile_->Finish(sim.m, counts_.Counts());
    if (waveform_) waveform_->Finish();
}

}  // namespace tavro
