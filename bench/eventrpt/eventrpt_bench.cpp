// Normalising an event log and printing the detail report and the downtime
// summary, for logs of a given number of devices and days.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "eventrpt/detail_report.h"
#include "eventrpt/event_log.h"
#include "eventrpt/record_source.h"
#include "eventrpt/summary_report.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace {
// A log of `days` days in which each of `devices` devices goes down and up
// four times a day and has one service outage a day.
std::string MakeLog(int devices, int days) {
    std::string log;
    for (int day = 0; day < days; ++day) {
        // Months of 28 days keep every date valid: day 30 gives 20010301 + 2 + 100 = 20010403. Up
        // to 280 days the dates stay within the year.
        long date = 20010301 + day % 28 + (day / 28) * 100;
        for (int d = 0; d < devices; ++d) {
            std::string device = "device" + std::to_string(d);
            // Hours 1, 7, 13 and 19; each DOWN at hh0000 is ended by an UP at hh2000, so every
            // outage lasts 20 minutes.
            for (int hour = 1; hour < 24; hour += 6) {
                log += platform::Format("%ld\t%02d0000\tMain.qvm\tDOWN\t%s\t10.0.0.1\tNo response\n",
                                        date, hour, device.c_str());
                log += platform::Format(
                    "%ld\t%02d2000\tMain.qvm\tUP\t%s\t10.0.0.1\tResponding again, missed 4\n", date,
                    hour, device.c_str());
            }
            log += platform::Format("%ld\t030000\tMain.qvm\tSVCDOWN\t%s\t10.0.0.1\tWeb\tdown\n", date,
                                    device.c_str());
            log += platform::Format("%ld\t031000\tMain.qvm\tSVCUP\t%s\t10.0.0.1\tWeb\tmissed 2\n",
                                    date, device.c_str());
        }
    }
    return log;
}

// Gives the run state that normalising leaves behind; the records themselves go to a temporary
// file that is dropped on close.
ReportRun NormalisedRun(const std::string& log) {
    ReportRun run;
    run.mapName = run.reportTitle = "Main.qvm";
    run.endDate = 99999999;
    run.firstRecordPending = true;
    std::FILE* records = std::tmpfile();
    run.recordFile = records;
    StringRecordSource source(log);
    std::string piece;
    while (source.ReadPiece(kLogPieceLimit, piece)) NormaliseLine(run, piece);
    // The run is returned by value, so it must not carry a pointer to the file closed next.
    run.recordFile = nullptr;
    std::fclose(records);
    return run;
}

// Normalises the log again, this time into a memory stream, so that the report benchmarks can read
// the records without a file.
std::string RecordsOf(const std::string& log) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* records = open_memstream(&text, &size);
    ReportRun run;
    run.mapName = "Main.qvm";
    run.endDate = 99999999;
    run.recordFile = records;
    StringRecordSource source(log);
    std::string piece;
    while (source.ReadPiece(kLogPieceLimit, piece)) NormaliseLine(run, piece);
    // Closing the stream brings text and size up to date, so it must come before the copy below.
    // The buffer stays the caller's to free.
    std::fclose(records);
    std::string result(text, size);
    std::free(text);
    return result;
}

// The log is built before the timed loop; each iteration pays for a fresh run and its temporary
// file as well as for the normalising.
void BM_Normalise(benchmark::State& state) {
    std::string log = MakeLog(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(NormalisedRun(log).devices.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
}

template <bool summary>
void BM_Report(benchmark::State& state) {
    std::string log = MakeLog(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    ReportRun run = NormalisedRun(log);
    run.reportDateText = "Mon Mar 12 08:00:00 2001\n";
    run.asOfStamp = "200103312359";
    // One source serves every iteration; the detail report rewinds it before reading.
    StringRecordSource records(RecordsOf(log));
    struct tm templ = platform::LocalTime(platform::Now());
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        if (summary) {
            WriteSummaryReport(run, records, templ, out);
        } else {
            WriteDetailReport(run, records, templ, out);
        }
    }
    std::fclose(out);
}
}  // namespace

// Arguments are devices, then days. A device writes ten lines a day, so the logs have 5,600 and
// 14,000 lines.
BENCHMARK(BM_Normalise)->Args({20, 28})->Args({50, 28});
BENCHMARK(BM_Report<false>)->Name("BM_DetailReport")->Args({20, 28})->Args({50, 28});
BENCHMARK(BM_Report<true>)->Name("BM_SummaryReport")->Args({20, 28})->Args({50, 28});
