// Differential tests of qvnstat: the one-pass program against the reference
// that rescans a temporary record file per device, over thousands of
// generated logs and option sets. Every byte printed, every message and
// every exit code must agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "monlog/report_utilities.h"
#include "platform/files.h"
#include "statrpt/stat_driver.h"
#include "statrpt/stat_reference.h"
#include "testsupport/report_date.h"
#include "testsupport/test_environment.h"

namespace {

struct Outcome {
    int exitCode = 0;
    std::string out;
    std::string err;
};

template <typename Run>
Outcome Capture(Run run) {
    char* outText = nullptr;
    size_t outSize = 0;
    char* errText = nullptr;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    sortAscending = true;
    Outcome outcome;
    outcome.exitCode = run(out, err);
    sortAscending = true;
    std::fclose(out);
    std::fclose(err);
    outcome.out = testsupport::FixReportDate(std::string(outText, outSize));
    outcome.err = std::string(errText, errSize);
    std::free(outText);
    std::free(errText);
    return outcome;
}

// Runs both programs with `args`; the one-pass program keeps at most
// `tallyMemory` bytes of report text in memory, and hands its kept lines
// to the tally's thread in batches of `pipeBatch` bytes (1: the smallest,
// so that even a short log starts the thread).
void ExpectSameRun(const std::vector<std::string>& args, size_t tallyMemory, const std::string& label,
                   size_t pipeBatch = TallyPipe::kBatchSize) {
    LogFileSet referenceFiles;
    Outcome expected = Capture([&](std::FILE* out, std::FILE* err) {
        return reference::RunQvnstat(args, referenceFiles, out, err);
    });
    LogFileSet logFiles;
    Outcome actual = Capture([&](std::FILE* out, std::FILE* err) {
        return RunQvnstat(args, logFiles, out, err, tallyMemory, pipeBatch);
    });
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg.substr(0, 40);
    ASSERT_EQ(actual.exitCode, expected.exitCode) << label << shown << "\n" << expected.out;
    ASSERT_EQ(actual.out, expected.out) << label << shown;
    ASSERT_EQ(actual.err, expected.err) << label << shown;
    ASSERT_TRUE(platform::ListMatching(platform::TempDirectory() + "qvn*").empty()) << label << shown;
}

// Generates statistics logs with the faults real ones have.
class LogMaker {
public:
    explicit LogMaker(uint32_t seed) : random(seed) {}

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <typename T>
    const T& OneOf(const std::vector<T>& items) { return items[static_cast<size_t>(Pick(static_cast<int>(items.size())))]; }

    std::string Number() {
        static const std::vector<std::string> odd = {"",     "x",     "inf",   "nan",      "0x1f",  "1e3",  "-2.5e-1",
                                                     "1e999", ".5",   "5.",    "-0",       " 7",    "+3.25", "12.9",
                                                     "007",  "99999999999", "-99999999999", "1.2.3", "3e", "123456789012345678901.5",
                                                     "12345678", "123456789", "1234.567", "12345.678", "0.00", "..5", "5.5.",
                                                     "4\xb5", "9:", "/1"};
        if (Chance(15)) return OneOf(odd);
        std::string text = std::to_string(Pick(400));
        if (Chance(60)) text += "." + std::to_string(Pick(100));
        return text;
    }

    std::string Date(int32_t date) {
        if (Chance(3)) {
            static const std::vector<std::string> odd = {"", "2001-01-05", "-5", "99999999999", " 20010105", "x",
                                                         "20390105", "19691231", "+20010106"};
            return OneOf(odd);
        }
        return std::to_string(date);
    }

    // TIME: the lines of one poll share it, so the text often repeats.
    std::string Time() {
        if (!lastTime.empty() && Chance(50)) return lastTime;
        lastTime = NewTime();
        return lastTime;
    }

    std::string NewTime() {
        if (Chance(4)) {
            static const std::vector<std::string> odd = {"", "093015", "2400", "x", "-1", "9", "0060", " 930"};
            return OneOf(odd);
        }
        char text[8];
        std::snprintf(text, sizeof text, "%02d%02d", Pick(24), Pick(60));
        return text;
    }

    // A log of `lines` lines over the names given.
    std::string Log(int lines, const std::vector<std::string>& maps, const std::vector<std::string>& devices) {
        std::string log;
        int32_t date = 20010101 + Pick(20);
        for (int i = 0; i < lines; ++i) {
            if (Chance(15)) ++date;                       // the next day
            if (Chance(3)) date -= Pick(3);               // a line out of order
            if (Chance(1)) date = 20380101 + Pick(900);   // beyond the local-time range on some platforms
            std::string line = Date(date) + "\t" + Time() + "\t" + OneOf(maps) + "\t" + OneOf(devices);
            const int values = Chance(5) ? Pick(6) : 4;
            for (int v = 0; v < values; ++v) line += "\t" + Number();
            if (Chance(2)) line += "\t" + std::string(static_cast<size_t>(Pick(2100)) + 2000, 'w');  // a long line
            if (Chance(2)) line = "\t\tM\tdev\t" + std::string(kLinePieceLimit - 9 + static_cast<size_t>(Pick(3)), '5');  // about one piece
            if (Chance(2)) line.insert(static_cast<size_t>(Pick(static_cast<int>(line.size()) + 1)), 1, '\0');
            if (Chance(2)) line.insert(static_cast<size_t>(Pick(static_cast<int>(line.size()) + 1)), 1, '\r');
            if (Chance(2)) line = line.substr(0, static_cast<size_t>(Pick(static_cast<int>(line.size()) + 1)));
            if (Chance(1)) line = "no tabs here";
            if (Chance(1)) line = "1\t2\tM\td\t" + Number() + "\t" + Number() + "\t" + Number() + "\t" + Number();  // little before the numbers
            log += line;
            log += Chance(20) ? "\r\n" : "\n";
        }
        if (Chance(20) && !log.empty()) log.pop_back();  // no final line feed
        return log;
    }

    std::vector<std::string> Devices() {
        static const std::vector<std::string> names = {
            "router1", "Router1", "ROUTER1", "switch2", "server8", "sw", "core-router-03", "dev",
            "r\x01\xff", std::string(300, 'L'), std::string(255, 'L') + "x", "a b", "x%y", "Mid"};
        std::vector<std::string> chosen;
        const int count = 1 + Pick(6);
        for (int i = 0; i < count; ++i) chosen.push_back(OneOf(names));
        if (Chance(5)) chosen.push_back("");
        return chosen;
    }

    std::vector<std::string> Maps() {
        static const std::vector<std::string> names = {"Main", "main.qvm", "Branch", "Main\\Sub", "M", ""};
        std::vector<std::string> chosen;
        const int count = 1 + Pick(3);
        for (int i = 0; i < count; ++i) chosen.push_back(OneOf(names));
        return chosen;
    }

    std::vector<std::string> Options(const std::string& path) {
        static const std::vector<std::string> maps = {"-mMain", "-mmain", "-mBr", "-m(main|branch)", "-mM.*n",
                                                       "-mMain\\Sub", "-mnowhere", "-m"};
        static const std::vector<std::string> devices = {"-drouter", "-d\\d", "-d(router|switch)\\d", "-dr.*1",
                                                          "-dL{3}", "-d", "-dzzz", "-d%1"};
        static const std::vector<std::string> reports = {"-rdetail", "-rdow", "-rexport", "-rcexport"};
        std::vector<std::string> args = {"-l" + path};
        if (Chance(40)) args.push_back(OneOf(maps));
        if (Chance(40)) args.push_back(OneOf(devices));
        if (Chance(30)) args.push_back("-s" + std::to_string(20010101 + Pick(25)));
        if (Chance(30)) args.push_back("-e" + std::to_string(20010110 + Pick(25)));
        if (Chance(50)) args.push_back(Chance(50) ? "-odescend" : "-oascend");
        if (Chance(90)) args.push_back(OneOf(reports));
        if (Chance(20)) args.push_back("-tTitle");
        return args;
    }

private:
    std::mt19937 random;
    std::string lastTime;
};

// Runs the generated cases [first, first + count).
void RunGeneratedCases(int first, int count) {
    for (int c = first; c < first + count; ++c) {
        LogMaker maker(static_cast<uint32_t>(c) * 2654435761u + 17);
        const std::vector<std::string> maps = maker.Maps();
        const std::vector<std::string> devices = maker.Devices();
        const std::string log = maker.Log(maker.Pick(60), maps, devices);
        testsupport::WriteFile("st.tab", log);
        // Half the runs hold only a few kilobytes of report text in memory,
        // so the temporary file takes the rest.
        const size_t memory = maker.Chance(50) ? 0 : StatTally::kDefaultMemory;
        // Half hand their kept lines to the tally's thread in the smallest
        // batches.
        const size_t batch = c % 2 ? 1 : TallyPipe::kBatchSize;
        ExpectSameRun(maker.Options("st.tab"), memory, "case " + std::to_string(c), batch);
        if (::testing::Test::HasFatalFailure()) {
            testsupport::WriteFile("failed-case.tab", log);
            return;
        }
    }
}

// 2,400 cases in four parts, so that the parts run side by side.
TEST(StatDifferentialTest, GeneratedLogsPart1) { RunGeneratedCases(0, 600); }
TEST(StatDifferentialTest, GeneratedLogsPart2) { RunGeneratedCases(600, 600); }
TEST(StatDifferentialTest, GeneratedLogsPart3) { RunGeneratedCases(1200, 600); }
TEST(StatDifferentialTest, GeneratedLogsPart4) { RunGeneratedCases(1800, 600); }

// Many devices with many days each, in memory and through the temporary
// file: the per-device order across the file's blocks.
TEST(StatDifferentialTest, ManyDevicesAcrossTheTemporaryFile) {
    LogMaker maker(99);
    std::string log;
    for (int day = 0; day < 12; ++day) {
        for (int slot = 0; slot < 4; ++slot) {
            for (int device = 0; device < 40; ++device) {
                if (maker.Chance(10)) continue;  // devices come and go
                log += std::to_string(20010301 + day) + "\t" + maker.Time() + "\tMap" + std::to_string(device % 3) +
                       "\tdev" + std::to_string(device) + (device % 7 == 0 ? "A" : "a") + "\t" + maker.Number() + "\t" +
                       maker.Number() + "\t" + maker.Number() + "\t" + maker.Number() + "\r\n";
            }
        }
    }
    testsupport::WriteFile("st.tab", log);
    for (const char* report : {"-rdetail", "-rdow", "-rexport"}) {
        for (size_t memory : {size_t{0}, size_t{30000}, StatTally::kDefaultMemory}) {
            const size_t batch = memory == StatTally::kDefaultMemory ? TallyPipe::kBatchSize : 1;
            ExpectSameRun({"-lst.tab", report, "-mMap(0|1)", "-odescend"}, memory, report, batch);
            ExpectSameRun({"-lst.tab", report, "-ddev\\d{1}a"}, memory, report, batch);
        }
    }
}

// One device's text in blocks larger than one read of the temporary file:
// lines cut by the end of a read.
TEST(StatDifferentialTest, OneDeviceInLargeBlocks) {
    LogMaker maker(5);
    std::string log;
    for (int i = 0; i < 30000; ++i) {
        log += std::to_string(20010301 + i / 1000) + "\t" + maker.Time() + "\tMain\t" + (i % 3 ? "r1" : "R1") + "\t" +
               maker.Number() + "\t" + maker.Number() + "\t" + maker.Number() + "\t" + maker.Number() +
               std::string(static_cast<size_t>(maker.Pick(40)), ' ') + "\n";
    }
    testsupport::WriteFile("st.tab", log);
    for (const char* report : {"-rdetail", "-rexport"}) {
        ExpectSameRun({"-lst.tab", report}, 600000, report);
        ExpectSameRun({"-lst.tab", report}, 600000, report, 1);
    }
}

// The device list fills up: the run stops with the overflow message.
TEST(StatDifferentialTest, DeviceListOverflow) {
    std::string log;
    for (int i = 0; i < 200; ++i) {
        log += "20010105\t0930\tMain\t" + std::to_string(100000 + i) + std::string(93, 'x') + "\t1\t2\t3\t4\n";
    }
    testsupport::WriteFile("st.tab", log);
    for (const char* report : {"-rdetail", "-rdow", "-rexport", "-rnone"}) {
        ExpectSameRun({"-lst.tab", report}, 0, report);
        ExpectSameRun({"-lst.tab", report}, 0, report, 1);  // the thread running when the list fills
    }
}

// A temporary directory that cannot take the file fails both the same way.
TEST(StatDifferentialTest, TemporaryDirectoryMissing) {
    testsupport::WriteFile("st.tab", "20010105\t0930\tMain\tr\t1\t2\t3\t4\n");
    const std::string saved = platform::TempDirectory();
    setenv("TMPDIR", (testsupport::SandboxDir() + "/no/such/dir").c_str(), 1);
    for (const char* report : {"-rdetail", "-rdow", "-rexport"}) ExpectSameRun({"-lst.tab", report}, 0, report);
    setenv("TMPDIR", saved.c_str(), 1);
}

}  // namespace
