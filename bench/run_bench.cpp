// Simulated instructions and machine cycles per second of the fast loop on
// the programs in bench/programs, with their results checked against the
// counts and memory contents that a reference simulator reported.
//
//   run_bench [--programs DIR] [--repeat N] [NAME...]
//
// Each program runs twice per repetition: once with a stop address at its
// final SJMP $ (exact counts, results checked) and once in the plain fast
// loop of Go, which polls the keyboard every 256 instructions and is stopped
// by a poll once the PC stands on the SJMP. The best time of the repetitions
// is reported. Exit status 1 when a result does not match.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/defaults.h"
#include "core/sfr_access.h"
#include "debug/condition.h"
#include "debug/history.h"
#include "debug/run_control.h"
#include "files/intel_hex.h"

namespace tavro {
namespace {

struct Memory_check {
    enum Kind { Iram_bytes, Xdata_word, Xdata_hash } kind;
    std::uint16_t address;
    std::uint16_t last;  // Xdata_hash range end
    std::vector<std::uint8_t> bytes;  // Iram_bytes
    std::uint32_t value;  // Xdata_word (little-endian), Xdata_hash
    bool timing_dependent = false;
};

struct Program {
    const char* name;
    std::uint16_t sjmp;
    std::uint64_t instructions;
    std::uint64_t cycles;
    bool counts_timing_dependent;
    std::vector<Memory_check> checks;
};

std::vector<Program> Programs() {
    using M = Memory_check;
    return {
        {"alu", 0x00B2, 100'847'067, 143'059'061, false,
         {{M::Iram_bytes, 0x30, 0, {0x73, 0xAF, 0xD1, 0x0B, 0x8D, 0x92, 0x2B, 0x00, 0x41}, 0},
          {M::Iram_bytes, 0x40, 0,
           {0xEB, 0x7A, 0xB7, 0x1D, 0x1C, 0x51, 0x46, 0xF7, 0x6C, 0xE0, 0x31, 0x4C, 0x53, 0xF9,
            0x62, 0xCF},
           0},
          {M::Xdata_hash, 0x0100, 0x01FF, {}, 0x28982750}}},
        // The interrupt count and the totals depend on the interrupt entry
        // timing; the reference charges one cycle less per entry.
        {"timer0", 0x0077, 63'261'512, 86'081'617, true,
         {{M::Iram_bytes, 0x30, 0, {0xBB, 0x5C}, 0},
          {M::Iram_bytes, 0x40, 0, {0x77, 0x22, 0x0D, 0xDC}, 0, true},
          {M::Xdata_hash, 0x0200, 0x02FF, {}, 0x17ABF4A3}}},
        {"crc32", 0x019F, 49'749'286, 62'513'193, false,
         {{M::Xdata_word, 0xFF00, 0, {}, 0x36CF20CE}, {M::Xdata_word, 0xFF04, 0, {}, 0x5CE1A3C8}}},
        {"qsort", 0x0407, 49'447'061, 63'662'099, false,
         {{M::Xdata_word, 0xFF00, 0, {}, 0xC1CF18FD}, {M::Xdata_word, 0xFF04, 0, {}, 0x00000000}}},
        {"mathk", 0x03A4, 47'221'260, 53'582'767, false,
         {{M::Xdata_word, 0xFF00, 0, {}, 0x39012134}, {M::Xdata_word, 0xFF04, 0, {}, 0xC968F979}}},
        {"sieve", 0x0137, 51'815'953, 65'076'032, false,
         {{M::Xdata_word, 0xFF00, 0, {}, 0x0000076B}, {M::Xdata_word, 0xFF04, 0, {}, 0x3CDA133A}}},
        {"empty", 0x0000, 0, 0, false, {}},
    };
}

// Stops a plain fast run at the first poll that finds the PC on the SJMP $.
class Bench_host final : public Host {
public:
    Bench_host(Simulator& sim, std::uint16_t target) : sim_(sim), target_(target) {}
    bool Stop_or_continue(const Report& r) override {
        std::fprintf(stderr, "report: %.*s %.*s PC=%04X\n", static_cast<int>(r.line1.size()),
                     r.line1.data(), static_cast<int>(r.line2.size()), r.line2.data(),
                     sim_.m.Instruction_address);
        ++reports;
        return true;
    }
    int Prompt(Prompt_kind) override {
        ++reports;
        return Key_esc;
    }
    int Poll_key() override { return sim_.m.PC == target_ ? ' ' : 0; }

    int reports = 0;

private:
    Simulator& sim_;
    std::uint16_t target_;
};

// Stops a Go run at the first poll that finds the cycle count at or past a
// budget; answers reports as Bench_host does.
class Budget_host final : public Host {
public:
    Budget_host(Simulator& sim, std::uint32_t budget) : sim_(sim), budget_(budget) {}
    bool Stop_or_continue(const Report&) override { return true; }
    int Prompt(Prompt_kind) override { return Key_esc; }
    int Poll_key() override { return static_cast<std::uint32_t>(sim_.m.ntp) >= budget_ ? ' ' : 0; }

private:
    Simulator& sim_;
    std::uint32_t budget_;
};

class Zero_clock final : public Wall_clock {
public:
    double Seconds() override { return 0.0; }
};

std::unique_ptr<Simulator> Prepare(const std::string& path, bool& ok) {
    auto sim = Make_simulator();
    Load_defaults(*sim);
    Init_conditions(*sim);
    const Hex_load_result loaded = Load_hex_file(*sim, path);
    ok = loaded.ok();
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), loaded.error.c_str());
        return sim;
    }
    Hardware_reset(*sim);
    sim->m.PC = loaded.has_end_record ? loaded.end_address : 0;
    sim->s.Run_mode = 0;
    sim->s.Fast_flag = 1;
    return sim;
}

std::uint32_t Hash31(const Machine_state& m, std::uint16_t first, std::uint16_t last) {
    std::uint32_t h = 0;
    for (std::uint32_t a = first; a <= last; ++a) h = h * 31 + m.Xdata_memory[a];
    return h;
}

// Prints each mismatch; returns the number of hard ones.
int Check_results(const Program& p, const Machine_state& m, std::uint64_t instructions,
                  std::uint64_t cycles) {
    int failures = 0;
    const auto report = [&](bool soft, const std::string& what) {
        std::printf("  %s %s: %s\n", soft ? "note" : "MISMATCH", p.name, what.c_str());
        if (!soft) ++failures;
    };
    if (instructions != p.instructions || cycles != p.cycles) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%llu instructions, %llu cycles (reference %llu, %llu)",
                      static_cast<unsigned long long>(instructions),
                      static_cast<unsigned long long>(cycles),
                      static_cast<unsigned long long>(p.instructions),
                      static_cast<unsigned long long>(p.cycles));
        report(p.counts_timing_dependent, buf);
    }
    for (const Memory_check& c : p.checks) {
        char buf[200];
        switch (c.kind) {
        case Memory_check::Iram_bytes: {
            std::string got, want;
            for (std::size_t i = 0; i < c.bytes.size(); ++i) {
                std::snprintf(buf, sizeof buf, " %02X", m.Iram[c.address + i]);
                got += buf;
                std::snprintf(buf, sizeof buf, " %02X", c.bytes[i]);
                want += buf;
            }
            if (got != want) {
                std::snprintf(buf, sizeof buf, "IRAM %02X:%s (reference%s)", c.address,
                              got.c_str(), want.c_str());
                report(c.timing_dependent, buf);
            }
            break;
        }
        case Memory_check::Xdata_word: {
            std::uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = v << 8 | m.Xdata_memory[c.address + i];
            if (v != c.value) {
                std::snprintf(buf, sizeof buf, "XDATA %04X = %08X (reference %08X)", c.address, v,
                              c.value);
                report(c.timing_dependent, buf);
            }
            break;
        }
        case Memory_check::Xdata_hash: {
            const std::uint32_t h = Hash31(m, c.address, c.last);
            if (h != c.value) {
                std::snprintf(buf, sizeof buf, "XDATA %04X-%04X hash31 = %08X (reference %08X)",
                              c.address, c.last, h, c.value);
                report(c.timing_dependent, buf);
            }
            break;
        }
        }
    }
    return failures;
}

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// s51 on the same program, with a breakpoint on the SJMP $: its own figure
// of the host CPU time ("Host usage"), or a negative value when it did not
// run. Started without a shell; the commands go through its standard input.
double S51_seconds(const std::string& path, std::uint16_t sjmp) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0) return -1;
    if (pipe(from_child) != 0) {
        close(to_child[0]);
        close(to_child[1]);
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        dup2(from_child[1], 2);
        close(to_child[1]);
        close(from_child[0]);
        execlp("s51", "s51", "-t", "8051", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    char commands[64];
    std::snprintf(commands, sizeof commands, "break 0x%04x\nrun\nquit\n", sjmp);
    if (write(to_child[1], commands, std::strlen(commands)) < 0) {
        // s51 is gone; its output tells nothing either
    }
    close(to_child[1]);
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = read(from_child[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::size_t at = out.find("Host usage:");
    if (at == std::string::npos) return -1;
    return std::atof(out.c_str() + at + std::strlen("Host usage:"));
}

// Never true for the benchmark programs: a run that hits one is reported.
constexpr const char* Go_conditions[5] = {"SP = 0", "PC = 0FFF0", "SP >= 7F", "T1 = 0FFFF",
                                         "TMOD = 0FF"};

// A Go run in one of the three modes stopped by the first poll at or past
// the cycle budget: machine cycles per second, or a negative value when a
// condition stopped it.
double Go_rate(const std::string& path, std::uint8_t run_mode, int conditions,
               std::uint32_t budget, bool history_kept) {
    bool ok = false;
    auto sim = Prepare(path, ok);
    if (!ok) return -1;
    // As the interactive program keeps it, snapshots and the input log.
    History history;
    if (history_kept) history.Attach(*sim, nullptr);
    Budget_host host(*sim, budget);
    sim->host = &host;
    sim->s.Run_mode = run_mode;
    sim->s.Fast_flag = run_mode == 0 ? 1 : 0;
    sim->s.Watch_flag = run_mode == 2 ? 1 : 0;
    for (int k = 1; k <= conditions; ++k) {
        if (Set_condition(*sim, k, Go_conditions[k - 1]).error != 0) return -1;
        sim->dbg.Cond_regs[static_cast<std::size_t>(k - 1)].Cond_ON = true;
    }
    Update_any_cond_on(*sim);
    Zero_clock clock;
    const double t0 = Now();
    const Run_result r = Go(*sim, clock);
    const double t1 = Now();
    if (r.reason.kind != Stop_kind::User) return -1;
    return t1 > t0 ? static_cast<std::uint32_t>(sim->m.ntp) / (t1 - t0) / 1e6 : 0.0;
}

}  // namespace
}  // namespace tavro

int main(int argc, char** argv) {
    using namespace tavro;
    std::string dir = TAVRO_BENCH_PROGRAMS;
    int repeat = 3;
    bool s51 = false;
    bool go_modes = false;
    int one_mode = -1, one_conditions = 0;
    bool history_kept = false;
    std::uint32_t budget = 20'000'000;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--programs") == 0 && i + 1 < argc) {
            dir = argv[++i];
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--s51") == 0) {
            s51 = true;
        } else if (std::strcmp(argv[i], "--go-modes") == 0) {
            go_modes = true;
        } else if (std::strcmp(argv[i], "--go-cycles") == 0 && i + 1 < argc) {
            budget = static_cast<std::uint32_t>(std::max(1000L, std::atol(argv[++i])));
        } else if (std::strcmp(argv[i], "--history") == 0) {
            history_kept = true;
        } else if (std::strcmp(argv[i], "--go-one") == 0 && i + 2 < argc) {
            one_mode = std::clamp(std::atoi(argv[++i]), 0, 2);
            one_conditions = std::clamp(std::atoi(argv[++i]), 0, 5);
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr,
                         "usage: run_bench [--programs DIR] [--repeat N] [--s51] [--go-modes]\n"
                         "                 [--go-cycles N] [--go-one MODE CONDITIONS] [--history]\n"
                         "                 [NAME...]\n");
            return 2;
        } else {
            only.emplace_back(argv[i]);
        }
    }

    if (one_mode >= 0) {
        // One Go run per program and nothing else, for an instruction
        // counter (valgrind --tool=callgrind --toggle-collect='tavro::Go(*').
        int stopped = 0;
        for (const Program& p : Programs()) {
            if (!only.empty() && std::find(only.begin(), only.end(), p.name) == only.end())
                continue;
            if (p.instructions == 0) continue;
            const double r = Go_rate(dir + "/" + p.name + ".hex", static_cast<std::uint8_t>(one_mode),
                                     one_conditions, one_mode == 0 ? budget * 4 : budget,
                                     history_kept);
            if (r < 0) ++stopped;
            std::printf("%-7s mode %d, %d condition(s): %.1f M cycles/s%s\n", p.name, one_mode,
                        one_conditions, r, r < 0 ? " (a condition stopped the run)" : "");
        }
        return stopped != 0 ? 1 : 0;
    }

    int failures = 0;
    std::printf("%-7s %12s %12s | %-28s | %-28s", "", "", "", "  stop-address loop (exact)",
                "  plain fast loop of Go");
    if (s51) std::printf(" | %-34s", "  s51 (its own host CPU time)");
    std::printf("\n%-7s %12s %12s | %8s %9s %9s | %8s %9s %9s", "program", "instructions",
                "cycles", "seconds", "Minstr/s", "Mcycle/s", "seconds", "Minstr/s", "Mcycle/s");
    if (s51) std::printf(" | %8s %9s %7s %7s", "seconds", "Minstr/s", "stop/s51", "plain/s51");
    std::printf("\n");
    for (const Program& p : Programs()) {
        if (!only.empty() && std::find(only.begin(), only.end(), p.name) == only.end()) continue;
        const std::string path = dir + "/" + p.name + ".hex";
        double best_limited = 1e30, best_plain = 1e30;
        std::uint64_t instructions = 0, cycles = 0, plain_instructions = 0, plain_cycles = 0;
        for (int rep = 0; rep < repeat; ++rep) {
            bool ok = false;
            auto sim = Prepare(path, ok);
            if (!ok) return 2;
            Bench_host host(*sim, p.sjmp);
            sim->host = &host;
            Stop_addresses stops;
            stops.Add(p.sjmp);
            Fast_run_limits limits;
            limits.stop_at = &stops;
            limits.set_instruction_address = true;  // as batch mode runs it
            Fast_run_result r;
            const double t0 = Now();
            if (sim->m.PC != p.sjmp) r = Run_fast_limited(*sim, limits);
            const double t1 = Now();
            best_limited = std::min(best_limited, t1 - t0);
            instructions = r.instructions;
            cycles = r.cycles;
            if (rep == 0) {
                failures += Check_results(p, sim->m, instructions, cycles);
                if (host.reports != 0) {
                    std::printf("  MISMATCH %s: %d reports\n", p.name, host.reports);
                    ++failures;
                }
            }

            auto plain = Prepare(path, ok);
            Bench_host plain_host(*plain, p.sjmp);
            plain->host = &plain_host;
            Zero_clock clock;
            const double t2 = Now();
            Go(*plain, clock);
            const double t3 = Now();
            best_plain = std::min(best_plain, t3 - t2);
            plain_cycles = static_cast<std::uint32_t>(plain->m.ntp);
            // The loop ran on over the SJMP until the next poll (two cycles each).
            plain_instructions = instructions + (plain_cycles - cycles) / 2;
        }
        const auto rate = [](std::uint64_t n, double s) { return s > 0 ? n / s / 1e6 : 0.0; };
        std::printf("%-7s %12llu %12llu | %8.3f %9.1f %9.1f | %8.3f %9.1f %9.1f", p.name,
                    static_cast<unsigned long long>(instructions),
                    static_cast<unsigned long long>(cycles), best_limited,
                    rate(instructions, best_limited), rate(cycles, best_limited), best_plain,
                    rate(plain_instructions, best_plain), rate(plain_cycles, best_plain));
        if (s51 && instructions != 0) {
            // Right after this program's own runs, on the same core.
            const double s51_seconds = S51_seconds(path, p.sjmp);
            if (s51_seconds > 0) {
                std::printf(" | %8.2f %9.1f %6.1fx %6.1fx", s51_seconds,
                            rate(instructions, s51_seconds), s51_seconds / best_limited,
                            s51_seconds / best_plain);
            } else {
                std::printf(" | %8s", "no s51");
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    if (go_modes) {
        // Conditions are checked in the trace loop only: fast mode shows
        // that they cost it nothing.
        std::printf("\nGO modes, the first %u machine cycles, M cycles/s (share of the same"
                    " mode without conditions)\n",
                    budget);
        std::printf("%-7s | %-7s %18s %18s %18s\n", "program", "mode", "0 conditions",
                    "1 condition", "5 conditions");
        const char* mode_names[3] = {"fast", "trace", "watch"};
        for (const Program& p : Programs()) {
            if (!only.empty() && std::find(only.begin(), only.end(), p.name) == only.end())
                continue;
            if (p.instructions == 0) continue;
            const std::string path = dir + "/" + p.name + ".hex";
            for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
                const std::uint32_t mode_budget = mode == 0 ? budget * 4 : budget;
                // The three variants take turns, so that they share the load.
                double best[3] = {0, 0, 0};
                bool stopped = false;
                for (int rep = 0; rep < repeat; ++rep) {
                    for (int v = 0; v < 3; ++v) {
                        const double r = Go_rate(path, mode, v == 0 ? 0 : v == 1 ? 1 : 5,
                                                 mode_budget, history_kept);
                        if (r < 0) stopped = true;
                        best[v] = std::max(best[v], r);
                    }
                }
                std::printf("%-7s | %-7s", p.name, mode_names[mode]);
                if (stopped) {
                    std::printf(" a condition stopped the run\n");
                    ++failures;
                    continue;
                }
                std::printf(" %11.1f        %11.1f (%3.0f%%) %11.1f (%3.0f%%)\n", best[0], best[1],
                            100.0 * best[1] / best[0], best[2], 100.0 * best[2] / best[0]);
                std::fflush(stdout);
            }
        }
    }
    if (failures != 0) std::printf("%d result(s) differ from the reference\n", failures);
    return failures != 0 ? 1 : 0;
}
