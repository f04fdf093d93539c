// The weekly log merge: gathering of a set's files, the disk-room check
// and the block copy into the merged file.
#include "monlog/log_file_set.h"

#include <climits>
#include <cstring>
#include <vector>

#include "monlog/append_in_progress.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/text.h"

bool interactiveErrors = false;

namespace {

// Caption of the application's own boxes: the program's file name.
std::string ApplicationName() {
    std::string path = platform::ModuleFileName();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ListingPattern(const std::string& directory, const std::string& prefix) {
    return directory + prefix + "*.tab";
}

// A weekly date field: the number from the leading digits of the `count`
// characters at `offset`, 0 when the text is shorter.
int32_t DatePiece(const char* text, size_t length, size_t offset, size_t count) {
    if (offset >= length) return 0;
    return platform::AtoLN(text + offset, count);
}

// Copies `source` from its position to its end onto `output`; when the
// copy ends inside a line its writer is still appending, copies on until
// it ends with a whole line (or the rounds run out).
void CopyWholeLines(platform::File& output, platform::File& source) {
    uint64_t copied = output.CopyFrom(source, kMergeBlockBytes);
    for (int round = 0; round < kAppendRounds && copied > 0; ++round) {
        uint64_t end = source.Position();
        char last = '\n';
        if (end == 0 || source.ReadAt(end - 1, &last, 1) != 1) break;
        auto length = [&source]() -> int64_t {
            try {
                return static_cast<int64_t>(source.Length());
            } catch (const platform::FileError&) {
                return -1;
            }
        };
        if (!AppendInProgress(end, last, length)) break;
        copied = output.CopyFrom(source, kMergeBlockBytes);
    }
}

std::string FailedText(const char* what, const std::string& path) {
    return platform::Format("Failed to %s %s\n", what, path.c_str());
}

}  // namespace

std::string WeeklyFileName(const std::string& directory, const std::string& prefix, int year,
                           int month, int day) {
    return platform::Format("%s%s-%d-%02d-%02d.tab", directory.c_str(), prefix.c_str(), year,
                            month, day);
}

std::string RangeBound(const std::string& directory, const std::string& prefix, time_t t) {
    struct tm fields = platform::LocalTime(t);
    return WeeklyFileName(directory, prefix, fields.tm_year + 1900, fields.tm_mon + 1,
                          fields.tm_mday);
}

bool DiskIsFull(int64_t totalKb, int32_t freeKb) {
    if (freeKb < 0) return false;
    return 2 * totalKb > static_cast<int64_t>(freeKb);
}

int32_t KilobytesFromBytes(int64_t bytes) {
    if (bytes < 0) return -1;
    int64_t kb = bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
    return kb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kb);
}

LogFileSet::~LogFileSet() { CloseAll(); }

std::string LogFileSet::MergeRange(const char* outputName, const char* prefix,
                                   const char* directory, const char* startText,
                                   const char* endText) {
    if (!startText || !endText) return {};
    auto localMidnight = [](const char* text) {
        size_t length = std::strlen(text);
        struct tm fields {};
        fields.tm_year = DatePiece(text, length, 0, 4) - 1900;
        fields.tm_mon = DatePiece(text, length, 4, 2) - 1;
        // The day is the last two characters, whatever the text's length.
        fields.tm_mday = DatePiece(text, length, length >= 2 ? length - 2 : 0, 2);
        fields.tm_isdst = 0;  // standard time: no daylight-saving shift asked for
        return platform::MakeLocalTime(fields);
    };
    time_t start = SundayOnOrBefore(localMidnight(startText));
    time_t end = localMidnight(endText);
    return Merge(outputName, prefix, directory, start, end);
}

std::string LogFileSet::Merge(const char* outputName, const char* prefixText,
                              const char* directoryText, std::optional<time_t> start,
                              std::optional<time_t> end) {
    if (!prefixText) return {};
    prefix = prefixText;
    if (!directoryText) return {};
    directory = directoryText;
    outputPath = outputName ? outputName : kDefaultMergedName;
    mergeFailure.clear();

    platform::File output;
    try {
        output.Open(outputPath, platform::File::modeCreate | platform::File::modeWrite |
                                    platform::File::shareDenyNone);
        if (start && end) {
            GatherRange(*start, *end);
        } else {
            GatherAll();
        }

        // Whole kilobytes only: a file under 1024 bytes counts as nothing.
        int64_t totalKb = 0;
        for (const auto& file : files) totalKb += static_cast<int64_t>(file->Length() / 1024);
        if (DiskIsFull(totalKb, FreeKilobytes())) {
            MessageBoxA(nullptr, kDiskFullText, ApplicationName().c_str(), MB_OK);
            output.Close();
            mergeFailure = FailedText("write", outputPath);
            return outputPath;
        }

        // Byte for byte, each file from its start to whatever it holds when
        // its last read returns nothing; the kernel copies where it can.
        for (const auto& file : files) CopyWholeLines(output, *file);
        output.Close();
    } catch (const platform::FileError& error) {
        output.Close();  // keeps what was written
        mergeFailure = FailedText(error.path == outputPath ? "write" : "read", error.path);
        if (interactiveErrors) MessageBoxA(nullptr, kWriteErrorText, kWriteErrorCaption, MB_OK);
    }
    return outputPath;
}

void LogFileSet::GatherRange(time_t start, time_t end) {
    std::vector<platform::DirEntry> listed = platform::ListMatching(ListingPattern(directory, prefix));
    std::string lower = RangeBound(directory, prefix, start);
    std::string upper = RangeBound(directory, prefix, end);
    CloseAll();
    try {
        for (const auto& entry : listed) {
            if (entry.isDirectory || entry.name.empty() || entry.name[0] == '.') continue;
            std::string path = directory + entry.name;
            if (path >= lower && path <= upper) AddSorted(path);
        }
    } catch (const platform::FileError& error) {
        // Ends the gathering; what was added so far is merged.
        mergeFailure = FailedText("read", error.path);
    }
}

int LogFileSet::GatherAll() {
    if (directory.empty()) return 0;
    std::vector<platform::DirEntry> listed = platform::ListMatching(ListingPattern(directory, prefix));
    CloseAll();
    if (listed.empty()) return 0;
    for (const auto& entry : listed) {
        if (entry.isDirectory || entry.name.empty() || entry.name[0] == '.') continue;
        AddSorted(directory + entry.name);
    }
    return 1;
}

void LogFileSet::AddSorted(const std::string& path) {
    auto file = std::make_unique<platform::File>(
        path, platform::File::modeRead | platform::File::shareDenyNone);
    auto at = files.begin();
    while (at != files.end() && !((*at)->Path() > path)) ++at;
    files.insert(at, std::move(file));
}

void LogFileSet::CloseAll() {
    for (auto& file : files) file->Close();
    files.clear();
}

int32_t LogFileSet::FreeKilobytes() {
    return KilobytesFromBytes(platform::FreeDiskBytes(outputPath));
}

time_t LogFileSet::SundayOnOrBefore(time_t t) {
    struct tm fields = platform::LocalTime(t);
    return t - static_cast<time_t>(fields.tm_wday) * 86400;
}
