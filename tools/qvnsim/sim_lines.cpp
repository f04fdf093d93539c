// Composition of the simulated monitor's event and statistics lines.
#include "tools/qvnsim/sim_lines.h"

#include "platform/text.h"

namespace qvnsim {

// Builds log lines as strings and leaves the writing to the caller. Event lines start with a
// shared prefix of date, six-digit time and map field, then add their own fields and the newline;
// the statistics line is formatted on its own. Text goes in unchanged, so a tab or newline inside
// a name would shift or split the fields.
std::string EventPrefix(const Stamp& at, const std::string& mapField) {
    return platform::Format("%ld\t%02d%02d%02d\t%s\t", static_cast<long>(at.date), at.hour,
                            at.minute, at.second, mapField.c_str());
}

std::string DeviceDownLine(const Stamp& at, const std::string& map, const std::string& device,
                           const std::string& address) {
    return EventPrefix(at, map) + "DOWN\t" + device + "\t" + address +
           "\tNo response to poll\n";
}

std::string DeviceUpLine(const Stamp& at, const std::string& map, const std::string& device,
                         const std::string& address, int missedPolls) {
    return EventPrefix(at, map) + "UP\t" + device + "\t" + address +
           platform::Format("\tResponding again, missed %d\n", missedPolls);
}

std::string ServiceDownLine(const Stamp& at, const std::string& map, const std::string& device,
                            const std::string& address, const std::string& service) {
    // The service has its own field before the text, so this line has eight fields where a device
    // line has seven.
    return EventPrefix(at, map) + "SVCDOWN\t" + device + "\t" + address + "\t" + service +
           "\tnot responding\n";
}

std::string ServiceUpLine(const Stamp& at, const std::string& map, const std::string& device,
                          const std::string& address, const std::string& service,
                          int missedPolls) {
    return EventPrefix(at, map) + "SVCUP\t" + device + "\t" + address + "\t" + service +
           platform::Format("\tmissed %d\n", missedPolls);
}

std::string AlertLine(const Stamp& at, const std::string& map, const std::string& action,
                      const std::string& device, const std::string& message) {
    // The spacing matters to a reader that splits at colons: one space ends the action and two end
    // the device, as in "Mail :router1  : text".
    return EventPrefix(at, map) + "alert\t" + action + " :" + device + "  : " + message + "\n";
}

std::string MapChangeLine(const Stamp& at, const std::string& map, const std::string& text) {
    return EventPrefix(at, map) + "EDIT\t" + text + "\n";
}

std::string MapSavedLine(const Stamp& at, const std::string& map) {
    return EventPrefix(at, map) + "INFO\tMap " + map + " saved\n";
}

std::string AcknowledgeAllLine(const Stamp& at, const std::string& map) {
    return EventPrefix(at, map) + "ACK\tThe console acknowledged all on map " + map + "\n";
}

std::string MapLoadedLine(const Stamp& at, const std::string& map) {
    // Without a kind field the line has only four fields, which tells it from the map's other
    // lines.
    return EventPrefix(at, map) + "Map " + map + " loaded\n";
}

std::string ConsoleLine(const Stamp& at, const std::string& text) {
    return EventPrefix(at, kConsoleMap) + text + "\n";
}

std::string MonitorServiceLine(const Stamp& at, const std::string& word, const std::string& text) {
    // The word takes the map's place in the third field; a device's SVCDOWN stands in the fourth.
    return EventPrefix(at, word) + text + "\n";
}

std::string StatisticsLine(const Stamp& at, const std::string& map, const std::string& device,
                           double averageRtt, int maximumRtt, int minimumRtt, int missedPercent) {
    // Seconds are dropped, so 9:05:00 becomes 0905.
    return platform::Format("%ld\t%02d%02d\t%s\t%s\t%.1f\t%d\t%d\t%d\n",
                            static_cast<long>(at.date), at.hour, at.minute, map.c_str(),
                            device.c_str(), averageRtt, maximumRtt, minimumRtt, missedPercent);
}

}  // namespace qvnsim
