// The environment every test process runs in, and helpers to reach the
// built programs and the shared data beside the checkout.
//
// Before any test runs, the test main creates a fresh directory under the
// system's temporary directory, makes it the working directory, points
// QVN_REGISTRY at its "registry" folder and TMPDIR at its "tmp" folder, and
// sets TZ to UTC unless the test process was started with TZ already set,
// QT_QPA_PLATFORM to offscreen, and QVN_BIN_DIR, QVN_SOURCE_DIR and
// QVN_SHARED_DIR to the built programs, the checkout and the shared data
// (each unless already set).
// The directory is removed when the process ends (kept when QVN_KEEP_TEST_DIR
// is set, to look at after a failure).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The private directory of this test process (no trailing slash).
const std::string& SandboxDir();

// The folder of the built programs ($QVN_BIN_DIR), e.g. BinPath("qvnrpt").
std::string BinPath(const std::string& program);

// The checkout's root ($QVN_SOURCE_DIR) and the shared folder beside it
// ($QVN_SHARED_DIR); SharedDir() is empty when that folder is absent.
std::string SourceDir();
std::string SharedDir();

// Sets TZ for the rest of the test and calls tzset().
void SetTimeZone(const std::string& zone);

// Whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Runs a program with arguments (no shell), optionally feeding stdin, and
// collects its standard output, standard error and exit status.
struct RunResult {
    int exitCode = -1;      // exit status, or 128 + signal number
    std::string out;
    std::string err;
};
RunResult Run(const std::vector<std::string>& argv, const std::string& input = {},
              const std::vector<std::string>& extraEnv = {});

}  // namespace testsupport
