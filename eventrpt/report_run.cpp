// Failure text and text limits of a run.
#include "eventrpt/report_run.h"

void AppendFailure(ReportRun& run, const std::string& message) {
    run.failureText = CutText(run.failureText + message, kFailureTextLimit);
}

std::string CutText(const std::string& text, size_t limit) {
    return text.size() > limit ? text.substr(0, limit) : text;
}
