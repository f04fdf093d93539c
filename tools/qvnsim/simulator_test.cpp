// Tests of the monitor simulator: its calendar, determinism, weekly files
// and the shape of every line it writes.
#include "tools/qvnsim/simulator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "testsupport/test_environment.h"

namespace qvnsim {
namespace {

// Runs short simulations into memory or into weekly files and checks the text that comes out. The
// memory sink joins all lines into one string, which is then cut at newlines and tabs, so the
// tests see fields as a log reader would. Fixed seeds make each run repeatable, but tests that
// expect certain events to occur depend on the order of random draws, so a change there may call
// for other seeds or longer runs.
class MemorySink : public LineSink {
public:
    void Write(int32_t date, const std::string& line) override {
        dates.push_back(date);
        text += line;
    }
    std::vector<int32_t> dates;
    std::string text;
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline gives no empty part after a final separator, so it is added here: "a\tb\t" becomes
    // three parts. Empty text gives none.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

// The newline that ends the last line does not produce an extra empty one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Checks the width as well as the digits, so a time written as 905 instead of 0905 fails.
bool AllDigits(const std::string& text, size_t count) {
    if (text.size() != count) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

TEST(SimCalendarTest, DatesAndWeekdays) {
    struct Row {
        const char* text;
        bool valid;
        int weekday;  // 0 Sunday
        int32_t sunday;
    };
    // The valid rows cover both ends of a week, a Sunday in the previous year, a leap day in a
    // century year, and a Sunday before 1970, whose day number is negative. The invalid ones cover
    // impossible dates, wrong lengths and characters that are not digits.
    const Row rows[] = {
        {"20010304", true, 0, 20010304}, {"20010307", true, 3, 20010304},
        {"20010310", true, 6, 20010304}, {"20010101", true, 1, 20001231},
        {"20000229", true, 2, 20000227}, {"19700101", true, 4, 19691228},
        {"20010229", false, 0, 0},       {"20011301", false, 0, 0},
        {"20010300", false, 0, 0},       {"2001034", false, 0, 0},
        {"2001-3-4", false, 0, 0},       {"200103040", false, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        CivilDate date;
        ASSERT_EQ(ParseYmd(row.text, date), row.valid);
        if (!row.valid) continue;
        EXPECT_EQ(ToYmd(date), platform::AtoL(row.text));
        int64_t day = DayNumber(date);
        EXPECT_EQ(DayOfWeek(day), row.weekday);
        EXPECT_EQ(ToYmd(FromDayNumber(SundayOnOrBefore(day))), row.sunday);
    }
}

// Two maps of five devices give the names router1 to ap10. The outage rate is five times the
// default, so two weeks hold plenty of outages.
SimOptions SmallRun(uint64_t seed) {
    SimOptions options;
    options.weeks = 2;
    options.maps = 2;
    options.devicesPerMap = 5;
    options.seed = seed;
    options.outageRate = 0.01;
    return options;
}

TEST(SimulatorTest, SameSeedSameLinesOtherSeedOtherLines) {
    MemorySink events1, stats1, events2, stats2, events3;
    Simulate(SmallRun(7), &events1, &stats1);
    Simulate(SmallRun(7), &events2, &stats2);
    Simulate(SmallRun(8), &events3, nullptr);
    // Two empty logs would also be equal, so the comparison below needs this check.
    EXPECT_FALSE(events1.text.empty());
    EXPECT_EQ(events1.text, events2.text);
    EXPECT_EQ(stats1.text, stats2.text);
    EXPECT_NE(events1.text, events3.text);
    // Leaving out one log does not change the other.
    MemorySink eventsOnly;
    // Holds only while the simulation makes the same draws with and without a statistics sink.
    Simulate(SmallRun(7), &eventsOnly, nullptr);
    EXPECT_EQ(eventsOnly.text, events1.text);
}

TEST(SimulatorTest, WeeklyFilesAreNamedAfterTheirSunday) {
    SimOptions options = SmallRun(3);
    options.directory = "sim/";
    options.start = {2001, 3, 7};  // a Wednesday
    options.weeks = 1;             // to Tuesday 13 March
    std::string error;
    ASSERT_EQ(WriteSimulatedLogs(options, error), 0) << error;
    std::vector<std::string> names;
    for (const auto& entry : platform::ListMatching("sim/*")) names.push_back(entry.name);
    // Compares the whole list, so a missing file or an extra one fails too.
    EXPECT_EQ(names, (std::vector<std::string>{"EV-2001-03-04.tab", "EV-2001-03-11.tab",
                                                "ST-2001-03-04.tab", "ST-2001-03-11.tab"}));
    struct Week {
        const char* file;
        int32_t first, last;
    };
    // Seven days from a Wednesday cross one Sunday, which leaves four days in the first file and
    // three in the second.
    for (const Week& week : {Week{"ST-2001-03-04.tab", 20010307, 20010310},
                             Week{"ST-2001-03-11.tab", 20010311, 20010313},
                             Week{"EV-2001-03-04.tab", 20010307, 20010310},
                             Week{"EV-2001-03-11.tab", 20010311, 20010313}}) {
        SCOPED_TRACE(week.file);
        std::vector<std::string> lines =
            Lines(testsupport::ReadFile(std::string("sim/") + week.file));
        ASSERT_FALSE(lines.empty());
        std::set<int32_t> dates;
        // Reads the number at the start of the line, which is the date; the set keeps the dates
        // sorted, so its ends are the first and last day.
        for (const auto& line : lines) dates.insert(platform::AtoL(line));
        EXPECT_EQ(*dates.begin(), week.first);
        EXPECT_EQ(*dates.rbegin(), week.last);
    }
    // Each poll samples all 10 devices; polls come every 5 minutes except
    // while the monitor restarts.
    std::map<std::string, int> perPoll;
    for (const auto& line : Lines(testsupport::ReadFile("sim/ST-2001-03-04.tab"))) {
        // The first 13 characters are the date, a tab and HHMM, so lines of the same poll share a
        // key.
        ++perPoll[line.substr(0, 13)];
    }
    // The first file covers four days of 288 polls. Each restart costs one to three of them, and
    // the margin of 20 leaves room for several.
    EXPECT_GT(perPoll.size(), 4u * 288 - 20);
    EXPECT_LE(perPoll.size(), 4u * 288);
    for (const auto& [stamp, count] : perPoll) EXPECT_EQ(count, 10) << stamp;
}

TEST(SimulatorTest, UnwritableDirectoryIsAnError) {
    // A plain file stands where a directory is needed, so creating the path below it must fail.
    testsupport::WriteFile("plainfile", "x");
    SimOptions options = SmallRun(1);
    options.directory = "plainfile/sub/";
    std::string error;
    EXPECT_EQ(WriteSimulatedLogs(options, error), 1);
    EXPECT_NE(error.find("plainfile/sub/"), std::string::npos) << error;
}

// Checks every statistics line: eight fields, numbers where numbers belong,
// and figures that go together.
TEST(SimulatorTest, StatisticsLinesHaveEightFields) {
    MemorySink stats;
    SimOptions options = SmallRun(11);
    // Raised further so that samples of devices that are down are sure to turn up for the last
    // check.
    options.outageRate = 0.02;
    Simulate(options, nullptr, &stats);
    std::set<std::string> maps = {MapName(0), MapName(1)};
    std::set<std::string> devices;
    for (int i = 0; i < 10; ++i) devices.insert(DeviceName(i));
    int downSamples = 0;
    for (const auto& line : Lines(stats.text)) {
        SCOPED_TRACE(line);
        std::vector<std::string> f = Split(line, '\t');
        // Stops the test on a wrong count, because the checks below index the fields directly.
        ASSERT_EQ(f.size(), 8u);
        EXPECT_TRUE(AllDigits(f[0], 8));
        ASSERT_TRUE(AllDigits(f[1], 4));
        EXPECT_LT(platform::AtoL(f[1]) % 100, 60);
        EXPECT_TRUE(maps.count(f[2]));
        EXPECT_TRUE(devices.count(f[3]));
        EXPECT_NE(f[4].find('.'), std::string::npos);
        double average = std::stod(f[4]);
        int maximum = platform::AtoL(f[5]), minimum = platform::AtoL(f[6]);
        int missed = platform::AtoL(f[7]);
        // A poll sends four pings, so the share missed moves in steps of 25.
        EXPECT_TRUE(missed == 0 || missed == 25 || missed == 50 || missed == 75 || missed == 100);
        // This also takes in a device that is up but lost all four pings; its average is 0 as
        // well.
        if (missed == 100) {
            ++downSamples;
            EXPECT_EQ(average, 0.0);
        } else {
            EXPECT_LE(minimum, maximum);
            // The extremes are rounded to whole milliseconds while the average keeps a decimal: an
            // average of 1.4 with a maximum of 1.45 is written as 1.4 and 1, so half a millisecond
            // is allowed.
            EXPECT_LE(average, maximum + 0.5);
            EXPECT_GE(average, minimum - 0.5);
        }
    }
    EXPECT_GT(downSamples, 0);
}

// Reads every event line the way the event report does, and checks that
// each kind is there and carries what the report takes from it.
TEST(SimulatorTest, EventLinesOfEveryKind) {
    MemorySink events;
    SimOptions options = SmallRun(5);
    // Rare events need the longer run: at 0.15 restarts a day, 56 days give about eight.
    options.weeks = 8;
    options.outageRate = 0.005;
    Simulate(options, &events, nullptr);
    std::set<std::string> maps = {MapName(0), MapName(1)};
    std::set<std::string> devices;
    for (int i = 0; i < 10; ++i) devices.insert(DeviceName(i));
    std::map<std::string, int> kinds;
    std::string previous;
    for (const auto& line : Lines(events.text)) {
        SCOPED_TRACE(line);
        std::vector<std::string> f = Split(line, '\t');
        ASSERT_GE(f.size(), 4u);
        EXPECT_TRUE(AllDigits(f[0], 8));
        EXPECT_TRUE(AllDigits(f[1], 6));
        // Date and time have fixed widths, so comparing the strings compares the moments. Equal
        // stamps are allowed, since lines can share a second.
        EXPECT_LE(previous, f[0] + f[1]) << "out of time order";
        previous = f[0] + f[1];
        const std::string& map = f[2];
        // Looks at the third field before any kind, because the same two words in the fourth field
        // mean a service on a device.
        if (map == "SVCDOWN" || map == "SVCUP") {
            ASSERT_EQ(f.size(), 4u);
            ++kinds["monitor " + map];
            continue;
        }
        if (map == "Console") {
            ASSERT_EQ(f.size(), 4u);
            const std::string& text = f[3];
            if (text.find("Access table lockout") != std::string::npos) ++kinds["lockout"];
            else if (text.find("acknowledged host") != std::string::npos) ++kinds["ack host"];
            else if (text.find("created a new map") != std::string::npos) ++kinds["new map"];
            else if (text.find("changed properties of") != std::string::npos) ++kinds["change"];
            else EXPECT_EQ(text, "Web server started");
            continue;
        }
        ASSERT_TRUE(maps.count(map));
        if (f.size() == 4) {  // no kind field: the map was loaded
            EXPECT_NE(f[3].find("loaded"), std::string::npos);
            ++kinds["load"];
            continue;
        }
        const std::string& kind = f[3];
        ++kinds[kind];
        if (kind == "DOWN" || kind == "UP") {
            ASSERT_EQ(f.size(), 7u);
            EXPECT_TRUE(devices.count(f[4]));
            if (kind == "UP") {
                size_t missed = f[6].find("missed ");
                ASSERT_NE(missed, std::string::npos);
                // Skips the seven characters of "missed " to reach the number. An UP follows at
                // least one failed poll, so it is never 0.
                EXPECT_GT(platform::AtoL(f[6].substr(missed + 7)), 0);
            }
        } else if (kind == "SVCDOWN" || kind == "SVCUP") {
            ASSERT_EQ(f.size(), 8u);
            EXPECT_TRUE(devices.count(f[4]));
            EXPECT_TRUE(f[6] == "Web" || f[6] == "SMTP");
        } else if (kind == "alert") {
            // The action ends one character before the first colon, the
            // device two characters before the second.
            std::string rest = line.substr(line.find("\talert\t") + 7);
            size_t colon = rest.find(':');
            ASSERT_NE(colon, std::string::npos);
            rest = rest.substr(colon + 1);
            colon = rest.find(':');
            ASSERT_NE(colon, std::string::npos);
            ASSERT_GE(colon, 2u);
            // In "router1  : Average" the colon is at 9, and 9 - 2 = 7 is the length of the name.
            EXPECT_TRUE(devices.count(rest.substr(0, colon - 2)));
        } else if (kind == "EDIT") {
            EXPECT_EQ(f[4], "admin reset counters on map " + map);
        } else if (kind == "ACK") {
            EXPECT_EQ(f[4], "The console acknowledged all on map " + map);
        } else {
            // Any kind not handled above ends up here, so an unknown one fails.
            EXPECT_EQ(kind, "INFO");
            EXPECT_EQ(f[4], "Map " + map + " saved");
        }
    }
    for (const char* kind : {"DOWN", "UP", "SVCDOWN", "SVCUP", "alert", "EDIT", "ACK", "INFO",
                             "load", "lockout", "ack host", "change", "monitor SVCDOWN", "monitor SVCUP"}) {
        // "new map" is left out of the list: at 0.02 a day, 56 days give only about one, so a run
        // may well have none.
        EXPECT_GT(kinds[kind], 0) << kind;
    }
}

// An UP's "missed N" counts the failed polls that the statistics log shows
// just before it, unless the monitor restarted meanwhile.
TEST(SimulatorTest, MissedPollsAgreeBetweenTheLogs) {
    MemorySink events, stats;
    SimOptions options = SmallRun(9);
    options.maps = 1;
    options.outageRate = 0.01;
    Simulate(options, &events, &stats);
    // Per device, the stamps (date + HHMM) of its samples and their MISSED.
    std::map<std::string, std::vector<std::pair<std::string, int>>> samples;
    for (const auto& line : Lines(stats.text)) {
        std::vector<std::string> f = Split(line, '\t');
        // Samples arrive in time order, so each device's list is sorted by stamp and can be
        // searched from the front.
        samples[f[3]].push_back({f[0] + f[1], platform::AtoL(f[7])});
    }
    int checked = 0;
    for (const auto& line : Lines(events.text)) {
        std::vector<std::string> f = Split(line, '\t');
        // The field count keeps out the shorter lines, which have no address or text to read.
        if (f.size() != 7 || f[3] != "UP") continue;
        int missed = platform::AtoL(f[6].substr(f[6].find("missed ") + 7));
        // Cuts the seconds off, because statistics stamps stop at the minute.
        std::string stamp = f[0] + f[1].substr(0, 4);
        const auto& list = samples[f[4]];
        size_t at = 0;
        while (at < list.size() && list[at].first < stamp) ++at;
        // Here at points to the sample of the recovery poll itself, so the failed ones lie just
        // before it. The check also keeps at - back from going below zero.
        ASSERT_GE(at, static_cast<size_t>(missed));
        for (int back = 1; back <= missed; ++back) {
            // For "missed 3", the three samples before the recovery must all show 100 percent.
            EXPECT_EQ(list[at - back].second, 100) << line;
        }
        ++checked;
    }
    // Without this the test would pass on a log that has no UP at all.
    EXPECT_GT(checked, 5);
}

}  // namespace
}  // namespace qvnsim
