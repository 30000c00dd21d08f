// The condition registers switched on at the start of a traced run, sorted
// by what they read into one test made after every instruction: true
// exactly when one of them holds, in a few host instructions per register.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "core/simulator.h"
#include "debug/condition.h"

namespace tavro {

constexpr int Max_windows = 2;

// Where an assembled register's fields lie in Machine_state: windows of
// eight bytes that cross no cache line, each with a mask of the bytes that
// count.
struct Field_windows {
    int count = 0;  // 0: not known, the register is assembled every time
    std::array<std::uint32_t, Max_windows> offset{};
    std::array<std::uint64_t, Max_windows> mask{};
};

// The windows of PSW, IE, IP, TCON, TMOD, SCON and T2CON; any other
// function has none.
Field_windows Windows_of(std::uint8_t (*assemble)(const Machine_state&));

class Condition_pass {
public:
    // The registers switched on; none while Any_cond_on is off (a settings
    // file holds both), whatever the registers say.
    explicit Condition_pass(Simulator& sim);

    int Count() const { return count_; }
    Cond_reg& Register(int i) const { return *reg_[static_cast<std::size_t>(i)]; }

    // Whether some register holds on m. Every register is tested each
    // time, or known to read what it read the last time, so that a run
    // stops where single steps find the first hit.
    bool Any(const Machine_state& m) { return any_(*this, m); }

    // The commonest case, a single byte, is tested where the loop stands;
    // the loop asks once per run.
    bool Single_byte() const { return single_byte_; }
    bool Single_byte_holds(const Machine_state& m) const {
        return byte_[0].hit[reinterpret_cast<const unsigned char*>(&m)[byte_[0].offset]] != 0;
    }

private:
    // A byte of the machine, every register on it in one table of the
    // values for which one holds.
    struct Byte_test {
        std::uint32_t offset = 0;
        std::array<std::uint8_t, 256> hit{};
    };
    // A 16-bit field or a timer pair whose high byte follows its low one,
    // read as one little-endian word, within [low, low + span].
    struct Word_test {
        std::uint32_t offset, low, span;
    };
    // A register of the bank in use.
    struct Bank_test {
        std::uint16_t number = 0;
        std::array<std::uint8_t, 256> hit{};
    };
    // An assembled register with known windows: assembled again only once
    // a byte of them changed.
    struct Assembled_test {
        std::uint8_t (*assemble)(const Machine_state&) = nullptr;
        std::array<std::uint8_t, 256> hit{};
    };
    // The windows of all of them, each once.
    struct Window {
        std::uint32_t offset = 0;
        std::uint64_t mask = 0;
        std::uint64_t seen = 0;
    };

    static std::uint64_t Read(const Machine_state& m, const Window& w) {
        std::uint64_t v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(&m) + w.offset, sizeof v);
        return v & w.mask;
    }
    // Unrolled for these numbers of bytes, words and windows (Windows
    // Many_windows: as many as window_count_); Rest: the bank registers and
    // the other registers too.
    static constexpr int Many_windows = 7;
    template <int Bytes, int Words, int Windows, bool Rest>
    static bool Any_of(Condition_pass& p, const Machine_state& m);
    // A window changed: the assembled registers again, then the rest.
    [[gnu::noinline]] static bool Reassembled(Condition_pass& p, const Machine_state& m);
    bool Reassemble(const Machine_state& m);
    bool Any_rest(const Machine_state& m) const;
    void Choose();

    std::array<Byte_test, 5> byte_{};
    std::array<Word_test, 5> word_{};
    std::array<Bank_test, 5> bank_{};
    std::array<Assembled_test, 5> assembled_{};
    std::array<Window, 5 * Max_windows> window_{};
    std::array<const Compiled_condition*, 5> other_{};  // sides of several terms, unknown functions
    std::array<Cond_reg*, 5> reg_{};
    int byte_count_ = 0, word_count_ = 0, bank_count_ = 0, assembled_count_ = 0, window_count_ = 0,
        other_count_ = 0;
    int count_ = 0;
    bool single_byte_ = false;
    bool (*any_)(Condition_pass&, const Machine_state&) = nullptr;
};

}  // namespace tavro
