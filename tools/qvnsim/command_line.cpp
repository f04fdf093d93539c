// Reading and running qvnsim's command line.
#include "tools/qvnsim/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "monlog/log_file_set.h"
#include "platform/files.h"

namespace qvnsim {

// Printed as it stands, with the defaults written out by hand. A change to an option or to a
// default has to be made here as well.
const char kUsage[] =
    "usage: qvnsim [--dir DIR] [--start YYYYMMDD] [--weeks N] [--maps N] [--devices N]\n"
    "              [--seed N] [--outage-rate P] [--poll-minutes N]\n"
    "              [--events-only | --stats-only]\n"
    "       qvnsim --merge --dir DIR --prefix EV|ST [--from YYYYMMDD --to YYYYMMDD]\n"
    "              [--out FILE]\n"
    "Writes the monitor's weekly event files DIR/EV-YYYY-MM-DD.tab and statistics\n"
    "files DIR/ST-YYYY-MM-DD.tab, named after the Sunday that starts each week,\n"
    "for N weeks from the start day (default 20010304, 1 week, 1 map of 5 devices,\n"
    "seed 1, outage rate 0.002 per poll, a poll every 5 minutes, DIR '.').\n"
    "--merge merges the weekly files of a set from the Sunday on or before --from\n"
    "to --to (every file of the set without them) into one file.\n";

namespace {

// Accepts the text only when strtol uses all of it: "2x" stops at the x and is refused. `value` is
// left alone on failure. The limits must fit an int, because the result is narrowed after the
// range check.
bool ReadInt(const std::string& text, long low, long high, int& value) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so an older error would otherwise look
    // like one of this call.
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Just checks the text; the merge gets it unconverted. Written as yyyymmdd, dates sort as plain
// numbers, so two comparisons are enough for the range.
bool ReadDateText(const std::string& text) {
    CivilDate date;
    if (!ParseYmd(text.c_str(), date)) return false;
    int32_t ymd = ToYmd(date);
    return ymd >= 19800101 && ymd <= 20380101;
}

// The result is either empty, for the current directory, or ends in '/', so file names can be
// appended directly: "logs\" becomes "logs/". Adding a slash to an empty path would turn it into
// the root.
std::string AsDirectory(std::string path) {
    path = platform::ToSlashes(std::move(path));
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// True when `path` names a file of the set <directory><prefix>*.tab.
bool IsMemberOfSet(const std::string& path, const std::string& directory,
                   const std::string& prefix) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // The name is tested first, so the file system is asked just about names that match. Letter
    // case does not count: "ev-all.tab" belongs to the set EV.
    if (!platform::WildcardMatch(prefix + "*.tab", name)) return false;
    std::error_code failure;
    // Compares the directories themselves and not their spelling, so "." and a longer path to the
    // same place are equal. An empty path becomes "." because equivalent needs something that
    // exists. If it fails, for example because the output directory is missing, the answer is
    // false.
    bool same = std::filesystem::equivalent(
        platform::DirectoryOf(path).empty() ? "." : platform::DirectoryOf(path),
        directory.empty() ? "." : directory, failure);
    return same && !failure;
}

}  // namespace

// Reads the options in one pass and checks the combinations afterwards, so their order does not
// matter. Fields that no option names keep the caller's values, a repeated option overwrites the
// earlier one, and after a failure `line` may be partly filled.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
    bool eventsOnly = false, statsOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Takes the next argument as it is and moves `i` past it, so the loop does not read it as
        // an option. `option` stays bound to the earlier element, so messages still name the right
        // option.
        auto value = [&](std::string& text) {
            if (i + 1 >= args.size()) {
                error = option + " needs a value";
                return false;
            }
            text = args[++i];
            return true;
        };
        // When the value is missing, value() has already set the error. The target changes only
        // when the number is accepted.
        auto number = [&](long low, long high, int& target) {
            std::string text;
            if (!value(text)) return false;
            if (!ReadInt(text, low, high, target)) {
                error = option + " must be a whole number from " + std::to_string(low) +
                        " to " + std::to_string(high) + ": " + text;
                return false;
            }
            return true;
        };
        std::string text;
        // Does not end the loop: the arguments after --help are still read, and a wrong one among
        // them is still an error.
        if (option == "--help" || option == "-h") {
            line.mode = CommandLine::Mode::help;
        } else if (option == "--merge") {
            line.mode = CommandLine::Mode::merge;
        } else if (option == "--dir") {
            if (!value(text)) return false;
            line.sim.directory = AsDirectory(text);
        } else if (option == "--start") {
            if (!value(text)) return false;
            if (!ParseYmd(text.c_str(), line.sim.start) || line.sim.start.year < 1980 ||
                line.sim.start.year > 2099) {
                error = "--start must be a date YYYYMMDD from 1980 to 2099: " + text;
                return false;
            }
        } else if (option == "--weeks") {
            if (!number(1, 520, line.sim.weeks)) return false;
        } else if (option == "--maps") {
            if (!number(1, 99, line.sim.maps)) return false;
        } else if (option == "--devices") {
            if (!number(1, 5000, line.sim.devicesPerMap)) return false;
        } else if (option == "--poll-minutes") {
            if (!number(1, 60, line.sim.pollMinutes)) return false;
        } else if (option == "--seed") {
            if (!value(text)) return false;
            errno = 0;
            char* end = nullptr;
            unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps round, so "-3" would become a huge seed;
            // hence the test of the first character. errno catches numbers beyond 64 bits.
            if (text.empty() || text[0] == '-' || errno != 0 || *end != '\0') {
                error = "--seed must be a whole number: " + text;
                return false;
            }
            line.sim.seed = seed;
        } else if (option == "--outage-rate") {
            if (!value(text)) return false;
            char* end = nullptr;
            double rate = std::strtod(text.c_str(), &end);
            // Written as a negated "within range" because strtod also reads "nan". Comparisons
            // with NaN are false, so this form refuses it where "rate < 0 || rate > 1" would let
            // it through.
            if (text.empty() || *end != '\0' || !(rate >= 0.0 && rate <= 1.0)) {
                error = "--outage-rate must be a number from 0 to 1: " + text;
                return false;
            }
            line.sim.outageRate = rate;
        } else if (option == "--events-only") {
            eventsOnly = true;
        } else if (option == "--stats-only") {
            statsOnly = true;
        } else if (option == "--prefix") {
            if (!value(line.prefix)) return false;
        } else if (option == "--from") {
            if (!value(line.fromText)) return false;
        } else if (option == "--to") {
            if (!value(line.toText)) return false;
        } else if (option == "--out") {
            if (!value(text)) return false;
            line.outPath = platform::ToSlashes(text);
        } else {
            error = "unknown option: " + option;
            return false;
        }
    }
    if (eventsOnly && statsOnly) {
        error = "--events-only and --stats-only exclude each other";
        return false;
    }
    // Each switch turns off the other kind of file. With neither given both are written.
    line.sim.writeEvents = !statsOnly;
    line.sim.writeStats = !eventsOnly;
    if (line.mode == CommandLine::Mode::merge) {
        // The merge options are checked in merge mode alone; a simulation reads them without using
        // them. A slash is refused because the prefix is part of a file name and must not lead
        // into another directory.
        if (line.prefix.empty() || line.prefix.find('/') != std::string::npos) {
            error = "--merge needs --prefix, a file name prefix such as EV or ST";
            return false;
        }
        // True when exactly one of the two is given.
        if (line.fromText.empty() != line.toText.empty()) {
            error = "--from and --to go together";
            return false;
        }
        if (!line.fromText.empty() && (!ReadDateText(line.fromText) || !ReadDateText(line.toText))) {
            error = "--from and --to must be dates YYYYMMDD from 19800101 to 20380101";
            return false;
        }
    }
    return true;
}

// Expects a line that ParseCommandLine accepted: the directory must be empty or end in '/',
// because names are appended to it.
int RunCommandLine(const CommandLine& line, FILE* out, FILE* err) {
    if (line.mode == CommandLine::Mode::help) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (line.mode == CommandLine::Mode::simulate) {
        std::string error;
        if (WriteSimulatedLogs(line.sim, error) != 0) {
            std::fprintf(err, "qvnsim: %s\n", error.c_str());
            return 1;
        }
        // The casts match the arguments to the printf formats. An empty directory is shown as
        // "./".
        std::fprintf(out, "Simulated %d week(s) from %ld, %d map(s) of %d device(s), seed %llu, in %s\n",
                     line.sim.weeks, static_cast<long>(ToYmd(line.sim.start)), line.sim.maps,
                     line.sim.devicesPerMap, static_cast<unsigned long long>(line.sim.seed),
                     line.sim.directory.empty() ? "./" : line.sim.directory.c_str());
        return 0;
    }

    const std::string& directory = line.sim.directory;
    // An empty directory means the current one and needs no check.
    if (!directory.empty() && !platform::DirectoryExists(directory)) {
        std::fprintf(err, "qvnsim: no such directory: %s\n", directory.c_str());
        return 1;
    }
    // For prefix EV the default is "merged-EV.tab", which EV*.tab does not match. A prefix such as
    // "m" would match its own default name, and the check below then stops the merge.
    std::string outPath =
        line.outPath.empty() ? directory + "merged-" + line.prefix + ".tab" : line.outPath;
    if (IsMemberOfSet(outPath, directory, line.prefix)) {
        // It would be gathered too, and copied into itself without end.
        std::fprintf(err, "qvnsim: %s would be one of the %s files it merges\n", outPath.c_str(),
                     line.prefix.c_str());
        return 1;
    }
    LogFileSet set;
    // Without dates the whole set is merged, otherwise the weeks of the period. Either way
    // `set.files` afterwards holds the files that were gathered, which the listing and the size
    // check need, and the result is the path of the merged file.
    std::string merged =
        line.fromText.empty()
            ? set.Merge(outPath.c_str(), line.prefix.c_str(), directory.c_str(), {}, {})
            : set.MergeRange(outPath.c_str(), line.prefix.c_str(), directory.c_str(),
                             line.fromText.c_str(), line.toText.c_str());
    std::fprintf(out, "Merged %zu weekly file(s) into %s:\n", set.files.size(), merged.c_str());
    for (const auto& file : set.files) std::fprintf(out, "  %s\n", file->Path().c_str());
    // The merge reports its failures only through boxes: compare sizes to
    // tell a complete merge from a cut one.
    uint64_t expected = 0;
    // Files of 300 and 200 bytes, for example, must give a merged file of 500.
    for (const auto& file : set.files) expected += file->Length();
    std::error_code failure;
    uint64_t written = std::filesystem::file_size(merged, failure);
    // `failure` has to be tested as well, because file_size then returns the largest possible
    // number and not a size. The message shows 0 bytes in that case.
    if (failure || written != expected) {
        std::fprintf(err, "qvnsim: could not write %s (%llu of %llu bytes)\n", merged.c_str(),
                     failure ? 0ULL : static_cast<unsigned long long>(written),
                     static_cast<unsigned long long>(expected));
        return 1;
    }
    return 0;
}

}  // namespace qvnsim
