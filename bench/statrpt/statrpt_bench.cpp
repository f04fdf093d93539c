// Speed of the pattern matcher and of the statistics log filter: the work
// per log line decides how long a report over months of samples takes.
// (Whole runs against the peers: run_stats_bench.sh beside this file.)
#include <benchmark/benchmark.h>

#include <string>

#include "statrpt/pattern.h"
#include "statrpt/stat_log_reader.h"

namespace {

void BM_PatternOrdinary(benchmark::State& state) {
    const char* names[] = {"router12", "Main.qvm", "switch7", "core-router-03.example"};
    const char* patterns[] = {"router", "(router|switch)\\d{1,2}", "ma.*qvm", "\\d{2}$"};
    for (auto _ : state) {
        for (const char* name : names) {
            for (const char* pattern : patterns) benchmark::DoNotOptimize(PatternSearch(name, pattern, false, true));
        }
    }
}
BENCHMARK(BM_PatternOrdinary);

// 255-character names against 259-character patterns built to multiply
// the work of a matcher that tries every combination of alternatives.
void BM_PatternHostile(benchmark::State& state) {
    const std::string text(255, 'a');
    std::string pattern;
    switch (state.range(0)) {
    case 0:
        while (pattern.size() < 254) pattern += "(a|a)";
        pattern += "b";
        break;
    case 1:
        while (pattern.size() < 258) pattern += ".*";
        pattern += "b";
        break;
    default:
        while (pattern.size() < 259) pattern += "(.*|a)*";
        break;
    }
    pattern.resize(259);
    for (auto _ : state) benchmark::DoNotOptimize(PatternSearch(text.c_str(), pattern.c_str(), false, true));
}
BENCHMARK(BM_PatternHostile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FilterStatLine(benchmark::State& state) {
    StatRun run;
    run.mapPattern = "main";
    run.devicePattern = "(router|server)";
    run.endDate = kOpenEndDate;
    StatTally tally(StatReportKind::daily);
    StatLineFilter filter(run);
    KeptLine line;
    bool kept = false;
    const std::string lines[] = {"20010305\t0930\tMain.qvm\trouter1\t2.4\t3\t2\t0\n",
                                 "20010305\t0930\tMain.qvm\tswitch2\t1.4\t2\t1\t0\n",
                                 "20010305\t0930\tSite2.qvm\tserver8\t22.4\t26\t20\t0\n"};
    for (auto _ : state) {
        for (const std::string& text : lines) {
            benchmark::DoNotOptimize(filter.FilterStatLine(text.data(), text.size(), line, kept));
            if (kept) tally.Add(line);
        }
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_FilterStatLine);

}  // namespace
