#include "debug/call_profile.h"

#include <algorithm>

namespace tavro {

namespace {

constexpr std::uint16_t No_frame_function = 0xFFFF;
constexpr std::uint8_t Op_ljmp = 0x02, Op_lcall = 0x12, Op_ret = 0x22, Op_reti = 0x32,
                       Op_jmp_a_dptr = 0x73, Op_sjmp = 0x80;

bool Is_acall(std::uint8_t op) { return (op & 0x1F) == 0x11; }
bool Is_ajmp(std::uint8_t op) { return (op & 0x1F) == 0x01; }

std::uint16_t Code_word(const Machine_state& m, std::uint16_t a) {
    return static_cast<std::uint16_t>(m.Code_memory[static_cast<std::uint16_t>(a + 1)] << 8 |
                                      m.Code_memory[static_cast<std::uint16_t>(a + 2)]);
}

// Where the call or jump at a goes (ACALL/AJMP: the 2 KB page after the instruction).
std::uint16_t Absolute_target(const Machine_state& m, std::uint16_t a) {
    const std::uint8_t op = m.Code_memory[a];
    const auto next = static_cast<std::uint16_t>(a + 2);
    return static_cast<std::uint16_t>((next & 0xF800) | ((op >> 5) << 8) |
                                      m.Code_memory[static_cast<std::uint16_t>(a + 1)]);
}

std::string Interrupt_name(std::uint16_t vector) {
    static constexpr const char* Digits = "0123456789ABCDEF";
    std::string name = "(interrupt ";
    for (int shift = 12; shift >= 0; shift -= 4) name += Digits[(vector >> shift) & 0xF];
    return name + ")";
}

// Where the instruction at a jumps to, if it names the target itself.
bool Jump_target(const Machine_state& m, std::uint16_t a, std::uint16_t& target) {
    const std::uint8_t op = m.Code_memory[a];
    const auto byte = [&](int k) { return m.Code_memory[static_cast<std::uint16_t>(a + k)]; };
    const auto relative = [&](int length, int k) {
        return static_cast<std::uint16_t>(a + length + static_cast<std::int8_t>(byte(k)));
    };
    if (Is_ajmp(op)) {
        target = Absolute_target(m, a);
        return true;
    }
    switch (op) {
    case Op_ljmp: target = Code_word(m, a); return true;
    case Op_sjmp: case 0x40: case 0x50: case 0x60: case 0x70:  // SJMP JC JNC JZ JNZ
        target = relative(2, 1);
        return true;
    case 0x10: case 0x20: case 0x30: case 0xD5:  // JBC JB JNB, DJNZ direct
        target = relative(3, 2);
        return true;
    default: break;
    }
    if (op >= 0xB4 && op <= 0xBF) {  // CJNE
        target = relative(3, 2);
        return true;
    }
    if (op >= 0xD8) {  // DJNZ Rn
        target = relative(2, 1);
        return true;
    }
    return false;
}

// Where an interrupt entered after the step: the return address it pushed.
std::uint16_t Interrupted_pc(const Machine_state& m) {
    if (m.SP >= 0x80 && !m.Timer2) return m.PC;  // pushed nowhere
    return static_cast<std::uint16_t>(m.Iram[m.SP] << 8 | m.Iram[static_cast<std::uint8_t>(m.SP - 1)]);
}

}  // namespace

Call_profile::Call_profile(std::vector<Code_function> functions, bool by_call, bool calls_only,
                           std::uint16_t pc)
    : calls_only_(calls_only), by_call_(by_call) {
    std::sort(functions.begin(), functions.end(),
              [](const Code_function& a, const Code_function& b) { return a.first < b.first; });
    for (Code_function& f : functions) {
        if (f.last < f.first) continue;
        if (!functions_.empty() && f.first <= functions_.back().last) continue;  // overlap
        functions_.push_back(std::move(f));
    }
    named_count_ = functions_.size();
    functions_.push_back(Code_function{0, 0, No_function_name});
    const auto outside = static_cast<std::uint16_t>(named_count_);
    function_at_.assign(0x10000, outside);
    for (std::size_t i = 0; i + 1 < functions_.size(); ++i) {
        std::fill(function_at_.begin() + functions_[i].first,
                  function_at_.begin() + functions_[i].last + 1, static_cast<std::uint16_t>(i));
    }
    stats_.resize(functions_.size());
    frames_.reserve(64);
    current_ = function_at_[pc];
}

// Every byte is taken as an instruction's start, whether code reaches it or
// not: a mark too many only ends a stretch early.
void Call_profile::Mark_stops(const Machine_state& m, std::vector<std::uint8_t>& marks) const {
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        const auto a = static_cast<std::uint16_t>(i);
        const std::uint8_t op = m.Code_memory[a];
        // Calls, returns and RETIs are in the stretch's flow log; a JMP
        // @A+DPTR is a step of its own.
        if (op == Op_jmp_a_dptr) marks[a] = 1;
        if (by_call_) continue;
        // Into another function without a call: the stretch ends before the
        // first instruction there, so that each one charges one function.
        const std::uint16_t here = function_at_[a];
        const auto next = static_cast<std::uint16_t>(a + Opcode_shapes[op].length);
        if (function_at_[next] != here) marks[next] = 1;
        std::uint16_t target = 0;
        if (Jump_target(m, a, target) && function_at_[target] != here) marks[target] = 1;
    }
}

void Call_profile::Open_call(std::uint16_t function, std::uint8_t level, std::uint8_t sp) {
    // Calls whose return address the new one overwrote are over.
    while (!frames_.empty() && frames_.back().level == level && frames_.back().sp >= sp) {
        Close(frames_.back());
        frames_.pop_back();
    }
    // Only the first flow after a call can be the jump into what it calls.
    if (!frames_.empty() && frames_.back().level == level) frames_.back().jump_may_follow = false;
    Function_stats& f = stats_[function];
    if (f.active[level]++ == 0) f.span_start[level] = level_clock_[level];
    frames_.push_back(Frame{function, level, sp, function, true});
}

// A function entered at its first address by the computed jump that follows
// a call is called once, by that call; a jump inside the running function,
// or one that follows no call, enters nothing.
void Call_profile::Computed_jump(std::uint8_t level, std::uint16_t running, std::uint16_t to) {
    if (frames_.empty()) return;
    Frame& call = frames_.back();
    if (call.level != level || !call.jump_may_follow) return;
    call.jump_may_follow = false;
    const std::uint16_t f = Starting_at(to);
    if (f == No_start || f == running) return;
    ++stats_[f].calls;
    if (by_call_) current_ = f;
}

void Call_profile::Pop_frame() {
    Close(frames_.back());
    current_ = frames_.back().resume;
    frames_.pop_back();
}

void Call_profile::Close(const Frame& frame) {
    if (frame.function == No_frame_function) return;
    Function_stats& f = stats_[frame.function];
    if (--f.active[frame.level] == 0) f.span += level_clock_[frame.level] - f.span_start[frame.level];
}

std::uint16_t Call_profile::Handler_function(const Machine_state& m, std::uint16_t vector) {
    const std::uint8_t op = m.Code_memory[vector];
    std::uint16_t target = vector;
    if (op == Op_ljmp) {
        target = Code_word(m, vector);
    } else if (Is_ajmp(op)) {
        target = Absolute_target(m, vector);
    } else if (op == Op_sjmp) {
        target = static_cast<std::uint16_t>(vector + 2 +
                                            static_cast<std::int8_t>(m.Code_memory[vector + 1]));
    }
    std::uint16_t handler = function_at_[target];
    if (handler > named_count_) return handler;  // found at an earlier entry
    const bool named_here = handler < named_count_ && functions_[handler].first == target;
    if (target == vector && !named_here) {
        // A handler in place at its vector with no name of its own: an entry
        // from the vector to the next named code (or the next vector).
        const auto named_end = functions_.begin() + named_count_;
        const auto next = std::upper_bound(functions_.begin(), named_end, vector,
                                           [](std::uint16_t a, const Code_function& f) {
                                               return a < f.first;
                                           });
        const std::uint32_t end = next != named_end ? next->first : std::uint32_t{vector} + 8;
        handler = static_cast<std::uint16_t>(functions_.size());
        functions_.push_back(Code_function{vector, static_cast<std::uint16_t>(end - 1),
                                           Interrupt_name(vector)});
        stats_.emplace_back();
        std::fill(function_at_.begin() + vector, function_at_.begin() + end, handler);
        Functions_moved(m);
        return handler;
    }
    // The jump at the vector belongs to the handler it leads to.
    if (function_at_[vector] != handler) {
        function_at_[vector] = handler;
        Functions_moved(m);
    }
    return handler;
}

// Where a stretch must end depends on which function holds each address.
void Call_profile::Functions_moved(const Machine_state& m) {
    if (by_call_) return;
    if (moved_) moved_(m);
}

void Call_profile::Flow_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode,
                             std::uint32_t delta, std::uint8_t level) {
    const bool call = opcode == Op_lcall || Is_acall(opcode);
    const std::uint16_t target =
        !call ? 0 : opcode == Op_lcall ? Code_word(m, pc) : Absolute_target(m, pc);
    Flow(m, pc, opcode, delta, m.SP, m.Level_top, target, m.PC, level);
}

void Call_profile::Flow(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode,
                        std::uint32_t delta, std::uint8_t sp_after, std::uint8_t new_level,
                        std::uint16_t target, std::uint16_t next, std::uint8_t level) {
    const bool entered = new_level > level;
    const std::uint32_t own_cycles = std::min<std::uint32_t>(delta, Opcode_cycles[opcode]);
    const std::uint32_t entry_cycles = entered ? delta - own_cycles : 0;
    const std::uint16_t running = Running(pc);
    Charge(running, level, entered ? own_cycles : delta);

    Track_flow(running, opcode, level, sp_after, entered, target, next);
    if (new_level != level) Level_step(m, new_level, entry_cycles, level);
}

void Call_profile::Logged_flow(const Machine_state& m, const Flow_entry& e, std::uint8_t level) {
    Flow(m, e.pc, e.opcode, Opcode_cycles[e.opcode], e.sp, e.level, e.next, e.next, level);
}

// The calls a flow step makes or ends, at `level` (the step's own level; an
// entry after it is the caller's to take).
void Call_profile::Track_flow(std::uint16_t running, std::uint8_t opcode, std::uint8_t level,
                              std::uint8_t sp_after, bool entered, std::uint16_t target, std::uint16_t next) {
    if (opcode == Op_lcall || Is_acall(opcode)) {
        const auto sp = static_cast<std::uint8_t>(entered ? sp_after - 2 : sp_after);
        Open_call(running, level, sp);
        current_ = function_at_[target];
        // A call into a function's middle (code without a name of its own)
        // is no call of the function whose range holds it.
        if (Starting_at(target) == current_) ++stats_[current_].calls;
    } else if (opcode == Op_ret || opcode == Op_reti) {
        bool returned = false;
        while (!frames_.empty() && frames_.back().level == level && frames_.back().sp > sp_after) {
            Pop_frame();
            returned = true;
        }
        // A RET that closes no call jumps (PUSH, PUSH, RET).
        if (!returned && opcode == Op_ret && !entered) Computed_jump(level, running, next);
    } else if (opcode == Op_jmp_a_dptr && !entered) {
        Computed_jump(level, running, next);
    }
}

// Calls alone: an interrupt's entry opens a frame of its level, so that the
// calls in the handler stay apart; the handlers' entries are counted at the end.
void Call_profile::Count_step(const Machine_state& m, std::uint16_t pc, std::uint8_t opcode,
                              std::uint8_t level) {
    const bool entered = m.Level_top > level;
    if (Flow_opcode[opcode]) {
        const bool call = opcode == Op_lcall || Is_acall(opcode);
        const std::uint16_t target = !call ? 0 : opcode == Op_lcall ? Code_word(m, pc) : Absolute_target(m, pc);
        const std::uint16_t next = entered ? Interrupted_pc(m) : m.PC;
        Track_flow(Running(pc), opcode, level, m.SP, entered, target, next);
    }
    if (m.Level_top < level) {
        Leave_above(m.Level_top);
    } else if (entered) {
        Count_entry(m, m.PC, m.Level_top, m.SP);
    }
}

// An interrupt's entry to vector at level: its handler's call, as Level_step
// counts it, and a frame of its level, so that the calls in the handler stay apart.
void Call_profile::Count_entry(const Machine_state& m, std::uint16_t vector, std::uint8_t level,
                               std::uint8_t sp) {
    const std::uint16_t handler = Handler_function(m, vector);
    ++stats_[handler].calls;
    frames_.push_back(Frame{No_frame_function, level, sp, current_});
    current_ = handler;
}

// An interrupt's entry inside a counted stretch shows only as the higher
// level of the flows after it.
void Call_profile::Count_logged_flow(const Machine_state& m, const Flow_entry& e) {
    if (e.opcode == Flow_interrupt_entry) return Count_entry(m, e.next, e.level, e.sp);
    const std::uint16_t running = Running(e.pc);
    // Back to e.level after a RETI: what ran above it is over.
    if (e.opcode == Op_reti) Leave_above(e.level);
    Track_flow(running, e.opcode, e.level, e.sp, false, e.next, e.next);
}

void Call_profile::Level_step(const Machine_state& m, std::uint8_t new_level,
                              std::uint32_t entry_cycles, std::uint8_t level) {
    if (new_level < level) Leave_above(new_level);
    if (new_level > level) {
        const std::uint16_t handler = Handler_function(m, m.PC);
        Function_stats& h = stats_[handler];
        ++h.calls;
        h.own += entry_cycles;  // the entry's own cycles (the hardware call) count for the handler
        if (h.active[new_level]) h.own_while_active += entry_cycles;
        level_clock_[new_level] += entry_cycles;
        frames_.push_back(Frame{No_frame_function, new_level, m.SP, current_});
        current_ = handler;
    }
}

std::vector<Function_profile> Call_profile::Profile() const {
    std::vector<Function_profile> out;
    if (calls_only_) return out;
    for (std::size_t i = 0; i < stats_.size(); ++i) {
        const Function_stats& s = stats_[i];
        if (s.instructions == 0 && s.calls == 0 && s.own == 0) continue;
        Function_profile p;
        p.name = functions_[i].name;
        p.calls = s.calls;
        p.instructions = s.instructions;
        p.own_cycles = s.own;
        p.total_cycles = s.own - s.own_while_active + s.span;
        out.push_back(std::move(p));
    }
    std::stable_sort(out.begin(), out.end(), [](const Function_profile& a, const Function_profile& b) {
        return a.own_cycles > b.own_cycles;
    });
    return out;
}

std::vector<std::uint64_t> Call_profile::Calls_by_address() const {
    std::vector<std::uint64_t> calls(0x10000, 0);
    for (std::size_t i = 0; i < named_count_; ++i) calls[functions_[i].first] = stats_[i].calls;
    return calls;
}

// A jump of its own (LJMP, AJMP, SJMP) from another function to a function's
// first address enters it, as the startup code enters main: each time the
// jump ran. Jumps are no steps the recorder sees one by one, so they are
// counted once, from the counts and the code. Among a listing's labels
// (by_call) a jump is never a call.
void Call_profile::Finish(const Machine_state& m, const std::vector<std::uint64_t>& counts) {
    if (!by_call_ && !counts.empty()) {
        for (std::uint32_t a = 0; a < 0x10000; ++a) {
            if (counts[a] == 0) continue;
            const auto at = static_cast<std::uint16_t>(a);
            const std::uint8_t op = m.Code_memory[at];
            std::uint16_t target;
            if (op == Op_ljmp) {
                target = Code_word(m, at);
            } else if (Is_ajmp(op)) {
                target = Absolute_target(m, at);
            } else if (op == Op_sjmp) {
                target = static_cast<std::uint16_t>(
                    at + 2 + static_cast<std::int8_t>(m.Code_memory[static_cast<std::uint16_t>(at + 1)]));
            } else {
                continue;
            }
            const std::uint16_t f = Starting_at(target);
            if (f != No_start && f != function_at_[at]) stats_[f].calls += counts[a];
        }
    }
    while (!frames_.empty()) {
        Close(frames_.back());
        frames_.pop_back();
    }
}

}  // namespace tavro
