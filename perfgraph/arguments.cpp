// Parsing and writing the argument text of a job.
#include "perfgraph/arguments.h"

#include "perfgraph/date_range.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace {

// The -D values, by date option 1..5.
constexpr const char* kDateOptionTexts[] = {"td", "wtd", "lastw", "mtd", "lastm"};

// Also true for an empty text, so "-x" and "-x " mean the same.
bool BlanksOnly(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

// `option` comes without its minus: "x18" gives letter 'x' and value "18". Options act in text
// order, so a later one overrides an earlier one on the same field.
void ApplyOption(JobSettings& job, const std::string& option, time_t now) {
    const char letter = option.empty() ? '\0' : option[0];
    const std::string value = option.empty() ? std::string() : option.substr(1);
    switch (letter) {
    case '?':
        job.argumentMessage = kCommandLineInformation;
        break;
    case 'D':
        // The table index is added to kDateToday, so table and constants must keep the same order.
        // An unknown value matches nothing and leaves dateOption as it was.
        for (int i = 0; i < 5; ++i) {
            if (value == kDateOptionTexts[i]) job.dateOption = kDateToday + i;
        }
        // Runs even for an unknown value and sets both ends of the range, so an earlier -s or -e
        // is lost.
        ComputeDateRange(job, job.dateOption, now);
        break;
    case 'd':
        job.deviceText = CutToCapacity(value, kDeviceTextCapacity);
        job.deviceCondition = kSelectContains;
        break;
    case 'e':
        job.rangeEnd = CutToCapacity(value, kRangeDateCapacity);
        // The start stays, so "-Dlastw -e20011130" runs from last week's first day to the given
        // end.
        job.dateOption = kDateCustom;
        break;
    case 'l':
        job.dataFile = CutToCapacity(value, kDataFileCapacity);
        break;
    case 'm':
        job.mapText = CutToCapacity(value, kMapTextCapacity);
        job.mapCondition = kSelectContains;
        break;
    case 'o':
        job.sortMode = CutToCapacity(value, kSortModeCapacity);
        break;
    case 'r':
        job.reportFile = CutToCapacity(value, kReportFileCapacity);
        break;
    case 's':
        job.rangeStart = CutToCapacity(value, kRangeDateCapacity);
        job.dateOption = kDateCustom;
        break;
    case 'u':
        job.stampName = true;
        break;
    case 'x':
        // Alone: an HTML export without message boxes. With a number: that
        // export format, messages as before.
        if (BlanksOnly(value)) {
            job.exportFormat = 1;
            job.interactive = false;
        } else {
            job.exportFormat = platform::AtoI(value.c_str());
        }
        job.exitAfterRun = true;
        break;
    case 'z':
        job.zoomPercent = platform::AtoI(value.c_str());
        job.zoomIndex = ZoomIndexFromPercent(job.zoomPercent);
        break;
    default: {
        // "Invalid argument: %c"; an empty option has no letter to show.
        std::string message = kInvalidArgumentLetter;
        // Takes off the two characters of "%c"; the letter is then appended in their place.
        message.resize(message.size() - 2);
        if (letter != '\0') message += letter;
        job.argumentMessage = message;
        break;
    }
    }
}

}  // namespace

void ParseArguments(JobSettings& job, const std::string& text, time_t now) {
    job.deviceCondition = kSelectContains;
    job.exportFormat = 0;
    job.dateOption = kDateAll;
    job.stampName = false;
    if (text.empty()) return;

    // Without a line end, find_first_of gives npos and substr takes the whole text.
    std::string rest = text.substr(0, text.find_first_of("\r\n"));
    if (rest.empty() || rest[0] != '-') {
        job.argumentMessage = kInvalidArgument;
        return;
    }
    rest.erase(0, 1);
    while (!rest.empty()) {
        // A minus splits only after a blank: "-mCore-East -dsrv" gives "mCore-East" and "dsrv".
        // The first minus is already gone, so each piece starts at its letter.
        const size_t separator = rest.find(" -");
        const std::string option = rest.substr(0, separator);
        rest = separator == std::string::npos ? std::string() : rest.substr(separator + 2);
        ApplyOption(job, option, now);
    }
}

void ParseArguments(JobSettings& job, const std::string& text) {
    ParseArguments(job, text, platform::Now());
}

std::string FormatArguments(const JobSettings& job) {
    std::string args;
    auto add = [&args](const std::string& item) { args += item + " "; };
    if (!job.dataFile.empty()) add("-l" + job.dataFile);
    if (!job.sortMode.empty()) add("-o" + job.sortMode);
    if (!job.reportFile.empty()) add("-r" + job.reportFile);
    // All dates, and a custom period with both dates empty, write no date option.
    if (job.dateOption >= kDateToday && job.dateOption <= kDateLastMonth) {
        add(std::string("-D") + kDateOptionTexts[job.dateOption - kDateToday]);
    } else if (job.dateOption == kDateCustom) {
        if (!job.rangeStart.empty()) add("-s" + job.rangeStart);
        if (!job.rangeEnd.empty()) add("-e" + job.rangeEnd);
    }
    // The zoom is left out of an export's text, so it does not survive being written and read
    // back.
    if (job.exportFormat > 0) {
        add(platform::Format("-x%d", job.exportFormat));
    } else {
        add(platform::Format("-z%d", job.zoomPercent));
    }
    if (job.stampName && !job.mailDestination) add("-u");
    // Left in place, the last blank would become part of the final option's value when the text is
    // parsed.
    if (!args.empty()) args.pop_back();
    return args;
}
