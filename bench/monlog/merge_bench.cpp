// Times the merge of four simulated weeks of statistics files (the largest
// log), for maps of 50 and 500 devices: about 16 and 160 MB of weekly files.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "monlog/log_file_set.h"
#include "platform/files.h"
#include "tools/qvnsim/simulator.h"

namespace {

// One scratch folder for the run, with one simulated log per device count.
class Scratch {
public:
    Scratch() {
        std::string pattern = platform::TempDirectory() + "qvnbench-XXXXXX";
        if (mkdtemp(pattern.data())) root_ = pattern + "/";
    }
    ~Scratch() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    // The folder of four weeks of simulated logs for `devices` devices.
    std::string Logs(int devices) {
        auto found = made_.find(devices);
        if (found != made_.end()) return found->second;
        qvnsim::SimOptions options;
        options.directory = root_ + "logs" + std::to_string(devices) + "/";
        options.weeks = 4;
        options.devicesPerMap = devices;
        options.outageRate = 0.002;
        options.writeEvents = false;
        std::string error;
        if (qvnsim::WriteSimulatedLogs(options, error) != 0) return {};
        made_[devices] = options.directory;
        return options.directory;
    }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::map<int, std::string> made_;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

void BM_MergeRange(benchmark::State& state) {
    std::string logs = TheScratch().Logs(static_cast<int>(state.range(0)));
    if (logs.empty()) {
        state.SkipWithError("could not write the simulated logs");
        return;
    }
    std::string merged = TheScratch().Root() + "qvnstatdata.tab";
    int64_t bytes = 0;
    for (auto _ : state) {
        LogFileSet set;
        std::string path = set.MergeRange(merged.c_str(), "ST", logs.c_str(), "20010304",
                                          "20010331");
        benchmark::DoNotOptimize(path);
        bytes += static_cast<int64_t>(std::filesystem::file_size(merged));
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MergeRange)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
