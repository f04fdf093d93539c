// The first weekly merge, kept as the tests' reference.
#include "monlog/reference_merge.h"

#include <vector>

#include "platform/message_box.h"

namespace reference {

std::string Merge(LogFileSet& set, const char* outputName, const char* prefixText,
                  const char* directoryText, std::optional<time_t> start,
                  std::optional<time_t> end) {
    if (!prefixText) return {};
    set.prefix = prefixText;
    if (!directoryText) return {};
    set.directory = directoryText;
    set.outputPath = outputName ? outputName : kDefaultMergedName;

    // Declared outside the try block so that the handler can close it too.
    platform::File output;
    try {
        // Opening comes before gathering and the room check, so a merge that stops at either
        // leaves an empty file, not old contents.
        output.Open(set.outputPath, platform::File::modeCreate | platform::File::modeWrite |
                                        platform::File::shareDenyNone);
        // One bound alone is not enough for a range; the whole set is then gathered.
        if (start && end) {
            set.GatherRange(*start, *end);
        } else {
            set.GatherAll();
        }
        int64_t totalKb = 0;
        // Each file is rounded down by itself, so 2048 and 1023 bytes count as 2 + 0 kB.
        for (const auto& file : set.files) totalKb += static_cast<int64_t>(file->Length() / 1024);
        if (DiskIsFull(totalKb, set.FreeKilobytes())) {
            MessageBoxA(nullptr, kDiskFullText, "reference", MB_OK);
            output.Close();
            return set.outputPath;
        }
        std::vector<char> block(64000);
        for (const auto& file : set.files) {
            size_t count;
            while ((count = file->Read(block.data(), block.size())) > 0) {
                output.Write(block.data(), count);
            }
        }
        output.Close();
    } catch (const platform::FileError&) {
        // Blocks already written stay in the file, and the caller gets the same path as after a
        // success.
        output.Close();
        if (interactiveErrors) MessageBoxA(nullptr, kWriteErrorText, kWriteErrorCaption, MB_OK);
    }
    return set.outputPath;
}

}  // namespace reference
