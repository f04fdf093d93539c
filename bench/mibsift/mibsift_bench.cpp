// Times mibsift's first run over both MIB corpora (the free SNMP suite's
// modules, then the vendor's SMIv1 modules) in a scratch folder, with the
// messages kept in memory instead of printed. QVN_SHARED_MIBS may point
// elsewhere at run time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mibsift/driver.h"

namespace {

namespace fs = std::filesystem;

std::string MibsFolder() {
    const char* folder = std::getenv("QVN_SHARED_MIBS");
    return folder ? folder : QVN_SHARED_MIBS;
}

void BM_FirstRunOverBothCorpora(benchmark::State& state) {
    const std::string mibs = MibsFolder();
    if (!fs::is_directory(mibs + "/cisco-v1")) {
        state.SkipWithError("the shared MIB corpora are not there");
        return;
    }
    char pattern[] = "/tmp/mibsift-bench-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    const fs::path home = fs::current_path();
    fs::current_path(scratch);
    size_t outputBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* file : {"mib.txt", "traps.txt", "defs.txt"}) fs::remove(file);
        std::string out;
        state.ResumeTiming();
        mibsift::MibRun mib;
        mib.state.capture = &out;
        int code = mibsift::RunMibSift(mib, {"mibsift", mibs + "/netsnmp/*.txt", mibs + "/cisco-v1/*.my"});
        benchmark::DoNotOptimize(code);
        outputBytes = out.size();
    }
    state.counters["output_bytes"] = static_cast<double>(outputBytes);
    fs::current_path(home);
    fs::remove_all(scratch);
}
BENCHMARK(BM_FirstRunOverBothCorpora)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
