/*
 * Checks what PrepareEventLog leaves in the run: the limited date texts, the start day and time,
 * and the log path built from the registry. Each test walks a table of rows with a fresh ReportRun
 * and LogFileSet per row, so nothing carries over in them. The registry is shared state, which the
 * second test resets for every row. The clock is a fixed time passed in.
 */
#include "eventrpt/driver.h"

#include <gtest/gtest.h>

#include "monlog/log_file_set.h"
#include "platform/registry.h"
#include "testsupport/test_environment.h"

namespace {
constexpr char kKey[] = "SOFTWARE\\Keldane\\Quorvane\\LogSettings";

// Stores the bytes exactly as given, so a row decides whether a terminating zero is part of the
// value.
void SetLogPathBytes(const std::string& bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "LogPath", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
}  // namespace

TEST(PrepareEventLogTest, DateTextsGetDefaultsAndLimits) {
    struct Row {
        const char* startIn;
        const char* endIn;
        const char* startOut;
        const char* endOut;
    } rows[] = {
        {"", "", "19800101", "20380101"},
        {"2001", "0", "19800101", "20380101"},
        {"19700101", "20991231", "19800101", "20380101"},
        {"20010307", "20010309", "20010307", "20010309"},
        {"20010307xyz", "99999999", "20010307xyz", "20380101"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.startIn);
        ReportRun run;
        run.startText = row.startIn;
        run.endText = row.endIn;
        // A number unlike any row's text, to show that limiting the texts leaves it alone.
        run.startDate = 123;
        LogFileSet logs;
        PrepareEventLog(run, logs, 984297600);  // Sun Mar 11 08:00:00 2001 UTC
        EXPECT_EQ(run.startText, row.startOut);
        EXPECT_EQ(run.endText, row.endOut);
        EXPECT_EQ(run.startDate, 123);  // the command line's numbers stay
        EXPECT_EQ(run.todayText, "20010311");
        // The hour matches only when local time is UTC.
        EXPECT_EQ(run.nowHour, 8);
        EXPECT_EQ(run.nowMinute, 0);
    }
}

TEST(PrepareEventLogTest, LogDirectoryFromTheRegistry) {
    const std::string folder = testsupport::SandboxDir() + "/logs/";
    struct Row {
        const char* name;
        std::string value;  // "-" for no key at all
        std::string directory;
        std::string logPath;
    } rows[] = {
        {"no key", "-", "", "QVNEvent.log"},
        {"with terminating zero", folder + std::string(1, '\0'), folder, folder + "QVNEvent.log"},
        {"without terminating zero", folder, folder, folder + "QVNEvent.log"},
        {"longer than its room", std::string(300, 'x'), "", "QVNEvent.log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the previous row's value; otherwise the "no key" case would depend on the order
        // of rows.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
        if (row.value != "-") SetLogPathBytes(row.value);
        ReportRun run;
        // Preset as ReportProgram does, since rows without a usable value expect it unchanged. The
        // 300-byte value is one of them: it does not fit the 256-byte buffer, so the query fails.
        run.logPath = "QVNEvent.log";
        LogFileSet logs;
        PrepareEventLog(run, logs, 984297600);
        EXPECT_EQ(run.logDirectory, row.directory);
        EXPECT_EQ(run.logPath, row.logPath);
    }
}
