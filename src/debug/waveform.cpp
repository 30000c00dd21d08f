#include "debug/waveform.h"

#include <bit>
#include <cmath>

#include "core/peripherals.h"

namespace tavro {

namespace {

// What one time's changes can add past a chunk: its stamp ("#", 20 digits,
// newline) and each signal once (8 bits, "b", " ", id, newline at most), and
// the overshoot of a stamp's copy.
constexpr std::size_t Output_room = 256;
static_assert(Output_room >= 22 + Vcd_signal_count * 12 + 24);
constexpr std::array<std::uint16_t, 6> Vectors = {0x0003, 0x000B, 0x0013,
                                                  0x001B, 0x0023, 0x002B};

// Steps a timer counted since its last overflow, from its registers (mode
// 3 is timer 0's TL0 alone).
std::uint32_t Count_since_overflow(std::uint8_t mode, std::uint8_t tl, std::uint8_t th) {
    switch (mode) {
    case 0: return (unsigned(th) << 5) | (tl & 0x1Fu);
    case 1: return (unsigned(th) << 8) | tl;
    case 2: return static_cast<std::uint8_t>(tl - th);
    default: return tl;
    }
}

}  // namespace

// The waveform's clock: a legal timescale (1, 10 or 100 of a unit) and the
// time of each machine cycle in it. Where a power of ten of at least 1 ps
// divides the cycle, a cycle is a whole number of steps (12 MHz: one step of
// 1 us); else steps are picoseconds, each cycle's time rounded on its own so
// that no error adds up over a long run.
Vcd_clock Vcd_clock::For(long double mhz) {
    Vcd_clock c;
    c.millihertz = static_cast<std::uint64_t>(std::llroundl(mhz * 1e9L));
    if (c.millihertz == 0) c.millihertz = 1;
    constexpr std::uint64_t Fs_per_cycle_times_mhz = 12'000'000'000'000'000'000u;  // 12e18
    struct Unit { const char* name; std::uint64_t fs; };
    static constexpr Unit Units[] = {{"s", 1'000'000'000'000'000u}, {"ms", 1'000'000'000'000u},
                                     {"us", 1'000'000'000u},        {"ns", 1'000'000u},
                                     {"ps", 1'000u}};
    if (Fs_per_cycle_times_mhz % c.millihertz == 0) {
        const std::uint64_t cycle_fs = Fs_per_cycle_times_mhz / c.millihertz;
        for (const Unit& u : Units) {
            for (std::uint64_t k : {100u, 10u, 1u}) {
                const std::uint64_t step = k * u.fs;
                if (step > cycle_fs || cycle_fs % step != 0) continue;
                c.unit = std::to_string(k) + " " + u.name;
                c.steps_per_cycle = cycle_fs / step;
                return c;
            }
        }
    }
    c.unit = "1 ps";
    c.steps_per_cycle = 0;
    return c;
}

std::uint64_t Vcd_clock::Rounded_time(std::uint64_t cycle) const {
    // cycle * 12e15 ps / mHz, to the nearest picosecond
    const unsigned __int128 twice = static_cast<unsigned __int128>(cycle) * 24'000'000'000'000'000u;
    return static_cast<std::uint64_t>((twice + millihertz) / (2 * static_cast<unsigned __int128>(millihertz)));
}

std::string Vcd_clock::Cycle_text() const {
    char text[96];
    if (steps_per_cycle != 0) {
        std::snprintf(text, sizeof text, "is %llu time step%s of %s",
                      static_cast<unsigned long long>(steps_per_cycle), steps_per_cycle == 1 ? "" : "s",
                      unit.c_str());
    } else {
        std::snprintf(text, sizeof text, "lasts %.3Lf ps; cycle n is at n times that, rounded to 1 ps",
                      12e15L / static_cast<long double>(millihertz));
    }
    return text;
}

namespace {

struct Signal_decl {
    char id;
    int width;
    const char* name;
};
constexpr std::array<Signal_decl, Vcd_signal_count> Signals = {{
    {'!', 8, "P0"}, {'"', 8, "P1"}, {'#', 8, "P2"}, {'$', 8, "P3"},
    {'%', 1, "TxD"}, {'&', 1, "RxD"}, {'\'', 1, "INT0"}, {'(', 1, "INT1"},
    {')', 1, "TF0"}, {'*', 1, "TF1"}, {'+', 1, "TI"}, {',', 1, "RI"},
    {'-', 2, "level"},
}};

}  // namespace

Waveform::Waveform(const Simulator& sim, std::FILE* out) : out_file_(out), serial_(sim.m) {
    const Machine_state& m = sim.m;
    time_ = static_cast<std::uint32_t>(m.ntp);
    last_latch_ = m.Port_latch;
    latch_ = m.Port_latch;
    last_flags_ = Vcd_flags(m);
    std::memcpy(&last_latch_word_, m.Port_latch.data(), sizeof last_latch_word_);
    out_ = std::make_unique_for_overwrite<char[]>(Output_chunk + Output_room);
    out_at_ = out_.get();
    Header(sim);
}

void Waveform::Header(const Simulator& sim) {
    const Machine_state& m = sim.m;
    std::fprintf(out_file_, "$date\n  TAVRO run\n$end\n$version\n  TAVRO 8051 simulator\n$end\n");
    clock_ = Vcd_clock::For(m.Fre);
    std::fprintf(out_file_,
                 "$comment\n  One machine cycle (12 clocks at %.6Lg MHz) %s.\n$end\n", m.Fre,
                 clock_.Cycle_text().c_str());
    std::fprintf(out_file_, "$timescale %s $end\n$scope module mcs51 $end\n", clock_.unit.c_str());
    for (const Signal_decl& s : Signals) {
        if (s.width == 1) {
            std::fprintf(out_file_, "$var wire 1 %c %s $end\n", s.id, s.name);
        } else {
            std::fprintf(out_file_, "$var wire %d %c %s [%d:0] $end\n", s.width, s.id, s.name, s.width - 1);
        }
    }
    std::fprintf(out_file_, "$upscope $end\n$enddefinitions $end\n");
    std::fprintf(out_file_, "#%llu\n$dumpvars\n", static_cast<unsigned long long>(clock_.Time(time_)));
    written_time_ = time_;
    shown_[Vcd_p0] = m.Port_latch[0];
    shown_[Vcd_p1] = m.Port_latch[1];
    shown_[Vcd_p2] = m.Port_latch[2];
    shown_[Vcd_p3] = m.Port_latch[3];
    shown_[Vcd_txd] = (m.Port_latch[3] >> 1) & 1;
    shown_[Vcd_rxd] = m.Port_latch[3] & 1;
    shown_[Vcd_int0] = (m.Port_latch[3] >> 2) & 1;
    shown_[Vcd_int1] = (m.Port_latch[3] >> 3) & 1;
    shown_[Vcd_tf0] = m.TF0;
    shown_[Vcd_tf1] = m.TF1;
    shown_[Vcd_ti] = m.TI;
    shown_[Vcd_ri] = m.RI;
    shown_[Vcd_level] = m.Level_stack[m.Level_top];
    for (std::uint8_t s = 0; s < Vcd_signal_count; ++s) Emit(s, shown_[s]);
    Put_text("$end\n", 5);
}

void Waveform::Finish() {
    // The last step's time, so that a viewer shows the run to its end.
    if (written_time_ != time_) Put_time(time_);
    Flush_output();
}

void Waveform::Mark_pin_changes(const std::vector<std::uint8_t>& code, std::vector<std::uint8_t>& map) {
    for (std::size_t a = 0; a < 0x10000; ++a) {
        const std::uint8_t op = code[a];
        // MOVX A,@Ri / A,@DPTR and @Ri,A / @DPTR,A
        if ((op & 0xEC) == 0xE0 && (op & 0x03) != 0x01) map[a] = 1;
    }
}

namespace {

// Emit writes each kind of signal in its own way and derives the id.
static_assert([] {
    for (std::size_t s = 0; s < Signals.size(); ++s) {
        const int width = s <= Vcd_p3 ? 8 : s == Vcd_level ? 2 : 1;
        if (Signals[s].id != static_cast<char>('!' + s) || Signals[s].width != width) return false;
    }
    return true;
}());

constexpr auto Digit_pairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// 10^k, except that the first entry is 0 so that 0 has one digit too.
constexpr auto Digit_bounds = [] {
    std::array<std::uint64_t, 20> t{};
    std::uint64_t p = 1;
    for (std::size_t k = 1; k < t.size(); ++k) t[k] = p *= 10;
    return t;
}();

int Decimal_digits(std::uint64_t v) {
    // bit_width * log10(2) is the count of digits or one less.
    const int low = (std::bit_width(v) * 1233) >> 12;
    return low + (v >= Digit_bounds[static_cast<std::size_t>(low)]);
}

void Put_pair(char* at, std::uint32_t v) { std::memcpy(at, Digit_pairs.data() + 2 * v, 2); }

}  // namespace

// The stamp is kept as text: the next one mostly differs in its last four
// digits only, which are written over (a division of 64 bits per digit
// pair would cost more than the rest of the step's writing).
void Waveform::Put_time(std::uint64_t t) {
    const std::uint64_t v = clock_.Time(t);
    char* const end = stamp_.data() + Stamp_end;  // after the last digit
    const std::uint64_t low = v >= stamp_value_ ? stamp_low_ + (v - stamp_value_) : ~std::uint64_t{0};
    if (stamp_value_ >= 1000 && low < 10000) {
        // Four digits or more before and after: only the last four change.
        const auto last = static_cast<std::uint32_t>(low);
        Put_pair(end - 4, last / 100);
        Put_pair(end - 2, last % 100);
        stamp_low_ = last;
    } else {
        stamp_digits_ = Decimal_digits(v);
        end[-stamp_digits_ - 1] = '#';
        end[0] = '\n';
        std::uint64_t rest = v;
        char* p = end;
        for (; rest >= 100; rest /= 100) Put_pair(p -= 2, static_cast<std::uint32_t>(rest % 100));
        if (rest >= 10) {
            Put_pair(p - 2, static_cast<std::uint32_t>(rest));
        } else {
            p[-1] = static_cast<char>('0' + rest);
        }
        stamp_low_ = static_cast<std::uint32_t>(v % 10000);
    }
    stamp_value_ = v;
    // A copy of fixed length; what follows the newline is written over.
    std::memcpy(out_at_, end - stamp_digits_ - 1, Stamp_copy);
    out_at_ += stamp_digits_ + 2;
}

void Waveform::Flush_output() {
    if (out_at_ != out_.get()) {
        std::fwrite(out_.get(), 1, static_cast<std::size_t>(out_at_ - out_.get()), out_file_);
    }
    out_at_ = out_.get();
}

// Applies the step's events in time order; the derived pins (P3 with the
// serial lines, TxD, RxD, INT0, INT1) follow the latch and the lines.
void Waveform::Flush_events() {
    Wave_event* const events = events_.Data();
    const std::size_t count = events_.Count();
    if (count == 1 && events[0].signal > Vcd_rxd) {
        // One flag or the level changed.
        events_.Clear();
        Show(events[0].time, events[0].signal, events[0].value);
        Flush_if_full();
        return;
    }
    // A handful of events, nearly in order: an insertion sort, stable and
    // without the allocation of std::stable_sort.
    for (std::size_t k = 1; k < count; ++k) {
        const Wave_event e = events[k];
        std::size_t j = k;
        for (; j > 0 && events[j - 1].time > e.time; --j) events[j] = events[j - 1];
        events[j] = e;
    }
    constexpr unsigned P3_and_its_pins = 1u << Vcd_p3 | 1u << Vcd_txd | 1u << Vcd_rxd |
                                         1u << Vcd_int0 | 1u << Vcd_int1;
    std::size_t i = 0;
    while (i < count) {
        const std::uint64_t t = events[i].time;
        std::array<std::uint8_t, Vcd_signal_count> now = shown_;
        // Only the signals an event can have changed are compared: P0..P2
        // show their latch as it was after the last time's events.
        unsigned touched = 0;
        for (; i < count && events[i].time == t; ++i) {
            const Wave_event& e = events[i];
            if (e.signal < Vcd_p3) {
                latch_[e.signal] = e.value;
                now[e.signal] = e.value;
                touched |= 1u << e.signal;
            } else if (e.signal <= Vcd_rxd) {
                if (e.signal == Vcd_p3) {
                    latch_[3] = e.value;
                } else if (e.signal == Vcd_txd) {
                    tx_line_ = e.value;
                } else {
                    rx_line_ = e.value;
                }
                touched |= P3_and_its_pins;
            } else {
                now[e.signal] = e.value;  // a flag or the level: the last one stands
                touched |= 1u << e.signal;
            }
        }
        if (touched & P3_and_its_pins) {
            const std::uint8_t p3 = static_cast<std::uint8_t>(
                (latch_[3] & ~0x03) | (latch_[3] & 0x02 & (tx_line_ << 1)) | (latch_[3] & 0x01 & rx_line_));
            now[Vcd_p3] = p3;
            now[Vcd_txd] = (p3 >> 1) & 1;
            now[Vcd_rxd] = p3 & 1;
            now[Vcd_int0] = (p3 >> 2) & 1;
            now[Vcd_int1] = (p3 >> 3) & 1;
        }
        for (; touched != 0; touched &= touched - 1) {
            const auto sig = static_cast<std::uint8_t>(std::countr_zero(touched));
            Show(t, sig, now[sig]);
        }
        Flush_if_full();
    }
    events_.Clear();
}

void Waveform::Changes(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta) {
    const Machine_state& m = sim.m;
    const std::uint8_t flags = Vcd_flags(m);
    std::uint32_t latch;
    std::memcpy(&latch, m.Port_latch.data(), sizeof latch);
    const bool quiet = !(m.Tx_busy | m.Rx_busy | serial_.Was_busy()) &&
                       latch == last_latch_word_ && !(flags & ~last_flags_ & 0x0F) &&
                       (sim.wire == nullptr || sim.wire->Step_edges().empty());
    if (!quiet || !Flag_step(m, flags, delta, time_ - delta + instruction)) Events(sim, instruction, delta);
}

void Waveform::Events(const Simulator& sim, std::uint32_t instruction, std::uint32_t delta) {
    const Machine_state& m = sim.m;
    const std::uint64_t t_start = time_ - delta;
    const std::uint64_t t_end = t_start + instruction;
    const std::uint8_t flags = Vcd_flags(m);
    const std::uint8_t rose = static_cast<std::uint8_t>(flags & ~last_flags_);
    const std::uint8_t changed = static_cast<std::uint8_t>(flags ^ last_flags_);
    const bool entered = (flags >> 4) > (last_flags_ >> 4);
    const bool tx = serial_.Tx_under_way(m);
    const bool rx = serial_.Rx_under_way(m);
    std::uint32_t latch;
    std::memcpy(&latch, m.Port_latch.data(), sizeof latch);

    // Only a rising flag, an entry or a serial frame asks when a timer overflowed.
    const std::uint64_t t_ov0 = (rose & 0x01) | entered ? Overflow_time(m, 0, delta, t_end) : t_end;
    const std::uint64_t t_ov1 = (rose & 0x0E) | entered | tx | rx ? Overflow_time(m, 1, delta, t_end) : t_end;
    if (latch != last_latch_word_) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (m.Port_latch[i] != last_latch_[i]) {
                events_.Add(t_end, static_cast<std::uint8_t>(Vcd_p0 + i), m.Port_latch[i]);
            }
        }
    }
    const bool overflow = m.T1_overflow;
    const bool tx_was_active = serial_.Tx().active;
    const bool rx_was_active = serial_.Rx().active;
    if (sim.wire != nullptr) {
        // The wire's own levels, each at the first cycle that sees it.
        const long double offset = static_cast<long double>(time_) -
                                   static_cast<long double>(Total_cycles(m));
        for (const Serial_wire::Edge& e : sim.wire->Step_edges()) {
            events_.Add(static_cast<std::uint64_t>(std::ceil(e.time + offset)), e.txd ? Vcd_txd : Vcd_rxd,
                        e.level);
        }
    } else {
        if (tx) serial_.Tx_step(sim, events_, t_start, t_end, t_ov1, overflow);
        if (rx) serial_.Rx_step(sim, events_, t_end, t_ov1, overflow);
    }

    if (changed & 0x01) events_.Add(rose & 0x01 ? t_ov0 : t_end, Vcd_tf0, m.TF0);
    if (changed & 0x02) events_.Add(rose & 0x02 && m.T0_mode != 3 ? t_ov1 : t_end, Vcd_tf1, m.TF1);
    if (changed & 0x04) {
        const Line_frame& f = serial_.Tx();
        const bool by_frame = rose & 0x04 && tx_was_active && !f.active && f.by_overflow;
        events_.Add(by_frame ? t_ov1 : t_end, Vcd_ti, m.TI);
    }
    if (changed & 0x08) {
        const bool by_frame = rose & 0x08 && rx_was_active && serial_.Rx().by_overflow;
        events_.Add(by_frame ? t_ov1 : t_end, Vcd_ri, m.RI);
    }
    if (changed & 0x30) events_.Add(t_end, Vcd_level, static_cast<std::uint8_t>(flags >> 4));
    // A timer flag that the entry of its interrupt cleared in the same step:
    // high from the overflow until the entry begins (at least one cycle).
    if (entered) {
        if (m.PC == Vectors[1] && !m.TF0 && !(last_flags_ & 0x01)) {
            events_.Add(std::min(t_ov0, t_end - 1), Vcd_tf0, 1);
            events_.Add(t_end, Vcd_tf0, 0);
        } else if (m.PC == Vectors[3] && !m.TF1 && !(last_flags_ & 0x02)) {
            events_.Add(std::min(t_ov1, t_end - 1), Vcd_tf1, 1);
            events_.Add(t_end, Vcd_tf1, 0);
        }
    }

    Keep_step(m, flags);
    if (events_.Count() != 0) Flush_events();
}

// When in the step a timer counting machine cycles last overflowed: the
// count it holds now is the cycles since (the entry's cycles count too).
std::uint64_t Waveform::Overflow_time(const Machine_state& m, int timer, std::uint32_t delta,
                                      std::uint64_t t_end) const {
    const bool runs = Timer_gate_open(m, timer, last_latch_[3]) &&
                      (timer == 0 ? !m.CT0 : !m.CT1 && m.T1_mode != 3);
    const std::uint32_t since = timer == 0 ? Count_since_overflow(m.T0_mode, m.TL0, m.TH0)
                                           : Count_since_overflow(m.T1_mode, m.TL1, m.TH1);
    return runs && since < delta ? time_ - since : t_end;
}

void Waveform::Keep_step(const Machine_state& m, std::uint8_t flags) {
    last_latch_ = m.Port_latch;
    std::memcpy(&last_latch_word_, m.Port_latch.data(), sizeof last_latch_word_);
    last_flags_ = flags;
    serial_.Keep(m);
}

// The usual steps of an interrupt's entry and return: no pin changed, no
// serial frame runs and no flag rose, so every change falls at the step's
// end but the flag an entry cleared, which shows high just before. Shown
// as Events would show them; false (nothing done) where that pulse would
// not come first.
bool Waveform::Flag_step(const Machine_state& m, std::uint8_t flags, std::uint32_t delta,
                         std::uint64_t t_end) {
    const std::uint8_t changed = static_cast<std::uint8_t>(flags ^ last_flags_);
    unsigned at_end = changed & 0x0F;  // TF0, TF1, TI, RI
    std::uint64_t t_pulse = 0;
    std::uint8_t pulse = 0;
    if ((flags >> 4) > (last_flags_ >> 4)) {
        if (m.PC == Vectors[1] && !m.TF0 && !(last_flags_ & 0x01)) {
            pulse = Vcd_tf0;
            t_pulse = std::min(Overflow_time(m, 0, delta, t_end), t_end - 1);
        } else if (m.PC == Vectors[3] && !m.TF1 && !(last_flags_ & 0x02)) {
            pulse = Vcd_tf1;
            t_pulse = std::min(Overflow_time(m, 1, delta, t_end), t_end - 1);
        }
        if (pulse != 0) {
            if (t_pulse >= t_end) return false;
            at_end |= 1u << (pulse - Vcd_tf0);
        }
    }
    // The latch and the serial lines are as they were; the rest as Keep_step.
    last_flags_ = flags;
    serial_.Keep_progress(m);
    if (pulse != 0) Show(t_pulse, pulse, 1);
    const std::uint8_t value[4] = {m.TF0, m.TF1, m.TI, m.RI};
    for (; at_end != 0; at_end &= at_end - 1) {
        const int bit = std::countr_zero(at_end);
        Show(t_end, static_cast<std::uint8_t>(Vcd_tf0 + bit), value[bit]);
    }
    if (changed & 0x30) Show(t_end, Vcd_level, static_cast<std::uint8_t>(flags >> 4));
    Flush_if_full();
    return true;
}

}  // namespace tavro
