// What the trace, the profile, the coverage and the interrupt timing show of the real image:
// sys_init's writes in the order its source makes them, a tick from request to clear, a call
// graph whose total is the run's instructions, and the lines sys_init covers.
#include "front/files/debug_lines.hpp"
#include "front/instruments/coverage.hpp"
#include "front/instruments/profile.hpp"
#include "front/instruments/run_stats.hpp"
#include "front/instruments/trace.hpp"
#include "harness/board_fixture.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace boardtest;

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool is_register(const std::string& name) {
    for (const emu::fw::SpecialRegister& r : emu::fw::kSpecialRegisters)
        if (r.name == name) return true;
    return false;
}

// The body of the function whose definition starts with `head` in `source`.
std::string body_of(const std::string& source, const std::string& head) {
    const std::size_t start = source.find(head);
    if (start == std::string::npos) return {};
    std::size_t i = source.find('{', start);
    const std::size_t open = i;
    for (int depth = 0; i < source.size(); ++i) {
        if (source[i] == '{') ++depth;
        if (source[i] == '}' && --depth == 0) break;
    }
    return source.substr(open + 1, i - open - 1);
}

// The registers sys_init writes, in the order its source writes them: its own assignments, and
// port_init's once for each of its passes, where sys_init calls it.
std::vector<std::string> sys_init_writes_in_the_source() {
    const std::string source = read_text(std::string(KIOSK_FIRMWARE_DIR) + "/BSP/src/system.cpp");
    const std::string port_init = body_of(source, "static void port_init(void)");
    std::smatch passes_match;
    EXPECT_TRUE(std::regex_search(port_init, passes_match, std::regex(R"(passes\[(\d+)\])"))) << "port_init's passes";
    const int passes = passes_match.empty() ? 1 : std::stoi(passes_match[1]);
    const std::regex assignment(R"(\b([A-Z][A-Z0-9_]*)\s*=[^=])"), call(R"(\b(\w+)\s*\(\s*\)\s*;)");
    const auto assignments = [&](const std::string& code) {
        std::vector<std::string> names;
        for (auto it = std::sregex_iterator(code.begin(), code.end(), assignment); it != std::sregex_iterator(); ++it)
            if (is_register((*it)[1])) names.push_back((*it)[1]);
        return names;
    };
    std::vector<std::string> writes;
    for (const std::string& statement : lines_of(body_of(source, "extern \"C\" void sys_init(void)"))) {
        std::smatch m;
        if (std::regex_search(statement, m, call) && m[1] == "port_init") {
            for (int p = 0; p < passes; ++p)
                for (const std::string& name : assignments(port_init)) writes.push_back(name);
        } else {
            for (const std::string& name : assignments(statement)) writes.push_back(name);
        }
    }
    return writes;
}

class TraceProfileCoverageTest : public BoardTest {
protected:
    void SetUp() override {}
    std::string temporary(const std::string& name) {
        const std::string dir = ::testing::TempDir();
        return dir + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." + name;
    }
};

TEST_F(TraceProfileCoverageTest, TheBootsTraceShowsSysInitsWritesInTheOrderOfItsSource) {
    start(true);
    const std::string path = temporary("trace");
    emu::Trace trace(path, {});
    trace.attach(*board);
    board->observe(&trace);
    run_for(50 * emu::kTicksPerMs);
    trace.close();
    // "   0.000027000 0c104890  sys_init+0x1c   W32 WDT.WTCON   0x00000000  ..."
    const std::regex write(R"(^\s*\d+\.\d{9} [0-9a-f]{8}  sys_init(\+0x[0-9a-f]+)?\s+W32 \w+\.(\w+)\s+0x[0-9a-f]{8})");
    std::vector<std::string> traced;
    for (const std::string& line : lines_of(read_text(path))) {
        std::smatch m;
        if (std::regex_search(line, m, write)) traced.push_back(m[2]);
    }
    const std::vector<std::string> expected = sys_init_writes_in_the_source();
    ASSERT_GE(expected.size(), 14u + 2 * 21u) << "the source's writes were not found";
    EXPECT_EQ(traced, expected);
}

TEST_F(TraceProfileCoverageTest, ATickIsTracedFromItsRequestToItsClearAndTheReturn) {
    start(true);
    const std::string path = temporary("trace");
    emu::Trace trace(path, {"intc"});
    trace.attach(*board);
    board->observe(&trace);
    run_for(1500 * emu::kTicksPerMs);
    trace.close();
    const std::vector<std::regex> steps = {
        std::regex(R"(IRQ TICK requested$)"),
        std::regex(R"(EXC irq TICK -> [0-9a-f]{8} isr_tick, from svc$)"),
        std::regex(R"(^\s*\S+ [0-9a-f]{8}  isr_tick\+0x[0-9a-f]+\s+W32 INTC\.I_ISPC\s+0x00100000  TICK$)"),
        std::regex(R"(IRQ TICK cleared$)"),
        std::regex(R"(MOD irq -> svc$)"),
    };
    std::size_t step = 0;
    for (const std::string& line : lines_of(read_text(path))) {
        if (step < steps.size() && std::regex_search(line, steps[step])) ++step;
        EXPECT_EQ(line.find("IOPORT"), std::string::npos) << "a block left out is traced: " << line;
    }
    EXPECT_EQ(step, steps.size()) << "the tick's trace stops before: " << (step < steps.size() ? step : 0);
}

// Both starts: booting its flash, the boot program's code (in the flash, and its loader in
// SDRAM) is profiled by its own names, and a call from the flash is a call.
TEST_F(TraceProfileCoverageTest, TheProfileAddsUpToTheRunsInstructionsWithHandlersAsRoots) {
    for (const bool flash : {false, true}) {
        SCOPED_TRACE(flash ? "booting the flash" : "started at main");
        if (flash) start_at_reset();
        else start(true);
        const emu::DebugLines lines = emu::DebugLines::read(image_dir() + "/kiosk.elf");
        emu::Profile profile(*image, lines, "kiosk.elf");
        profile.attach(*board);
        board->observe(&profile);
        run_for((flash ? 4500 : 2500) * emu::kTicksPerMs);
        ASSERT_GT(board->irq_timing.records()[emu::source::kTick].count, 0u) << "no tick was served";
        const std::string path = temporary(flash ? "flash.callgrind" : "callgrind");
        profile.write(path);

        // Names by their compressed ids, the cost lines per function and who calls whom.
        std::map<std::string, std::string> names;
        std::uint64_t self = 0, totals = 0;
        std::string function;
        std::set<std::pair<std::string, std::string>> calls;
        std::map<std::pair<std::string, std::string>, std::uint64_t> call_counts;
        std::map<std::string, std::uint64_t> own, called_inclusive, calling_inclusive;  // by function
        bool after_calls = false;
        const std::regex named(R"(^c?fn=\((\d+)\)(?: (.*))?$)"), cost(R"(^(\d+) (\d+) (\d+)$)"),
            count(R"(^calls=(\d+) )");
        std::string callee;
        std::uint64_t pending_count = 0;
        for (const std::string& line : lines_of(read_text(path))) {
            std::smatch m;
            if (std::regex_match(line, m, named)) {
                if (m[2].matched) names[m[1]] = m[2];
                (line[0] == 'c' ? callee : function) = names[m[1]];
            } else if (std::regex_search(line, m, count)) {
                pending_count = std::stoull(m[1]);
                after_calls = true;
            } else if (std::regex_match(line, m, cost)) {
                if (after_calls) {
                    calls.insert({function, callee});
                    call_counts[{function, callee}] += pending_count;
                    called_inclusive[callee] += std::stoull(m[2]);
                    calling_inclusive[function] += std::stoull(m[2]);
                    after_calls = false;
                } else {
                    self += std::stoull(m[2]);
                    own[function] += std::stoull(m[2]);
                }
            } else if (line.rfind("totals: ", 0) == 0) {
                totals = std::stoull(line.substr(8));
            }
        }
        EXPECT_EQ(totals, board->cpu.instructions());
        EXPECT_EQ(self, board->cpu.instructions()) << "the functions' own costs do not add up to the run";
        EXPECT_EQ(call_counts[std::make_pair(std::string("main"), std::string("sys_init"))], 1u);
        EXPECT_TRUE(calls.count(std::make_pair(std::string("iis_playwawFile"), std::string("iis_play"))));
        // Booting the flash, the boot program's dispatcher jumps to it, in the handler's own root.
        for (const auto& [caller, called] : calls)
            if (!flash || caller != "jump_through_r1") {
                EXPECT_NE(called, "isr_tick") << caller << " calls the tick's handler";
            }
        // What a call cost is what its function and its callees ran: not the ticks that came while it
        // ran (iis_play, the longest, is interrupted by every tick of the speech).
        ASSERT_GT(own["isr_tick"], 0u);
        for (const auto& [name, inclusive] : called_inclusive)
            EXPECT_EQ(inclusive, own[name] + calling_inclusive[name]) << name;
        // callgrind_annotate's inclusive cost of a function is its own and its calls': none is more
        // than the whole run, and all the code run is named.
        for (const auto& [name, cost] : own) {
            EXPECT_LE(cost + calling_inclusive[name], totals) << name;
            EXPECT_NE(name.rfind("0x", 0), 0u) << "code profiled by its address, not its name";
        }
        EXPECT_EQ(profile.instructions(), board->cpu.instructions());
        if (flash) {
            EXPECT_EQ(calling_inclusive["boot_uart_init"], 0u) << "boot_uart_init calls nothing";
            EXPECT_EQ(call_counts[std::make_pair(std::string("reset"), std::string("boot_uart_init"))], 1u);
            EXPECT_EQ(call_counts[std::make_pair(std::string("reset"), std::string("boot_load"))], 1u);
            EXPECT_EQ(call_counts[std::make_pair(std::string("reset"), std::string("main"))], 1u);
            EXPECT_GT(own["source_entry"], 0u) << "the boot program's interrupt entry is named by its label";
        }
        if (flash) continue;

        if (std::system("command -v callgrind_annotate > /dev/null") != 0)
            GTEST_SKIP() << "callgrind_annotate is missing (valgrind)";
        std::FILE* annotate = popen(("callgrind_annotate --auto=no " + path + " 2>&1").c_str(), "r");
        ASSERT_NE(annotate, nullptr);
        std::string output;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, annotate)) output += buffer;
        EXPECT_EQ(pclose(annotate), 0) << output;
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(output, m, std::regex(R"(([\d,]+) \(100\.0%\)\s+[\d,]+ \(100\.0%\)\s+PROGRAM TOTALS)")))
            << output;
        EXPECT_EQ(std::regex_replace(m[1].str(), std::regex(","), ""), std::to_string(board->cpu.instructions()));
    }
}

TEST_F(TraceProfileCoverageTest, CoverageOfSysInitMarksItsLinesAndTheRegistersItWrites) {
    start(false);
    const emu::DebugLines lines = emu::DebugLines::read(image_dir() + "/kiosk.elf");
    emu::CoverageRecorder recorder(lines);
    recorder.attach(*board);
    board->observe(&recorder);
    call("sys_init");
    const emu::CoverageData data = recorder.data();

    const std::string system =
        std::filesystem::path(std::string(KIOSK_FIRMWARE_DIR) + "/BSP/src/system.cpp").lexically_normal();
    ASSERT_TRUE(data.files.count(system)) << "no coverage of " << system;
    const emu::CoverageData::File& file = data.files.at(system);
    const std::vector<std::string> source = lines_of(read_text(system));
    const auto line_of = [&](const std::string& text) {
        for (unsigned n = 0; n < source.size(); ++n)
            if (source[n].find(text) != std::string::npos) return n + 1;
        ADD_FAILURE() << "system.cpp has no line with " << text;
        return 0u;
    };
    const struct {
        const char* text;
        bool ran;
    } cases[] = {
        {"WTCON = 0;", true},
        {"INTCON = 1;", true},
        {"SPUCR = p.spucr;", true},
        {"SEGS = 0x70;", false},
        {"heap_base = reinterpret_cast<void *>(p + nbytes);", false},
    };
    for (const auto& c : cases) {
        const unsigned n = line_of(c.text);
        ASSERT_TRUE(file.lines.count(n)) << c.text << ": line " << n << " has no code";
        EXPECT_EQ(file.lines.at(n) != 0, c.ran) << c.text;
    }
    EXPECT_EQ(file.functions.at("sys_init").hits, 1u);
    EXPECT_EQ(file.functions.at("sys_init").line, line_of("extern \"C\" void sys_init(void) {"));
    EXPECT_EQ(file.functions.at("getmem").hits, 0u);
    // port_init has no copy of its own: the compiler inlined it into sys_init, where it ran.
    ASSERT_TRUE(file.functions.count("port_init")) << "a function inlined everywhere is left out";
    EXPECT_EQ(file.functions.at("port_init").hits, 1u);
    EXPECT_EQ(file.functions.at("port_init").line, line_of("static void port_init(void) {"));
    EXPECT_FALSE(data.files.count("/usr/lib/gcc")) << "only the image's own sources are covered";
    for (const auto& [path, f] : data.files) EXPECT_EQ(path.find(KIOSK_FIRMWARE_DIR), 0u) << path;

    EXPECT_EQ(data.registers.at("WDT").at("WTCON")[1], 1u) << "sys_init writes WTCON once";
    EXPECT_EQ(data.registers.at("IOPORT").at("PCONC")[1], 2u) << "port_init's two passes";
    const auto untouched = data.registers.at("INTC").at("I_CSLV");
    EXPECT_EQ(untouched[0] + untouched[1], 0u);

    // Written and read back, and merged with itself: every count doubles.
    const std::string path = temporary("info");
    data.write(path);
    emu::CoverageData twice = emu::CoverageData::read(path);
    twice.merge(emu::CoverageData::read(path));
    EXPECT_EQ(twice.files.at(system).lines.at(line_of("WTCON = 0;")), 2 * file.lines.at(line_of("WTCON = 0;")));
    EXPECT_EQ(twice.files.at(system).functions.at("sys_init").hits, 2u);
    EXPECT_EQ(twice.registers.at("IOPORT").at("PCONC")[1], 4u);
}

TEST_F(TraceProfileCoverageTest, TheTicksTimingIsInTheStatistics) {
    start(true);
    run_for(3500 * emu::kTicksPerMs);
    const nlohmann::json tick = emu::board_stats(*board)["irq"]["TICK"];
    ASSERT_GE(tick["count"].get<int>(), 2) << tick.dump();
    for (const char* what : {"handler_cycles", "latency_cycles"}) {
        const nlohmann::json& d = tick[what];
        EXPECT_LE(d["min"], d["median"]) << what;
        EXPECT_LE(d["median"], d["p99"]) << what;
        EXPECT_LE(d["p99"], d["max"]) << what;
    }
    // Four cycles an instruction: the longest handler in cycles is the longest in instructions.
    EXPECT_EQ(tick["handler_cycles"]["max"].get<std::uint64_t>(), 4 * tick["max_instructions"].get<std::uint64_t>());
    // The tick is never held off here: it is served within the block that was running.
    EXPECT_LT(tick["latency_cycles"]["max"].get<std::uint64_t>(), 4u * 64);
}

TEST(IrqDistribution, EachFigureIsAValueThatOccurredByNearestRank) {
    const struct {
        std::map<std::uint64_t, std::uint64_t> counts;
        std::uint64_t min, median, p99, max;
    } cases[] = {
        {{{7, 1}}, 7, 7, 7, 7},
        {{{10, 1}, {20, 1}}, 10, 10, 20, 20},       // the median of two is the lower
        {{{10, 99}, {1000, 1}}, 10, 10, 10, 1000},  // one slow service in 100 is past the 99th
        {{{10, 98}, {1000, 2}}, 10, 10, 1000, 1000},
        {{{3, 1}, {10, 50}, {500, 1}}, 3, 10, 500, 500},  // under 100 services the 99th is the slowest
    };
    for (const auto& c : cases) {
        const nlohmann::json d = emu::distribution(c.counts);
        EXPECT_EQ(d["min"], c.min) << d.dump();
        EXPECT_EQ(d["median"], c.median) << d.dump();
        EXPECT_EQ(d["p99"], c.p99) << d.dump();
        EXPECT_EQ(d["max"], c.max) << d.dump();
    }
    EXPECT_TRUE(emu::distribution({}).is_null());
}

}  // namespace
