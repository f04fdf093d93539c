// The statistics export.
#include "statrpt/stat_export.h"

#include <string>

#include "platform/text.h"

int WriteStatExport(StatRun& run, std::FILE* out) {
    return ReadTempFile(run, out, [&](std::FILE* temp) {
        std::string line;
        size_t from = 0;
        while (from < run.deviceList.size()) {
            size_t tab = run.deviceList.find('\t', from);
            if (tab == std::string::npos) tab = run.deviceList.size();
            const std::string name = run.deviceList.substr(from, tab - from);
            from = tab + 1;
            std::rewind(temp);
            while (ReadLinePiece(temp, line)) {
                const size_t split = line.find('\t');
                if (split == std::string::npos) continue;
                const std::string device = line.substr(0, split);
                if (!platform::EqualsNoCase(device, name)) continue;
                std::fprintf(out, "%s\t%s", device.c_str(), line.c_str() + split + 1);
            }
        }
    });
}
