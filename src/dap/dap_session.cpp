#include "dap/dap_session.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "core/defaults.h"
#include "core/serial_wire.h"
#include "core/sfr_access.h"
#include "dap/c_values.h"
#include "dap/encoding.h"
#include "dap/registers.h"
#include "debug/c_model.h"
#include "debug/condition.h"
#include "debug/disassembler.h"
#include "debug/history.h"
#include "debug/run_control.h"
#include "files/intel_hex.h"
#include "files/symbols.h"
#include "link/board.h"

namespace tavro::dap {

namespace {

namespace fs = std::filesystem;

constexpr int Thread_id = 1;
// Machine cycles of one slice of a run: well under a millisecond of the
// host's time, so that a pause is served at once.
constexpr std::uint64_t Slice_cycles = 20000;

// Machine cycles one instruction step may wait in IDLE.
constexpr std::uint64_t Idle_step_cycles = 1'000'000;

constexpr std::uint8_t Opcode_lcall = 0x12;

// A request the session cannot serve: its message goes back as the error.
struct Request_error {
    std::string message;
};

// Reports of the chip stop the run as an exception; serial output is kept
// until the slice ends and goes out as one output event.
class Session_host final : public Host {
public:
    bool Stop_or_continue(const Report& report) override {
        if (!report_) {
            std::string text(report.line1);
            if (!report.line2.empty()) text.append(" ").append(report.line2);
            report_ = text;
            report_pc_ = report.pc;
        }
        return true;
    }
    int Prompt(Prompt_kind kind) override {
        if (kind != Prompt_kind::Power_down) return 0;
        if (!report_) report_ = "Power Down mode has been set";
        return Key_esc;
    }
    void Serial_sent(std::uint8_t ch, std::uint8_t) override { serial_ += static_cast<char>(ch); }

    std::optional<std::string> report_;
    std::uint16_t report_pc_ = 0;
    std::string serial_;
};

// The bytes of the serialIn file, received one after the other as the
// receiver takes them.
class Buffer_line final : public Serial_line {
public:
    explicit Buffer_line(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool Peek(std::uint8_t& ch, bool) override {
        if (pos_ >= bytes_.size()) return false;
        ch = bytes_[pos_];
        return true;
    }
    void Take() override { ++pos_; }
    bool Ended() override { return pos_ >= bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// ">= 3", "%2", "5" (from the fifth hit on, as an ignore count would).
struct Hit_condition {
    enum class Op : std::uint8_t { Always, At_least, Greater, Equal, Less, At_most, Every };
    Op op = Op::Always;
    std::int64_t n = 0;
    bool Holds(std::int64_t hits) const {
        switch (op) {
        case Op::At_least: return hits >= n;
        case Op::Greater: return hits > n;
        case Op::Equal: return hits == n;
        case Op::Less: return hits < n;
        case Op::At_most: return hits <= n;
        case Op::Every: return n > 0 && hits % n == 0;
        case Op::Always: break;
        }
        return true;
    }
};

std::optional<Hit_condition> Parse_hit_condition(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    Hit_condition h;
    if (text.empty()) return h;
    struct Prefix {
        std::string_view text;
        Hit_condition::Op op;
    };
    static constexpr std::array<Prefix, 8> Prefixes{{{">=", Hit_condition::Op::At_least},
                                                     {"<=", Hit_condition::Op::At_most},
                                                     {"==", Hit_condition::Op::Equal},
                                                     {">", Hit_condition::Op::Greater},
                                                     {"<", Hit_condition::Op::Less},
                                                     {"=", Hit_condition::Op::Equal},
                                                     {"%", Hit_condition::Op::Every},
                                                     {"", Hit_condition::Op::At_least}}};
    for (const Prefix& p : Prefixes) {
        if (text.substr(0, p.text.size()) != p.text) continue;
        const std::optional<std::int64_t> n = Parse_number(text.substr(p.text.size()));
        if (!n || *n < 0) return std::nullopt;
        h.op = p.op;
        h.n = *n;
        return h;
    }
    return std::nullopt;
}

struct Breakpoint {
    int id = 0;
    std::uint16_t address = 0;
    std::function<bool(Simulator&)> condition;  // empty: always
    Hit_condition hit;
    std::int64_t hits = 0;
};

// Where a run stops on its own: a step's return to its caller's level, or
// the next C line a step over or into reaches.
struct Goal {
    enum class Kind : std::uint8_t { Return, Line_over, Line_into };
    bool active = false;
    Kind kind = Kind::Return;
    std::uint16_t address = 0;  // Return: the return address
    int depth = 0;              // the nesting level the step began at (Return: at most this)
    // Line steps: the line they began on (file -1: none) and where.
    int file = -1;
    int line = 0;
    std::uint16_t start = 0;
};

struct Frame_info {
    std::uint16_t pc = 0;
    int depth = 0;         // nesting level the frame runs at
    bool interrupt = false;  // entered by an interrupt, not a call
};

// The children of one expandable value or scope.
struct Container {
    std::function<Json()> list;
    // Sets the named child; returns its new variable object, or throws Request_error.
    std::function<Json(const std::string& name, const std::string& value)> set;
};

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    return text;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::string Register_value_text(const Register_row& r, std::uint32_t v) {
    return "0x" + Hex(v, r.digits);
}

}  // namespace

struct Session::State {
    Send send;
    std::int64_t seq = 1;
    bool ended = false;

    // The launched program.
    std::unique_ptr<Simulator> sim;
    Session_host host;
    std::unique_ptr<Buffer_line> serial_in;
    std::unique_ptr<Serial_wire> wire;
    std::unique_ptr<History> history;  // for stepBack and reverseContinue
    std::uint64_t wire_faults = 0;  // lost frames and framing errors reported so far
    Symbol_table symbols;
    C_model model;
    std::unique_ptr<Stop_addresses> line_starts = std::make_unique<Stop_addresses>();
    std::string hex_path;  // absolute
    bool launched = false;
    bool configured = false;
    bool stop_on_entry = false;
    bool terminated = false;

    // Breakpoints, each kind replaced as a whole by its request.
    int next_breakpoint_id = 1;
    std::map<std::string, std::vector<Breakpoint>> line_breakpoints;  // by source path
    std::vector<Breakpoint> function_breakpoints;
    std::vector<Breakpoint> instruction_breakpoints;
    std::unique_ptr<Stop_addresses> stops = std::make_unique<Stop_addresses>();

    bool running = false;
    Goal goal;

    // Valid while stopped: the frames and the variable containers handed out.
    std::vector<Frame_info> frames;
    std::vector<C_frame> c_frames;  // with a C model: the same frames as it sees them
    std::vector<Container> containers;

    // ---- messages

    void Emit(Json message) {
        message["seq"] = seq++;
        send(message);
    }
    void Event(const std::string& name, Json body = Json::object()) {
        Json e{{"type", "event"}, {"event", name}};
        if (!body.empty()) e["body"] = std::move(body);
        Emit(std::move(e));
    }
    void Respond(const Json& request, Json body = Json::object()) {
        Json r{{"type", "response"},
               {"request_seq", request.value("seq", 0)},
               {"success", true},
               {"command", request.value("command", "")}};
        if (!body.empty()) r["body"] = std::move(body);
        Emit(std::move(r));
    }
    void Fail(const Json& request, const std::string& message) {
        Json r{{"type", "response"},
               {"request_seq", request.is_object() && request.contains("seq") && request["seq"].is_number()
                                   ? request["seq"].get<std::int64_t>()
                                   : 0},
               {"success", false},
               {"command", request.is_object() && request.contains("command") && request["command"].is_string()
                               ? request["command"].get<std::string>()
                               : ""},
               {"message", message},
               {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", false}}}}}};
        Emit(std::move(r));
    }
    void Output(const std::string& category, const std::string& text) {
        Event("output", {{"category", category}, {"output", text}});
    }

    // ---- the program

    Simulator& Sim() {
        if (!sim || terminated) throw Request_error{"no program is running: launch one first"};
        return *sim;
    }
    void Need_stopped() {
        Sim();
        if (running) throw Request_error{"the program is running: pause it first"};
    }
    bool Timer2() const { return sim && sim->m.Timer2; }

    void Flush_serial() {
        if (!host.serial_.empty()) {
            Output("stdout", Bytes_as_text(host.serial_));
            host.serial_.clear();
        }
        // The wire's losses as they happen, not only at the end.
        if (wire && wire->Lost() + wire->Framing_errors() != wire_faults) {
            wire_faults = wire->Lost() + wire->Framing_errors();
            Output("stderr", "tavro: serial line: " + std::to_string(wire->Lost()) + " bytes lost, " +
                                 std::to_string(wire->Framing_errors()) + " framing errors\n");
        }
    }

    void Rebuild_stops() {
        stops = std::make_unique<Stop_addresses>();
        for (const auto& [path, list] : line_breakpoints)
            for (const Breakpoint& b : list) stops->Add(b.address);
        for (const Breakpoint& b : function_breakpoints) stops->Add(b.address);
        for (const Breakpoint& b : instruction_breakpoints) stops->Add(b.address);
        if (goal.active && goal.kind == Goal::Kind::Return) stops->Add(goal.address);
        if (goal.active && goal.kind != Goal::Kind::Return) {
            for (std::uint32_t a = 0; a < 0x10000; ++a) {
                if (line_starts->Has(static_cast<std::uint16_t>(a))) stops->Add(static_cast<std::uint16_t>(a));
            }
        }
    }

    // Whether the run has reached what the step was for.
    bool Goal_reached() const {
        if (!goal.active) return false;
        const Machine_state& m = sim->m;
        const int depth = m.last_nesting;
        if (goal.kind == Goal::Kind::Return) return m.PC == goal.address && depth <= goal.depth;
        if (!line_starts->Has(m.PC)) return false;
        if (goal.kind == Goal::Kind::Line_over && depth > goal.depth) return false;
        // An interrupt that came during the step is run through, into calls only.
        for (int k = goal.depth + 1; k <= depth && k <= Max_nesting; ++k) {
            if (m.Nesting_table[static_cast<std::size_t>(k)].kind != Nesting_call) return false;
        }
        const C_location here = model.Location_at(m.PC);
        // Back at the line's own start is a new pass of it (a loop of one line).
        return depth != goal.depth || here.file != goal.file || here.line != goal.line || m.PC == goal.start;
    }

    void Forget_stop_state() {
        frames.clear();
        c_frames.clear();
        containers.clear();
    }

    void Stopped(const std::string& reason, const std::string& description,
                 const std::vector<int>& hit_ids = {}, const std::string& text = {}) {
        running = false;
        goal = {};
        Rebuild_stops();
        Flush_serial();
        Forget_stop_state();
        Json body{{"reason", reason},
                  {"threadId", Thread_id},
                  {"allThreadsStopped", true},
                  {"description", description}};
        if (!hit_ids.empty()) body["hitBreakpointIds"] = hit_ids;
        if (!text.empty()) body["text"] = text;
        Event("stopped", std::move(body));
    }

    void Resume(Goal g = {}) {
        goal = g;
        Rebuild_stops();
        Forget_stop_state();
        running = true;
    }

    // One instruction on its own; false when a report stopped it (the stop is sent).
    bool Single_instruction() {
        Simulator& s = *sim;
        Fast_run_limits limits;
        limits.max_instructions = 1;
        // An IDLE wait no interrupt ends must not hold the session: the step
        // then ends with the chip still waiting.
        limits.max_cycles = Idle_step_cycles;
        limits.set_instruction_address = true;
        s.run.Stop_request = 0;
        host.report_.reset();
        const Fast_run_result r = Run_fast_limited(s, limits);
        if (r.stop == Fast_stop::Stop_request) {
            Report_stop();
            return false;
        }
        return true;
    }

    void Report_stop() {
        const std::string text = host.report_.value_or("the run was stopped");
        Stopped("exception", text, {},
                text + " (PC=" + Hex(host.report_ ? host.report_pc_ : sim->m.PC, 4) + ")");
    }

    // The breakpoints at the PC whose condition and hit count hold now.
    std::vector<int> Breakpoints_hit() {
        std::vector<int> ids;
        const std::uint16_t pc = sim->m.PC;
        const auto check = [&](Breakpoint& b) {
            if (b.address != pc) return;
            if (b.condition && !b.condition(*sim)) return;
            ++b.hits;
            if (b.hit.Holds(b.hits)) ids.push_back(b.id);
        };
        for (auto& [path, list] : line_breakpoints)
            for (Breakpoint& b : list) check(b);
        for (Breakpoint& b : function_breakpoints) check(b);
        for (Breakpoint& b : instruction_breakpoints) check(b);
        return ids;
    }

    void Run_slice() {
        Simulator& s = *sim;
        Fast_run_limits limits;
        limits.stop_at = stops.get();
        limits.max_cycles = Slice_cycles;
        limits.set_instruction_address = true;
        s.run.Stop_request = 0;
        host.report_.reset();
        const Fast_run_result r = Run_fast_limited(s, limits);
        switch (r.stop) {
        case Fast_stop::Stop_request: Report_stop(); return;
        case Fast_stop::User: Stopped("pause", "Paused"); return;
        case Fast_stop::Stop_address: {
            const std::vector<int> ids = Breakpoints_hit();
            if (!ids.empty()) {
                Stopped("breakpoint", "Breakpoint at " + Place_name(s.m.PC), ids);
                return;
            }
            if (Goal_reached()) {
                Stopped("step", "Step");
                return;
            }
            break;
        }
        case Fast_stop::Instruction_limit:
        case Fast_stop::Cycle_limit: break;
        }
        Flush_serial();
    }

    // A C function and line where the model knows them, else the label.
    std::string Place_name(std::uint16_t address) const {
        const C_location c = model.Location_at(address);
        if (!c.Known() || c.function < 0) return Address_name(address);
        return model.Functions()[static_cast<std::size_t>(c.function)].name + " (" +
               fs::path(model.Files()[static_cast<std::size_t>(c.file)]).filename().string() + ":" +
               std::to_string(c.line) + ")";
    }

    std::string Address_name(std::uint16_t address) const {
        const Symbol* sym = symbols.Containing(address);
        std::string text = "0x" + Hex(address, 4);
        if (sym == nullptr) return text;
        const unsigned off = address - sym->address;
        return sym->name + (off != 0 ? "+" + std::to_string(off) : std::string()) + " (" + text + ")";
    }

    // ---- requests

    void Handle(const Json& request) {
        const std::string command = request.value("command", "");
        const Json args = request.contains("arguments") && request["arguments"].is_object()
                              ? request["arguments"]
                              : Json::object();
        using Handler = void (State::*)(const Json&, const Json&);
        static const std::map<std::string, Handler> handlers{
            {"initialize", &State::Initialize},
            {"launch", &State::Launch},
            {"attach", &State::Attach},
            {"configurationDone", &State::Configuration_done},
            {"threads", &State::Threads},
            {"continue", &State::Continue},
            {"pause", &State::Pause},
            {"next", &State::Next},
            {"stepIn", &State::Step_in},
            {"stepOut", &State::Step_out},
            {"stepBack", &State::Step_back},
            {"reverseContinue", &State::Reverse_continue},
            {"setBreakpoints", &State::Set_breakpoints},
            {"setFunctionBreakpoints", &State::Set_function_breakpoints},
            {"setInstructionBreakpoints", &State::Set_instruction_breakpoints},
            {"setExceptionBreakpoints", &State::Set_exception_breakpoints},
            {"stackTrace", &State::Stack_trace},
            {"scopes", &State::Scopes},
            {"variables", &State::Variables},
            {"setVariable", &State::Set_variable},
            {"evaluate", &State::Evaluate},
            {"readMemory", &State::Read_memory},
            {"writeMemory", &State::Write_memory},
            {"disassemble", &State::Disassemble_request},
            {"terminate", &State::Terminate},
            {"disconnect", &State::Disconnect},
        };
        const auto h = handlers.find(command);
        if (h == handlers.end()) {
            Fail(request, command.empty() ? "the request names no command"
                                          : "the request \"" + command + "\" is not supported");
            return;
        }
        try {
            (this->*(h->second))(request, args);
        } catch (const Request_error& e) {
            Fail(request, e.message);
        } catch (const Json::exception& e) {
            Fail(request, std::string("malformed arguments: ") + e.what());
        }
    }

    static Json Capabilities() {
        return {{"supportsConfigurationDoneRequest", true},
                {"supportsFunctionBreakpoints", true},
                {"supportsConditionalBreakpoints", true},
                {"supportsHitConditionalBreakpoints", true},
                {"supportsEvaluateForHovers", true},
                {"supportsSetVariable", true},
                {"supportsReadMemoryRequest", true},
                {"supportsWriteMemoryRequest", true},
                {"supportsDisassembleRequest", true},
                {"supportsSteppingGranularity", true},
                {"supportsInstructionBreakpoints", true},
                {"supportsTerminateRequest", true},
                // The history keeps every slice of a run (Run_fast_limited
                // tells it), so stepBack and reverseContinue are served.
                {"supportsStepBack", true}};
    }

    void Initialize(const Json& request, const Json&) { Respond(request, Capabilities()); }

    void Attach(const Json&, const Json&) {
        throw Request_error{"attach is not supported: use launch with the program's HEX file"};
    }

    static std::string String_arg(const Json& args, const char* name) {
        if (!args.contains(name) || args[name].is_null()) return {};
        if (!args[name].is_string()) throw Request_error{std::string(name) + " must be a string"};
        return args[name].get<std::string>();
    }

    void Launch(const Json& request, const Json& args) {
        if (launched) throw Request_error{"a program was launched already in this session"};
        const std::string program = String_arg(args, "program");
        if (program.empty()) throw Request_error{"launch needs \"program\": the HEX file to run"};
        fs::path base = fs::current_path();
        if (const std::string cwd = String_arg(args, "cwd"); !cwd.empty()) {
            std::error_code ec;
            if (!fs::is_directory(cwd, ec)) throw Request_error{"cwd " + cwd + " is no directory"};
            base = fs::absolute(cwd);
        }
        const auto resolve = [&](const std::string& p) {
            return (fs::path(p).is_absolute() ? fs::path(p) : base / p).lexically_normal().string();
        };

        Processor_kind chip = Processor_kind::I8031;
        if (args.contains("chip") && !args["chip"].is_null()) {
            const std::string c = args["chip"].is_number() ? std::to_string(args["chip"].get<int>())
                                                           : String_arg(args, "chip");
            if (c == "8031") chip = Processor_kind::I8031;
            else if (c == "8051") chip = Processor_kind::I8051;
            else if (c == "8052") chip = Processor_kind::I8052;
            else if (c == "8032") chip = Processor_kind::I8032;
            else throw Request_error{"chip must be \"8031\", \"8051\", \"8052\" or \"8032\", not \"" + c + "\""};
        }
        long double freq = 12.0L;
        if (args.contains("freq") && !args["freq"].is_null()) {
            if (!args["freq"].is_number()) throw Request_error{"freq must be a number of MHz"};
            freq = args["freq"].get<double>();
            if (!(freq >= 1.2L && freq <= 40.0L)) throw Request_error{"freq must be 1.2 .. 40 MHz"};
        }
        std::optional<long> baud;
        if (args.contains("serialBaud") && !args["serialBaud"].is_null()) {
            if (!args["serialBaud"].is_number_integer()) throw Request_error{"serialBaud must be a whole number"};
            const std::int64_t rate = args["serialBaud"].get<std::int64_t>();
            if (rate < Line_rate_min || rate > Line_rate_max)
                throw Request_error{"serialBaud must be " + std::to_string(Line_rate_min) + " .. " +
                                    std::to_string(Line_rate_max)};
            baud = static_cast<long>(rate);
        }
        Wire_format format;
        if (const std::string f = String_arg(args, "serialFormat"); !f.empty()) {
            const std::optional<Wire_format> parsed = Parse_wire_format(f);
            if (!parsed) throw Request_error{"serialFormat must be 8N1, 8E1, 8O1 or 8N2"};
            if (!baud) throw Request_error{"serialFormat needs serialBaud"};
            format = *parsed;
        }
        if (args.contains("stopOnEntry") && !args["stopOnEntry"].is_null()) {
            if (!args["stopOnEntry"].is_boolean()) throw Request_error{"stopOnEntry must be true or false"};
            stop_on_entry = args["stopOnEntry"].get<bool>();
        }
        std::vector<std::uint8_t> serial_bytes;
        bool has_serial_in = false;
        if (const std::string in = String_arg(args, "serialIn"); !in.empty()) {
            const std::string path = resolve(in);
            std::error_code ec;
            if (!fs::is_regular_file(path, ec)) throw Request_error{"serialIn " + path + " is no readable file"};
            std::ifstream file(path, std::ios::binary);
            serial_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (file.bad()) throw Request_error{"serialIn " + path + " cannot be read"};
            has_serial_in = true;
        }

        auto s = Make_simulator();
        s->host = &host;
        Load_defaults(*s);
        Init_conditions(*s);
        Apply_chip(*s, chip, freq);
        hex_path = resolve(program);
        const Hex_load_result loaded = Load_hex_file(*s, hex_path);
        if (!loaded.ok()) throw Request_error{"cannot load " + hex_path + ": " + loaded.error};
        std::string warnings;
        symbols = Load_symbols_beside(hex_path, &warnings);
        if (!warnings.empty()) Output("stderr", warnings);
        const C_load_result c = model.Load_beside(hex_path);
        if (!c.warning.empty()) Output("stderr", c.warning + ", C debug information ignored\n");
        for (const C_line_range& r : model.Line_ranges()) line_starts->Add(r.first);
        if (has_serial_in) {
            serial_in = std::make_unique<Buffer_line>(std::move(serial_bytes));
            s->Attach_serial_line(serial_in.get());
        }
        if (baud) {
            wire = std::make_unique<Serial_wire>(*baud, format);
            s->Attach_wire(wire.get());
        }
        Hardware_reset(*s);
        s->m.PC = loaded.has_end_record ? loaded.end_address : 0x0000;
        s->run.Stop_request = 0;
        history = std::make_unique<History>();
        history->Attach(*s, s->serial_line);
        sim = std::move(s);
        launched = true;
        Respond(request);
        Event("initialized");
    }

    static void Apply_chip(Simulator& sim, Processor_kind chip, long double freq) {
        Sim_settings& s = sim.s;
        s.Processor_mode = chip;
        if (Has_internal_code(chip)) {
            // As the processor-mode switch does: CODE above the internal 4 or 8 kB
            // hidden, P0 a port.
            for (std::size_t page = std::size_t(Internal_code_pages(chip)); page < s.Code_map.size(); ++page) {
                s.Saved_code_map[page] = s.Code_map[page];
                s.Code_map[page] = Map_absent;
            }
            s.Port_map[0] = s.Saved_port_map[0];
        }
        sim.m.Fre = freq;
        sim.m.Tcy = 12.0L / (freq * 1e6L);
        s.Run_mode = 0;
        s.Fast_flag = 1;
        s.Watch_flag = 0;
    }

    void Configuration_done(const Json& request, const Json&) {
        Sim();
        Respond(request);
        if (configured) return;
        configured = true;
        if (stop_on_entry) {
            Stopped("entry", "Entry at " + Place_name(sim->m.PC));
        } else {
            Resume();
        }
    }

    void Threads(const Json& request, const Json&) {
        const std::string name = sim ? std::string(Processor_name(sim->s.Processor_mode)) : "8051";
        Respond(request, {{"threads", Json::array({{{"id", Thread_id}, {"name", name}}})}});
    }

    void Continue(const Json& request, const Json&) {
        Need_stopped();
        Respond(request, {{"allThreadsContinued", true}});
        Resume();
    }

    void Pause(const Json& request, const Json&) {
        Sim();
        Respond(request);
        if (running) Stopped("pause", "Paused");
    }

    static bool Line_granularity(const Json& args) {
        return args.value("granularity", std::string("statement")) != "instruction";
    }

    // A step by C lines from where the PC is; false when there are no lines.
    // It runs in slices like any run (so a pause ends it), with the line
    // starts as stop addresses, and stops as the batch mode's line steps do.
    bool Line_step(const Json& args, Goal::Kind kind) {
        if (!Line_granularity(args) || !model.Loaded()) return false;
        const C_location here = model.Location_at(sim->m.PC);
        Goal g;
        g.active = true;
        g.kind = kind;
        g.depth = sim->m.last_nesting;
        g.file = here.file;
        g.line = here.line;
        g.start = sim->m.PC;
        Resume(g);
        return true;
    }

    void Next(const Json& request, const Json& args) {
        Need_stopped();
        Respond(request);
        if (Line_step(args, Goal::Kind::Line_over)) return;
        const int depth = sim->m.last_nesting;
        if (!Single_instruction()) return;
        if (sim->m.last_nesting > depth) {
            // A call or an interrupt began: run until it returns to this level.
            Goal g;
        g.active = true;
        g.address = sim->m.Nesting_table[static_cast<std::size_t>(depth + 1)].return_address;
        g.depth = depth;
        Resume(g);
            return;
        }
        Stopped("step", "Step");
    }

    void Step_in(const Json& request, const Json& args) {
        Need_stopped();
        Respond(request);
        if (Line_step(args, Goal::Kind::Line_into)) return;
        if (!Single_instruction()) return;
        Stopped("step", "Step");
    }

    // Back by one instruction, or to the start of the C line executed
    // before (the last time the PC stood at a line's start).
    void Step_back(const Json& request, const Json& args) {
        Need_stopped();
        Respond(request);
        bool moved;
        if (Line_granularity(args) && model.Loaded()) {
            moved = history->Step_back_to(*sim, [&](const Simulator& s) {
                        return line_starts->Has(s.m.PC);
                    }) != Back_result::Nothing;
        } else {
            moved = history->Step_back(*sim, 1);
        }
        Stopped("step", moved ? "Step back" : "At the oldest state kept");
    }

    // Back to the last place where a breakpoint (its condition holding)
    // would have stopped the run; the hit counts stay as they are.
    void Reverse_continue(const Json& request, const Json&) {
        Need_stopped();
        Respond(request);
        const auto holds = [&](Breakpoint& b, Simulator& s) {
            return b.address == s.m.PC && (!b.condition || b.condition(s));
        };
        const auto any = [&](Simulator& s, std::vector<int>* ids) {
            bool hit = false;
            const auto check = [&](Breakpoint& b) {
                if (!holds(b, s)) return;
                hit = true;
                if (ids != nullptr) ids->push_back(b.id);
            };
            for (auto& [path, list] : line_breakpoints)
                for (Breakpoint& b : list) check(b);
            for (Breakpoint& b : function_breakpoints) check(b);
            for (Breakpoint& b : instruction_breakpoints) check(b);
            return hit;
        };
        const Back_result r = history->Step_back_to(
            *sim, [&](const Simulator& s) { return any(const_cast<Simulator&>(s), nullptr); });
        if (r == Back_result::Found) {
            std::vector<int> ids;
            any(*sim, &ids);
            Stopped("breakpoint", "Breakpoint at " + Place_name(sim->m.PC), ids);
        } else {
            Stopped("step", "At the oldest state kept");
        }
    }

    void Step_out(const Json& request, const Json&) {
        Need_stopped();
        const int depth = sim->m.last_nesting;
        if (depth == 0) throw Request_error{"there is no caller to return to"};
        Respond(request);
        Goal g;
        g.active = true;
        g.address = sim->m.Nesting_table[static_cast<std::size_t>(depth)].return_address;
        g.depth = depth - 1;
        Resume(g);
    }

    // ---- breakpoints

    std::function<bool(Simulator&)> Compile_break_condition(const std::string& text) {
        const Compiled_text compiled = Compile_condition(text, Timer2(), model.Loaded() ? &model : nullptr);
        if (!compiled.unknown_name.empty()) throw Request_error{"no variable or register named " + compiled.unknown_name};
        if (compiled.error != Cond_ok) {
            std::string message = Trimmed(Condition_error_text(compiled.error));
            if (compiled.position > 0) message += " at character " + std::to_string(compiled.position);
            throw Request_error{message};
        }
        const Compiled_condition c = Store_condition(compiled);
        return [c](Simulator& s) { return Condition_holds(s.m, c); };
    }

    // Condition and hit count of a breakpoint request; a fault makes it unverified.
    bool Fill_breakpoint(const Json& wanted, Breakpoint& b, Json& out) {
        try {
            const std::string condition = String_arg(wanted, "condition");
            if (!Trimmed(condition).empty()) b.condition = Compile_break_condition(condition);
            const std::string hit = String_arg(wanted, "hitCondition");
            const std::optional<Hit_condition> h = Parse_hit_condition(hit);
            if (!h) throw Request_error{"hit count \"" + hit + "\" is no number (N, >= N, == N, % N ...)"};
            b.hit = *h;
            return true;
        } catch (const Request_error& e) {
            out["verified"] = false;
            out["message"] = e.message;
            return false;
        }
    }

    Json Breakpoint_json(const Breakpoint& b) {
        // Where it lies in the sources, so that the editor can show it there.
        Json j{{"id", b.id}, {"verified", true}, {"instructionReference", "0x" + Hex(b.address, 4)}};
        if (const C_location c = model.Location_at(b.address); c.Known()) {
            j["source"] = Source_json(model.Files()[static_cast<std::size_t>(c.file)]);
            j["line"] = c.line;
        } else if (const Source_line* line = symbols.Source_at(b.address)) {
            j["source"] = Source_json(line->file);
            j["line"] = line->line;
        }
        return j;
    }

    // A source's path as the client names it, matched to what the line
    // tables name: the same absolute path beside the HEX, else the same file name.
    bool Same_source(const std::string& table_file, const std::string& client_path) const {
        const fs::path beside = (fs::path(hex_path).parent_path() / table_file).lexically_normal();
        if (beside == fs::path(client_path).lexically_normal()) return true;
        return fs::path(table_file).filename() == fs::path(client_path).filename();
    }

    // The first address of the line, or of the next line with code, in a
    // source file of the assembler line table.
    // The C file of the model a client's path names: the same file beside
    // the HEX, else the one whose name ends the path; -1 none.
    int C_file_of(const std::string& path) const {
        if (!model.Loaded()) return -1;
        const fs::path wanted = fs::path(path).lexically_normal();
        const std::vector<std::string>& files = model.Files();
        for (std::size_t i = 0; i < files.size(); ++i) {
            if ((fs::path(hex_path).parent_path() / files[i]).lexically_normal() == wanted) return static_cast<int>(i);
        }
        return model.Find_file(path);
    }

    std::optional<std::pair<std::uint16_t, int>> Line_address(const std::string& path, int line) {
        if (const int file = C_file_of(path); file >= 0) {
            int actual = 0;
            const std::optional<std::uint16_t> a = model.Line_address(file, line, &actual);
            if (!a) return std::nullopt;
            return std::pair{*a, actual};
        }
        std::optional<std::pair<std::uint16_t, int>> best;
        for (const auto& [address, where] : symbols.Source_lines()) {
            if (where.line < line || !Same_source(where.file, path)) continue;
            if (!best || where.line < best->second || (where.line == best->second && address < best->first))
                best = std::pair{address, where.line};
        }
        return best;
    }

    void Set_breakpoints(const Json& request, const Json& args) {
        Sim();
        const Json source = args.value("source", Json::object());
        const std::string path = source.value("path", std::string());
        if (path.empty()) throw Request_error{"setBreakpoints needs source.path"};
        std::vector<Breakpoint> list;
        Json result = Json::array();
        for (const Json& wanted : args.value("breakpoints", Json::array())) {
            const int line = wanted.value("line", 0);
            Json out{{"verified", false}, {"line", line}};
            Breakpoint b;
            b.id = next_breakpoint_id++;
            out["id"] = b.id;
            const auto at = Line_address(path, line);
            if (!at) {
                out["message"] = "no code at or after line " + std::to_string(line) + " of " +
                                 fs::path(path).filename().string();
            } else if (Fill_breakpoint(wanted, b, out)) {
                b.address = at->first;
                out["verified"] = true;
                out["line"] = at->second;
                out["instructionReference"] = "0x" + Hex(b.address, 4);
                out["source"] = {{"path", path}, {"name", fs::path(path).filename().string()}};
                list.push_back(std::move(b));
            }
            result.push_back(std::move(out));
        }
        line_breakpoints[path] = std::move(list);
        Rebuild_stops();
        Respond(request, {{"breakpoints", result}});
    }

    std::optional<std::uint16_t> Function_address(const std::string& name) {
        for (const C_function& f : model.Functions()) {
            if (f.name == name) return f.first;
        }
        if (auto a = symbols.Find(name)) return a;
        return symbols.Find("_" + name);  // a C name as the linker writes it
    }

    void Set_function_breakpoints(const Json& request, const Json& args) {
        Sim();
        std::vector<Breakpoint> list;
        Json result = Json::array();
        for (const Json& wanted : args.value("breakpoints", Json::array())) {
            const std::string name = wanted.value("name", std::string());
            Json out{{"verified", false}};
            Breakpoint b;
            b.id = next_breakpoint_id++;
            out["id"] = b.id;
            const std::optional<std::uint16_t> a = Function_address(name);
            if (!a) {
                out["message"] = "no function or label named " + name;
            } else if (Fill_breakpoint(wanted, b, out)) {
                b.address = *a;
                out = Breakpoint_json(b);
                list.push_back(std::move(b));
            }
            result.push_back(std::move(out));
        }
        function_breakpoints = std::move(list);
        Rebuild_stops();
        Respond(request, {{"breakpoints", result}});
    }

    void Set_instruction_breakpoints(const Json& request, const Json& args) {
        Sim();
        std::vector<Breakpoint> list;
        Json result = Json::array();
        for (const Json& wanted : args.value("breakpoints", Json::array())) {
            const std::string reference = wanted.value("instructionReference", std::string());
            const std::int64_t offset = wanted.value("offset", std::int64_t{0});
            Json out{{"verified", false}};
            Breakpoint b;
            b.id = next_breakpoint_id++;
            out["id"] = b.id;
            const std::optional<Memory_reference> r = Parse_reference(reference);
            if (!r || r->space != Memory_space::Code || r->address + offset < 0 || r->address + offset > 0xFFFF) {
                out["message"] = "\"" + reference + "\" is no CODE address";
            } else if (Fill_breakpoint(wanted, b, out)) {
                b.address = static_cast<std::uint16_t>(r->address + offset);
                out = Breakpoint_json(b);
                list.push_back(std::move(b));
            }
            result.push_back(std::move(out));
        }
        instruction_breakpoints = std::move(list);
        Rebuild_stops();
        Respond(request, {{"breakpoints", result}});
    }

    void Set_exception_breakpoints(const Json& request, const Json&) {
        // Every report of the chip stops the run; there are no filters to choose.
        Respond(request, {{"breakpoints", Json::array()}});
    }

    // ---- stack

    void Make_frames() {
        if (!frames.empty()) return;
        const Machine_state& m = sim->m;
        if (model.Loaded()) {
            c_frames = model.Call_stack(*sim);
            for (const C_frame& f : c_frames) frames.push_back({f.pc, f.nesting_depth, false});
            for (std::size_t i = 0; i < c_frames.size(); ++i) frames[i].interrupt = c_frames[i].entered_by_interrupt;
            if (!frames.empty()) return;
        }
        frames.push_back({m.PC, m.last_nesting, false});
        for (int k = m.last_nesting; k >= 1; --k) {
            const Nesting_entry& e = m.Nesting_table[static_cast<std::size_t>(k)];
            const bool call = e.kind == Nesting_call;
            std::uint16_t pc = e.return_address;
            if (call) {
                // The call instruction itself: LCALL is three bytes, ACALL two.
                const auto back3 = static_cast<std::uint16_t>(pc - 3);
                const auto back2 = static_cast<std::uint16_t>(pc - 2);
                if (m.Code_memory[back3] == Opcode_lcall) pc = back3;
                else if ((m.Code_memory[back2] & 0x1F) == 0x11) pc = back2;
            }
            frames.back().interrupt = !call;
            frames.push_back({pc, k - 1, false});
        }
    }

    Json Source_json(const std::string& file) const {
        const fs::path p = (fs::path(hex_path).parent_path() / file).lexically_normal();
        return {{"name", p.filename().string()}, {"path", p.string()}};
    }

    void Stack_trace(const Json& request, const Json& args) {
        Need_stopped();
        Make_frames();
        const int start = std::max(0, args.value("startFrame", 0));
        const int levels = args.value("levels", 0);
        Json list = Json::array();
        for (int i = start; i < static_cast<int>(frames.size()) && (levels <= 0 || i < start + levels); ++i) {
            const Frame_info& f = frames[static_cast<std::size_t>(i)];
            const C_frame* cf = i < static_cast<int>(c_frames.size()) ? &c_frames[static_cast<std::size_t>(i)] : nullptr;
            const bool c_function = cf != nullptr && cf->function >= 0;
            const std::string name =
                c_function ? model.Functions()[static_cast<std::size_t>(cf->function)].name : Address_name(f.pc);
            Json frame{{"id", i},
                       {"name", name + (f.interrupt ? " [interrupt]" : "")},
                       {"line", 0},
                       {"column", 0},
                       {"instructionPointerReference", "0x" + Hex(f.pc, 4)}};
            if (cf != nullptr && cf->location.Known()) {
                frame["source"] = Source_json(model.Files()[static_cast<std::size_t>(cf->location.file)]);
                frame["line"] = cf->location.line;
                frame["column"] = 1;
            } else if (const Source_line* line = symbols.Source_at(f.pc)) {
                frame["source"] = Source_json(line->file);
                frame["line"] = line->line;
                frame["column"] = 1;
            } else {
                frame["presentationHint"] = "subtle";
            }
            list.push_back(std::move(frame));
        }
        Respond(request, {{"stackFrames", list}, {"totalFrames", frames.size()}});
    }

    int Add_container(Container c) {
        containers.push_back(std::move(c));
        return static_cast<int>(containers.size());
    }

    Json Register_variable(const Register_row& r) {
        const std::uint32_t v = r.Read(*sim);
        return {{"name", std::string(r.name)},
                {"value", Register_value_text(r, v)},
                {"type", r.digits == 4 ? "16-bit register" : "8-bit register"},
                {"evaluateName", std::string(r.name)},
                {"variablesReference", 0}};
    }

    Container Register_container(std::span<const Register_row> rows) {
        Container c;
        c.list = [this, rows] {
            Json list = Json::array();
            for (const Register_row& r : rows) {
                if (r.timer2_only && !Timer2()) continue;
                list.push_back(Register_variable(r));
            }
            return list;
        };
        c.set = [this](const std::string& name, const std::string& value) {
            return Set_register(name, value);
        };
        return c;
    }

    Json Set_register(const std::string& name, const std::string& value) {
        const Register_row* r = Find_register(name, Timer2());
        if (r == nullptr) throw Request_error{"no register named " + name};
        if (!r->Settable()) throw Request_error{name + " cannot be set"};
        const std::optional<std::int64_t> v = Parse_number(value);
        const std::int64_t limit = r->digits == 4 ? 0xFFFF : 0xFF;
        if (!v || *v < -(limit + 1) / 2 || *v > limit)
            throw Request_error{"\"" + value + "\" is no value for " + std::string(r->name) + " (0.." +
                                std::to_string(limit) + ")"};
        r->Write(*sim, static_cast<std::uint32_t>(*v) & static_cast<std::uint32_t>(limit));
        return Register_variable(*r);
    }

    // ---- C variables

    struct C_entry {
        std::string name;
        C_object object;
        std::string expression;  // what evaluate takes for it
    };

    static std::optional<Memory_reference> Place_of(const C_object& o) {
        switch (o.space) {
        case C_space::Data:
            if (o.address >= 0x80) return std::nullopt;
            [[fallthrough]];
        case C_space::Idata: return Memory_reference{Memory_space::Iram, o.address};
        case C_space::Xdata:
        case C_space::Pdata: return Memory_reference{Memory_space::Xdata, o.address};
        case C_space::Code: return Memory_reference{Memory_space::Code, o.address};
        default: return std::nullopt;
        }
    }

    Json C_variable(const C_entry& e) {
        const C_object& o = e.object;
        Json v{{"name", e.name},
               {"value", model.Format(*sim, o)},
               {"type", o.type >= 0 ? model.Type(o.type).name : std::string()},
               {"evaluateName", e.expression},
               {"variablesReference", Expandable(model, o) ? Add_container(C_children(e)) : 0}};
        if (const std::optional<Memory_reference> r = Place_of(o); r && o.live)
            v["memoryReference"] = Reference_text(r->space, static_cast<std::uint32_t>(r->address));
        return v;
    }

    // Members and elements; a pointer shows what it points to (a struct's members at once).
    Container C_children(const C_entry& parent) {
        std::vector<C_entry> children;
        const C_type& t = model.Type(parent.object.type);
        if (t.kind == C_kind::Pointer) {
            if (const std::optional<C_object> target = model.Dereference(*sim, parent.object)) {
                if (model.Type(target->type).kind == C_kind::Struct) {
                    for (auto& [name, child] : model.Children(*target))
                        children.push_back({name, child, parent.expression + "->" + name});
                } else {
                    children.push_back({"*" + parent.name, *target, "*" + parent.expression});
                }
            }
        } else {
            for (auto& [name, child] : model.Children(parent.object)) {
                const bool element = !name.empty() && name.front() == '[';
                children.push_back({name, child, parent.expression + (element ? "" : ".") + name});
            }
        }
        return C_container(std::move(children));
    }

    Container C_container(std::vector<C_entry> entries) {
        auto shared = std::make_shared<std::vector<C_entry>>(std::move(entries));
        Container c;
        c.list = [this, shared] {
            Json list = Json::array();
            for (const C_entry& e : *shared) list.push_back(C_variable(e));
            return list;
        };
        c.set = [this, shared](const std::string& name, const std::string& value) {
            for (const C_entry& e : *shared) {
                if (e.name != name) continue;
                if (const std::optional<std::string> error = Set_c_value(*sim, model, e.object, value))
                    throw Request_error{"cannot set " + name + ": " + *error};
                return C_variable(e);
            }
            throw Request_error{"no variable named " + name + " here"};
        };
        return c;
    }

    void Scopes(const Json& request, const Json& args) {
        Need_stopped();
        Make_frames();
        const int frame = args.value("frameId", 0);
        if (frame < 0 || frame >= static_cast<int>(frames.size())) throw Request_error{"no such frame"};
        Json scopes = Json::array();
        if (model.Loaded()) {
            const C_frame* cf = frame < static_cast<int>(c_frames.size()) ? &c_frames[static_cast<std::size_t>(frame)] : nullptr;
            if (cf != nullptr && cf->function >= 0) {
                std::vector<C_entry> locals;
                for (const int sym : model.Frame_locals(*cf)) {
                    const C_symbol& cs = model.Symbols()[static_cast<std::size_t>(sym)];
                    if (cs.scope != C_scope::Local) continue;
                    locals.push_back({cs.name, model.Object_of(sym, cf), cs.name});
                }
                scopes.push_back({{"name", "Locals"},
                                  {"presentationHint", "locals"},
                                  {"variablesReference", Add_container(C_container(std::move(locals)))},
                                  {"expensive", false}});
            }
            std::vector<C_entry> globals;
            for (const int sym : model.Globals()) {
                const C_symbol& cs = model.Symbols()[static_cast<std::size_t>(sym)];
                globals.push_back({cs.name, model.Object_of(sym, cf), cs.name});
            }
            scopes.push_back({{"name", "Globals"},
                              {"variablesReference", Add_container(C_container(std::move(globals)))},
                              {"expensive", false}});
        }
        scopes.push_back({{"name", "Registers"},
                          {"presentationHint", "registers"},
                          {"variablesReference", Add_container(Register_container(Cpu_registers()))},
                          {"expensive", false}});
        scopes.push_back({{"name", "SFRs"},
                          {"variablesReference", Add_container(Register_container(Sfr_registers()))},
                          {"expensive", false}});
        Respond(request, {{"scopes", scopes}});
    }

    Container& Container_of(const Json& args) {
        const int ref = args.value("variablesReference", 0);
        if (ref < 1 || ref > static_cast<int>(containers.size()))
            throw Request_error{"no variables under reference " + std::to_string(ref) +
                                " (the program ran since it was handed out)"};
        return containers[static_cast<std::size_t>(ref - 1)];
    }

    void Variables(const Json& request, const Json& args) {
        Need_stopped();
        Respond(request, {{"variables", Container_of(args).list()}});
    }

    void Set_variable(const Json& request, const Json& args) {
        Need_stopped();
        Container& c = Container_of(args);
        if (!c.set) throw Request_error{"these values cannot be set"};
        const Json v = c.set(args.value("name", std::string()), args.value("value", std::string()));
        Json body{{"value", v["value"]}, {"variablesReference", v.value("variablesReference", 0)}};
        if (v.contains("type")) body["type"] = v["type"];
        Respond(request, body);
    }

    // xdata[0x10], iram[0x30], code[0x100]: one byte of a memory.
    std::optional<Json> Evaluate_memory(const std::string& expression) {
        const std::size_t open = expression.find('[');
        if (open == std::string::npos || expression.back() != ']') return std::nullopt;
        const std::string space = Upper(Trimmed(expression.substr(0, open)));
        Memory_space ms;
        if (space == "XDATA") ms = Memory_space::Xdata;
        else if (space == "IRAM" || space == "IDATA" || space == "DATA") ms = Memory_space::Iram;
        else if (space == "CODE") ms = Memory_space::Code;
        else return std::nullopt;
        const std::optional<std::int64_t> a =
            Parse_number(expression.substr(open + 1, expression.size() - open - 2));
        if (!a || *a < 0 || *a >= static_cast<std::int64_t>(Space_size(ms)))
            throw Request_error{"the address of " + expression + " lies outside " + Space_name(ms)};
        const std::uint8_t v = Memory_bytes(ms)[*a];
        return Json{{"result", "0x" + Hex(v, 2) + " (" + std::to_string(v) + ")"},
                    {"type", "unsigned char"},
                    {"memoryReference", Reference_text(ms, static_cast<std::uint32_t>(*a))},
                    {"variablesReference", 0}};
    }

    void Evaluate(const Json& request, const Json& args) {
        Sim();
        const std::string expression = Trimmed(args.value("expression", std::string()));
        if (expression.empty()) throw Request_error{"nothing to evaluate"};
        if (running) throw Request_error{"the program is running: pause it first"};
        std::string c_error;
        if (model.Loaded()) {
            Make_frames();
            const int frame = args.value("frameId", 0);
            const C_frame* cf = frame >= 0 && frame < static_cast<int>(c_frames.size())
                                    ? &c_frames[static_cast<std::size_t>(frame)]
                                    : nullptr;
            const C_eval_result e = model.Evaluate(*sim, expression, cf);
            if (e.ok && !e.machine_value) {
                const Json v = C_variable({expression, e.object, expression});
                Json body{{"result", v["value"]}, {"type", v["type"]}, {"variablesReference", v["variablesReference"]}};
                if (v.contains("memoryReference")) body["memoryReference"] = v["memoryReference"];
                Respond(request, body);
                return;
            }
            if (!e.ok) c_error = e.error;
        }
        if (const Register_row* r = Find_register(expression, Timer2())) {
            const Json v = Register_variable(*r);
            Respond(request, {{"result", v["value"]}, {"type", v["type"]}, {"variablesReference", 0}});
            return;
        }
        if (std::optional<Json> m = Evaluate_memory(expression)) {
            Respond(request, *m);
            return;
        }
        throw Request_error{"cannot evaluate " + expression + ": " +
                            (c_error.empty() ? "no register, SFR or memory byte of that name" : c_error)};
    }

    // ---- memory

    std::size_t Space_size(Memory_space space) const {
        switch (space) {
        case Memory_space::Iram: return sim->m.Timer2 ? 256 : 128;
        case Memory_space::Xdata: return sim->s.Xdata_size == Xdata_kind::Size_256 ? 256 : 65536;
        default: return 65536;
        }
    }
    std::uint8_t* Memory_bytes(Memory_space space) {
        switch (space) {
        case Memory_space::Iram: return sim->m.Iram.data();
        case Memory_space::Xdata: return sim->m.Xdata_memory.data();
        default: return sim->m.Code_memory.data();
        }
    }

    Memory_reference Reference_arg(const Json& args) {
        const std::string text = args.value("memoryReference", std::string());
        const std::optional<Memory_reference> r = Parse_reference(text);
        if (!r) throw Request_error{"\"" + text + "\" is no memory reference (CODE:0x0100, IRAM:0x30, XDATA:0x0010)"};
        return *r;
    }

    void Read_memory(const Json& request, const Json& args) {
        Need_stopped();
        const Memory_reference r = Reference_arg(args);
        const std::int64_t start = r.address + args.value("offset", std::int64_t{0});
        const std::int64_t count = args.value("count", std::int64_t{0});
        if (count < 0) throw Request_error{"count must not be negative"};
        const auto size = static_cast<std::int64_t>(Space_size(r.space));
        const std::int64_t first = std::clamp<std::int64_t>(start, 0, size);
        const std::int64_t last = std::clamp<std::int64_t>(start + count, 0, size);
        Json body{{"address", "0x" + Hex(static_cast<std::uint32_t>(std::max<std::int64_t>(start, 0)), 4)}};
        if (start < 0 || start >= size) {
            body["unreadableBytes"] = count;
        } else {
            body["data"] = Base64_encode(Memory_bytes(r.space) + first, static_cast<std::size_t>(last - first));
            if (count > last - first) body["unreadableBytes"] = count - (last - first);
        }
        Respond(request, body);
    }

    void Write_memory(const Json& request, const Json& args) {
        Need_stopped();
        const Memory_reference r = Reference_arg(args);
        const std::int64_t start = r.address + args.value("offset", std::int64_t{0});
        const std::optional<std::vector<std::uint8_t>> data = Base64_decode(args.value("data", std::string()));
        if (!data) throw Request_error{"data is no base64 text"};
        const auto size = static_cast<std::int64_t>(Space_size(r.space));
        const auto n = static_cast<std::int64_t>(data->size());
        const bool partial = args.value("allowPartial", false);
        if (start < 0 || start > size || (start + n > size && !partial))
            throw Request_error{"the bytes would not fit in " + std::string(Space_name(r.space)) + " (" +
                                std::to_string(size) + " bytes)"};
        const std::int64_t written = std::min(n, size - start);
        std::uint8_t* bytes = Memory_bytes(r.space);
        for (std::int64_t i = 0; i < written; ++i) {
            bytes[start + i] = (*data)[static_cast<std::size_t>(i)];
            if (r.space == Memory_space::Iram) sim->m.Stack_mark[static_cast<std::size_t>(start + i)] = Stack_plain;
        }
        Respond(request, {{"offset", 0}, {"bytesWritten", written}});
    }

    // ---- disassembly

    // Instruction starts before an address: the longest chain of whole
    // instructions from some earlier address that ends exactly there.
    std::vector<std::uint16_t> Instructions_before(std::uint16_t address, std::int64_t count) {
        std::vector<std::uint16_t> best;
        const std::int64_t from = std::max<std::int64_t>(0, address - 3 * count);
        for (std::int64_t s = from; s < address; ++s) {
            std::vector<std::uint16_t> chain;
            std::int64_t a = s;
            while (a < address) {
                chain.push_back(static_cast<std::uint16_t>(a));
                a += Instruction_length(sim->m.Code_memory[static_cast<std::size_t>(a)]);
            }
            if (a != address) continue;
            if (chain.size() > best.size()) best = chain;
            if (static_cast<std::int64_t>(best.size()) >= count) break;
        }
        if (static_cast<std::int64_t>(best.size()) > count) best.erase(best.begin(), best.end() - count);
        return best;
    }

    Json Instruction_json(std::uint16_t address) {
        Simulator& s = *sim;
        const Code_name_lookup names = [this](std::uint16_t a) { return symbols.Name_at(a); };
        const std::string line = Disassemble_named(s, address, names, 200);
        const int length = Instruction_length(Code_peek(s, address));
        std::string bytes;
        for (int i = 0; i < length; ++i) {
            if (i != 0) bytes += ' ';
            bytes += Hex(Code_peek(s, static_cast<std::uint16_t>(address + i)), 2);
        }
        Json j{{"address", "0x" + Hex(address, 4)},
               {"instructionBytes", bytes},
               {"instruction", line.size() > 12 ? Trimmed(line.substr(12)) : line}};
        if (const std::string* name = symbols.Name_at(address)) j["symbol"] = *name;
        if (const C_location c = model.Location_at(address); c.Known()) {
            j["location"] = Source_json(model.Files()[static_cast<std::size_t>(c.file)]);
            j["line"] = c.line;
        } else if (const Source_line* where = symbols.Source_at(address)) {
            j["location"] = Source_json(where->file);
            j["line"] = where->line;
        }
        return j;
    }

    void Disassemble_request(const Json& request, const Json& args) {
        Need_stopped();
        const Memory_reference r = Reference_arg(args);
        if (r.space != Memory_space::Code) throw Request_error{"only CODE can be disassembled"};
        const std::int64_t base = r.address + args.value("offset", std::int64_t{0});
        const std::int64_t skip = args.value("instructionOffset", std::int64_t{0});
        const std::int64_t count = args.value("instructionCount", std::int64_t{0});
        if (count < 0 || count > 100000) throw Request_error{"instructionCount must be 0 .. 100000"};
        std::vector<std::int64_t> addresses;  // outside 0..FFFF: no instruction there
        if (base < 0 || base > 0xFFFF) {
            addresses.assign(static_cast<std::size_t>(count), -1);
        } else {
            std::int64_t a = base;
            if (skip < 0) {
                const std::vector<std::uint16_t> before =
                    Instructions_before(static_cast<std::uint16_t>(base), -skip);
                const std::int64_t missing = -skip - static_cast<std::int64_t>(before.size());
                for (std::int64_t i = 0; i < missing && static_cast<std::int64_t>(addresses.size()) < count; ++i)
                    addresses.push_back(-1);
                for (const std::uint16_t b : before) {
                    if (static_cast<std::int64_t>(addresses.size()) < count) addresses.push_back(b);
                }
            } else {
                for (std::int64_t i = 0; i < skip && a <= 0xFFFF; ++i)
                    a += Instruction_length(sim->m.Code_memory[static_cast<std::size_t>(a)]);
            }
            while (static_cast<std::int64_t>(addresses.size()) < count) {
                if (a > 0xFFFF) {
                    // Past the end: placeholders that keep the addresses ascending.
                    addresses.push_back(a++);
                    continue;
                }
                addresses.push_back(a);
                a += Instruction_length(sim->m.Code_memory[static_cast<std::size_t>(a)]);
            }
        }
        Json list = Json::array();
        for (const std::int64_t a : addresses) {
            if (a < 0 || a > 0xFFFF) {
                list.push_back({{"address", "0x" + Hex(static_cast<std::uint32_t>(std::max<std::int64_t>(a, 0)), a > 0xFFFF ? 5 : 4)},
                                {"instruction", "??"},
                                {"presentationHint", "invalid"}});
            } else {
                list.push_back(Instruction_json(static_cast<std::uint16_t>(a)));
            }
        }
        Respond(request, {{"instructions", list}});
    }

    // ---- the end

    void Terminate(const Json& request, const Json&) {
        Respond(request);
        End_program();
    }

    void End_program() {
        if (!launched || terminated) {
            if (!terminated) Event("terminated");
            terminated = true;
            return;
        }
        running = false;
        Flush_serial();
        terminated = true;
        Event("exited", {{"exitCode", 0}});
        Event("terminated");
    }

    void Disconnect(const Json& request, const Json&) {
        running = false;
        if (sim) Flush_serial();
        Respond(request);
        ended = true;
    }
};

Session::Session(Send send) : state_(std::make_unique<State>()) { state_->send = std::move(send); }

Session::~Session() = default;

void Session::Receive(std::string_view body) {
    State& s = *state_;
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        s.Output("stderr", "tavro: a message that is no JSON was ignored\n");
        return;
    }
    if (!message.is_object() || !message.contains("type") || message["type"] != "request" ||
        !message.contains("command") || !message["command"].is_string()) {
        // Something that has a seq gets an answer; anything else only a note.
        if (message.is_object() && message.contains("seq")) {
            s.Fail(message, "the message is no request (type \"request\" with a command)");
        } else {
            s.Output("stderr", "tavro: a message that is no request was ignored\n");
        }
        return;
    }
    s.Handle(message);
}

void Session::Framing_fault(std::string_view text) {
    state_->Output("stderr", "tavro: " + std::string(text) + "\n");
}

bool Session::Running() const { return state_->running; }

void Session::Run_slice() {
    if (state_->running) state_->Run_slice();
}

bool Session::Ended() const { return state_->ended; }

}  // namespace tavro::dap
