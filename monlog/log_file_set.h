// LogFileSet: merges the monitor's weekly log files of one set ("EV", "ST",
// ...) for a period into one file, in date order.
//
// Weekly files are named <directory><prefix>-YYYY-MM-DD.tab after the
// Sunday that starts their week, so the text order of the names is their
// date order. The directory is used as a plain text prefix of every path: it
// is empty or ends with '/'.
#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

// Process-wide: show the "Write Error!" box when a merge fails. Off unless
// the embedding program turns it on.
extern bool interactiveErrors;

class LogFileSet {
public:
    LogFileSet() = default;
    virtual ~LogFileSet();

    // Merges the weekly files from the Sunday on or before `startText` to
    // `endText` (both yyyymmdd, read as local standard-time midnight) into
    // `outputName`. Empty text when a date text is absent (null).
    std::string MergeRange(const char* outputName, const char* prefix, const char* directory,
                           const char* startText, const char* endText);

    // Merges the files from `start` to `end`, or all of them when the
    // range is absent. Empty text when `prefix` or `directory` is null;
    // otherwise the merged file's path, after a success and after a failure
    // alike (failures are only shown through boxes).
    std::string Merge(const char* outputName, const char* prefix, const char* directory,
                      std::optional<time_t> start, std::optional<time_t> end);

    void GatherRange(time_t start, time_t end);
    int GatherAll();
    // Opens `path` read-only and inserts it in path order; raises
    // platform::FileError when the open fails.
    void AddSorted(const std::string& path);
    void CloseAll();

    // Free kilobytes of the file system that holds the merged file, capped
    // at INT32_MAX; -1 when it cannot be measured.
    int32_t FreeKilobytes();

    static time_t SundayOnOrBefore(time_t t);

    std::list<std::unique_ptr<platform::File>> files;
    std::string outputPath;
    std::string directory;
    std::string prefix;
};
