// The simulation: a wall clock that ticks once per poll interval, devices
// that go down and come back, services that fail, a console operator who
// edits maps and acknowledges outages, and a monitor service that is now
// and then restarted.
#include "tools/qvnsim/simulator.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "monlog/log_file_set.h"
#include "platform/text.h"
#include "tools/qvnsim/sim_lines.h"

namespace qvnsim {

namespace {

// splitmix64: small, fast, and the same sequence on every platform (the
// standard library's distributions are not).
class Random {
public:
    // Any seed works, zero included, because Next adds its constant before it mixes.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd, so
    // the result is at least 0 and below 1.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return Uniform() < p; }
    // For n of 0 or less the result is 0 and nothing is drawn, so the sequence does not advance.
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

constexpr const char* kDeviceKinds[] = {"router", "switch", "server", "printer", "ap"};
// Shares its index with kDeviceKinds, so both arrays must keep the same order and length, and the
// "% 5" in the code must match that length.
constexpr double kLanRtt[] = {1.5, 1.0, 0.8, 3.0, 4.0};  // ms, by kind
constexpr const char* kAlertActions[] = {"Mail", "Page", "Beep"};
constexpr int kPingsPerPoll = 4;

// Monitor-wide happenings, per day.
constexpr double kRestartsPerDay = 0.15;
constexpr double kMapChangesPerDay = 0.4;  // per map
constexpr double kNewMapsPerDay = 0.02;
constexpr double kLockoutsPerDay = 0.1;
constexpr double kAcknowledgeShare = 0.4;  // of DOWN events

// While an outage lasts, each poll moves one count from remaining to missed. Remaining at 0 with
// missed above 0 therefore means that the next poll may log the recovery.
struct Outage {
    int remaining = 0;   // polls still to fail
    int missed = 0;      // polls failed since the DOWN was logged
    bool reported = false;
};

struct Service {
    std::string name;
    Outage outage;
};

struct Device {
    std::string name;
    std::string address;
    int map = 0;
    int kind = 0;
    double baseRtt = 1.0;  // ms
    Outage outage;
    // Set when a DOWN is logged; used up by the next ConsoleActions, or dropped by a restart.
    bool ackPending = false;
    std::vector<Service> services;
};

// All random numbers come from one generator in a fixed order: the devices at construction, then
// in each tick the restart, the console and the polls. Adding, removing or reordering a draw
// changes everything after it for the same seed. Draws must not depend on which sinks are present,
// or leaving out one log would change the other.
class Simulation {
public:
    Simulation(const SimOptions& options, LineSink* events, LineSink* stats)
        : options_(options), events_(events), stats_(stats), random_(options.seed) {
        // Rounds up to match the loop in Run: polls every 7 minutes give 1446 / 7 = 206 ticks, the
        // last at minute 1435. The interval must not be 0.
        ticksPerDay_ = (1440 + options.pollMinutes - 1) / options.pollMinutes;
        for (int m = 0; m < options.maps; ++m) maps_.push_back(MapName(m));
        int index = 0;
        for (int m = 0; m < options.maps; ++m) {
            for (int d = 0; d < options.devicesPerMap; ++d, ++index) {
                Device device;
                device.name = DeviceName(index);
                device.address = platform::Format("10.%d.%d.%d", m + 1, d / 250, d % 250 + 1);
                device.map = m;
                // The index runs over all maps, as in DeviceName, so kind and name agree: index 7
                // is kind 2 and is called server8.
                device.kind = index % 5;
                // The first map adds no delay. Map 1 adds 19 ms, map 4 adds 40 ms, and map 5 is
                // back to 12 ms.
                double wan = m == 0 ? 0.0 : 12.0 + 7.0 * (m % 5);
                device.baseRtt = kLanRtt[device.kind] + wan + random_.Uniform();
                if (device.kind == 2) {
                    device.services.push_back({"Web", {}});
                    device.services.push_back({"SMTP", {}});
                }
                devices_.push_back(std::move(device));
            }
        }
    }

    void Run() {
        int64_t first = DayNumber(options_.start);
        // Weeks are counted from the start date, not from Sunday, so a midweek start touches one
        // more weekly file than there are weeks.
        for (int64_t day = first; day < first + 7LL * options_.weeks; ++day) {
            int32_t date = ToYmd(FromDayNumber(day));
            int weekday = DayOfWeek(day);
            for (int minute = 0; minute < 1440; minute += options_.pollMinutes) {
                Tick({date, minute / 60, minute % 60, 0}, weekday);
            }
        }
    }

private:
    // A stamp within the current tick; seconds run up so that lines of one
    // tick keep their order.
    Stamp At() {
        Stamp at = tick_;
        // From the sixtieth line of a tick on, the second stays at 59, so a long tick never spills
        // into the next minute.
        at.second = second_ < 59 ? second_++ : 59;
        return at;
    }

    void Event(const std::string& line) {
        if (events_) events_->Write(tick_.date, line);
    }
    void Statistic(const std::string& line) {
        if (stats_) stats_->Write(tick_.date, line);
    }

    // Turns a daily rate into a chance per tick: 0.15 a day over 288 ticks is about 0.0005.
    double PerDay(double rate) const { return rate / ticksPerDay_; }

    // Usually 1 to 4 polls. The two extensions add up to 23 and up to 119 and can both apply, so
    // the longest outage is 146 polls.
    int OutageLength() {
        int polls = 1 + random_.Below(4);
        if (random_.Chance(0.3)) polls += random_.Below(24);
        if (random_.Chance(0.05)) polls += random_.Below(120);
        return polls;
    }

    void Tick(const Stamp& tick, int weekday) {
        tick_ = tick;
        second_ = 0;
        // A stopped monitor writes nothing and draws nothing, but outages still run down, so a
        // device can recover unseen.
        if (monitorDownTicks_ > 0) {
            --monitorDownTicks_;
            AgeOutages();
            return;
        }
        // Comes before the next restart draw, so a stop always follows the start of the previous
        // one.
        if (restartPending_) Restart();
        if (random_.Chance(PerDay(kRestartsPerDay))) {
            Event(MonitorServiceLine(At(), "SVCDOWN", "Quorvane service stopped"));
            // The silent ticks come on top of this one: with 5-minute polls, a stop at 10:00 and a
            // draw of 2 put the start at 10:15.
            monitorDownTicks_ = random_.Below(3);
            restartPending_ = true;
            AgeOutages();
            return;
        }
        // Runs before the polls, so a DOWN logged in this tick is acknowledged in a later one at
        // the earliest.
        ConsoleActions();
        bool busy = weekday >= 1 && weekday <= 5 && tick.hour >= 8 && tick.hour < 18;
        for (auto& device : devices_) Poll(device, busy ? 1.6 : 1.0);
    }

    void Restart() {
        restartPending_ = false;
        Event(MonitorServiceLine(At(), "SVCUP", "Quorvane service started"));
        Event(ConsoleLine(At(), "Web server started"));
        for (const auto& map : maps_) Event(MapLoadedLine(At(), map));
        // The restarted monitor knows no outage: devices still down are
        // reported afresh at their next poll.
        for (auto& device : devices_) {
            // Remaining is left alone, since the outage itself goes on. With missed back at 0, a
            // later UP counts only the polls failed since the restart.
            device.outage.missed = 0;
            device.outage.reported = false;
            device.ackPending = false;
            for (auto& service : device.services) {
                service.outage.missed = 0;
                service.outage.reported = false;
            }
        }
    }

    // Stands in for the polls of a tick without a monitor. Missed does not grow, because nobody
    // polled.
    void AgeOutages() {
        for (auto& device : devices_) {
            if (device.outage.remaining > 0) --device.outage.remaining;
            for (auto& service : device.services) {
                if (service.outage.remaining > 0) --service.outage.remaining;
            }
        }
    }

    void ConsoleActions() {
        for (auto& device : devices_) {
            if (!device.ackPending) continue;
            // The acknowledgement comes before the device's next poll, so it precedes the UP even
            // after an outage of one poll.
            device.ackPending = false;
            if (random_.Chance(0.5)) {
                Event(ConsoleLine(At(), "admin acknowledged host " + device.name));
            } else {
                Event(AcknowledgeAllLine(At(), maps_[device.map]));
            }
        }
        for (int m = 0; m < static_cast<int>(maps_.size()); ++m) {
            if (!random_.Chance(PerDay(kMapChangesPerDay))) continue;
            // Devices are stored map by map, so with 5 per map, map 1 owns indexes 5 to 9. This
            // needs at least one device per map.
            const Device& device =
                devices_[static_cast<size_t>(m * options_.devicesPerMap +
                                             random_.Below(options_.devicesPerMap))];
            if (random_.Chance(0.7)) {
                // Edits from the console name their map in the text.
                Event(ConsoleLine(At(), "admin changed properties of " + device.name +
                                            " on map " + maps_[m]));
            } else {
                Event(MapChangeLine(At(), maps_[m], "admin reset counters on map " + maps_[m]));
            }
            Event(MapSavedLine(At(), maps_[m]));
        }
        if (random_.Chance(PerDay(kNewMapsPerDay))) {
            // The new map is only announced; maps_ does not grow, and a number may come up twice.
            Event(ConsoleLine(At(), platform::Format("admin created a new map Lab%d.qvm",
                                                     1 + random_.Below(99))));
        }
        if (random_.Chance(PerDay(kLockoutsPerDay))) {
            Event(ConsoleLine(At(), platform::Format(
                                        "Access table lockout: 3 failed logins from 192.168.%d.%d",
                                        random_.Below(256), 1 + random_.Below(254))));
        }
    }

    void Poll(Device& device, double load) {
        const std::string& map = maps_[device.map];
        Outage& outage = device.outage;
        // A new outage can start at the very poll that would have shown the recovery. Reported is
        // still set then, so both merge into one DOWN and one UP with the summed count.
        if (outage.remaining == 0 && random_.Chance(options_.outageRate)) {
            outage.remaining = OutageLength();
        }
        if (outage.remaining > 0) {
            if (!outage.reported) {
                Event(DeviceDownLine(At(), map, device.name, device.address));
                outage.reported = true;
                if (random_.Chance(kAcknowledgeShare)) device.ackPending = true;
            }
            ++outage.missed;
            --outage.remaining;
            // A failed poll still gives a sample, so each poll yields one statistics line per
            // device. It uses tick_ instead of At(), which would use up a second of the event log.
            Statistic(StatisticsLine(tick_, map, device.name, 0.0, 0, 0, 100));
            // Services are not polled while their device is down, so their outages stand still
            // until it answers.
            return;
        }
        // An outage that ended while the monitor was stopped has missed at 0, so the device
        // returns without an UP.
        if (outage.missed > 0) {
            if (outage.reported) {
                Event(DeviceUpLine(At(), map, device.name, device.address, outage.missed));
            }
            outage = Outage{};
        }
        Sample(device, load);
        for (auto& service : device.services) PollService(device, service);
    }

    void Sample(Device& device, double load) {
        double scale = device.baseRtt * load;
        // Multiplies this one sample by 8 to 16; the next poll starts from the base again.
        if (random_.Chance(0.0007)) scale *= 8.0 + 8.0 * random_.Uniform();  // congestion
        int answered = 0;
        double sum = 0, high = 0, low = 0;
        for (int ping = 0; ping < kPingsPerPoll; ++ping) {
            // A lost ping draws no round-trip time and stays out of the average.
            if (random_.Chance(0.004 * load)) continue;
            double rtt = scale * (0.8 + 0.6 * random_.Uniform());
            sum += rtt;
            // The first answer sets both bounds; otherwise the initial 0 would remain the minimum.
            high = answered == 0 || rtt > high ? rtt : high;
            low = answered == 0 || rtt < low ? rtt : low;
            ++answered;
        }
        int missedPercent = (kPingsPerPoll - answered) * 100 / kPingsPerPoll;
        // If all four pings are lost, the line looks like that of a device that is down, but no
        // outage starts and no event is logged.
        double average = answered ? sum / answered : 0.0;
        const std::string& map = maps_[device.map];
        Statistic(StatisticsLine(tick_, map, device.name, average, static_cast<int>(high + 0.5),
                                 static_cast<int>(low + 0.5), missedPercent));
        // A base of 1.5 ms gives 12. Uncongested trips reach at most 1.6 * 1.4 = 2.24 times the
        // base, so only congested samples can raise an alert.
        int threshold = static_cast<int>(device.baseRtt * 5 + 5);
        if (answered > 0 && average > threshold) {
            Event(AlertLine(At(), map, kAlertActions[device.kind % 3], device.name,
                            platform::Format("Average RTT %.1f ms above %d ms", average,
                                             threshold)));
        }
    }

    // Keeps its outage the way Poll does, but starts one half as often, for 1 to 6 polls, and
    // writes no statistics and asks for no acknowledgement.
    void PollService(Device& device, Service& service) {
        Outage& outage = service.outage;
        if (outage.remaining == 0 && random_.Chance(options_.outageRate / 2)) {
            outage.remaining = 1 + random_.Below(6);
        }
        const std::string& map = maps_[device.map];
        if (outage.remaining > 0) {
            if (!outage.reported) {
                Event(ServiceDownLine(At(), map, device.name, device.address, service.name));
                outage.reported = true;
            }
            ++outage.missed;
            --outage.remaining;
            return;
        }
        if (outage.missed > 0) {
            if (outage.reported) {
                Event(ServiceUpLine(At(), map, device.name, device.address, service.name,
                                    outage.missed));
            }
            outage = Outage{};
        }
    }

    // Held by reference, so the options must outlive the simulation.
    const SimOptions& options_;
    LineSink* events_;
    LineSink* stats_;
    Random random_;
    int ticksPerDay_ = 288;
    std::vector<std::string> maps_;
    std::vector<Device> devices_;
    Stamp tick_;
    int second_ = 0;
    int monitorDownTicks_ = 0;
    bool restartPending_ = false;
};

}  // namespace

std::string MapName(int index) {
    return index == 0 ? std::string("Main.qvm") : platform::Format("Site%d.qvm", index + 1);
}

std::string DeviceName(int index) {
    return platform::Format("%s%d", kDeviceKinds[index % 5], index + 1);
}

WeeklyFileSink::WeeklyFileSink(std::string directory, std::string prefix)
    : directory_(std::move(directory)), prefix_(std::move(prefix)) {}

// Closes the file, but a failure here reaches nobody; a caller who needs the result must call
// Finish first.
WeeklyFileSink::~WeeklyFileSink() { Finish(); }

void WeeklyFileSink::Write(int32_t date, const std::string& line) {
    if (!error.empty()) return;
    CivilDate civil{date / 10000, date / 100 % 100, date % 100};
    int64_t sunday = SundayOnOrBefore(DayNumber(civil));
    if (sunday != currentSunday_ || !file_) {
        // The old week is closed before the new one opens, and a failed close stops the log here.
        if (!Finish()) return;
        CivilDate name = FromDayNumber(sunday);
        std::string path = WeeklyFileName(directory_, prefix_, name.year, name.month, name.day);
        // Mode "wb" empties the file, so a Write after Finish in the same week would lose that
        // week's earlier lines.
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            error = "Cannot write " + path + ": " + std::strerror(errno);
            return;
        }
        currentSunday_ = sunday;
        ++filesWritten;
    }
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) {
        error = "Write failed: " + std::string(std::strerror(errno));
    }
}

bool WeeklyFileSink::Finish() {
    if (file_) {
        // Buffered bytes may reach the disk only at fclose, so its result counts as a write
        // result. An earlier error is kept.
        if (std::fclose(file_) != 0 && error.empty()) {
            error = "Write failed: " + std::string(std::strerror(errno));
        }
        // The stream is gone even when fclose fails, so the pointer is cleared to keep the
        // destructor from closing it again.
        file_ = nullptr;
    }
    return error.empty();
}

void Simulate(const SimOptions& options, LineSink* events, LineSink* stats) {
    Simulation(options, events, stats).Run();
}

int WriteSimulatedLogs(const SimOptions& options, std::string& error) {
    if (!options.directory.empty()) {
        std::error_code failure;
        // A directory that already exists is not a failure.
        std::filesystem::create_directories(options.directory, failure);
        if (failure) {
            error = "Cannot create " + options.directory + ": " + failure.message();
            return 1;
        }
    }
    WeeklyFileSink events(options.directory, "EV");
    WeeklyFileSink stats(options.directory, "ST");
    Simulate(options, options.writeEvents ? &events : nullptr,
             options.writeStats ? &stats : nullptr);
    // The single & makes both calls happen; && would skip closing the statistics after a failure
    // in the events.
    bool ok = events.Finish() & stats.Finish();
    if (!ok) {
        error = !events.error.empty() ? events.error : stats.error;
        return 1;
    }
    return 0;
}

}  // namespace qvnsim
