#include "app/batch.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/defaults.h"
#include "core/hex_digits.h"
#include "core/peripherals.h"
#include "core/sfr_access.h"
#include "debug/c_model.h"
#include "debug/condition.h"
#include "debug/input_log.h"
#include "debug/run_control.h"
#include "debug/serial_dialog.h"
#include "files/file_system.h"
#include "files/intel_hex.h"
#include "files/recording.h"
#include "files/symbols.h"
#include "files/live_output.h"
#include "files/temp_files.h"
#include "platform/shown_text.h"
#include "platform/termination.h"
#include "ui/real_time.h"
#include "ui/serial_terminal.h"

namespace tavro {

namespace {

constexpr int Exit_stop_address = 0;
constexpr int Exit_limit = 1;
constexpr int Exit_usage = 2;
constexpr int Exit_report = 3;
constexpr int Exit_dialog = 4;

constexpr const char* Usage =
    "usage: tavro --batch FILE.HEX [--8051 | --8052 | --8032] [--xdata-256] [--freq MHZ]\n"
    "       [--stop-at ADDR|NAME]... [--max-instructions N] [--max-cycles N]\n"
    "       [--serial-out FILE] [--dump] [--dump-xdata A:B] [--dump-code A:B]\n"
    "       [--serial-in FILE] [--serial-pty [--realtime]] [--symbols FILE | --no-symbols]\n"
    "       [--no-nesting] [--reports continue|stop]\n"
    "       [--coverage FILE] [--profile FILE] [--vcd FILE]\n"
    "       [--serial-dialog FILE] [--verbose] [--serial-baud RATE]\n"
    "       [--serial-format 8N1|8E1|8O1|8N2]\n"
    "       [--stop-at FILE:LINE]... [--stop-when COND] [--print EXPR]...\n"
    "       [--record-inputs FILE | --replay-inputs FILE]\n";

// How long a step may wait on the pseudo terminal while the firmware only
// waits for input: the run then costs next to no CPU.
constexpr int Pty_idle_wait_ms = 10;

struct Batch_options {
    std::string hex_path;
    Processor_kind processor = Processor_kind::I8031;
    bool xdata_256 = false;
    long double freq = 12.0L;
    Stop_addresses stop_at;
    bool any_stop_at = false;
    std::vector<std::string> stop_at_names;  // looked up once the symbols are read
    std::vector<std::string> stop_at_lines;  // FILE:LINE, looked up in the .cdb
    std::optional<std::string> stop_when;
    std::vector<std::string> prints;
    std::optional<std::string> symbols_path;
    bool no_symbols = false;
    bool no_nesting = false;
    bool reports_continue = false;
    std::optional<std::uint64_t> max_instructions;
    std::optional<std::uint64_t> max_cycles;
    std::optional<std::string> serial_out;
    bool dump = false;
    std::vector<Address_range> dump_xdata;
    std::vector<Address_range> dump_code;
    Recording_request recording;
    // The serial peer.
    std::optional<std::string> serial_in;
    bool serial_pty = false;
    bool realtime = false;
    std::optional<std::string> serial_dialog;
    bool verbose = false;
    // The line as a wire.
    std::optional<long> serial_baud;
    std::optional<Wire_format> serial_format;
    std::optional<std::string> record_inputs;
    std::optional<std::string> replay_inputs;
};

// Whether some enabled interrupt can still become pending while the chip
// waits in IDLE. Nothing but the timers and a transmission in progress can
// raise a request here: the input generators are off and no key comes, so
// IE0, IE1 and the reception stay as they are, and a counter has no pulses.
// A serial peer that may still send can end it too.
bool Idle_can_end(const Simulator& sim) {
    const Machine_state& m = sim.m;
    if (!m.EA) return false;
    const bool t0_counts = !m.CT0 && Timer_gate_open(m, 0);
    const bool th0_counts = m.T0_mode == 3 && m.TR1;  // TH0 of mode 3 raises TF1
    const bool t1_overflows = m.T1_mode != 3 && !m.CT1 && Timer_gate_open(m, 1);
    const bool t1_raises_tf1 = th0_counts || (m.T0_mode != 3 && t1_overflows);
    const bool t2_baud = m.RCLK | m.TCLK;
    const bool t2_counts = m.Timer2 && m.TR2 && !m.CT2;
    const bool tx_clock = m.TCLK ? t2_counts : t1_overflows;
    const bool tx_ends =
        m.Tx_busy && (m.Serial_mode == 0 || m.Serial_mode == 2 || tx_clock);
    const bool rx_may_end = sim.Rx_armed && m.REN;
    return (m.ET0 && t0_counts) || (m.ET1 && t1_raises_tf1) || (m.ES && (tx_ends || rx_may_end)) ||
           (m.ET2 && t2_counts && !t2_baud);
}

// Reports end the run as an ESC answer would; only the first one of a run is
// printed, one line with the instruction's address.
class Batch_host final : public Host {
public:
    explicit Batch_host(Simulator& sim) : sim_(sim) {}

    void Set_serial_out(Live_output* out) { serial_out_ = out; }
    void Set_pty(Serial_terminal* pty) { pty_ = pty; }
    // Every report is printed and the run goes on, as the Enter answer would.
    void Set_reports_continue(bool on) { continue_ = on; }
    bool Reported() const { return reported_; }

    // The report's PC is printed at the end of its line in any case.
    bool Stop_or_continue(const Report& report) override {
        std::string text(report.line1);
        if (!report.line2.empty()) text.append(" ").append(report.line2);
        if (continue_) reported_ = false;
        Print_report(text, report.pc);
        return !continue_;
    }

    // A power down is the only question a fast run can meet: it is
    // answered with ESC and reported like the reports.
    int Prompt(Prompt_kind kind) override {
        if (kind != Prompt_kind::Power_down) return 0;
        Print_report("Power Down mode has been set", sim_.m.Instruction_address);
        return Key_esc;
    }

    // No key ever comes. An IDLE wait that no interrupt can end would wait
    // for ESC forever, or up to a cycle limit: it is reported at its first
    // poll and ended as ESC would.
    int Poll_key() override {
        if (real_time_) Pace_run();
        if (serial_out_ != nullptr) serial_out_->Tick();
        if (pty_ != nullptr) pty_->Pump_output();
        if (sim_.m.IDL && !Idle_can_end(sim_)) [[unlikely]] {
            Print_report("IDLE mode has been set, no interrupt can end it", sim_.m.Instruction_address);
            return Key_esc;
        }
        return 0;
    }

    void Serial_sent(std::uint8_t ch, std::uint8_t) override {
        if (serial_out_ != nullptr) serial_out_->Put(ch);
    }

    // --realtime: the run keeps to the wall clock, for a person at the pty.
    void Set_real_time(bool on) { real_time_ = on; }

private:
    void Pace_run() {
        const double wait = pacer_.Wait(wall_clock_.Seconds(), Total_cycles(sim_.m), sim_.m.Tcy);
        if (wait >= 0.001) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.05)));
    }

    void Print_report(const std::string& text, std::uint16_t pc) {
        if (reported_) return;
        reported_ = true;
        std::fprintf(stderr, "%s PC=%04X\n", text.c_str(), static_cast<unsigned>(pc));
        std::fflush(stderr);
    }

    Simulator& sim_;
    Live_output* serial_out_ = nullptr;
    Serial_terminal* pty_ = nullptr;
    bool real_time_ = false;
    Real_time_pacer pacer_;
    Steady_wall_clock wall_clock_;
    bool reported_ = false;
    bool continue_ = false;
};

// The batch peer of the serial port: the bytes of --serial-in, then what the
// pseudo terminal's peer writes. Reads block: a pipe feeds the run as fast
// as it is written, and the outcome never depends on timing.
class Batch_serial_line final : public Serial_line {
public:
    // Reading fd (closed at the end unless it is standard input).
    void Set_input(int fd, std::string name) {
        fd_ = fd;
        name_ = std::move(name);
    }
    void Set_pty(Serial_terminal* pty) { pty_ = pty; }
    // Flushed before a read may block, so that a peer on a pipe sees the answer.
    void Set_flush_before_read(Live_output* out) { flush_ = out; }
    const std::string& Error() const { return error_; }

    ~Batch_serial_line() override {
        if (fd_ > 0) ::close(fd_);
    }

    bool Peek(std::uint8_t& ch, bool waiting) override {
        if (pos_ == buffer_.size() && fd_ >= 0) Refill();
        if (pos_ < buffer_.size()) {
            ch = buffer_[pos_];
            return true;
        }
        return pty_ != nullptr && pty_->Peek(ch, waiting);
    }

    void Take() override {
        if (pos_ < buffer_.size()) {
            ++pos_;
        } else if (pty_ != nullptr) {
            pty_->Take();
        }
    }

    bool Ended() override { return fd_ < 0 && pos_ == buffer_.size() && pty_ == nullptr; }

    void Sent(std::uint8_t ch) override {
        if (pty_ != nullptr) pty_->Sent(ch);
    }

private:
    void Refill() {
        if (flush_ != nullptr) flush_->Flush();
        buffer_.resize(1 << 16);
        pos_ = 0;
        ssize_t got;
        do {
            got = ::read(fd_, buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) error_ = "reading " + name_ + " failed: " + std::strerror(errno);
        buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        if (got <= 0) {
            if (fd_ > 0) ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_ = -1;
    std::string name_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;
    Serial_terminal* pty_ = nullptr;
    Live_output* flush_ = nullptr;
    std::string error_;
};

// The run in pieces that end where the dialog must look again: at an expect's
// time limit, at the end of a wait, and after the instruction in which a step
// was finished (the dialog then sets Stop_request). The pieces together are
// the one run the options ask for; a stop address reached at the end of a
// piece stops the run as it would have.
Fast_run_result Run_dialog(Simulator& sim, const Fast_run_limits& limits, Serial_dialog& dialog,
                           const Batch_host& host) {
    Machine_state& m = sim.m;
    Fast_run_result total;
    const std::uint64_t start = Total_cycles(m);
    bool first = true;
    for (;;) {
        dialog.Check();
        if (dialog.State() != Dialog_state::Running) break;
        if (!first && limits.stop_at != nullptr && !m.IDL && limits.stop_at->Has(m.PC)) {
            total.stop = Fast_stop::Stop_address;
            break;
        }
        Fast_run_limits piece = limits;
        const std::uint64_t done_cycles = Total_cycles(m) - start;
        piece.max_instructions = limits.max_instructions - total.instructions;
        piece.max_cycles = limits.max_cycles - std::min(limits.max_cycles, done_cycles);
        bool limit_is_dialog = false;
        if (const std::optional<std::uint64_t> deadline = dialog.Deadline()) {
            const std::uint64_t until = *deadline - Total_cycles(m);
            if (until < piece.max_cycles) {
                piece.max_cycles = until;
                limit_is_dialog = true;
            }
        }
        sim.run.Stop_request = 0;
        const Fast_run_result r = Run_fast_limited(sim, piece);
        first = false;
        total.instructions += r.instructions;
        total.cycles = Total_cycles(m) - start;
        total.stop = r.stop;
        const bool dialog_stop = r.stop == Fast_stop::Stop_request && !host.Reported();
        const bool dialog_limit = r.stop == Fast_stop::Cycle_limit && limit_is_dialog;
        if (!dialog_stop && !dialog_limit) return total;
    }
    total.cycles = Total_cycles(m) - start;
    if (dialog.State() == Dialog_state::Done) total.stop = Fast_stop::Stop_address;
    return total;
}

bool Parse_hex16(std::string_view s, std::uint16_t& out) {
    const std::optional<std::uint32_t> value = Hex_number(s, 4, Hex_case::Either);
    if (value) out = static_cast<std::uint16_t>(*value);
    return value.has_value();
}

// As assemblers and linkers spell labels: a letter, '_', '.' or '$' first.
bool Is_symbol_name(std::string_view s) {
    const auto name_char = [](char c, bool first) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                            c == '.' || c == '$';
        return letter || (!first && c >= '0' && c <= '9');
    };
    if (s.empty() || s.size() > 255 || !name_char(s.front(), true)) return false;
    return std::all_of(s.begin() + 1, s.end(), [&](char c) { return name_char(c, false); });
}

// FILE:LINE, the line a decimal number.
bool Is_file_line(std::string_view s) {
    const std::size_t colon = s.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == s.size()) return false;
    const std::string_view line = s.substr(colon + 1);
    return line.size() <= 9 && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The variable an --print expression starts with: "table" of "*table[2].x".
std::string_view Leading_name(std::string_view expr) {
    while (!expr.empty() && (expr.front() == '*' || expr.front() == ' ')) expr.remove_prefix(1);
    std::size_t n = 0;
    while (n < expr.size() && ((expr[n] >= 'a' && expr[n] <= 'z') || (expr[n] >= 'A' && expr[n] <= 'Z') ||
                               expr[n] == '_' || (n > 0 && expr[n] >= '0' && expr[n] <= '9'))) {
        ++n;
    }
    return expr.substr(0, n);
}

bool Parse_range(std::string_view s, Address_range& out) {
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) return false;
    if (!Parse_hex16(s.substr(0, colon), out.first)) return false;
    if (!Parse_hex16(s.substr(colon + 1), out.last)) return false;
    return out.first <= out.last;
}

bool Parse_decimal(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 19) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    out = v;
    return true;
}

bool Parse_freq(const char* s, long double& out) {
    if (*s == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long double v = std::strtold(s, &end);
    if (errno != 0 || *end != '\0') return false;
    if (!(v >= 1.2L && v <= 40.0L)) return false;
    out = v;
    return true;
}

int Usage_error(const std::string& message) {
    std::fprintf(stderr, "tavro: %s\n%s", message.c_str(), Usage);
    return Exit_usage;
}

// Returns 0 on success, else the exit status after printing the message.
int Parse_options(int argc, char** argv, Batch_options& o) {
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--batch") == 0) ++i;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&](const char*& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--8051") {
            o.processor = Processor_kind::I8051;
        } else if (arg == "--8052") {
            o.processor = Processor_kind::I8052;
        } else if (arg == "--8032") {
            o.processor = Processor_kind::I8032;
        } else if (arg == "--xdata-256") {
            o.xdata_256 = true;
        } else if (arg == "--dump") {
            o.dump = true;
        } else if (arg == "--freq") {
            if (!value(v) || !Parse_freq(v, o.freq)) {
                return Usage_error("--freq needs a frequency in MHz from 1.2 to 40");
            }
        } else if (arg == "--stop-at") {
            std::uint16_t a = 0;
            // An address is what it looks like; an identifier names a symbol.
            if (value(v) && Parse_hex16(v, a)) {
                o.stop_at.Add(a);
            } else if (v != nullptr && Is_symbol_name(v)) {
                o.stop_at_names.emplace_back(v);
            } else if (v != nullptr && Is_file_line(v)) {
                o.stop_at_lines.emplace_back(v);
            } else {
                return Usage_error("--stop-at needs a hexadecimal address 0..FFFF");
            }
            o.any_stop_at = true;
        } else if (arg == "--stop-when") {
            if (!value(v) || *v == '\0') return Usage_error("--stop-when needs a condition");
            o.stop_when = v;
        } else if (arg == "--print") {
            if (!value(v) || *v == '\0') return Usage_error("--print needs an expression");
            o.prints.emplace_back(v);
        } else if (arg == "--symbols") {
            if (!value(v) || *v == '\0') return Usage_error("--symbols needs a file name");
            o.symbols_path = v;
        } else if (arg == "--no-symbols") {
            o.no_symbols = true;
        } else if (arg == "--no-nesting") {
            o.no_nesting = true;
        } else if (arg == "--reports") {
            const std::string_view answer = value(v) ? v : "";
            if (answer != "continue" && answer != "stop") {
                return Usage_error("--reports needs continue or stop");
            }
            o.reports_continue = answer == "continue";
        } else if (arg == "--max-instructions" || arg == "--max-cycles") {
            std::uint64_t n = 0;
            if (!value(v) || !Parse_decimal(v, n)) {
                return Usage_error(std::string(arg) + " needs a decimal number");
            }
            (arg == "--max-cycles" ? o.max_cycles : o.max_instructions) = n;
        } else if (arg == "--serial-out") {
            if (!value(v) || *v == '\0') return Usage_error("--serial-out needs a file name");
            o.serial_out = v;
        } else if (arg == "--coverage" || arg == "--profile" || arg == "--vcd") {
            if (!value(v) || *v == '\0') return Usage_error(std::string(arg) + " needs a file name");
            Recording_request& r = o.recording;
            (arg == "--coverage" ? r.coverage : arg == "--profile" ? r.profile : r.vcd) = v;
        } else if (arg == "--serial-in") {
            if (!value(v) || *v == '\0') return Usage_error("--serial-in needs a file name");
            o.serial_in = v;
        } else if (arg == "--record-inputs") {
            if (!value(v) || *v == '\0') return Usage_error("--record-inputs needs a file name");
            o.record_inputs = v;
        } else if (arg == "--replay-inputs") {
            if (!value(v) || *v == '\0') return Usage_error("--replay-inputs needs a file name");
            o.replay_inputs = v;
        } else if (arg == "--serial-pty") {
            o.serial_pty = true;
        } else if (arg == "--realtime") {
            o.realtime = true;
        } else if (arg == "--serial-dialog") {
            if (!value(v) || *v == '\0') return Usage_error("--serial-dialog needs a file name");
            o.serial_dialog = v;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--serial-baud") {
            std::uint64_t rate = 0;
            if (!value(v) || !Parse_decimal(v, rate) || rate < 50 || rate > 2000000) {
                return Usage_error("--serial-baud needs a bit rate from 50 to 2000000");
            }
            o.serial_baud = static_cast<long>(rate);
        } else if (arg == "--serial-format") {
            if (!value(v) || !(o.serial_format = Parse_wire_format(v))) {
                return Usage_error("--serial-format needs 8N1, 8E1, 8O1 or 8N2");
            }
        } else if (arg == "--dump-xdata" || arg == "--dump-code") {
            Address_range r;
            if (!value(v) || !Parse_range(v, r)) {
                return Usage_error(std::string(arg) + " needs a range A:B (hexadecimal, A <= B)");
            }
            (arg == "--dump-code" ? o.dump_code : o.dump_xdata).push_back(r);
        } else if (arg.size() > 1 && arg[0] == '-' ) {
            return Usage_error("unknown option " + std::string(arg));
        } else if (o.hex_path.empty()) {
            o.hex_path = std::string(arg);
        } else {
            return Usage_error("only one HEX file can be run");
        }
    }
    if (o.hex_path.empty()) return Usage_error("no HEX file named");
    if (int(o.serial_in.has_value()) + int(o.serial_pty) + int(o.serial_dialog.has_value()) > 1) {
        return Usage_error("--serial-dialog, --serial-in and --serial-pty exclude one another");
    }
    if (o.serial_format && !o.serial_baud) return Usage_error("--serial-format needs --serial-baud");
    if (o.symbols_path && o.no_symbols) return Usage_error("--symbols and --no-symbols exclude each other");
    if (o.realtime && !o.serial_pty) {
        return Usage_error("--realtime paces a run for a peer on --serial-pty: give both");
    }
    if (!o.stop_at_names.empty() && o.no_symbols) {
        return Usage_error("--stop-at " + o.stop_at_names.front() + " needs symbols, --no-symbols reads none");
    }
    return 0;
}

// Two names of one file where the run writes one of them would destroy the
// other's content (or the program itself): refused before anything is
// written, naming both. Then the recording's places, so that no work is
// done for a file that cannot be written.
int Check_outputs(const Batch_options& o) {
    std::vector<Named_file> files = {{"--batch", o.hex_path, File_use::Read}};
    if (o.symbols_path) files.push_back({"--symbols", *o.symbols_path, File_use::Read});
    for (const std::string& path : Files_beside_program(o.hex_path))
        files.push_back({"the program's", path, File_use::Read});
    if (o.serial_in && *o.serial_in != "-") files.push_back({"--serial-in", *o.serial_in, File_use::Read});
    if (o.serial_out && *o.serial_out != "-") files.push_back({"--serial-out", *o.serial_out, File_use::Written});
    if (!o.recording.coverage.empty()) files.push_back({"--coverage", o.recording.coverage, File_use::Written});
    if (!o.recording.profile.empty()) files.push_back({"--profile", o.recording.profile, File_use::Written});
    if (!o.recording.vcd.empty()) files.push_back({"--vcd", o.recording.vcd, File_use::Written});
    if (o.dump || (o.serial_out && *o.serial_out == "-"))
        files.push_back({"standard output", "/dev/stdout", File_use::Written});
    const std::optional<File_clash> clash = Find_clash(files);
    if (!clash) {
        // Known before the run and before any other output is opened.
        for (const std::string* name : {&o.recording.coverage, &o.recording.profile, &o.recording.vcd}) {
            if (name->empty()) continue;
            if (const File_result place = Check_output_place(*name); !place.ok) {
                std::fprintf(stderr, "tavro: %s: %s\n", name->c_str(), place.error.c_str());
                return Exit_usage;
            }
        }
        return 0;
    }
    const auto named = [&](std::size_t i) {
        return files[i].label == "standard output" ? files[i].label : files[i].label + " " + files[i].path;
    };
    std::fprintf(stderr, "tavro: %s and %s name the same file\n", named(clash->first).c_str(),
                 named(clash->second).c_str());
    return Exit_usage;
}

// A symbol file that cannot be read is reported and the run goes on
// without it; only a name asked for and not found is an error.
Symbol_table Read_batch_symbols(const Batch_options& o) {
    Symbol_table table;
    if (o.no_symbols) return table;
    std::string warnings;
    if (o.symbols_path) {
        std::string error;
        if (!Read_symbol_file(*o.symbols_path, table, &error)) warnings = *o.symbols_path + ": " + error + "\n";
    } else {
        table = Load_symbols_beside(o.hex_path, &warnings);
    }
    std::string_view rest = warnings;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::fprintf(stderr, "tavro: %s, symbols ignored\n",
                     Shown_text(rest.substr(0, end), Message_word_limit).c_str());
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return table;
}

void Apply_settings(Simulator& sim, const Batch_options& o) {
    Sim_settings& s = sim.s;
    s.Processor_mode = o.processor;
    if (Has_internal_code(o.processor)) {
        // As the processor-mode switch does: CODE above the internal 4 or 8 kB
        // hidden, P0 a port.
        for (std::size_t page = std::size_t(Internal_code_pages(o.processor));
             page < s.Code_map.size(); ++page) {
            s.Saved_code_map[page] = s.Code_map[page];
            s.Code_map[page] = Map_absent;
        }
        s.Port_map[0] = s.Saved_port_map[0];
    }
    if (o.xdata_256) {
        s.Xdata_size = Xdata_kind::Size_256;
        s.Saved_xdata_map = s.Xdata_map;
        for (std::size_t page = 1; page < s.Xdata_map.size(); ++page) s.Xdata_map[page] = Map_absent;
    }
    sim.m.Fre = o.freq;
    sim.m.Tcy = 12.0L / (o.freq * 1e6L);
    if (o.no_nesting) s.Nesting_on = false;
    s.Run_mode = 0;
    s.Fast_flag = 1;
    s.Watch_flag = 0;
}

void Write_bytes(std::FILE* out, const char* label, const std::uint8_t* memory,
                 const Address_range& r) {
    std::uint32_t a = r.first;
    while (a <= r.last) {
        std::fprintf(out, "%s %04X:", label, static_cast<unsigned>(a));
        const std::uint32_t end = std::min<std::uint32_t>(a + 16, std::uint32_t{r.last} + 1);
        for (; a < end; ++a) std::fprintf(out, " %02X", memory[a]);
        std::fputc('\n', out);
    }
}

}  // namespace

void Write_batch_dump(std::FILE* out, Simulator& sim, std::uint64_t cycles,
                      const std::vector<Address_range>& xdata,
                      const std::vector<Address_range>& code) {
    const Machine_state& m = sim.m;
    std::fprintf(out, "PC=%04X A=%02X B=%02X PSW=%02X SP=%02X DPTR=%04X\n", m.PC, m.ACC, m.B,
                 Psw_value(m), m.SP, m.DPTR);
    std::fprintf(out, "P0=%02X P1=%02X P2=%02X P3=%02X IE=%02X IP=%02X PCON=%02X\n",
                 m.Port_latch[0], m.Port_latch[1], m.Port_latch[2], m.Port_latch[3], Ie_value(m),
                 Ip_value(m), Pcon_value(m));
    std::fprintf(out,
                 "TCON=%02X TMOD=%02X TL0=%02X TH0=%02X TL1=%02X TH1=%02X SCON=%02X "
                 "SBUF_IN=%02X SBUF_OUT=%02X\n",
                 Tcon_value(m), Tmod_value(m), m.TL0, m.TH0, m.TL1, m.TH1, Scon_value(m), m.Sbuf_in,
                 m.Sbuf_out);
    if (m.Timer2) {
        std::fprintf(out, "T2CON=%02X RCAP2L=%02X RCAP2H=%02X TL2=%02X TH2=%02X\n",
                     T2con_value(m), m.RCAP2L, m.RCAP2H, m.TL2, m.TH2);
    }
    std::fprintf(out, "CYCLES=%llu\n", static_cast<unsigned long long>(cycles));
    const unsigned iram_end = m.Timer2 ? 0x100 : 0x80;
    for (unsigned row = 0; row < iram_end; row += 16) {
        std::fprintf(out, "IRAM %02X:", row);
        for (unsigned i = 0; i < 16; ++i) std::fprintf(out, " %02X", m.Iram[row + i]);
        std::fputc('\n', out);
    }
    for (const Address_range& r : xdata) Write_bytes(out, "XDATA", m.Xdata_memory.data(), r);
    for (const Address_range& r : code) Write_bytes(out, "CODE", m.Code_memory.data(), r);
}

int Batch_main(int argc, char** argv) {
    auto options = std::make_unique<Batch_options>();
    Batch_options& o = *options;
    if (const int status = Parse_options(argc, argv, o); status != 0) return status;
    if (const int status = Check_outputs(o); status != 0) return status;
    // A run that a signal ends leaves no work file (a waveform's grows by
    // megabytes a second), the old outputs as they were, and the serial
    // output written up to the signal.
    Set_termination_cleanup(Finish_held_files);
    Install_termination_handlers();

    auto sim_ptr = Make_simulator();
    Simulator& sim = *sim_ptr;
    Batch_host host(sim);
    host.Set_real_time(o.realtime);
    sim.host = &host;
    Load_defaults(sim);
    Init_conditions(sim);
    Apply_settings(sim, o);

    const Hex_load_result loaded = Load_hex_file(sim, o.hex_path);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.error.c_str());
        return Exit_usage;
    }

    const Symbol_table symbols = Read_batch_symbols(o);
    for (const std::string& name : o.stop_at_names) {
        const std::optional<std::uint16_t> address = symbols.Find(name);
        if (!address) {
            return Usage_error("--stop-at " + name + ": no such symbol" +
                               (symbols.Empty() ? " (no symbols were read)" : ""));
        }
        o.stop_at.Add(*address);
    }
    host.Set_reports_continue(o.reports_continue);

    // The C level is read only when an option asks for it, so that a run
    // without one stays as it was whatever lies beside the HEX.
    C_model cmodel;
    const bool c_level = !o.stop_at_lines.empty() || o.stop_when || !o.prints.empty();
    if (c_level) {
        const C_load_result cl = cmodel.Load_beside(o.hex_path);
        if (!cl.warning.empty()) std::fprintf(stderr, "tavro: %s, C debug information ignored\n", cl.warning.c_str());
        cmodel.Add_listing_lines(symbols);
    }
    for (const std::string& text : o.stop_at_lines) {
        std::string error;
        const auto address = cmodel.Resolve_file_line(text, &error);
        if (!address) return Usage_error("--stop-at " + text + ": " + error);
        o.stop_at.Add(*address);
        o.any_stop_at = true;
    }
    Compiled_condition stop_when;
    if (o.stop_when) {
        const Compiled_text ct = Compile_condition(*o.stop_when, sim.m.Timer2, &cmodel);
        if (ct.error != 0) {
            if (!ct.unknown_name.empty()) {
                const std::string_view name = Leading_name(ct.unknown_name);
                if (cmodel.Has_name(name)) {
                    return Usage_error("--stop-when " + *o.stop_when + ": " + ct.unknown_name +
                                       " is no integer variable of 1 or 2 bytes (nor an element or member of one)");
                }
                return Usage_error("--stop-when " + *o.stop_when + ": no variable or register named " +
                                   std::string(name));
            }
            std::string why = Condition_error_text(ct.error);
            while (!why.empty() && why.back() == ' ') why.pop_back();
            while (!why.empty() && why.front() == ' ') why.erase(0, 1);
            return Usage_error("--stop-when " + *o.stop_when + ": " + why);
        }
        stop_when = Store_condition(ct);
    }
    for (const std::string& expr : o.prints) {
        const std::string_view name = Leading_name(expr);
        if (name.empty() || !cmodel.Has_name(name)) {
            return Usage_error("--print " + expr + ": no variable or register named " +
                               (name.empty() ? expr : std::string(name)));
        }
    }

    // The serial output is what a user wants from firmware that hangs: it
    // is written as it comes, and a signal that ends the run writes the rest.
    std::unique_ptr<Live_output> serial;
    if (o.serial_out) {
        const bool to_stdout = *o.serial_out == "-";
        // /dev/stdout and the like: the descriptor itself, so the serial
        // text and the dump follow each other as on standard output.
        const int descriptor = to_stdout ? -1 : Find_output_target(*o.serial_out).descriptor;
        const int fd = to_stdout          ? STDOUT_FILENO
                       : descriptor >= 0  ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)
                                          : ::open(o.serial_out->c_str(),
                                                   O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) {
            std::fprintf(stderr, "tavro: cannot open %s: %s\n", o.serial_out->c_str(),
                         std::strerror(errno));
            return Exit_usage;
        }
        serial = std::make_unique<Live_output>(fd, !to_stdout);
        host.Set_serial_out(serial.get());
    }

    Batch_serial_line line;
    Serial_terminal pty;
    if (o.serial_in) {
        const bool from_stdin = *o.serial_in == "-";
        const int fd = from_stdin ? 0 : ::open(o.serial_in->c_str(), O_RDONLY | O_CLOEXEC);
        int open_errno = fd < 0 ? errno : 0;
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) open_errno = EISDIR;
        if (open_errno != 0) {
            if (fd > 0) ::close(fd);
            std::fprintf(stderr, "tavro: cannot open %s: %s\n", o.serial_in->c_str(),
                         std::strerror(open_errno));
            return Exit_usage;
        }
        line.Set_input(fd, from_stdin ? "standard input" : *o.serial_in);
    }
    if (o.serial_pty) {
        std::string error;
        if (!pty.Open_pty(error)) {
            std::fprintf(stderr, "tavro: %s\n", error.c_str());
            return Exit_usage;
        }
        pty.Set_idle_wait_ms(Pty_idle_wait_ms);
        line.Set_pty(&pty);
        host.Set_pty(&pty);
        std::fprintf(stderr, "tavro: serial line on %s\n", pty.Pty_name().c_str());
        std::fflush(stderr);
    }
    if (o.serial_in || o.serial_pty) {
        line.Set_flush_before_read(serial.get());
        sim.Attach_serial_line(&line);
    }
    std::unique_ptr<Serial_wire> wire;
    if (o.serial_baud) {
        wire = std::make_unique<Serial_wire>(*o.serial_baud, o.serial_format.value_or(Wire_format{}));
        sim.Attach_wire(wire.get());
    }
    std::vector<Dialog_step> dialog_steps;
    if (o.serial_dialog) {
        const Read_file_result read = Read_whole_file(*o.serial_dialog);
        if (!read.ok) {
            std::fprintf(stderr, "tavro: cannot read %s: %s\n", o.serial_dialog->c_str(),
                         read.error.c_str());
            return Exit_usage;
        }
        std::string error;
        if (!Parse_serial_dialog(read.content, sim.m.Tcy, dialog_steps, error)) {
            return Usage_error(Shown_text(*o.serial_dialog + " " + error, Message_word_limit));
        }
    }

    Hardware_reset(sim);
    sim.m.PC = loaded.has_end_record ? loaded.end_address : 0x0000;
    sim.run.Stop_request = 0;
    std::unique_ptr<Serial_dialog> dialog;
    if (o.serial_dialog) {
        std::function<void(const std::string&)> progress;
        if (o.verbose) {
            progress = [](const std::string& text) {
                std::fprintf(stderr, "tavro: %s\n", Shown_text(text, Uncut).c_str());
                std::fflush(stderr);
            };
        }
        dialog = std::make_unique<Serial_dialog>(sim, std::move(dialog_steps), std::move(progress));
        sim.Attach_serial_line(dialog.get());
    }

    // What came from outside, with its cycle: logged to a file, or fed back from one.
    Outside_inputs inputs;
    if (o.record_inputs || o.replay_inputs) {
        std::string error;
        if (o.replay_inputs) {
            if (o.serial_in || o.serial_pty || o.serial_dialog)
                return Usage_error(
                    "--replay-inputs excludes --serial-in, --serial-pty and --serial-dialog");
            if (!inputs.Read_file(*o.replay_inputs, error)) {
                std::fprintf(stderr, "tavro: %s\n", error.c_str());
                return Exit_usage;
            }
            inputs.Replay_file_only();
        }
        if (o.record_inputs && !inputs.Record_to(*o.record_inputs, error)) {
            std::fprintf(stderr, "tavro: %s\n", error.c_str());
            return Exit_usage;
        }
        inputs.Set_running(true);
        inputs.Attach(sim, sim.serial_line);
    }

    Fast_run_limits limits;
    limits.stop_at = o.any_stop_at ? &o.stop_at : nullptr;
    if (o.max_instructions) limits.max_instructions = *o.max_instructions;
    if (o.max_cycles) limits.max_cycles = *o.max_cycles;
    limits.set_instruction_address = true;
    Recording_session recording;
    if (o.recording.Any()) {
        const File_result started = recording.Start(sim, o.recording, o.hex_path, &symbols);
        std::fputs(Shown_lines(recording.Warnings(), Message_word_limit).c_str(), stderr);
        if (!started.ok) {
            std::fprintf(stderr, "tavro: %s\n", started.error.c_str());
            return Exit_usage;
        }
    }
    // The cycle count starts at the reset's 0, so the limit counts from there.
    const auto run = [&](const Fast_run_limits& l) {
        return dialog ? Run_dialog(sim, l, *dialog, host) : Run_fast_limited(sim, l);
    };
    Fast_run_result r;
    bool condition_met = false;
    if (o.stop_when) {
        // One instruction at a time, the condition checked after each.
        Fast_run_limits one = limits;
        for (;;) {
            one.max_instructions = std::min<std::uint64_t>(1, limits.max_instructions - r.instructions);
            one.max_cycles = limits.max_cycles - std::min(limits.max_cycles, r.cycles);
            const Fast_run_result step = run(one);
            r.instructions += step.instructions;
            r.cycles += step.cycles;
            r.stop = step.stop;
            if (step.instructions > 0 && Condition_holds(sim.m, stop_when)) {
                condition_met = true;
                break;
            }
            if (step.instructions == 0 || step.stop != Fast_stop::Instruction_limit ||
                r.instructions >= limits.max_instructions) {
                break;
            }
        }
    } else {
        r = run(limits);
    }
    if (const std::uint64_t dropped = pty.Finish_output()) {
        std::fprintf(stderr, "tavro: serial line on %s: %llu bytes dropped, its peer did not read them\n",
                     pty.Pty_name().c_str(), static_cast<unsigned long long>(dropped));
    }

    // Output that did not reach its file (a full disk) is not a good run.
    std::string unwritten;
    int write_errno = 0;
    if (const File_result written = recording.Stop(sim); !written.ok) {
        std::fprintf(stderr, "tavro: writing %s\n", written.error.c_str());
        return Exit_usage;
    }
    if (serial != nullptr && !serial->Close()) {
        unwritten = *o.serial_out == "-" ? "standard output" : *o.serial_out;
        write_errno = serial->Error();
    }
    errno = 0;
    if (o.dump) Write_batch_dump(stdout, sim, r.cycles, o.dump_xdata, o.dump_code);
    for (const std::string& expr : o.prints) {
        std::printf("%s = %s\n", expr.c_str(), cmodel.Print_text(sim, expr).c_str());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        unwritten = "standard output";
        write_errno = errno != 0 ? errno : EIO;
    }
    if (!line.Error().empty()) {
        std::fprintf(stderr, "tavro: %s\n", line.Error().c_str());
        return Exit_usage;
    }
    if (!unwritten.empty()) {
        std::fprintf(stderr, "tavro: writing %s failed: %s\n", unwritten.c_str(),
                     std::strerror(write_errno));
        return Exit_usage;
    }

    if (dialog && dialog->State() == Dialog_state::Failed) {
        // Its last received bytes are escaped already and kept whole.
        std::fprintf(stderr, "tavro: %s\n", Shown_text(dialog->Failure(), Uncut).c_str());
    }
    // The line's losses close the run's messages.
    if (wire && (wire->Lost() != 0 || wire->Framing_errors() != 0)) {
        std::fprintf(stderr, "tavro: serial line: %llu bytes lost, %llu framing errors\n",
                     static_cast<unsigned long long>(wire->Lost()),
                     static_cast<unsigned long long>(wire->Framing_errors()));
    }
    if (dialog && dialog->State() == Dialog_state::Failed) return Exit_dialog;
    if (condition_met) return Exit_stop_address;
    switch (r.stop) {
    case Fast_stop::Stop_address: return Exit_stop_address;
    case Fast_stop::Instruction_limit:
    case Fast_stop::Cycle_limit: return Exit_limit;
    case Fast_stop::Stop_request:
    case Fast_stop::User: break;
    }
    return Exit_report;
}

}  // namespace tavro
