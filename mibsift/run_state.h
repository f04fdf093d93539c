// The run state every step of the MIB extractor shares: the output level
// that selects progress messages, the counters the summary lines print and
// the abort flag of the -a/-i options. All messages go to standard output,
// or into a text when a test captures them.
#pragma once

#include <cstdint>
#include <string>

namespace mibsift {

// Bits of `outputLevel`. Any non-zero level also prints each trap added.
constexpr uint32_t kLevelRejects = 1;
constexpr uint32_t kLevelAdds = 2;
constexpr uint32_t kLevelAliases = 4;
constexpr uint32_t kLevelLines = 16;
constexpr uint32_t kLevelDuplicates = 512;
constexpr uint32_t kLevelDuplicateAliases = 1024;

struct RunState {
    uint32_t outputLevel = 0;
    uint32_t added = 0;            // nodes added (top level or child)
    uint32_t rejected = 0;         // definitions rejected
    uint32_t duplicates = 0;       // duplicate insertions and duplicate aliases
    uint32_t aliased = 0;          // aliases added
    uint32_t warnings = 0;         // warnings counted
    uint32_t filesWithErrors = 0;  // files or masks that ended with errors
    uint32_t filesProcessed = 0;   // MIB files opened for parsing
    bool abortOnImportErrors = false;

    // When set, messages are appended here instead of going to stdout.
    std::string* capture = nullptr;

    // printf to standard output (or the capture text).
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Zeroes added, rejected, duplicates, aliased and warnings: what a
    // summary line describes.
    void ResetCounters() { added = rejected = duplicates = aliased = warnings = 0; }
};

// The text "%s" prints for a text that may be none (held as empty).
inline const char* OrNull(const std::string& text) { return text.empty() ? "(null)" : text.c_str(); }

}  // namespace mibsift
