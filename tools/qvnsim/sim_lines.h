// The lines the monitor writes into its weekly logs, as the simulator
// composes them. Every line ends in "\n"; fields are separated by tabs.
//
// Event log ("EV" files): date yyyymmdd, time HHMMSS (readers use the first
// four characters), the map's name or a monitor-wide word, then the rest:
//   <map> DOWN|UP <device> <address> <text>            device up or down;
//                                                       UP texts end "missed N"
//   <map> SVCDOWN|SVCUP <device> <address> <service> <text>
//   <map> alert <action> :<device>  : <message>
//   <map> EDIT admin reset counters on map <map>         map change on the map
//   <map> INFO Map <map> saved                          (readers drop it)
//   <map> ACK The console acknowledged all on map <map>
//   <map> Map <map> loaded                               no kind field
//   Console <text>      acknowledged host / changed properties of ... on map /
//                       created a new map / Access table lockout
//   SVCDOWN|SVCUP <text>                                 the monitor's own service
//   Console Web server started                           (readers drop it)
// Statistics log ("ST" files): DATE yyyymmdd, TIME HHMM, MAPNAME, DEVICE,
// AVGRTT (ms, one decimal), MAXRTT, MINRTT (whole ms), MISSED (percent of the
// sample's pings that got no answer).
#pragma once

#include <cstdint>
#include <string>

namespace qvnsim {

// A moment of the simulated clock: a date and a wall-clock time.
struct Stamp {
    int32_t date = 0;  // yyyymmdd
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The monitor-wide pseudo map of console actions.
inline constexpr char kConsoleMap[] = "Console";

std::string EventPrefix(const Stamp& at, const std::string& mapField);
std::string DeviceDownLine(const Stamp& at, const std::string& map, const std::string& device,
                           const std::string& address);
std::string DeviceUpLine(const Stamp& at, const std::string& map, const std::string& device,
                         const std::string& address, int missedPolls);
std::string ServiceDownLine(const Stamp& at, const std::string& map, const std::string& device,
                            const std::string& address, const std::string& service);
std::string ServiceUpLine(const Stamp& at, const std::string& map, const std::string& device,
                          const std::string& address, const std::string& service,
                          int missedPolls);
std::string AlertLine(const Stamp& at, const std::string& map, const std::string& action,
                      const std::string& device, const std::string& message);
std::string MapChangeLine(const Stamp& at, const std::string& map, const std::string& text);
std::string MapSavedLine(const Stamp& at, const std::string& map);
std::string AcknowledgeAllLine(const Stamp& at, const std::string& map);
std::string MapLoadedLine(const Stamp& at, const std::string& map);
std::string ConsoleLine(const Stamp& at, const std::string& text);
// `word` is "SVCDOWN" or "SVCUP".
std::string MonitorServiceLine(const Stamp& at, const std::string& word, const std::string& text);

std::string StatisticsLine(const Stamp& at, const std::string& map, const std::string& device,
                           double averageRtt, int maximumRtt, int minimumRtt, int missedPercent);

}  // namespace qvnsim
