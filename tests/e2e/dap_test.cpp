// tavro --dap driven as an editor drives it: the real executable over
// pipes, on dap_demo (SDCC with --debug; build command in programs/build.sh).
// dap_demo's main calls fill(&origin, i) for i = 1..5 from the LCALL at 0127
// (i in R7), fill starts at 00A2, the loop's results go to buffer[1..5] in
// XDATA, "OK\r\n" goes out on the serial port, and a recursion without end
// begins once trigger (IRAM 0F) is non-zero.
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dap/encoding.h"
#include "e2e/dap_client.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;

const std::string Demo = std::string(TAVRO_SOURCE_DIR) + "/tests/e2e/programs/dap_demo.hex";

std::string Pc_of_top_frame(Dap_client& c) {
    const Json trace = c.Ok("stackTrace", {{"threadId", 1}});
    return trace["stackFrames"][0].value("instructionPointerReference", "");
}

std::string Register(Dap_client& c, const std::string& name) {
    return c.Ok("evaluate", {{"expression", name}, {"context", "watch"}}).value("result", "");
}

void Launch(Dap_client& c, Json arguments) {
    c.Ok("initialize", {{"adapterID", "tavro"}, {"linesStartAt1", true}});
    arguments["program"] = Demo;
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
          "supportsSteppingGranularity", "supportsInstructionBreakpoints", "supportsTerminateRequest"}) {
        EXPECT_EQ(caps.value(name, false), true) << name;
    }
    EXPECT_EQ(c.Wait_exit(), 0);
}

TEST(DapSession, BreaksStepsInspectsAndEndsAtAReport) {
    Dap_client c;
    Launch(c, {{"stopOnEntry", true}});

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

    // Run on: the serial output arrives, the loop waits for trigger; pause.
    c.Ok("setInstructionBreakpoints", {{"breakpoints", Json::array()}});
    c.Ok("continue", {{"threadId", 1}});
    ASSERT_TRUE(c.Wait_for([&](const Json&) { return c.Output("stdout") == "OK\r\n"; }));
    c.Ok("pause", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "pause");

    // trigger = 1 starts the recursion: the stack overflow is an exception stop.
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

TEST(DapSession, SerialInputFromAFileAndTerminate) {
    // A byte for the receiver changes nothing in dap_demo; it only must not
    // stop the run, and terminate must end the program with its events.
    const fs::path dir = fs::temp_directory_path() / ("tavro-dap-" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        std::FILE* f = std::fopen((dir / "in.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("X", f);
        std::fclose(f);
    }
    Dap_client c;
    Launch(c, {{"serialIn", "in.txt"}, {"cwd", dir.string()}, {"chip", "8052"}, {"freq", 11.0592}});
    c.Ok("configurationDone");
    ASSERT_TRUE(c.Wait_for([&](const Json&) { return c.Output("stdout") == "OK\r\n"; }));
    c.Ok("pause", {{"threadId", 1}});
    EXPECT_EQ(c.Stopped().value("reason", ""), "pause");
    // The receiver took the byte: SBUF holds it.
    EXPECT_EQ(Register(c, "SBUF"), "0x58");
    EXPECT_EQ(c.Ok("threads")["threads"][0].value("name", ""), "8052");
    c.Ok("terminate");
    EXPECT_FALSE(c.Event("exited").is_null());
    EXPECT_FALSE(c.Event("terminated").is_null());
    c.Ok("disconnect");
    EXPECT_EQ(c.Wait_exit(), 0);
    fs::remove_all(dir);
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
                      Bad_launch{"ProgramNotAString", {{"program", 5}}, "must be a string"}),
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

TEST(DapSession, EndOfInputWhileRunningEndsWithStatusZero) {
    Dap_client c;
    Launch(c, Json::object());
    c.Ok("configurationDone");
    EXPECT_EQ(c.Wait_exit(), 0);
}

}  // namespace
}  // namespace tavro::testing
