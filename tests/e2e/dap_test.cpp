// tavro --dap driven as an editor drives it: the real executable over
// pipes, on dap_demo (SDCC with --debug; build command in programs/build.sh).
// dap_demo's main calls fill(&origin, i) for i = 1..5 from the LCALL at 0127
// (i in R7), fill (00A2) sets origin.x = i and origin.y = square(i), the
// loop adds origin.y to counter and writes buffer[i] = i (buffer at XDATA
// 0001), then "OK\r\n" goes out on the serial port, and a recursion without
// end begins once trigger (IRAM 0F) is non-zero.
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dap/encoding.h"
#include "e2e/dap_client.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;

const std::string Programs = std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/";
const std::string Demo = Programs + "dap_demo.hex";

// A directory of the test's own with dap_demo's files of the given extensions.
class Demo_copy {
public:
    explicit Demo_copy(std::initializer_list<const char*> extensions)
        : dir_(fs::temp_directory_path() /
               ("tavro-dap-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))) {
        fs::create_directories(dir_);
        for (const char* ext : extensions) fs::copy_file(Programs + "dap_demo." + ext, dir_ / ("dap_demo." + std::string(ext)));
    }
    ~Demo_copy() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Hex() const { return Path("dap_demo.hex"); }

private:
    static inline int counter_ = 0;
    fs::path dir_;
};

std::string Pc_of_top_frame(Dap_client& c) {
    const Json trace = c.Ok("stackTrace", {{"threadId", 1}});
    return trace["stackFrames"][0].value("instructionPointerReference", "");
}

std::string Register(Dap_client& c, const std::string& name) {
    return c.Ok("evaluate", {{"expression", name}, {"context", "watch"}}).value("result", "");
}

void Launch(Dap_client& c, Json arguments, const std::string& program = Demo) {
    c.Ok("initialize", {{"adapterID", "tavro"}, {"linesStartAt1", true}});
    arguments["program"] = program;
    c.Ok("launch", arguments);
    ASSERT_FALSE(c.Event("initialized").is_null());
}

TEST(DapSession, InitializeAnswersWithTheCapabilities) {
    Dap_client c;
    const Json caps = c.Ok("initialize", {{"adapterID", "tavro"}});
    for (const char* name :
         {"supportsConfigurationDoneRequest", "supportsFunctionBreakpoints", "supportsConditionalBreakpoints",
          "supportsHitConditionalBreakpoints", "supportsEvaluateForHovers", "supportsSetVariable",
          "supportsReadMemoryRequest", "supportsWriteMemoryRequest", "supportsDisassembleRequest",
          "supportsSteppingGranularity", "supportsInstructionBreakpoints", "supportsTerminateRequest",
          "supportsStepBack"}) {
        EXPECT_EQ(caps.value(name, false), true) << name;
    }
    EXPECT_EQ(c.Wait_exit(), 0);
}

// Without the .cdb: labels from the .map and .rst, steps by instruction.
TEST(DapSession, BreaksStepsAndInspectsByInstruction) {
    const Demo_copy copy({"hex", "map", "rst"});
    Dap_client c;
    Launch(c, {{"stopOnEntry", true}}, copy.Hex());

    // fill's third call (hit count), then the call site when i = 4 (condition).
    const Json fb = c.Ok("setFunctionBreakpoints", {{"breakpoints", {{{"name", "fill"}, {"hitCondition", "3"}}}}});
    ASSERT_TRUE(fb["breakpoints"][0].value("verified", false));
    const int fill_id = fb["breakpoints"][0]["id"];
    EXPECT_EQ(fb["breakpoints"][0].value("instructionReference", ""), "0x00A2");
    const Json ib = c.Ok("setInstructionBreakpoints",
                         {{"breakpoints", {{{"instructionReference", "0x0127"}, {"condition", "R7 = 4"}}}}});
    ASSERT_TRUE(ib["breakpoints"][0].value("verified", false));
    const int call_id = ib["breakpoints"][0]["id"];

    c.Ok("configurationDone");
    Json stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "entry");
    EXPECT_EQ(Pc_of_top_frame(c), "0x0000");

    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "breakpoint");
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({fill_id}));
    // The third call: R7 (i) is 3 in main's frame below fill's.
    EXPECT_EQ(Register(c, "R7"), "0x03");
    const Json trace = c.Ok("stackTrace", {{"threadId", 1}});
    ASSERT_EQ(trace.value("totalFrames", 0), 2);
    EXPECT_EQ(trace["stackFrames"][0].value("name", ""), "_fill (0x00A2)");
    EXPECT_EQ(trace["stackFrames"][1].value("name", ""), "_main+26 (0x0127)");
    EXPECT_EQ(trace["stackFrames"][1].value("instructionPointerReference", ""), "0x0127");

    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({call_id}));
    EXPECT_EQ(Pc_of_top_frame(c), "0x0127");
    EXPECT_EQ(Register(c, "R7"), "0x04");

    // Into the call, and out to the instruction after it.
    c.Ok("stepIn", {{"threadId", 1}, {"granularity", "instruction"}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "step");
    EXPECT_EQ(Pc_of_top_frame(c), "0x00A2");
    EXPECT_EQ(c.Ok("stackTrace", {{"threadId", 1}}).value("totalFrames", 0), 2);
    c.Ok("stepOut", {{"threadId", 1}, {"granularity", "instruction"}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "step");
    EXPECT_EQ(Pc_of_top_frame(c), "0x012A");
    EXPECT_EQ(c.Ok("stackTrace", {{"threadId", 1}}).value("totalFrames", 0), 1);

    // Over the last call as one step: fill's breakpoint (hit count met) is gone.
    c.Ok("setFunctionBreakpoints", {{"breakpoints", Json::array()}});
    c.Ok("setInstructionBreakpoints", {{"breakpoints", {{{"instructionReference", "CODE:0x0127"}}}}});
    c.Ok("continue", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "breakpoint");
    EXPECT_EQ(Register(c, "R7"), "0x05");
    c.Ok("next", {{"threadId", 1}, {"granularity", "instruction"}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "step");
    EXPECT_EQ(Pc_of_top_frame(c), "0x012A");

    // Registers and SFRs as scopes; A set through its scope and read back.
    const Json scopes = c.Ok("scopes", {{"frameId", 0}}).value("scopes", Json::array());
    int registers = 0, sfrs = 0;
    for (const Json& s : scopes) {
        if (s["name"] == "Registers") registers = s["variablesReference"];
        if (s["name"] == "SFRs") sfrs = s["variablesReference"];
    }
    ASSERT_NE(registers, 0);
    ASSERT_NE(sfrs, 0);
    const Json set = c.Ok("setVariable", {{"variablesReference", registers}, {"name", "A"}, {"value", "0x5A"}});
    EXPECT_EQ(set.value("value", ""), "0x5A");
    EXPECT_EQ(Register(c, "ACC"), "0x5A");
    bool saw_scon = false;
    const Json sfr_list = c.Ok("variables", {{"variablesReference", sfrs}});
    for (const Json& v : sfr_list["variables"]) {
        if (v["name"] == "SCON") {
            saw_scon = true;
            EXPECT_EQ(v.value("value", ""), "0x50");  // set by main, nothing sent or received yet
        }
    }
    EXPECT_TRUE(saw_scon);
    const Json bad = c.Request("setVariable", {{"variablesReference", registers}, {"name", "A"}, {"value", "300"}});
    EXPECT_FALSE(bad.value("success", true));
    EXPECT_NE(bad.value("message", "").find("0..255"), std::string::npos) << bad.dump();

    // buffer (XDATA 0001) holds 1..4 in [1..4] so far; [5] is written after this call.
    const Json mem = c.Ok("readMemory", {{"memoryReference", "XDATA:0x0002"}, {"count", 5}});
    EXPECT_EQ(mem.value("address", ""), "0x0002");
    const std::uint8_t expected[] = {1, 2, 3, 4, 0};
    EXPECT_EQ(mem.value("data", ""), dap::Base64_encode(expected, 5));
    const Json xd = c.Ok("evaluate", {{"expression", "xdata[0x5]"}});
    EXPECT_EQ(xd.value("result", ""), "0x04 (4)");
    EXPECT_EQ(xd.value("memoryReference", ""), "XDATA:0x0005");

    const Json dis = c.Ok("disassemble", {{"memoryReference", "0x0127"},
                                          {"instructionOffset", -1},
                                          {"instructionCount", 3},
                                          {"resolveSymbols", true}})
                         .value("instructions", Json::array());
    ASSERT_EQ(dis.size(), 3u);
    EXPECT_EQ(dis[1].value("address", ""), "0x0127");
    EXPECT_EQ(dis[1].value("instructionBytes", ""), "12 00 A2");
    EXPECT_EQ(dis[1].value("instruction", ""), "LCALL _fill");
    EXPECT_EQ(dis[2].value("address", ""), "0x012A");
    // At the end of CODE the list goes on with placeholders, addresses ascending.
    const Json end = c.Ok("disassemble", {{"memoryReference", "CODE:0xFFFF"}, {"instructionCount", 3}})
                         .value("instructions", Json::array());
    ASSERT_EQ(end.size(), 3u);
    EXPECT_EQ(end[0].value("address", ""), "0xFFFF");
    EXPECT_EQ(end[1].value("presentationHint", ""), "invalid");
    EXPECT_EQ(end[1].value("address", ""), "0x10000");
    EXPECT_EQ(end[2].value("address", ""), "0x10001");

    // Run on: the serial output arrives, the loop waits for trigger; pause.
    c.Ok("setInstructionBreakpoints", {{"breakpoints", Json::array()}});
    c.Ok("continue", {{"threadId", 1}});
    ASSERT_TRUE(c.Wait_for([&](const Json&) { return c.Output("stdout") == "OK\r\n"; }));
    c.Ok("pause", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "pause");

    // trigger = 1 starts the recursion: the stack overflow is an exception stop.
    EXPECT_FALSE(c.Request("writeMemory", {{"memoryReference", "IRAM:0x7F"}, {"data", "AQI="}}).value("success", true));
    const std::uint8_t one = 1;
    const Json w = c.Ok("writeMemory", {{"memoryReference", "IRAM:0x0F"}, {"data", dap::Base64_encode(&one, 1)}});
    EXPECT_EQ(w.value("bytesWritten", 0), 1);
    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "exception");
    EXPECT_EQ(stop.value("description", ""), "SP overflow 7F");

    c.Ok("disconnect", {{"terminateDebuggee", true}});
    EXPECT_EQ(c.Wait_exit(), 0);
}

struct Serial_case {
    const char* name;
    Json extra;  // launch arguments beyond serialIn
    const char* sbuf;  // what the receiver holds at the pause
    friend void PrintTo(const Serial_case& c, std::ostream* os) { *os << c.name; }
};

class DapSerial : public ::testing::TestWithParam<Serial_case> {};

// dap_demo sets 9600 baud for 11.0592 MHz; a byte for the receiver changes
// nothing in its run. Terminate ends the program with its events.
TEST_P(DapSerial, InputFromAFileOutputAsEventsAndTerminate) {
    const Demo_copy copy({"hex"});
    {
        std::FILE* f = std::fopen(copy.Path("in.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("X", f);
        std::fclose(f);
    }
    Dap_client c;
    Json args{{"serialIn", "in.txt"}, {"cwd", copy.Path("")}, {"chip", "8052"}, {"freq", 11.0592}};
    args.update(GetParam().extra);
    Launch(c, args, "dap_demo.hex");
    c.Ok("configurationDone");
    ASSERT_TRUE(c.Wait_for([&](const Json&) { return c.Output("stdout") == "OK\r\n"; }));
    c.Ok("pause", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "pause");
    EXPECT_EQ(Register(c, "SBUF"), GetParam().sbuf);
    EXPECT_EQ(c.Ok("threads")["threads"][0].value("name", ""), "8052");
    c.Ok("terminate");
    EXPECT_FALSE(c.Event("exited").is_null());
    EXPECT_FALSE(c.Event("terminated").is_null());
    c.Ok("disconnect");
    EXPECT_EQ(c.Wait_exit(), 0);
    EXPECT_EQ(c.Output("stderr"), "");  // no losses on the wire
}

INSTANTIATE_TEST_SUITE_P(Table, DapSerial,
                         // The line hands the byte over once the receiver is on;
                         // the wire drives it at once, before the program
                         // enables its receiver (as batch mode does).
                         ::testing::Values(Serial_case{"Line", Json::object(), "0x58"},
                                           Serial_case{"Wire", {{"serialBaud", 9600}, {"serialFormat", "8N1"}}, "0xFF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Scope's variable of that name, from the scopes of a frame.
Json Scope_variable(Dap_client& c, int frame, const std::string& scope, const std::string& name, int* reference = nullptr) {
    const Json scopes = c.Ok("scopes", {{"frameId", frame}}).value("scopes", Json::array());
    for (const Json& s : scopes) {
        if (s.value("name", "") != scope) continue;
        if (reference != nullptr) *reference = s["variablesReference"];
        const Json vars = c.Ok("variables", {{"variablesReference", s["variablesReference"]}});
        for (const Json& v : vars.value("variables", Json::array())) {
            if (v.value("name", "") == name) return v;
        }
    }
    return Json();
}

Json Frame(Dap_client& c, int i) {
    const Json trace = c.Ok("stackTrace", {{"threadId", 1}});
    return trace.value("stackFrames", Json::array()).at(static_cast<std::size_t>(i));
}

std::string Value(Dap_client& c, const std::string& expression, int frame = 0) {
    const Json r = c.Request("evaluate", {{"expression", expression}, {"frameId", frame}, {"context", "hover"}});
    return r.value("success", false) ? r["body"].value("result", "") : "error: " + r.value("message", "");
}

// With the .cdb: C lines, functions, variables and line steps.
TEST(DapSession, BreaksStepsAndInspectsInC) {
    const Demo_copy copy({"hex", "map", "rst", "cdb", "c"});
    const std::string source = copy.Path("dap_demo.c");
    Dap_client c;
    Launch(c, Json::object(), copy.Hex());

    // square's line on its second call; fill's first line once n = 3; a
    // blank line moves to the next line with code; a line past the end fails.
    const Json lines = c.Ok("setBreakpoints", {{"source", {{"path", source}}},
                                               {"breakpoints",
                                                {{{"line", 33}, {"hitCondition", "== 2"}},
                                                 {{"line", 39}, {"condition", "n = 3"}},
                                                 {{"line", 43}},
                                                 {{"line", 500}}}}})["breakpoints"];
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].value("verified", false));
    EXPECT_TRUE(lines[1].value("verified", false));
    EXPECT_EQ(lines[2].value("line", 0), 44);  // "void deep(void)"
    EXPECT_FALSE(lines[3].value("verified", true));
    const Json other_file = c.Ok("setBreakpoints", {{"source", {{"path", source + ".other"}}},
                                                    {"breakpoints", {{{"line", 1}}}}})["breakpoints"];
    EXPECT_FALSE(other_file[0].value("verified", true));
    const int square_id = lines[0]["id"], fill_id = lines[1]["id"];
    const Json fb = c.Ok("setFunctionBreakpoints", {{"breakpoints",
                                                     {{{"name", "fill"}, {"condition", "nosuch = 1"}},
                                                      {{"name", "deep"}, {"hitCondition", "%0x10"}}}}});
    EXPECT_FALSE(fb["breakpoints"][0].value("verified", true));
    EXPECT_NE(fb["breakpoints"][0].value("message", "").find("nosuch"), std::string::npos);
    // A C function's breakpoint names its file and line.
    EXPECT_EQ(fb["breakpoints"][1]["source"].value("path", ""), source);
    EXPECT_GE(fb["breakpoints"][1].value("line", 0), 44);

    c.Ok("configurationDone");
    Json stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "breakpoint");
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({square_id}));
    // square(2) called from fill called from main, with file and line each.
    const Json trace = c.Ok("stackTrace", {{"threadId", 1}});
    ASSERT_EQ(trace.value("totalFrames", 0), 3);
    const Json& frames = trace["stackFrames"];
    EXPECT_EQ(frames[0].value("name", ""), "square");
    EXPECT_EQ(frames[0].value("line", 0), 33);
    EXPECT_EQ(frames[0]["source"].value("path", ""), source);
    EXPECT_EQ(frames[1].value("name", ""), "fill");
    EXPECT_EQ(frames[1].value("line", 0), 40);
    EXPECT_EQ(frames[2].value("name", ""), "main");
    EXPECT_EQ(frames[2].value("line", 0), 59);
    // At square's first address its parameter is still on its way in; the
    // local is kept nowhere.
    EXPECT_EQ(Scope_variable(c, 0, "Locals", "r").value("value", ""), "<optimized out>");
    EXPECT_EQ(Value(c, "n", 1), "2 '\\002'");
    EXPECT_EQ(Value(c, "n"), "error: cannot evaluate n: no symbol \"n\"");

    // The condition with a C name: fill's first line when n = 3.
    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({fill_id}));
    EXPECT_EQ(Value(c, "n"), "3 '\\003'");
    EXPECT_EQ(Frame(c, 0).value("line", 0), 39);
    // fill's pointer expands to the struct's members.
    const Json p = Scope_variable(c, 0, "Locals", "p");
    EXPECT_EQ(p.value("type", ""), "struct point *");
    ASSERT_NE(p.value("variablesReference", 0), 0) << p.dump();
    const Json members = c.Ok("variables", {{"variablesReference", p["variablesReference"]}});
    ASSERT_EQ(members["variables"].size(), 3u);
    EXPECT_EQ(members["variables"][0].value("name", ""), "x");
    EXPECT_EQ(members["variables"][0].value("value", ""), "2");  // from the last call
    EXPECT_EQ(members["variables"][0].value("evaluateName", ""), "p->x");
    EXPECT_EQ(Value(c, "p->y"), "4");

    // Over a line whose code calls a library helper; into square; out again.
    c.Ok("next", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "step");
    EXPECT_EQ(Frame(c, 0).value("line", 0), 40);
    c.Ok("stepIn", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "step");
    EXPECT_EQ(Frame(c, 0).value("name", ""), "square");
    c.Ok("stepOut", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "step");
    EXPECT_EQ(Frame(c, 0).value("name", ""), "fill");
    c.Ok("next", {{"threadId", 1}});
    c.Stopped();
    EXPECT_EQ(Frame(c, 0).value("line", 0), 41);

    // Globals: the struct as a C debugger prints it, an array that expands,
    // and values set in the scope and read back.
    int globals = 0;
    const Json origin = Scope_variable(c, 0, "Globals", "origin", &globals);
    EXPECT_EQ(origin.value("value", ""), "{x = 3, y = 9, tag = 66 'B'}");
    EXPECT_EQ(Value(c, "counter"), "5");  // 1 + 4 so far
    const Json buffer = Scope_variable(c, 0, "Globals", "buffer");
    EXPECT_EQ(buffer.value("memoryReference", ""), "XDATA:0x0001");
    const Json elements = c.Ok("variables", {{"variablesReference", buffer["variablesReference"]}});
    ASSERT_EQ(elements["variables"].size(), 8u);
    EXPECT_EQ(elements["variables"][2].value("name", ""), "[2]");
    EXPECT_EQ(elements["variables"][2].value("value", ""), "2 '\\002'");
    EXPECT_EQ(c.Ok("setVariable", {{"variablesReference", globals}, {"name", "counter"}, {"value", "-300"}})
                  .value("value", ""),
              "-300");
    EXPECT_EQ(Value(c, "counter"), "-300");
    c.Ok("setVariable", {{"variablesReference", origin["variablesReference"]}, {"name", "y"}, {"value", "0x100"}});
    EXPECT_EQ(Value(c, "origin.y"), "256");
    const Json too_big = c.Request("setVariable", {{"variablesReference", globals}, {"name", "trigger"}, {"value", "256"}});
    EXPECT_FALSE(too_big.value("success", true));
    EXPECT_EQ(Value(c, "nosuch"), "error: cannot evaluate nosuch: no symbol \"nosuch\"");

    // Run on to the loop, pause, set trigger: the recursion ends in a report.
    c.Ok("setBreakpoints", {{"source", {{"path", source}}}, {"breakpoints", Json::array()}});
    c.Ok("continue", {{"threadId", 1}});
    ASSERT_TRUE(c.Wait_for([&](const Json&) { return c.Output("stdout") == "OK\r\n"; }));
    c.Ok("pause", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "pause");
    EXPECT_EQ(Frame(c, 0).value("name", ""), "main");
    c.Ok("setVariable", {{"variablesReference", [&] {
                              int ref = 0;
                              Scope_variable(c, 0, "Globals", "trigger", &ref);
                              return ref;
                          }()},
                         {"name", "trigger"},
                         {"value", "1"}});
    // deep's breakpoint every 16th call: 16 calls deep below main.
    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "breakpoint");
    EXPECT_EQ(c.Ok("stackTrace", {{"threadId", 1}}).value("totalFrames", 0), 17);
    c.Ok("setFunctionBreakpoints", {{"breakpoints", Json::array()}});
    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "exception");
    EXPECT_EQ(stop.value("description", ""), "SP overflow 7F");
    EXPECT_EQ(Frame(c, 0).value("name", ""), "deep");
    c.Ok("disconnect");
    EXPECT_EQ(c.Wait_exit(), 0);
}

struct Bad_launch {
    const char* name;
    Json arguments;
    const char* message;  // part of the error message
    friend void PrintTo(const Bad_launch& b, std::ostream* os) { *os << b.name; }
};

class DapLaunchErrors : public ::testing::TestWithParam<Bad_launch> {};

TEST_P(DapLaunchErrors, AreErrorResponsesAndTheSessionGoesOn) {
    Dap_client c;
    c.Ok("initialize", {{"adapterID", "tavro"}});
    Json args = GetParam().arguments;
    const Json r = c.Request("launch", args);
    EXPECT_FALSE(r.value("success", true));
    EXPECT_NE(r.value("message", "").find(GetParam().message), std::string::npos) << r.dump();
    // Still served: a good launch after the bad one.
    c.Ok("launch", {{"program", Demo}});
    EXPECT_EQ(c.Wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DapLaunchErrors,
    ::testing::Values(Bad_launch{"NoProgram", Json::object(), "needs \"program\""},
                      Bad_launch{"MissingFile", {{"program", "/nonexistent/x.hex"}}, "cannot load"},
                      Bad_launch{"BadChip", {{"program", Demo}, {"chip", "8086"}}, "chip must be"},
                      Bad_launch{"BadFreq", {{"program", Demo}, {"freq", 100}}, "1.2 .. 40"},
                      Bad_launch{"FreqNotANumber", {{"program", Demo}, {"freq", "fast"}}, "number"},
                      Bad_launch{"SerialInMissing", {{"program", Demo}, {"serialIn", "/nonexistent"}}, "serialIn"},
                      Bad_launch{"ProgramNotAString", {{"program", 5}}, "must be a string"},
                      Bad_launch{"BaudOutOfRange", {{"program", Demo}, {"serialBaud", 10}}, "50 .. 2000000"},
                      Bad_launch{"FormatWithoutBaud", {{"program", Demo}, {"serialFormat", "8E1"}}, "needs serialBaud"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DapSession, MalformedInputIsReportedAndTheSessionGoesOn) {
    Dap_client c;
    // A header without a length, a body that is no JSON, JSON that is no
    // request, an unknown command and a request that needs a program.
    c.Write_raw("Garbage-Header: 1\r\n\r\n");
    c.Write_raw("Content-Length: 7\r\n\r\n{nope!}");
    c.Write_message({{"seq", 7}, {"type", "event"}, {"event", "odd"}});
    const Json unknown = c.Request("frobnicate");
    EXPECT_FALSE(unknown.value("success", true));
    EXPECT_NE(unknown.value("message", "").find("frobnicate"), std::string::npos);
    const Json early = c.Request("stackTrace", {{"threadId", 1}});
    EXPECT_FALSE(early.value("success", true));
    EXPECT_NE(early.value("message", "").find("launch"), std::string::npos);
    const Json typed = c.Request("stepIn", Json::array({1, 2}));
    EXPECT_FALSE(typed.value("success", true));

    const std::string notes = c.Output("stderr");
    EXPECT_NE(notes.find("without Content-Length"), std::string::npos) << notes;
    EXPECT_NE(notes.find("no JSON"), std::string::npos) << notes;
    // The stray event had a seq: it got an error response of its own.
    bool answered = false;
    for (const Json& m : c.Messages()) answered |= m.value("request_seq", -1) == 7 && !m.value("success", true);
    EXPECT_TRUE(answered);

    // The session still serves, and a message cut off by the end of input
    // ends it quietly with status 0.
    EXPECT_EQ(c.Ok("threads")["threads"].size(), 1u);
    c.Write_raw("Content-Length: 100\r\n\r\n{\"seq\":");
    EXPECT_EQ(c.Wait_exit(), 0);
}

// batch_idle sets IDL with EA off at 0000: nothing ever ends the wait.
TEST(DapSession, AnEndlessIdleWaitHoldsNeitherAStepNorAPause) {
    Dap_client c;
    Launch(c, {{"stopOnEntry", true}}, Programs + "batch_idle.hex");
    c.Ok("configurationDone");
    EXPECT_EQ(c.Stopped().value("reason", ""), "entry");
    c.Ok("stepIn", {{"threadId", 1}, {"granularity", "instruction"}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "step");
    EXPECT_EQ(Register(c, "PCON"), "0x71");  // IDL still set: the chip waits
    c.Ok("continue", {{"threadId", 1}});
    c.Ok("pause", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "pause");
    c.Ok("disconnect");
    EXPECT_EQ(c.Wait_exit(), 0);
}

TEST(DapSession, EndOfInputWhileRunningEndsWithStatusZero) {
    Dap_client c;
    Launch(c, Json::object());
    c.Ok("configurationDone");
    EXPECT_EQ(c.Wait_exit(), 0);
}

}  // namespace
}  // namespace tavro::testing

namespace tavro::testing {
namespace {

// Back by instruction and by C line, back to the breakpoint passed before,
// and forward again through the recorded future to the same places.
TEST(DapSession, StepsBackAndContinuesInReverse) {
    const Demo_copy copy({"hex", "map", "rst", "cdb", "c"});
    const std::string source = copy.Path("dap_demo.c");
    Dap_client c;
    Launch(c, Json::object(), copy.Hex());
    const Json lines = c.Ok("setBreakpoints", {{"source", {{"path", source}}},
                                               {"breakpoints", {{{"line", 39}}}}})["breakpoints"];
    ASSERT_TRUE(lines[0].value("verified", false));
    const int fill_id = lines[0]["id"];
    c.Ok("configurationDone");
    Json stop = c.Stopped();
    ASSERT_EQ(stop["hitBreakpointIds"], Json::array({fill_id}));
    const std::string first_n = Value(c, "n");
    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    ASSERT_EQ(stop["hitBreakpointIds"], Json::array({fill_id}));
    const std::string second_n = Value(c, "n");
    ASSERT_NE(first_n, second_n);
    std::vector<std::string> pcs{Pc_of_top_frame(c)};
    for (int i = 0; i < 3; ++i) {
        c.Ok("stepIn", {{"threadId", 1}, {"granularity", "instruction"}});
        c.Stopped();
        pcs.push_back(Pc_of_top_frame(c));
    }

    c.Ok("stepBack", {{"threadId", 1}, {"granularity", "instruction"}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "step");
    EXPECT_EQ(Pc_of_top_frame(c), pcs[2]);
    // By line: to the start of the last line passed, one of the two before.
    c.Ok("stepBack", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "step");
    const std::string line_start = Pc_of_top_frame(c);
    EXPECT_TRUE(line_start == pcs[0] || line_start == pcs[1]) << line_start;

    c.Ok("reverseContinue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "breakpoint");
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({fill_id}));
    EXPECT_EQ(Value(c, "n"), first_n);
    // Nothing before the first call: at the oldest state kept.
    c.Ok("reverseContinue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop.value("reason", ""), "step");
    EXPECT_EQ(Pc_of_top_frame(c), "0x0000");

    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(stop["hitBreakpointIds"], Json::array({fill_id}));
    EXPECT_EQ(Value(c, "n"), first_n);
    c.Ok("continue", {{"threadId", 1}});
    stop = c.Stopped();
    EXPECT_EQ(Value(c, "n"), second_n);
    EXPECT_EQ(Pc_of_top_frame(c), pcs[0]);
    c.Ok("disconnect");
    EXPECT_EQ(c.Wait_exit(), 0);
}

}  // namespace
}  // namespace tavro::testing
