// The first and the one-pass event reports side by side.
#include "eventrpt/report_comparison.h"

#include "eventrpt/detail_report.h"
#include "eventrpt/event_log.h"
#include "eventrpt/memory_output.h"
#include "eventrpt/record_source.h"
#include "eventrpt/reference_reports.h"
#include "eventrpt/summary_report.h"
#include "monlog/report_utilities.h"

// Clock and date texts are fixed constants, so two runs built with the same arguments start out
// identical and their pages can be compared byte for byte.
ReportRun ComparisonRun(const std::string& sortMode, int32_t startDate, int32_t endDate) {
    ReportRun run;
    run.mapName = "\\Maps\\Core";
    run.reportTitle = "Core";
    run.sortMode = sortMode;
    run.startDate = startDate;
    run.endDate = endDate;
    // Must come before the next line: an end date of 0 gives an empty endText, while endDate
    // itself becomes 99999999 so that no real yyyymmdd lies past it.
    run.endText = run.endDate ? std::to_string(run.endDate) : "";
    if (run.endDate == 0) run.endDate = 99999999;
    run.startFilterActive = run.startDate != 0;
    run.firstRecordPending = true;
    run.todayText = "20010309";
    run.nowHour = 14;
    run.nowMinute = 5;
    run.reportDateText = "Fri Mar  9 14:05:00 2001\n";
    return run;
}

// `run` is taken by value, so the caller can hand the same starting run to both ways.
ReportOutcome ReferenceOutcome(ReportRun run, const std::string& log, const std::string& report,
                               const struct tm& templ) {
    ReportOutcome outcome;
    run.asOfStamp = AsOfStamp(run.endText, run.todayText, run.nowHour, run.nowMinute);
    MemoryOutput records;
    run.recordFile = records.File();
    StringRecordSource source(log);
    std::string piece;
    while (source.ReadPiece(kLogPieceLimit, piece)) reference::NormaliseLine(run, piece);
    // `records` is local and `run` is copied into the outcome below, so a pointer left here would
    // outlive its stream.
    run.recordFile = nullptr;
    outcome.records = records.Text();
    // Still the initial lone tab: no device name was indexed, so no report is written and the page
    // stays empty.
    if (run.deviceIndex == "\t") {
        outcome.normalised = 1;
    } else {
        StringRecordSource recordSource(outcome.records);
        MemoryOutput page;
        if (report == "detail") {
            reference::WriteDetailReport(run, recordSource, templ, page.File());
        } else {
            outcome.reported = reference::WriteSummaryReport(run, recordSource, templ, page.File());
        }
        outcome.page = page.Text();
    }
    outcome.run = run;
    return outcome;
}

ReportOutcome OnePassOutcome(ReportRun run, const std::string& logPath, const std::string& report,
                             const struct tm& templ, size_t budget) {
    ReportOutcome outcome;
    MemoryOutput page;
    if (report == "detail") {
        // The pass exists before normalising because it is fed while the log is read; Print may
        // only follow a result of 0.
        DetailReportPass pass(run, templ, budget);
        outcome.normalised = NormaliseLogInto(run, logPath, pass);
        // The detail Print returns true on success, turned here into the 0 or 1 that the summary
        // Print already returns.
        if (outcome.normalised == 0) outcome.reported = pass.Print(page.File()) ? 0 : 1;
    } else {
        SummaryReportPass pass(run, templ);
        outcome.normalised = NormaliseLogInto(run, logPath, pass);
        if (outcome.normalised == 0) outcome.reported = pass.Print(page.File());
    }
    outcome.page = page.Text();
    outcome.run = run;
    return outcome;
}

// `records` is left out because only the first way fills it. Differing pages and last dates give
// "page, lastDate".
std::string OutcomeDifference(const ReportOutcome& slow, const ReportOutcome& fast) {
    std::string what;
    auto check = [&what](bool same, const char* name) {
        if (!same) what += what.empty() ? name : std::string(", ") + name;
    };
    check(fast.normalised == slow.normalised, "normalised");
    check(fast.reported == slow.reported, "reported");
    check(fast.page == slow.page, "page");
    check(fast.run.devices == slow.run.devices, "devices");
    // Normalising may replace startDate with the date of the first line kept, so it is a result
    // here, not just an option.
    check(fast.run.startDate == slow.run.startDate, "startDate");
    check(fast.run.lastDate == slow.run.lastDate, "lastDate");
    check(fast.run.sawServiceRestart == slow.run.sawServiceRestart, "sawServiceRestart");
    check(fast.run.sawMapChange == slow.run.sawMapChange, "sawMapChange");
    check(fast.run.sawAcknowledge == slow.run.sawAcknowledge, "sawAcknowledge");
    check(fast.run.sawAccessLockout == slow.run.sawAccessLockout, "sawAccessLockout");
    return what;
}
