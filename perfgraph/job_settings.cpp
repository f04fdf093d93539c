// Capacity cuts and the zoom list of the job settings.
#include "perfgraph/job_settings.h"

namespace {

// Zoom percentages by list position.
constexpr int kZoomPercents[] = {400, 300, 200, 150, 100, 75, 50, 25};
constexpr int kZoomCount = sizeof kZoomPercents / sizeof kZoomPercents[0];
constexpr int kUnlistedZoomIndex = 4;
constexpr int kUnlistedZoomPercent = 100;

}  // namespace

std::string CutToCapacity(std::string text, size_t capacity) {
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

int ZoomIndexFromPercent(int percent) {
    for (int i = 0; i < kZoomCount; ++i) {
        if (kZoomPercents[i] == percent) return i;
    }
    return kUnlistedZoomIndex;
}

int ZoomPercentFromIndex(int index) {
    if (index < 0 || index >= kZoomCount) return kUnlistedZoomPercent;
    return kZoomPercents[index];
}
