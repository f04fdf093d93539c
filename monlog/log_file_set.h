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

// The merged file's name when the caller gives none.
inline constexpr char kDefaultMergedName[] = "Quorvane.tab";
// Shown (whatever interactiveErrors says) when the disk lacks room for the
// merge; the merged file is then left empty.
inline constexpr char kDiskFullText[] = "Disk is Full, Unable to Write Log File";
// Shown on a failed merge when interactiveErrors is on. The text names
// qvnstatdata.tab whatever the merged file is called.
inline constexpr char kWriteErrorText[] = "Could not write: qvnstatdata.tab";
inline constexpr char kWriteErrorCaption[] = "Write Error!";
// Where the kernel cannot copy between the file systems, weekly files are
// copied through one buffer of this many bytes.
inline constexpr size_t kMergeBlockBytes = 1 << 20;

// The weekly file name of a set for a date: "<directory><prefix>-Y-MM-DD.tab"
// (year printed as is, month and day zero-padded to two digits). Used both
// to name files and as the bounds of a date range.
std::string WeeklyFileName(const std::string& directory, const std::string& prefix, int year,
                           int month, int day);

// The range bound for the local calendar date of `t`.
std::string RangeBound(const std::string& directory, const std::string& prefix, time_t t);

// True when a merge of `totalKb` kilobytes must stop at the disk-full box:
// twice the total exceeds the free space. A negative `freeKb` means the free
// space could not be measured; the merge then goes ahead (a write that fails
// ends it through the failure path), so a failing measurement never blocks
// every merge.
bool DiskIsFull(int64_t totalKb, int32_t freeKb);

// Kilobytes in `bytes`, rounded to the nearest, capped at INT32_MAX; -1 for
// a negative (unmeasurable) count.
int32_t KilobytesFromBytes(int64_t bytes);

class LogFileSet {
public:
    LogFileSet() = default;
    virtual ~LogFileSet();
    LogFileSet(const LogFileSet&) = delete;
    LogFileSet& operator=(const LogFileSet&) = delete;

    // Merges the weekly files from the Sunday on or before `startText` to
    // `endText` (both yyyymmdd, read as local standard-time midnight) into
    // `outputName`. Empty text when a date text is absent (null).
    std::string MergeRange(const char* outputName, const char* prefix, const char* directory,
                           const char* startText, const char* endText);

    // Merges the files from `start` to `end`, or all of them when the
    // range is absent. Empty text when `prefix` or `directory` is null;
    // otherwise the merged file's path, after a success and after a failure
    // alike (failures are shown through boxes and left in mergeFailure).
    // The merged file is truncated first, even when the disk-full box
    // follows. A weekly file is copied whole lines only while its writer
    // is appending to it: a copy that ends inside a line still arriving
    // (AppendInProgress) copies on.
    std::string Merge(const char* outputName, const char* prefix, const char* directory,
                      std::optional<time_t> start, std::optional<time_t> end);

    // Gathers the files whose paths lie from the bound of `start` to the
    // bound of `end` (byte-wise, case-sensitive). A file that cannot be
    // opened (or is no regular file) ends the gathering without a box;
    // those added before it stay, and mergeFailure names it.
    void GatherRange(time_t start, time_t end);
    // Gathers every file of the set, "<prefix>.tab" included. Returns 1 when
    // the set could be listed and had files, 0 otherwise (with an empty
    // directory nothing is listed and `files` stays as it was). An open
    // failure raises platform::FileError.
    int GatherAll();
    // Opens `path` read-only and inserts it in path order; raises
    // platform::FileError when the open fails.
    void AddSorted(const std::string& path);
    void CloseAll();

    // Free kilobytes of the file system that holds the merged file, capped
    // at INT32_MAX; -1 when it cannot be measured. Virtual so that a test
    // can stand in for a disk it cannot fill.
    virtual int32_t FreeKilobytes();

    // The Sunday on or before `t`, at the same time of day (whole days of
    // 86,400 seconds are taken off); a Sunday is returned unchanged.
    static time_t SundayOnOrBefore(time_t t);

    std::list<std::unique_ptr<platform::File>> files;  // in ascending path order
    // Why the last Merge left the merged file short, as a line for a
    // report's failure text: "Failed to write <merged file>\n" when the
    // merged file could not be opened or written or the disk lacked room,
    // "Failed to read <weekly file>\n" when a weekly file could not be
    // opened or read. Empty after a merge that copied every file whole.
    std::string mergeFailure;
    std::string outputPath;
    std::string directory;  // empty or ending in '/'
    std::string prefix;
};
