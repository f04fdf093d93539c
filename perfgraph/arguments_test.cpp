// The argument grammar: option texts applied to a job, and the text a job
// is written back as.
#include "perfgraph/arguments.h"

#include <functional>

#include <gtest/gtest.h>

#include "perfgraph/date_range.h"
#include "perfgraph/job_settings_test_util.h"
#include "platform/local_time.h"

namespace {

// Wednesday 2001-11-07 12:00 UTC (the tests run in UTC).
constexpr time_t kNow = 1005134400;

// A job with values from an earlier job, so that a row can show what an
// option text keeps.
JobSettings EarlierJob() {
    JobSettings job;
    job.reportFile = "qvnstatdow.rpt";
    job.dataFile = "qvnstats1.tab";
    job.sortMode = "descend";
    // The date option, export format, stamp flag and device condition all differ from what the
    // parser resets them to, so a missing reset would show in every row that does not set them.
    job.dateOption = kDateCustom;
    job.rangeStart = "20010601";
    job.rangeEnd = "20011231";
    job.exportFormat = 5;
    job.zoomPercent = 50;
    job.zoomIndex = 6;
    job.stampName = true;
    job.mapText = "Core";
    // Not the condition -m sets, so rows with a map option prove that it changes, and the others
    // that it is kept.
    job.mapCondition = kSelectStartsWith;
    job.deviceText = "gw";
    job.deviceCondition = kSelectNotContains;
    return job;
}

// A row states only what its text changes. Fields it does not mention are compared too, which
// checks that the parser leaves them alone.
struct ParseCase {
    const char* name;
    std::string text;
    // Turns the earlier job, after the parser's resets, into the expected one.
    std::function<void(JobSettings&)> expect;
};

TEST(ParseArgumentsTest, OptionTexts) {
    const ParseCase cases[] = {
        {"empty text only resets", "", [](JobSettings&) {}},
        {"maps devices month to date and format",
         "-mMain Map -dsrv1,srv2 -Dmtd -x3",
         [](JobSettings& j) {
             // The blank inside the name is kept, since only a blank followed by a minus ends a
             // value.
             j.mapText = "Main Map";
             j.mapCondition = kSelectContains;
             j.deviceText = "srv1,srv2";
             j.dateOption = kDateMonthToDate;
             // The first of the month up to the day of kNow.
             j.rangeStart = "20011101";
             j.rangeEnd = "20011107";
             // With a number after -x, interactive stays as it was; only the bare form turns it
             // off.
             j.exportFormat = 3;
             j.exitAfterRun = true;
         }},
        {"x alone is an HTML export in batch mode", "-x",
         [](JobSettings& j) {
             j.exportFormat = 1;
             j.interactive = false;
             j.exitAfterRun = true;
         }},
        {"x with two digits", "-x18",
         [](JobSettings& j) {
             j.exportFormat = 18;
             j.exitAfterRun = true;
         }},
        {"x with zero exports nothing but still ends the run", "-x0",
         [](JobSettings& j) { j.exitAfterRun = true; }},
        {"unknown date value keeps the reset option", "-Dweek",
         [](JobSettings& j) {
             // dateOption is still kDateAll when the range is computed, so the earlier job's
             // 20010601 to 20011231 gives way to the all-dates range, which ends on the day of
             // kNow.
             j.rangeStart = "19800101";
             j.rangeEnd = "20011107";
         }},
        {"date values are case-sensitive", "-DTD",
         [](JobSettings& j) {
             j.rangeStart = "19800101";
             j.rangeEnd = "20011107";
         }},
        {"start alone keeps the end", "-s20010101",
         [](JobSettings& j) {
             // The end is still the earlier job's 20011231, as -s writes one side only.
             j.dateOption = kDateCustom;
             j.rangeStart = "20010101";
         }},
        {"end then last week", "-e20011130 -Dlastw",
         [](JobSettings& j) {
             // The -D comes second and replaces the end just given. kNow is a Wednesday, and the
             // week before it runs from Sunday 28 October to Saturday 3 November.
             j.dateOption = kDateLastWeek;
             j.rangeStart = "20011028";
             j.rangeEnd = "20011103";
         }},
        {"last week then end", "-Dlastw -e20011130",
         [](JobSettings& j) {
             // The same two options the other way round: -e now has the last word on the end and
             // turns the option into a custom period, while the start computed by -D remains.
             j.dateOption = kDateCustom;
             j.rangeStart = "20011028";
             j.rangeEnd = "20011130";
         }},
        {"report data sort stamp zoom", "-rqvnstatdaily.rpt -lqvnstatdata.tab -oascend -u -z75",
         [](JobSettings& j) {
             j.reportFile = "qvnstatdaily.rpt";
             j.dataFile = "qvnstatdata.tab";
             j.sortMode = "ascend";
             j.stampName = true;
             j.zoomPercent = 75;
             j.zoomIndex = 5;
         }},
        {"unlisted zoom", "-z80",
         [](JobSettings& j) {
             // The percentage is kept as given although the index has to fall back to a listed
             // entry.
             j.zoomPercent = 80;
             j.zoomIndex = 4;
         }},
        {"question mark", "-?", [](JobSettings& j) { j.argumentMessage = "Command Line Information"; }},
        {"invalid letter, later options still applied", "-q -rqvnstatall.rpt",
         [](JobSettings& j) {
             // A message does not stop the loop, so the report file after the bad letter is still
             // taken.
             j.argumentMessage = "Invalid argument: q";
             j.reportFile = "qvnstatall.rpt";
         }},
        {"letters are case-sensitive", "-M",
         [](JobSettings& j) { j.argumentMessage = "Invalid argument: M"; }},
        {"not starting with a minus", "DailyMain -x",
         [](JobSettings& j) { j.argumentMessage = "Invalid argument"; }},
        {"a minus inside a value", "-mCore-East -dsrv -1",
         [](JobSettings& j) {
             // "Core-East" stays whole because no blank stands before its minus. In "srv -1" there
             // is one, so "1" becomes an option of its own and is refused.
             j.mapText = "Core-East";
             j.mapCondition = kSelectContains;
             j.deviceText = "srv";
             j.argumentMessage = "Invalid argument: 1";
         }},
        {"cut at the first line end", "-rdaily.rpt\r\n-x",
         [](JobSettings& j) { j.reportFile = "daily.rpt"; }},
        {"line feed first", "\n-x", [](JobSettings& j) { j.argumentMessage = "Invalid argument"; }},
        {"values cut to their capacity",
         "-m" + std::string(300, 'm') + " -d" + std::string(600, 'd') + " -o" +
             std::string(40, 'o'),
         [](JobSettings& j) {
             // The texts of 300, 600 and 40 characters are longer than their fields; each is cut
             // without a message, and the options after it are still read.
             j.mapText = std::string(kMapTextCapacity, 'm');
             j.mapCondition = kSelectContains;
             j.deviceText = std::string(kDeviceTextCapacity, 'd');
             j.sortMode = std::string(kSortModeCapacity, 'o');
         }},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh job for each row, so no row depends on the one before.
        JobSettings job = EarlierJob();
        ParseArguments(job, c.text, kNow);

        // The expected job gets the parser's resets first and the row's changes after them, the
        // order in which ParseArguments works; the other way round, the resets would wipe out a
        // row's date option or format.
        JobSettings expected = EarlierJob();
        expected.deviceCondition = kSelectContains;
        expected.exportFormat = 0;
        expected.dateOption = kDateAll;
        expected.stampName = false;
        c.expect(expected);
        expected.runStamp = job.runStamp;  // set only by a -D option, checked below
        EXPECT_EQ(job, expected);
    }
}

TEST(ParseArgumentsTest, DateOptionSetsRunStamp) {
    // Noon UTC on the fixed day gives the time 1200 in the stamp, and "today" starts and ends on
    // the same date.
    JobSettings job;
    ParseArguments(job, "-Dtd", kNow);
    EXPECT_EQ(job.runStamp, "20011107 1200");
    EXPECT_EQ(job.rangeStart, "20011107");
    EXPECT_EQ(job.rangeEnd, "20011107");
}

// Unlike the parse rows, these start from a default job, so `set` names all that differs from it.
struct FormatCase {
    const char* name;
    std::function<void(JobSettings&)> set;
    const char* args;
};

TEST(FormatArgumentsTest, Texts) {
    const FormatCase cases[] = {
        {"nothing set", [](JobSettings&) {}, "-z100"},
        {"stored example",
         [](JobSettings& j) {
             // The output order is fixed by FormatArguments: data file, sort mode, report file,
             // dates, then zoom.
             j.dataFile = "qvnstatdata.tab";
             j.sortMode = "ascend";
             j.reportFile = "qvnstatdaily.rpt";
             j.dateOption = kDateLastWeek;
         },
         "-lqvnstatdata.tab -oascend -rqvnstatdaily.rpt -Dlastw -z100"},
        {"every date option",
         [](JobSettings& j) { j.dateOption = kDateToday; }, "-Dtd -z100"},
        {"week to date", [](JobSettings& j) { j.dateOption = kDateWeekToDate; }, "-Dwtd -z100"},
        {"month to date", [](JobSettings& j) { j.dateOption = kDateMonthToDate; }, "-Dmtd -z100"},
        {"last month", [](JobSettings& j) { j.dateOption = kDateLastMonth; }, "-Dlastm -z100"},
        {"custom period",
         [](JobSettings& j) {
             j.dateOption = kDateCustom;
             j.rangeStart = "20010101";
             j.rangeEnd = "20011231";
         },
         "-s20010101 -e20011231 -z100"},
        {"custom start only",
         [](JobSettings& j) {
             // An empty end leaves out -e instead of writing it without a value.
             j.dateOption = kDateCustom;
             j.rangeStart = "20010101";
         },
         "-s20010101 -z100"},
        {"default option writes no dates",
         [](JobSettings& j) {
             // dateOption is not set here, so the dates are left over from a computed range and
             // must not turn into a custom period.
             j.rangeStart = "19800101";
             j.rangeEnd = "20011107";
         },
         "-z100"},
        {"export replaces zoom",
         [](JobSettings& j) {
             j.exportFormat = 18;
             // A zoom other than the default, to show that it is dropped and not merely skipped
             // for being 100.
             j.zoomPercent = 50;
         },
         "-x18"},
        {"stamped disk export",
         [](JobSettings& j) {
             j.exportFormat = 2;
             j.stampName = true;
         },
         "-x2 -u"},
        {"no stamp for a mail export",
         [](JobSettings& j) {
             j.exportFormat = 2;
             j.stampName = true;
             // The only difference from the row before, so it alone accounts for the missing -u.
             j.mailDestination = true;
         },
         "-x2"},
        {"selections are not arguments",
         [](JobSettings& j) {
             j.mapText = "Main";
             j.mapCondition = kSelectContains;
             j.deviceText = "srv1";
             j.deviceCondition = kSelectContains;
             j.zoomPercent = 75;
         },
         "-z75"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        JobSettings job;
        c.set(job);
        EXPECT_EQ(FormatArguments(job), c.args);
    }
}

// Whatever FormatArguments writes, ParseArguments reads back the same job.
TEST(FormatArgumentsTest, ParsesBackToTheSameSettings) {
    JobSettings job;
    // Each text fills its field exactly: the longest that can be written and still come back
    // uncut.
    job.dataFile = std::string(kDataFileCapacity, 'l');
    job.sortMode = std::string(kSortModeCapacity, 'o');
    job.reportFile = std::string(kReportFileCapacity, 'r');
    job.dateOption = kDateCustom;
    job.rangeStart = std::string(kRangeDateCapacity, '1');
    job.rangeEnd = std::string(kRangeDateCapacity, '2');
    // With an export format no zoom is written, so both jobs must hold the default zoom for the
    // comparison to succeed.
    job.exportFormat = 18;
    job.stampName = true;
    // Reading -x sets this flag, so the source job needs it as well.
    job.exitAfterRun = true;
    const std::string args = FormatArguments(job);
    // Makes sure the long values really reached the text, so that a shortened one cannot pass
    // unnoticed.
    ASSERT_GT(args.size(), 1000u);

    JobSettings back;
    // Starts out false so that a true value afterwards can only come from the parsed -x.
    back.exitAfterRun = false;
    ParseArguments(back, args, kNow);
    back.deviceCondition = job.deviceCondition;  // reset by every parse
    EXPECT_EQ(back, job);
}

}  // namespace
