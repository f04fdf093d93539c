// Tests of the tally pipe: a tally fed through the pipe, its thread
// running, ends as the same tally fed line by line, for every report; and
// a pipe given up halfway stops cleanly.
#include "statrpt/tally_pipe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "statrpt/stat_log_reader.h"

namespace {

// Lines of many devices and rests of every length a piece can have, long
// device names, and lines the filter drops.
std::vector<std::string> MakeLines(uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    for (size_t i = 0; i < count; ++i) {
        const unsigned device = random() % 150;
        std::string name = "dev" + std::to_string(device);
        if (device % 17 == 0) name += std::string(300, static_cast<char>('a' + device % 26));  // past the name limit
        if (device % 5 == 0 && random() % 2) name[0] = 'D';  // case variants share a group
        std::string rest;
        switch (random() % 4) {
        case 0: rest = std::to_string(random() % 1000) + "." + std::to_string(random() % 100); break;
        case 1: rest = std::string(random() % 2000, '7'); break;  // up to a whole piece
        case 2: rest = "x\ty"; break;
        default: break;
        }
        rest += "\t" + std::to_string(random() % 500) + "\t" + std::to_string(random() % 50) + "\t0";
        const std::string map = random() % 9 == 0 ? "Other" : "Main";
        std::string line = std::to_string(20010301 + i / 400) + "\t" + std::to_string(1000 + i % 400) + "\t" + map +
                           "\t" + name + "\t" + rest;
        if (line.size() > kLinePieceLimit) line.resize(kLinePieceLimit);
        lines.push_back(line + "\n");
    }
    return lines;
}

// Everything the tally gives back once the pass is over.
std::string Report(StatTally& tally) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::vector<bool> printed(tally.DeviceCount());
    for (uint32_t device = 0; device < tally.DeviceCount(); ++device) {
        const uint32_t group = tally.GroupOfDevice(device);
        if (printed[group]) continue;
        printed[group] = true;
        switch (tally.Kind()) {
        case StatReportKind::daily: tally.WriteDailyLines(group, out); break;
        case StatReportKind::weekday: std::fputs(tally.WeekdayLines(group).c_str(), out); break;
        case StatReportKind::exportLines: tally.WriteExportLines(group, out); break;
        case StatReportKind::none: break;
        }
    }
    std::fclose(out);
    std::string report(text, size);
    std::free(text);
    for (uint32_t device = 0; device < tally.DeviceCount(); ++device) {
        report += " " + std::to_string(tally.GroupOfDevice(device));
    }
    return report;
}

StatRun MainRun() {
    StatRun run;
    run.mapPattern = "Main";
    run.endDate = kOpenEndDate;
    return run;
}

TEST(TallyPipeTest, TalliesWhatTheLinesGiveDirectly) {
    const std::vector<std::string> lines = MakeLines(3, 6000);
    for (StatReportKind kind : {StatReportKind::daily, StatReportKind::weekday, StatReportKind::exportLines}) {
        // Through the pipe in small batches and a small memory (the thread
        // writes the temporary file too), and in default batches that a
        // short pass never fills. The two tallies take their lines side by
        // side, which shows any state they share.
        for (size_t batch : {size_t{1}, TallyPipe::kBatchSize}) {
            const size_t count = batch == 1 ? lines.size() : 400;
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " batch " + std::to_string(batch));
            StatRun directRun = MainRun();
            StatRun pipedRun = MainRun();
            StatTally direct(kind, 16384);
            StatTally piped(kind, 16384);
            direct.UseFile(std::tmpfile());
            piped.UseFile(std::tmpfile());
            StatLineFilter directFilter(directRun);
            StatLineFilter pipedFilter(pipedRun);
            TallyPipe pipe(piped, batch);
            for (size_t i = 0; i < count; ++i) {
                const std::string& text = lines[i];
                KeptLine line;
                bool kept = false;
                ASSERT_EQ(directFilter.FilterStatLine(text.data(), text.size(), line, kept), 0);
                if (kept) direct.Add(line);
                ASSERT_EQ(pipedFilter.FilterStatLine(text.data(), text.size(), line, kept), 0);
                if (kept) pipe.Add(line);
            }
            pipe.Finish();
            EXPECT_EQ(pipe.Threaded(), batch == 1);
            ASSERT_FALSE(piped.WriteFailed());
            EXPECT_EQ(Report(piped), Report(direct));
        }
    }
}

// A pass that stops halfway (a full device list) leaves the pipe with its
// thread busy: it stops without tallying the rest, and without hanging.
TEST(TallyPipeTest, GivenUpHalfwayStops) {
    const std::vector<std::string> lines = MakeLines(4, 3000);
    StatRun run = MainRun();
    StatTally tally(StatReportKind::exportLines);
    {
        StatLineFilter filter(run);
        TallyPipe pipe(tally, 1);
        for (const std::string& text : lines) {
            KeptLine line;
            bool kept = false;
            ASSERT_EQ(filter.FilterStatLine(text.data(), text.size(), line, kept), 0);
            if (kept) pipe.Add(line);
        }
        EXPECT_TRUE(pipe.Threaded());
    }
    EXPECT_LE(tally.DeviceCount(), run.deviceNames.size());
}

}  // namespace
