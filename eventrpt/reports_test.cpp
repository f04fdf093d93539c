// The detail report and the downtime summary over records held in memory.
#include <gtest/gtest.h>

#include <vector>

#include "eventrpt/detail_report.h"
#include "eventrpt/memory_output.h"
#include "eventrpt/summary_report.h"
#include "monlog/report_utilities.h"
#include "platform/local_time.h"
#include "testsupport/test_environment.h"

namespace {
// The fixed run behind the tests: the period is 5 to 7 March 2001, and a test varies the devices
// and the sort mode. The order of the devices passed in is not what the page must follow, since
// the reports sort them.
ReportRun RunWith(const std::vector<std::string>& devices, const std::string& sortMode = "") {
    ReportRun run;
    run.mapName = "\\Maps\\Core";
    run.reportTitle = "Core";
    run.sortMode = sortMode;
    run.startDate = 20010305;
    run.lastDate = 20010307;
    run.endDate = 99999999;
    // The text brings its own line end. The summary adds two more after it, which is why its
    // expected header has two blank lines there.
    run.reportDateText = "Mon Mar 12 08:00:00 2001\n";
    // Outages still open are measured up to this stamp, 23:59 on 7 March. One that began at 23:00
    // that day therefore counts 59 minutes.
    run.asOfStamp = "200103072359";
    run.devices = devices;
    return run;
}

// Taken anew for each report, so a test that has changed the time zone gets a breakdown of that
// zone. The current seconds do not show in the results, because both ends of an outage are given
// the same ones.
struct tm Template() { return platform::LocalTime(platform::Now()); }

// The page after its column headings.
std::string Body(const std::string& page) {
    const std::string headingEnd = "(days:hours:minutes)\n";
    // A page without the heading is returned whole, so that a failed comparison shows what was
    // printed instead of an empty text.
    size_t at = page.find(headingEnd);
    return at == std::string::npos ? page : page.substr(at + headingEnd.size());
}

std::string Detail(const ReportRun& run, const std::string& records) {
    StringRecordSource source(records);
    MemoryOutput out;
    WriteDetailReport(run, source, Template(), out.File());
    return out.Text();
}

// The run is passed by reference and can be changed, because a failing report notes its failure
// text in it and the caller looks there afterwards. The return value is checked here, so a test
// that expects a failure has to pass the code it expects.
std::string Summary(ReportRun& run, const std::string& records, int expectedResult = 0) {
    StringRecordSource source(records);
    MemoryOutput out;
    EXPECT_EQ(WriteSummaryReport(run, source, Template(), out.File()), expectedResult);
    return out.Text();
}

// Restores the sort direction that a score test turned round.
struct SortDirection {
    explicit SortDirection(bool ascending) { sortAscending = ascending; }
    // This puts back true, not the value found at the start, so these guards must not be nested.
    // Being a destructor, it also runs when a fatal assertion leaves the test early.
    ~SortDirection() { sortAscending = true; }
};
}  // namespace

// Compares the whole page, which the other detail tests cut down to the part after the headings.
// The record's time 930 has to come out as 0930.
TEST(DetailReportTest, HeaderLines) {
    ReportRun run = RunWith({"r1"});
    EXPECT_EQ(Detail(run, "r1\t20010305\t930\tDOWN\tx\n"),
              "                  Core Event Detail Report\n"
              "                  Period: March  5, 2001 to March  7, 2001\n"
              "                  Report Date: Mon Mar 12 08:00:00 2001\n"
              "\n"
              "                                                           Downtime\n"
              "Device                             Polls Missed     (days:hours:minutes)\n"
              "\n"
              "r1\n"
              "  20010305 0930 DOWN x\n");
}

// Each row is one device's story and the lines it must give. An outage is printed on the line that
// ends it: DOWN at 09:30 and UP at 10:15 give 45 minutes, and two DOWNs at 09:30 and 10:00 before
// an UP at 11:00 give 01:30, counted from the first.
TEST(DetailReportTest, EventsOfOneDevice) {
    struct Row {
        const char* name;
        // Fields are separated by tabs: device, date, time, kind, then the texts. Times are plain
        // numbers, so 930 is 09:30 and 100 is 01:00. A line that begins with a tab has no device
        // and concerns them all, as the load records do.
        std::string records;
        // The lines under the device's heading; the blank line and the heading itself are added in
        // the loop. Trailing spaces count, as in the UP lines that have no duration.
        std::string body;
    } rows[] = {
        {"down then up: polls and duration",
         "r1\t20010305\t930\tDOWN\tNo response\nr1\t20010305\t1015\tUP\tResponding, missed 9\n",
         "  20010305 0930 DOWN No response\n"
         "  20010305 1015 UP                         9                    45\n"},
        {"load record ends the outage as assumed up",
         "r1\t20010305\t930\tDOWN\tNo response\n\t20010305\t1130\tload\tMap loaded\n",
         "  20010305 0930 DOWN No response\n"
         "  20010305 1130 UP (assumed)               1                 02:00\n"},
        {"load record without an outage prints nothing", "\t20010305\t1130\tload\tMap loaded\n",
         ""},
        {"up without a down", "r1\t20010305\t1015\tUP\tmissed 3\n",
         "  20010305 1015 UP                         3 \n"},
        {"up without missed and without a down", "r1\t20010305\t1015\tUP\tback\n",
         "  20010305 1015 UP                         0 \n"},
        {"up closing a down, missed without a number", "r1\t20010305\t930\tDOWN\tx\nr1\t20010305\t931\tUP\tmissed\n",
         "  20010305 0930 DOWN x\n"
         "  20010305 0931 UP                         0                    01\n"},
        {"down down up: outage from the first down",
         "r1\t20010305\t930\tDOWN\ta\nr1\t20010305\t1000\tDOWN\tb\nr1\t20010305\t1100\tUP\tmissed 2\n",
         "  20010305 0930 DOWN a\n  20010305 1000 DOWN b\n"
         "  20010305 1100 UP                         2                 01:30\n"},
        {"outage across midnight", "r1\t20010305\t2300\tDOWN\ta\nr1\t20010306\t100\tUP\tmissed 1\n",
         "  20010305 2300 DOWN a\n"
         "  20010306 0100 UP                         1                 02:00\n"},
        {"service events with and without missed",
         "r1\t20010305\t1100\tSVCDOWN\tHTTP\t\tNot responding\n"
         "r1\t20010305\t1130\tSVCUP\tHTTP\t\tmissed 4\n",
         "  20010305 1100 SVCDOWN HTTP \tNot responding\n"
         "  20010305 1130 SVCUP HTTP                 4\n"},
        {"alert: action to its first space, message after the last colon",
         "r1\t20010305\t1200\tAlert\tBeep twice\t : link: flapping\tx\n",
         "  20010305 1200 Alert Beep  flapping\n"},
        {"other kinds with a more-text print nothing", "r1\t20010305\t1200\tdown\tHTTP\t\tgone\n",
         ""},
        {"records of another device are left out", "r2\t20010305\t930\tDOWN\tx\n", ""},
        {"device name in other letter case is included", "R1\t20010305\t930\tDOWN\tx\n",
         "  20010305 0930 DOWN x\n"},
        {"lines without a tab are skipped", "garbage\n\nr1\t20010305\t930\tDOWN\tx\n",
         "  20010305 0930 DOWN x\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Body(Detail(RunWith({"r1"}), row.records)), "\nr1\n" + row.body);
    }
}

// For the device User the kind is joined straight onto the word "User", and the record's text x is
// not printed.
TEST(DetailReportTest, UserDeviceLine) {
    EXPECT_EQ(Body(Detail(RunWith({"User"}), "User\t20010305\t930\tlogin\tx\n")),
              "\nUser\n  20010305 0930 Userlogin\n");
}

// The detail report matches records to a heading without regard to letter case, so both records
// appear twice. The summary differs: there an outage starts only for the exact spelling.
TEST(DetailReportTest, NamesDifferingInCaseEachGetAHeadingWithBothRecords) {
    std::string records = "r1\t20010305\t930\tDOWN\ta\nR1\t20010305\t940\tDOWN\tb\n";
    EXPECT_EQ(Body(Detail(RunWith({"r1", "R1"}), records)),
              "\nr1\n  20010305 0930 DOWN a\n  20010305 0940 DOWN b\n"
              "\nR1\n  20010305 0930 DOWN a\n  20010305 0940 DOWN b\n");
}

TEST(DetailReportTest, SectionsOnlyForFlagsSetAndInTheirOrder) {
    // In these records the first field is a section word, not a device, and the rest of the line
    // after the tab is printed with a space added.
    std::string records =
        "ACCESS\t20010305 0900 Access table lockout for guest\n"
        "ack\t20010305 0800 admin acknowledged host r1 \n"
        "CNG\t20010305 0700 admin changed map \n"
        "EXTERN\t20010305 0600 SVCUP started\n";
    // The flags are set in another order than the sections are expected in, so the order must come
    // from the report. The flag for access lockouts is left alone, and the ACCESS record must then
    // be missing from the page.
    ReportRun run = RunWith({"Cng"});
    run.sawMapChange = true;
    run.sawServiceRestart = true;
    run.sawAcknowledge = true;
    // A device named like a section word lists that section's records too.
    EXPECT_EQ(Body(Detail(run, records)),
              "\nCng\n"
              "\nNT Service Restart Events\n  20010305 0600 SVCUP started \n"
              "\nMap Changes\n  20010305 0700 admin changed map  \n"
              "\nAcknowledged Alerts\n  20010305 0800 admin acknowledged host r1  \n");
}

// b leads with 12 missed polls. a and c tie at 3, and turning the direction round turns the names
// round as well, so c comes before a.
TEST(DetailReportTest, ScoreOrderHighestFirstEqualScoresInReverseNameOrder) {
    SortDirection descending(false);
    std::string records =
        "a\t20010305\t1000\tUP\tmissed 3\n"
        "b\t20010305\t1000\tUP\tmissed 12\n"
        "c\t20010305\t1000\tSVCUP\tWeb \t\tmissed 3\n";
    // "%-36s    %s": the name padded to 36, four spaces, the score in four.
    auto heading = [](const std::string& device, const std::string& score) {
        // The score arrives already padded to four characters. For the one-letter names here this
        // puts 39 spaces between name and score.
        return "\n" + device + std::string(36 - device.size() + 4, ' ') + score + "\n";
    };
    EXPECT_EQ(Body(Detail(RunWith({"a", "b", "c"}, "score"), records)),
              heading("b", "  12") + "  20010305 1000 UP                        12 \n" +
                  heading("c", "   3") + "  20010305 1000 SVCUP Web " + std::string(14, ' ') +
                  "   3\n" + heading("a", "   3") +
                  "  20010305 1000 UP                         3 \n");
}

// An UP with no DOWN before it is no outage, so the device gets its heading and no total line. The
// footnote is printed even though nothing is marked.
TEST(SummaryReportTest, HeaderAndFootnote) {
    ReportRun run = RunWith({"r1"});
    EXPECT_EQ(Summary(run, "r1\t20010305\t930\tUP\tx\n"),
              "                  Core Downtime Summary\n"
              "                  Period: March  5, 2001 to March  7, 2001\n"
              "                  Report Date: Mon Mar 12 08:00:00 2001\n"
              "\n"
              "\n"
              "                                                              Total Downtime\n"
              "Device                                           Outages     (days:hours:minutes)\n"
              "\n"
              "r1\n"
              "\n"
              "* indicates that the device or service was still down as of March  7, 2001\n");
}

TEST(SummaryReportTest, OutagesOfOneDevice) {
    // The two beginnings differ in length, 18 and 22 characters, and the counts after them are
    // right-aligned in 35 and 31. Both counts therefore end in column 53, where those of the
    // service lines end too.
    const std::string total = "  Device Downtime ";
    const std::string openTotal = " *Device Downtime     ";
    struct Row {
        const char* name;
        // Two rows show how outages add up. DOWN at 09:30, 10:00 and UP at 11:00 give two outages
        // of 30 and 60 minutes, together 01:30. A service down at 11:00, down again at 11:10 and
        // up at 11:30 gives 10 and 20 minutes, together 30.
        std::string records;
        // For the open outage from 23:00 on 6 March to 23:59 on 7 March the length is 24 hours and
        // 59 minutes, written 1:00:59. The service that went down two hours into it gets no line,
        // because the device never came back.
        std::string body;
    } rows[] = {
        {"down then up", "r1\t20010305\t930\tDOWN\tx\nr1\t20010305\t1015\tUP\tmissed 9\n",
         total + "                                  1                   45\n"},
        {"across midnight", "r1\t20010305\t2300\tDOWN\tx\nr1\t20010306\t100\tUP\tmissed 9\n",
         total + "                                  1                02:00\n"},
        {"down down up: two outages over the whole span",
         "r1\t20010305\t930\tDOWN\tx\nr1\t20010305\t1000\tDOWN\tx\nr1\t20010305\t1100\tUP\tx\n",
         total + "                                  2                01:30\n"},
        {"svcup and load records end device outages",
         "r1\t20010305\t900\tDOWN\tx\nr1\t20010305\t910\tSVCUP\tWeb \t\tmissed 1\n"
         "r1\t20010305\t1000\tDOWN\tx\n\t20010305\t1020\tload\tMap loaded\n",
         total + "                                  2                   30\n"},
        {"open outage runs to the as-of moment; a later service down is not looked at",
         "r1\t20010306\t2300\tDOWN\tx\nr1\t20010307\t100\tSVCDOWN\tWeb \t\tdown\n"
         "r1\t20010307\t200\tAlert\tBeep\tx\n",
         openTotal + "                              1              1:00:59\n"},
        {"closed and open outage together",
         "r1\t20010307\t2200\tDOWN\tx\nr1\t20010307\t2210\tUP\tx\nr1\t20010307\t2300\tDOWN\tx\n",
         openTotal + "                              2                01:09\n"},
        {"service outage ended by its own service up",
         "r1\t20010305\t1100\tSVCDOWN\tHTTP\t\tNot responding\n"
         "r1\t20010305\t1105\tSVCUP\tFTP\t\tmissed 1\n"
         "r1\t20010305\t1130\tSVCUP\tHTTP\t\tmissed 4\n",
         "  HTTP                                              1                   30\n"},
        {"second service down ends the first and starts its own",
         "r1\t20010305\t1100\tSVCDOWN\tWeb \t\tdown\n"
         "r1\t20010305\t1110\tSVCDOWN\tWeb \t\tdown\n"
         "r1\t20010305\t1130\tSVCUP\tWeb \t\tmissed 2\n",
         "  Web                                               2                   30\n"},
        {"service still down: marked, counted once",
         "r1\t20010307\t2300\tSVCDOWN\tSNMP\t\tNot responding\n",
         " *SNMP                                              1                   59\n"},
        {"service outage of zero minutes",
         "r1\t20010305\t1100\tSVCDOWN\tHTTP\t\tx\nr1\t20010305\t1100\tSVCUP\tHTTP\t\tmissed 0\n",
         "  HTTP                                              1                   00\n"},
        {"services in order of their first outage",
         "r1\t20010305\t1100\tSVCDOWN\tSMTP\t\tx\nr1\t20010305\t1101\tSVCDOWN\tHTTP\t\tx\n"
         "\t20010305\t1110\tload\tMap loaded\n",
         "  SMTP                                              1                   10\n"
         "  HTTP                                              1                   09\n"},
        {"outages start on the exact name, end in any letter case",
         "R1\t20010305\t900\tDOWN\tx\nr1\t20010305\t1000\tDOWN\tx\nR1\t20010305\t1030\tUP\tx\n",
         total + "                                  1                   30\n"},
        {"no outages: heading only", "r1\t20010305\t1100\tAlert\tBeep\tx\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The run is made anew for each row, since a report can leave a failure text in it.
        ReportRun run = RunWith({"r1"});
        std::string body = Body(Summary(run, row.records));
        const std::string footnote =
            "\n* indicates that the device or service was still down as of March  7, 2001\n";
        // The footnote is expected in every row, with or without a marked line, so its absence can
        // serve as the sign of a failed report.
        EXPECT_EQ(body, "\nr1\n" + row.body + footnote);
    }
}

TEST(SummaryReportTest, ScoreModeHeadings) {
    SortDirection descending(false);
    ReportRun run = RunWith({"a", "b"}, "score");
    // The whole page is searched here, because the score mode has column headings of its own.
    std::string page = Summary(run, "a\t20010305\t1000\tUP\tmissed 3\nb\t20010305\t1000\tUP\tmissed 12\n");
    EXPECT_NE(page.find("Device                             Polls Missed  Outages     "
                        "(days:hours:minutes)\n"),
              std::string::npos);
    // "%-35s    %s"
    std::string b = "\nb" + std::string(34 + 4, ' ') + "  12\n";
    std::string a = "\na" + std::string(34 + 4, ' ') + "   3\n";
    // Looking for the two headings as one text checks their order and also that nothing stands
    // between them: a lone UP adds to the score but starts no outage.
    EXPECT_NE(page.find(b + a), std::string::npos) << page;
}

// By the wall clock 01:30 to 03:30 is two hours, but one hour of it did not exist, so 01:00 is
// expected. The records lie after the run's last date, which does not matter: the summary measures
// the records it is given without comparing them with the period.
TEST(SummaryReportTest, DaylightSavingChangeShortensTheOutage) {
    // The zone has to be set before the summary runs, because the template is taken from the local
    // time at that point.
    testsupport::SetTimeZone("Europe/Berlin");
    ReportRun run = RunWith({"r1"});
    // Clocks went from 02:00 to 03:00 on 25 March 2001.
    std::string body =
        Body(Summary(run, "r1\t20010325\t130\tDOWN\tx\nr1\t20010325\t330\tUP\tx\n"));
    // The page is finished text by now, so the zone can go back before the check and later tests
    // are not affected.
    testsupport::SetTimeZone("UTC");
    EXPECT_NE(body.find("  Device Downtime                                   1                01:00\n"),
              std::string::npos)
        << body;
}

// Each record names a different service and none ends another, so all the outages stay open. An
// open outage puts two entries in the list, its minutes and the mark that it is open, which fills
// the list even sooner.
TEST(SummaryReportTest, ServiceListOverflowFailsTheReport) {
    std::string records;
    // Entries of about 250 characters: the list is full after 128 of them.
    for (int i = 0; i < 140; ++i)
        records += "r1\t20010305\t1100\tSVCDOWN\t" + std::string(240, 's') + std::to_string(i) +
                   "\t\tx\n";
    // The second device shows that the report stops at the first one that overflows, instead of
    // going on to the next.
    ReportRun run = RunWith({"r1", "r2"});
    std::string page = Summary(run, records, 1);
    EXPECT_EQ(run.failureText, "Report Failed:Buffer overflow. Log file to large!");
    // The heading is written before the list is checked, so the page keeps it, while the footnote
    // is not reached.
    EXPECT_NE(page.find("\nr1\n"), std::string::npos);
    EXPECT_EQ(page.find("indicates"), std::string::npos);
}
