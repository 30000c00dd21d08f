#include "debug/condition_pass.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "core/sfr_access.h"

namespace tavro {

namespace {

// Groups the fields' offsets into windows of eight bytes that cross no
// cache line (Machine_state starts one); more windows than Field_windows
// holds is no constant expression.
constexpr Field_windows Windows(std::initializer_list<std::size_t> fields) {
    std::array<std::size_t, 16> sorted{};
    std::size_t n = 0;
    for (const std::size_t f : fields) sorted[n++] = f;
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    Field_windows w;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t f = sorted[i];
        const auto last = static_cast<std::size_t>(w.count - 1);
        if (w.count == 0 || f >= w.offset[last] + 8) {
            if (w.count == Max_windows) throw "fields too far apart";
            // Back from the line's end if need be.
            const std::size_t start = f % 64 <= 56 ? f : f - (f % 64 - 56);
            w.offset[static_cast<std::size_t>(w.count++)] = static_cast<std::uint32_t>(start);
        }
        const auto k = static_cast<std::size_t>(w.count - 1);
        w.mask[k] |= std::uint64_t{0xFF} << (8 * (f - w.offset[k]));
    }
    return w;
}

static_assert(alignof(Machine_state) % 64 == 0);

#define TAVRO_AT(field) offsetof(Machine_state, field)

struct Assembled_fields {
    std::uint8_t (*assemble)(const Machine_state&);
    Field_windows windows;
};

// What each function in sfr_access.cpp reads (the condition pass test
// checks that nothing else changes its value).
constexpr Assembled_fields Known[] = {
    {&Psw_value, Windows({TAVRO_AT(CY), TAVRO_AT(AC), TAVRO_AT(F0), TAVRO_AT(Bank_base), TAVRO_AT(OV),
                          TAVRO_AT(F1), TAVRO_AT(P)})},
    {&Ie_value, Windows({TAVRO_AT(EA), TAVRO_AT(ES), TAVRO_AT(ET1), TAVRO_AT(EX1), TAVRO_AT(ET0),
                         TAVRO_AT(EX0), TAVRO_AT(ET2), TAVRO_AT(Timer2)})},
    {&Ip_value, Windows({TAVRO_AT(PS), TAVRO_AT(PT1), TAVRO_AT(PX1), TAVRO_AT(PT0), TAVRO_AT(PX0),
                         TAVRO_AT(PT2), TAVRO_AT(Timer2)})},
    {&Tcon_value, Windows({TAVRO_AT(TF1), TAVRO_AT(TR1), TAVRO_AT(TF0), TAVRO_AT(TR0), TAVRO_AT(IE1),
                           TAVRO_AT(IT1), TAVRO_AT(IE0), TAVRO_AT(IT0)})},
    {&Tmod_value, Windows({TAVRO_AT(GATE1), TAVRO_AT(CT1), TAVRO_AT(T1_mode), TAVRO_AT(GATE0),
                           TAVRO_AT(CT0), TAVRO_AT(T0_mode)})},
    {&Scon_value, Windows({TAVRO_AT(Serial_mode), TAVRO_AT(SM2), TAVRO_AT(REN), TAVRO_AT(TB8),
                           TAVRO_AT(RB8), TAVRO_AT(TI), TAVRO_AT(RI)})},
    {&T2con_value, Windows({TAVRO_AT(TF2), TAVRO_AT(EXF2), TAVRO_AT(RCLK), TAVRO_AT(TCLK), TAVRO_AT(EXEN2),
                            TAVRO_AT(TR2), TAVRO_AT(CT2), TAVRO_AT(CPRL2)})},
};

#undef TAVRO_AT

}  // namespace

Field_windows Windows_of(std::uint8_t (*assemble)(const Machine_state&)) {
    for (const Assembled_fields& k : Known) {
        if (k.assemble == assemble) return k.windows;
    }
    return {};
}

Condition_pass::Condition_pass(Simulator& sim) {
    if (!sim.dbg.Any_cond_on) return;
    for (Cond_reg& c : sim.dbg.Cond_regs) {
        if (!c.Cond_ON) continue;
        reg_[static_cast<std::size_t>(count_++)] = &c;
        const Compiled_condition& cc = c.compiled;
        if (cc.quick == Quick_never) continue;
        const auto fill = [&cc](std::array<std::uint8_t, 256>& hit) {
            for (std::uint32_t v = 0; v < 256; ++v)
                hit[v] |= ((v & cc.Cond_mask) - cc.quick_low) <= cc.quick_span ? 1 : 0;
        };
        // The same byte, bank register or function as a register before: one table.
        const auto find = [](auto& tests, int& count, auto same) {
            auto* t = std::find_if(tests.begin(), tests.begin() + count, same);
            if (t == tests.begin() + count) ++count;
            return t;
        };
        const Condition_operand& o = cc.quick_operand;
        const bool quick = cc.quick == Quick_operand;
        const Field_windows windows =
            quick && o.kind == Operand_assembled ? Windows_of(o.assemble) : Field_windows{};
        if (quick && o.kind == Operand_byte && o.offset < sizeof(Machine_state)) {
            Byte_test* t = find(byte_, byte_count_, [&](const Byte_test& b) { return b.offset == o.offset; });
            t->offset = o.offset;
            fill(t->hit);
        } else if (quick && o.kind == Operand_pair && std::endian::native == std::endian::little &&
                   o.low_offset + 1 == o.offset && o.offset < sizeof(Machine_state) &&
                   cc.Cond_mask == 0xFFFF) {
            word_[static_cast<std::size_t>(word_count_++)] = {o.low_offset, cc.quick_low, cc.quick_span};
        } else if (quick && o.kind == Operand_register) {
            Bank_test* t = find(bank_, bank_count_, [&](const Bank_test& b) { return b.number == o.value; });
            t->number = o.value;
            fill(t->hit);
        } else if (windows.count != 0) {
            Assembled_test* t =
                find(assembled_, assembled_count_, [&](const Assembled_test& a) { return a.assemble == o.assemble; });
            t->assemble = o.assemble;
            fill(t->hit);
            for (int k = 0; k < windows.count; ++k) {
                const auto i = static_cast<std::size_t>(k);
                Window* w = find(window_, window_count_,
                                 [&](const Window& x) { return x.offset == windows.offset[i]; });
                w->offset = windows.offset[i];
                w->mask |= windows.mask[i];
            }
        } else {
            other_[static_cast<std::size_t>(other_count_++)] = &cc;
        }
    }
    Reassemble(sim.m);
    Choose();
}

// Each test returns at once when it holds: its branch is never taken in a
// run that goes on.
template <int Bytes, int Words, int Windows, bool Rest>
bool Condition_pass::Any_of(Condition_pass& p, const Machine_state& m) {
    // First, so that the rare call leaves nothing to keep across it.
    if constexpr (Windows != 0) {
        const int n = Windows == Many_windows ? p.window_count_ : Windows;
        std::uint64_t changed = 0;
#pragma GCC unroll 6
        for (int k = 0; k < n; ++k) {
            const Window& w = p.window_[static_cast<std::size_t>(k)];
            changed |= Read(m, w) ^ w.seen;
        }
        if (changed != 0) [[unlikely]] return Reassembled(p, m);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
#pragma GCC unroll 5
    for (int i = 0; i < Bytes; ++i) {
        const Byte_test& t = p.byte_[static_cast<std::size_t>(i)];
        if (t.hit[bytes[t.offset]]) [[unlikely]] return true;
    }
#pragma GCC unroll 5
    for (int i = 0; i < Words; ++i) {
        const Word_test& t = p.word_[static_cast<std::size_t>(i)];
        std::uint16_t w;
        std::memcpy(&w, bytes + t.offset, sizeof w);
        // Below low the difference wraps past any span.
        if (std::uint32_t{w} - t.low <= t.span) [[unlikely]] return true;
    }
    if constexpr (Rest) return p.Any_rest(m);
    return false;
}

bool Condition_pass::Reassembled(Condition_pass& p, const Machine_state& m) {
    return p.Reassemble(m) || p.any_(p, m);
}

// Notes the windows as they are now and whether an assembled register
// holds; while one holds, the first window is noted as it is not, so that
// the next test assembles them again.
bool Condition_pass::Reassemble(const Machine_state& m) {
    for (int k = 0; k < window_count_; ++k) {
        Window& w = window_[static_cast<std::size_t>(k)];
        w.seen = Read(m, w);
    }
    bool holds = false;
    for (int i = 0; i < assembled_count_; ++i) {
        const Assembled_test& t = assembled_[static_cast<std::size_t>(i)];
        holds |= t.hit[t.assemble(m)] != 0;
    }
    if (holds) window_[0].seen = ~window_[0].seen;
    return holds;
}

bool Condition_pass::Any_rest(const Machine_state& m) const {
    bool any = false;
    for (int i = 0; i < bank_count_; ++i) {
        const Bank_test& t = bank_[static_cast<std::size_t>(i)];
        any |= t.hit[m.Iram[(m.Bank_base + t.number) & 0x7F]] != 0;
    }
    for (int i = 0; i < other_count_; ++i) any |= Condition_holds_quick(m, *other_[static_cast<std::size_t>(i)]);
    return any;
}

namespace {

constexpr int Window_shapes = 8;  // 0 to 6, and many
constexpr int Shapes = 6 * 6 * Window_shapes * 2;

constexpr std::size_t Shape(int bytes, int words, int windows, bool rest) {
    return static_cast<std::size_t>(((bytes * 6 + words) * Window_shapes + windows) * 2 + (rest ? 1 : 0));
}

}  // namespace

// One function for each way of sharing at most five registers among the
// kinds that can happen.
void Condition_pass::Choose() {
    using Any_function = bool (*)(Condition_pass&, const Machine_state&);
    static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
        std::array<Any_function, Shapes> t{};
        const auto one = [&t]<std::size_t K>(std::integral_constant<std::size_t, K>) {
            constexpr int rest = K % 2, windows = K / 2 % Window_shapes, words = K / 2 / Window_shapes % 6,
                          bytes = K / 2 / Window_shapes / 6;
            if constexpr (bytes + words + (windows != 0 ? 1 : 0) <= 5)
                t[K] = &Any_of<bytes, words, windows, rest != 0>;
        };
        (one(std::integral_constant<std::size_t, I>{}), ...);
        return t;
    }(std::make_index_sequence<Shapes>{});
    single_byte_ = byte_count_ == 1 && word_count_ + window_count_ + bank_count_ + other_count_ == 0;
    any_ = table[Shape(byte_count_, word_count_, std::min(window_count_, int{Many_windows}),
                       bank_count_ + other_count_ != 0)];
}

}  // namespace tavro
