// The job store over a real job file: the exact lines a save writes, what
// a load reads back, hand-edited files, and a file shared by two processes.
#include "perfgraph/job_store.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "perfgraph/arguments.h"
#include "perfgraph/job_settings_test_util.h"
#include "perfgraph/selection_formula.h"
#include "platform/message_box.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
// The boxes a recorder kept, as "caption: text" of information boxes
// (anything else is marked), so a mismatch prints readably.
std::vector<std::string> Shown(const platform::MessageBoxRecorder& recorder) {
    std::vector<std::string> shown;
    for (const auto& box : recorder.boxes) {
        // Only a type of exactly MB_OK | MB_ICONINFORMATION gets an empty prefix, so an expected
        // string without "(other type) " checks the icon and buttons as well as the words.
        std::string kind = box.type == (MB_OK | MB_ICONINFORMATION) ? "" : "(other type) ";
        shown.push_back(kind + box.caption + ": " + box.text);
    }
    return shown;
}

// Gives each test a job file path under install, relative to the working directory. SetUp creates
// the directory but removes no file, so the tests that compare the whole job file, or expect none,
// need to start without an old one.
class JobStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("install");
        program.installDir = "install";
        program.jobFilePath = JobFilePath(program.installDir);
    }
    // Gives the file whole, so a comparison also catches a leftover key, a wrong order of keys or
    // a second section.
    std::string JobFile() { return ReadFile(program.jobFilePath); }

    // The stored example job: last week, one map, two devices left out.
    static JobSettings DailyMain() {
        // Returned by value because SaveJob rewrites the settings it is given (it puts map and
        // device texts into quoted, reversed form), so each test needs a fresh job.
        JobSettings job;
        job.dataFile = "qvnstatdata.tab";
        job.sortMode = "ascend";
        job.reportFile = "qvnstatdaily.rpt";
        job.dateOption = kDateLastWeek;
        job.mapText = "*Main.qvm";
        job.mapCondition = kSelectContains;
        job.deviceText = "srv1,srv2";
        job.deviceCondition = kSelectNotStartsWith;
        job.description = "Last week, main map";
        return job;
    }

    ProgramSettings program;
    // Records for the whole life of the fixture and is never cleared, so a check for no boxes
    // covers everything the test has done so far, and Shown lists the boxes in the order they
    // came.
    platform::MessageBoxRecorder recorder;
};

TEST_F(JobStoreTest, SaveWritesTheJobsLines) {
    JobSettings job = DailyMain();
    EXPECT_TRUE(SaveJob(job, program, "DailyMain"));
    // The two conditions become two clauses joined by "and". The negated device condition wraps
    // its clause in not(...), and "srv1,srv2" is stored as ["srv2","srv1"], last item first. The
    // job sets no zoom, yet -z100 is written.
    EXPECT_EQ(JobFile(),
              "[DailyMain]\n"
              "ARGS=-lqvnstatdata.tab -oascend -rqvnstatdaily.rpt -Dlastw -z100\n"
              "QUERY={_.MAPNAME} like [\"*Main.qvm\"] and not({_.DEVICE} startswith "
              "[\"srv2\",\"srv1\"])\n"
              "DESCRIPTION=Last week, main map\n");
    EXPECT_EQ(job.mapText, "\"*Main.qvm\"");  // the quoted-list form stays in the settings
    EXPECT_EQ(job.deviceText, "\"srv2\",\"srv1\"");
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(JobStoreTest, SaveDeletesWhatTheJobNoLongerHas) {
    JobSettings job = DailyMain();
    // With an export format the ARGS end in -x2 and carry no -z100, unlike the same job saved
    // without one.
    job.exportFormat = 2;
    job.mailDestination = true;
    job.mailTo = "noc@example.com";
    job.mailSubject = "Weekly graphs";
    // Has no counterpart in the ARGS expected for this mail job.
    // LongArgumentsAndListsComeBackWhole shows the flag surviving a save when the export goes to
    // disk.
    job.stampName = true;
    SaveJob(job, program, "Mailed");
    // A mail job writes its CC and subject keys even when they are empty, hence the bare
    // "MAPI_CC=" line.
    EXPECT_EQ(JobFile(),
              "[Mailed]\n"
              "ARGS=-lqvnstatdata.tab -oascend -rqvnstatdaily.rpt -Dlastw -x2\n"
              "QUERY={_.MAPNAME} like [\"*Main.qvm\"] and not({_.DEVICE} startswith "
              "[\"srv2\",\"srv1\"])\n"
              "DESCRIPTION=Last week, main map\n"
              "MAPI_To=noc@example.com\n"
              "MAPI_CC=\n"
              "MAPI_Subject=Weekly graphs\n");

    // Saved under the same name with nothing but defaults and a map text, so the second save has
    // to remove QUERY, DESCRIPTION and the MAPI keys. A MAPI_To line left in the section would
    // make the next load a mail job again.
    JobSettings plain;
    plain.mapText = "*Main.qvm";  // a text without a condition stores no clause
    SaveJob(plain, program, "Mailed");
    EXPECT_EQ(JobFile(), "[Mailed]\nARGS=-z100\n");
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(JobStoreTest, MailWithoutRecipientsIsNoMailJob) {
    JobSettings job;
    job.exportFormat = 2;
    job.mailDestination = true;
    job.mailCc = "boss@example.com";
    SaveJob(job, program, "NoTo");
    // The empty To leaves no MAPI_To key at all, whereas the empty subject is still written. The
    // missing key is what a load goes by: mailDestination comes back false although a CC is stored
    // and restored.
    EXPECT_EQ(JobFile(), "[NoTo]\nARGS=-x2\nMAPI_CC=boss@example.com\nMAPI_Subject=\n");

    JobSettings loaded;
    ASSERT_TRUE(LoadJob(loaded, program, "NoTo"));
    EXPECT_FALSE(loaded.mailDestination);
    EXPECT_EQ(loaded.mailCc, "boss@example.com");
}

TEST_F(JobStoreTest, LoadReadsBackWhatWasSaved) {
    JobSettings saved = DailyMain();
    saved.exportFormat = 2;
    saved.mailDestination = true;
    saved.mailTo = "noc@example.com";
    saved.mailCc = "ops@example.com";
    saved.mailSubject = "Weekly graphs";
    SaveJob(saved, program, "DailyMain");

    // An earlier job's period and zoom list position stay where the
    // stored job names none.
    JobSettings loaded;
    // Values no load would compute for last week, so it shows whether the load replaced or kept
    // them.
    loaded.rangeStart = "19800101";
    loaded.rangeEnd = "20011107";
    loaded.mapClause = "earlier";
    ASSERT_TRUE(LoadJob(loaded, program, "DailyMain"));

    // Copied after SaveJob, so it already holds the formula and the quoted texts that the save put
    // into the settings. The lines below change just the fields that a load gives in another form.
    JobSettings expected = saved;
    expected.mapText = "*Main.qvm";
    expected.deviceText = "srv2,srv1";  // the stored order
    expected.deviceCondition = kSelectNotStartsWith;
    expected.mapClause = "earlier";     // clauses are built by the next save, not by a load
    expected.deviceClause = "";
    expected.exitAfterRun = true;       // -x2
    // These depend on the day the test runs, so they are taken from the result itself. That makes
    // the big comparison blind to them, which is why the start date gets its own check after it.
    expected.rangeStart = loaded.rangeStart;  // -Dlastw: computed for today
    expected.rangeEnd = loaded.rangeEnd;
    expected.runStamp = loaded.runStamp;
    EXPECT_EQ(loaded, expected);
    EXPECT_NE(loaded.rangeStart, "19800101");
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(loaded.jobName, "");  // loading does not make the job current
}

TEST_F(JobStoreTest, JobWithoutDatesKeepsThePeriod) {
    JobSettings job;
    // A default job writes no date option, so the load finds nothing to compute a period from and
    // must leave the two dates alone.
    SaveJob(job, program, "AllDates");
    JobSettings loaded;
    loaded.rangeStart = "19800101";
    loaded.rangeEnd = "20011107";
    ASSERT_TRUE(LoadJob(loaded, program, "AllDates"));
    EXPECT_EQ(loaded.dateOption, kDateAll);
    EXPECT_EQ(loaded.rangeStart, "19800101");
    EXPECT_EQ(loaded.rangeEnd, "20011107");
}

// Saving reverses the map items, a load keeps the stored order, and the
// next save restores the first order.
TEST_F(JobStoreTest, ReversedListsRoundTrip) {
    JobSettings job;
    // The blank after the comma belongs to the second item and must survive. The text goes from
    // "a, b" to [" b","a"] in the file, loads as " b,a", and is saved again as ["a"," b"].
    job.mapText = "a, b";
    job.mapCondition = kSelectNotContains;
    SaveJob(job, program, "Lists");
    EXPECT_EQ(JobFile(), "[Lists]\nARGS=-z100\nQUERY=not({_.MAPNAME} like [\" b\",\"a\"])\n");

    JobSettings loaded;
    ASSERT_TRUE(LoadJob(loaded, program, "Lists"));
    EXPECT_EQ(loaded.mapText, " b,a");
    EXPECT_EQ(loaded.mapCondition, kSelectNotContains);
    SaveJob(loaded, program, "Lists");
    EXPECT_EQ(JobFile(), "[Lists]\nARGS=-z100\nQUERY=not({_.MAPNAME} like [\"a\",\" b\"])\n");
}

// ARGS and QUERY longer than any fixed read: nothing at their ends is lost.
TEST_F(JobStoreTest, LongArgumentsAndListsComeBackWhole) {
    JobSettings job;
    // Four characters of extension bring the name to exactly its capacity, so losing even one
    // character at the end shows in the comparison. The data file below is built the same way.
    job.reportFile = std::string(kReportFileCapacity - 4, 'r') + ".rpt";
    job.dataFile = std::string(kDataFileCapacity - 4, 'l') + ".tab";
    job.dateOption = kDateCustom;
    job.rangeStart = "20010101";
    job.rangeEnd = "20011231";
    job.exportFormat = 18;
    job.stampName = true;
    std::string maps;
    std::string reversedMaps;
    // Each item is four characters plus a comma. After n items the text has 5n-1 characters, and
    // adding 5 gives the length with one more item, so the loop stops before the text would exceed
    // its capacity.
    for (int i = 0; maps.size() + 5 <= kMapTextCapacity; ++i) {
        const std::string item = "m" + std::to_string(100 + i);
        maps += (maps.empty() ? "" : ",") + item;
        // Built by prepending, which gives the order the save is expected to store without calling
        // the code under test.
        reversedMaps = item + (reversedMaps.empty() ? "" : ",") + reversedMaps;
    }
    std::string devices;
    std::string reversedDevices;
    for (int i = 0; devices.size() + 2 <= kDeviceTextCapacity; ++i) {
        // One-letter items make the clause grow most: each takes two characters in the text but
        // four in the clause, as in "a", with its comma. The letters start again after z, so the
        // list also holds duplicates, which must all come back.
        const std::string item(1, static_cast<char>('a' + i % 26));
        devices += (devices.empty() ? "" : ",") + item;
        reversedDevices = item + (reversedDevices.empty() ? "" : ",") + reversedDevices;
    }
    job.mapText = maps;
    job.mapCondition = kSelectContains;
    job.deviceText = devices;
    job.deviceCondition = kSelectStartsWith;
    SaveJob(job, program, "Long");
    // These two guard the test itself. If the capacities shrank, the values would no longer be
    // long and the comparisons below would pass without proving anything.
    ASSERT_GT(FormatArguments(job).size(), 500u);
    ASSERT_GT(job.deviceClause.size(), 1023u);

    JobSettings loaded;
    ASSERT_TRUE(LoadJob(loaded, program, "Long"));
    EXPECT_EQ(loaded.reportFile, job.reportFile);
    EXPECT_EQ(loaded.dataFile, job.dataFile);
    EXPECT_EQ(loaded.rangeEnd, "20011231");
    EXPECT_EQ(loaded.exportFormat, 18);
    EXPECT_TRUE(loaded.stampName);
    // Compares the raw formula first. The lists below are parsed out of it, so a failure here
    // points at the stored text rather than at the parsing.
    EXPECT_EQ(loaded.selectionFormula, job.selectionFormula);
    EXPECT_EQ(loaded.mapText, reversedMaps);
    EXPECT_EQ(loaded.mapCondition, kSelectContains);
    EXPECT_EQ(loaded.deviceText, reversedDevices);
    EXPECT_EQ(loaded.deviceCondition, kSelectStartsWith);
}

// The command line's options are saved and loaded straight back. An ARGS
// of 261 characters ends in "-x18": read back cut to 260 it would say "-x1".
TEST_F(JobStoreTest, LongCommandLineThroughLastCommandLine) {
    std::string report(100, 'r');
    JobSettings job;
    ParseArguments(job, "-r" + report + " -l" + std::string(50, 'l') + " -s20010101 -x18");
    // The first parse serves to measure the formatted length with 100 r's. Each further r adds one
    // character, so the missing number brings the second form to exactly 261. The subtraction is
    // unsigned and needs the first form to be no longer than that.
    report.append(261 - FormatArguments(job).size(), 'r');
    ParseArguments(job, "-r" + report + " -l" + std::string(50, 'l') + " -s20010101 -x18");
    ASSERT_EQ(FormatArguments(job).size(), 261u);
    // Positions 257 to 260 hold "-x18", so the 8 is the very last character and the first one a
    // cut to 260 would lose.
    ASSERT_EQ(FormatArguments(job).substr(257), "-x18");

    SaveJob(job, program, kLastCommandLineJob);
    JobSettings loaded;
    ASSERT_TRUE(LoadJob(loaded, program, kLastCommandLineJob));
    EXPECT_EQ(loaded.exportFormat, 18);
    EXPECT_TRUE(loaded.exitAfterRun);
    EXPECT_EQ(loaded.rangeStart, "20010101");
    EXPECT_EQ(loaded.reportFile, report);
}

TEST_F(JobStoreTest, LoadMissingJobIsSilent) {
    JobSettings job;
    // Two different ways to find nothing: first there is no file at all, then a file without that
    // section. Both return false and neither shows a box.
    EXPECT_FALSE(LoadJob(job, program, "Nothing"));  // no file yet
    SaveJob(job, program, "Something");
    EXPECT_FALSE(LoadJob(job, program, "Nothing"));
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(JobStoreTest, HandEditedFile) {
    // Without an overwrite option copy_file throws if the target exists, so the job file must not
    // have been written before this point.
    std::filesystem::copy_file(testsupport::SourceDir() + "/perfgraph/testdata/hand_edited.ini",
                               program.jobFilePath);
    const std::string path = program.jobFilePath;

    // (Whether the second "Weekly" is listed again is the INI layer's affair.)
    std::vector<std::string> names = ListJobs(program);
    // Cuts off a possible sixth name. Should fewer than five be listed, resize fills up with empty
    // strings and the comparison still fails.
    names.resize(5);
    EXPECT_EQ(names, (std::vector<std::string>{"Weekly", "NoArgs", "Plain", "BadQuery", "EmptyArgs"}));

    JobSettings job;
    ASSERT_TRUE(LoadJob(job, program, "Weekly"));  // the first of two sections of that name
    EXPECT_EQ(job.reportFile, "qvnstatdow.rpt");
    EXPECT_EQ(job.dateOption, kDateLastWeek);
    EXPECT_EQ(job.zoomPercent, 50);
    EXPECT_EQ(job.description, "Weekly by day");
    EXPECT_EQ(job.deviceText, "gw*");
    EXPECT_EQ(job.deviceCondition, kSelectContains);
    EXPECT_TRUE(recorder.boxes.empty());

    // No ARGS: no such job.
    EXPECT_FALSE(LoadJob(job, program, "NoArgs"));
    EXPECT_TRUE(recorder.boxes.empty());

    // ARGS without a leading "-": left for the caller to show, the job loads.
    job = JobSettings();
    ASSERT_TRUE(LoadJob(job, program, "Plain"));
    EXPECT_EQ(job.argumentMessage, "Invalid argument");
    EXPECT_EQ(job.exportFormat, 0);

    // A formula in another form selects nothing.
    job = JobSettings();
    job.mapText = "kept";
    ASSERT_TRUE(LoadJob(job, program, "BadQuery"));
    // The formula is kept word for word although it cannot be turned into conditions. The map
    // condition falls back to all, and the map text is not touched.
    EXPECT_EQ(job.selectionFormula, "MAPNAME = 'Main'");
    EXPECT_EQ(job.mapCondition, kSelectAll);
    EXPECT_EQ(job.mapText, "kept");

    // Keys the sections lack are missing values, never reported.
    EXPECT_TRUE(recorder.boxes.empty());
    // An ARGS key without a value is.
    EXPECT_FALSE(LoadJob(job, program, "EmptyArgs"));
    EXPECT_EQ(Shown(recorder),
              (std::vector<std::string>{"Fail to Load Job!: Failed to Load: EmptyArgs from " + path}));
}

TEST_F(JobStoreTest, EmptyQueryAndDescriptionAreReported) {
    WriteFile(program.jobFilePath, "[Blank]\nARGS=-z25\nQUERY=\nDESCRIPTION=\n");
    JobSettings job;
    job.description = "earlier";
    // The load succeeds in spite of both boxes, since ARGS alone decides whether a job exists.
    // Their order shows QUERY being read before DESCRIPTION, and the earlier description is
    // cleared.
    ASSERT_TRUE(LoadJob(job, program, "Blank"));
    EXPECT_EQ(job.zoomIndex, 7);
    EXPECT_EQ(job.description, "");
    EXPECT_EQ(Shown(recorder),
              (std::vector<std::string>{"Fail to Load Job!: Failed to Load: QUERY from Blank",
                                        "Fail to Load Job!: Failed to Load: DESCRIPTION from Blank"}));
}

TEST_F(JobStoreTest, LongValuesAreCutToTheirFields) {
    // Each value is longer than its field. The load keeps the front part up to the capacity and
    // still succeeds, and a MAPI_To line by itself is enough to make it a mail job.
    WriteFile(program.jobFilePath, "[Long]\nARGS=-o" + std::string(100, 'o') +
                                       "\nDESCRIPTION=" + std::string(2000, 'd') +
                                       "\nMAPI_To=" + std::string(2000, 't') + "\n");
    JobSettings job;
    ASSERT_TRUE(LoadJob(job, program, "Long"));
    EXPECT_EQ(job.sortMode, std::string(kSortModeCapacity, 'o'));
    EXPECT_EQ(job.description, std::string(kDescriptionCapacity, 'd'));
    EXPECT_EQ(job.mailTo, std::string(kMailTextCapacity, 't'));
    EXPECT_TRUE(job.mailDestination);
}

TEST_F(JobStoreTest, SaveIntoMissingDirectoryReportsEachKey) {
    program.installDir = "no-such-directory";
    // The path is a field of its own, so changing installDir does not move it; it has to be
    // computed again.
    program.jobFilePath = JobFilePath(program.installDir);
    JobSettings job = DailyMain();
    job.exportFormat = 2;
    job.mailDestination = true;
    job.mailTo = "noc@example.com";
    // The result is true even though no key could be written. The boxes are what tells of the
    // failure, one for each key, with the empty CC and subject included.
    EXPECT_TRUE(SaveJob(job, program, "J"));
    EXPECT_EQ(Shown(recorder), (std::vector<std::string>{
                                   "Fail to Save Job!: Failed to save: J to "
                                   "no-such-directory/perfgraph.ini",
                                   "Fail to Save Job!: Failed to save: QUERY to J",
                                   "Fail to Save Job!: Failed to save: DESCRIPTION to J",
                                   "Fail to Save Job!: Failed to save: MAPI_To to J",
                                   "Fail to Save Job!: Failed to save: MAPI_CC to J",
                                   "Fail to Save Job!: Failed to save: MAPI_Subject to J",
                               }));
}

TEST_F(JobStoreTest, DeleteAndList) {
    JobSettings job;
    // B is the middle section, so its removal has to leave a neighbour on either side intact. The
    // search in the raw file then shows that the section is really gone and not merely left out of
    // the list.
    for (const char* name : {"A", "B", "C"}) SaveJob(job, program, name);
    EXPECT_TRUE(DeleteJob(program, "B"));
    EXPECT_EQ(ListJobs(program), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(JobFile().find("[B]"), std::string::npos);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(JobStoreTest, DeleteFailureIsReported) {
    // A directory where the job file should be: it can be neither read nor written.
    std::filesystem::create_directories("blocked/perfgraph.ini");
    program.installDir = "blocked";
    program.jobFilePath = JobFilePath(program.installDir);
    EXPECT_FALSE(DeleteJob(program, "B"));
    EXPECT_EQ(Shown(recorder),
              (std::vector<std::string>{
                  "Fail to Delete Job!: Failed to delete: B to blocked/perfgraph.ini"}));
}

TEST_F(JobStoreTest, ListsMoreNamesThanFitInOneKilobyte) {
    std::string file;
    std::vector<std::string> names;
    for (int i = 0; i < 150; ++i) {
        // The 150 names come to 1990 characters without any separators (10 of 12, 90 of 13 and 50
        // of 14), well beyond 1024, and must be listed in file order.
        names.push_back("Job number " + std::to_string(i));
        file += "[" + names.back() + "]\nARGS=-z100\n";
    }
    WriteFile(program.jobFilePath, file);
    EXPECT_EQ(ListJobs(program), names);
    program.jobFilePath = "install/missing.ini";
    EXPECT_TRUE(ListJobs(program).empty());
}

// The job file is the only state a job keeps: a job saved in one process
// is read by another, and the other way round.
TEST_F(JobStoreTest, JobsPassBetweenProcesses) {
    JobSettings job = DailyMain();
    SaveJob(job, program, "FromParent");

    // The child gets a copy of the memory, so nothing it changes in its settings reaches the
    // parent. What the parent later sees of "FromChild" can only have come through the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        JobSettings other;
        // The child collects its result in a flag, because a failed gtest check would be recorded
        // in the child's copy of the memory and never be seen. The exit code carries it to the
        // parent.
        bool ok = LoadJob(other, program, "FromParent") && other.reportFile == "qvnstatdaily.rpt" &&
                  other.deviceText == "srv2,srv1" && other.description == "Last week, main map";
        other.description = "Written by the child";
        other.exportFormat = 3;
        SaveJob(other, program, "FromChild");
        // _exit skips exit handlers, static destructors and the flushing of output buffers, so the
        // child neither cleans up what the parent still uses nor prints its buffered text a second
        // time.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waiting comes before the load, as only the child's end guarantees that its section is
    // written.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    JobSettings loaded;
    ASSERT_TRUE(LoadJob(loaded, program, "FromChild"));
    EXPECT_EQ(loaded.description, "Written by the child");
    EXPECT_EQ(loaded.exportFormat, 3);
    // Two saves have reversed the list twice: "srv1,srv2" was stored as srv2,srv1 by the parent,
    // loaded so by the child, and stored as srv1,srv2 again.
    EXPECT_EQ(loaded.deviceText, "srv1,srv2");
    EXPECT_EQ(ListJobs(program), (std::vector<std::string>{"FromParent", "FromChild"}));
}

}  // namespace
