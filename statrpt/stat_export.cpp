// The statistics export.
#include "statrpt/stat_export.h"

int WriteStatExport(StatRun& run, StatTally& tally, std::FILE* out) {
    return FinishReport(run, tally, out, [&] {
        // deviceList holds the devices in the order of their numbers; a
        // spelling that differs in case prints its group's records again.
        for (uint32_t device = 0; device < tally.DeviceCount(); ++device) {
            if (!tally.WriteExportLines(tally.GroupOfDevice(device), out)) return false;
        }
        return true;
    });
}
