// The entry through the built program: switches and their order, the help,
// install and remove against the test's unit folder, -setpath, and the exit
// codes. Without a display every box is printed as "caption: text".
#include "syslog/shell.h"

#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/udp_socket.h"
#include "syslog/receiver_test_support.h"
#include "syslog/settings.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog {
namespace {

// Put in front of the environment of each run, so that the child sees neither the display of the
// desktop the tests run on nor a service manager's notify socket; its boxes then come out as text
// on stderr, where the tests compare them.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "NOTIFY_SOCKET="};

// Starts the built program as a child process, so the exit code and both output streams are those
// a user would see. Settings reach it through the test's registry and must be written before the
// call. The entries of `env` follow those of kNoDisplay.
testsupport::RunResult RunSyslog(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {testsupport::BinPath("QVNSyslog")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = kNoDisplay;
    environment.insert(environment.end(), env.begin(), env.end());
    return testsupport::Run(argv, {}, environment);
}

// QVN_UNIT_DIR must be set before the call: getenv returns null for an unset variable, and a
// std::string cannot be made from null.
std::string UnitFile() { return std::string(std::getenv("QVN_UNIT_DIR")) + "/quorvane-syslog.service"; }
std::string Program() { return testsupport::BinPath("QVNSyslog"); }

// Holds a UDP port so that the receiver cannot bind it.
struct BusyPort {
    // Port 0 lets the system choose a free port, which BoundPort then reads back for the settings.
    // The socket stays open until the destructor, so the object must outlive the run that is meant
    // to find the port taken.
    BusyPort() {
        int error = 0;
        fd = platform::CreateDatagramSocket(&error);
        platform::BindAnyAddress(fd, 0, &error);
        port = platform::BoundPort(fd);
    }
    ~BusyPort() { platform::CloseSocket(fd); }
    int fd = -1;
    int port = 0;
};

// "x-helpx" matches because -help may stand anywhere in the command line, while "/?" has to be the
// whole of it.
TEST(EntryTest, HelpIsTheWholeStringOrASubstring) {
    std::string help = std::string("SYSLOG: ") + kHelpText + "\n";
    for (const char* args : {"/?", "-help", "x-helpx"}) {
        SCOPED_TRACE(args);
        auto r = RunSyslog({args});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, help);
    }
}

TEST(EntryTest, ReceiverThatCannotStartEndsWithOne) {
    // "/? " (with the space) is not the help switch and "-start" is no
    // switch at all: both run the receiver, here on a busy port.
    BusyPort busy;
    // The settings name a folder that exists, so the runs can log there and the busy port is what
    // stops them.
    std::string logs = testsupport::SandboxDir() + "/logs";
    std::filesystem::create_directories(logs);
    testing::WriteSettingsHive(std::to_string(busy.port), logs);
    // The empty second argument puts the space after "/?" when the arguments are joined into one
    // command line.
    for (std::vector<std::string> args : {std::vector<std::string>{"/?", ""}, {"-start"}, {}}) {
        auto r = RunSyslog(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "QVNSyslog: Unable To Open Socket\n");
        EXPECT_NE(r.out.find("\t - QVNSyslog - Unable To Open Socket \n"), std::string::npos) << r.out;
    }
}

TEST(EntryTest, RunWritesDefaultsWhenLogPathUnreadable) {
    if (platform::DirectoryOf(Program()).size() >= kSettingBufferSize)
        GTEST_SKIP() << "the program's folder is too long to be read back as LogPath";
    // The busy port makes the run end by itself with exit code 1; with a free port it would go on
    // receiving.
    BusyPort busy;
    testing::WriteSettingsHive(std::to_string(busy.port), "");
    auto r = RunSyslog({});
    EXPECT_EQ(r.exitCode, 1);
    // LogPath is now the program's folder, yet the port is still the busy one and not 514: writing
    // the default for one value leaves a readable other value alone.
    EXPECT_EQ(ReadLogPath(), platform::DirectoryOf(Program()));
    EXPECT_EQ(ReadSyslogPort(), busy.port);
    // The run's own line went to the week's file in the program's folder.
    for (const auto& entry : std::filesystem::directory_iterator(platform::DirectoryOf(Program())))
        if (entry.path().filename().string().rfind("SL-", 0) == 0) std::filesystem::remove(entry.path());
}

// The four runs build on each other through the unit file: the first creates it, the second finds
// it and refuses, the third deletes it and the fourth has nothing left to remove. Their order
// cannot be changed.
TEST(EntryTest, InstallTwiceThenRemoveTwice) {
    auto first = RunSyslog({"-install"});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.err, Program() + ": Installed Quorvane Syslog Service\n");
    EXPECT_EQ(testsupport::ReadFile(UnitFile()),
              "[Unit]\nDescription=Quorvane Syslog\n\n[Service]\nType=notify\nExecStart=\"" + Program() +
                  "\"\n\n[Install]\nWantedBy=multi-user.target\n");
    // -install also writes the default settings.
    EXPECT_EQ(ReadLogPath(), platform::DirectoryOf(Program()));
    EXPECT_EQ(ReadSyslogPort(), 514);

    auto second = RunSyslog({"-install"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err,
              "QVNSyslog Error: Unable To Install Service:\nThe specified service already exists.\n");

    auto removed = RunSyslog({"-remove"});
    EXPECT_EQ(removed.exitCode, 0);
    EXPECT_EQ(removed.err, Program() + ": Removed Quorvane Syslog Service\n");
    EXPECT_FALSE(std::filesystem::exists(UnitFile()));

    auto again = RunSyslog({"-remove"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, Program() + ": Error opening Service Control Manager\n");
}

// In the first run the removal fails because nothing is installed, but the installation still goes
// ahead. The exit code stays 1, so a later success does not hide an earlier failure. The second
// run needs the service that the first one installed.
TEST(EntryTest, SwitchesActInFixedOrder) {
    // Removal comes first whatever the order typed.
    auto r = RunSyslog({"-install", "-remove"});
    EXPECT_EQ(r.err, Program() + ": Error opening Service Control Manager\n" + Program() +
                         ": Installed Quorvane Syslog Service\n");
    EXPECT_EQ(r.exitCode, 1);
    r = RunSyslog({"-remove", "-help"});
    EXPECT_EQ(r.err, Program() + ": Removed Quorvane Syslog Service\nSYSLOG: " + kHelpText + "\n");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(EntryTest, SetPathStoresEnterableDirectory) {
    std::string target = testsupport::SandboxDir() + "/new logs";
    std::filesystem::create_directories(target);
    testing::WriteSettingsHive("514", "/old");
    // Three rules show in the rows. A path with ".." is stored as typed, not shortened. Without
    // '=' the whole command line is taken as the folder, and no such folder exists. Whatever
    // follows '=' belongs to the folder, so with -install behind it the name checked is the target
    // plus " -install", which fails although the installation itself succeeded.
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        // Null marks the row that also installs; its text contains the program's path and is put
        // together in the loop below.
        const char* err;
        std::string stored;
    } rows[] = {
        {{"-setpath=" + target}, 0, "", target},
        {{"-setpath=" + target + "/../new logs"}, 0, "", target + "/../new logs"},
        {{"-setpath"}, 1, "SYSLOG: LogPath is Invalid, Directory does not exist\n", "/old"},
        // The rest of the line is the folder; installation runs first.
        {{"-setpath=" + target, "-install"}, 1, nullptr, "/old"},
        {{"-setpath=/nonexistent"}, 1, "SYSLOG: LogPath is Invalid, Directory does not exist\n", "/old"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0]);
        // Each row starts from "/old", so finding "/old" afterwards proves that a refused folder
        // was not stored; without the reset, a value stored by an earlier row would remain.
        testing::WriteSettingsHive("514", "/old");
        auto r = RunSyslog(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode);
        EXPECT_EQ(r.err, row.err ? row.err
                                 : Program() + ": Installed Quorvane Syslog Service\n"
                                   "SYSLOG: LogPath is Invalid, Directory does not exist\n");
        EXPECT_EQ(ReadLogPath(), row.stored);
    }
}

TEST(EntryTest, SetPathIntoUnwritableHiveFails) {
    // A regular file stands where the registry's folder would have to be, so nothing can be
    // created below it, even by root. /tmp can be entered, so the folder check passes and the
    // failure comes from storing the value.
    std::string blocked = testsupport::SandboxDir() + "/not-a-folder";
    testsupport::WriteFile(blocked, "x");
    auto r = RunSyslog({"-setpath=/tmp"}, {"QVN_REGISTRY=" + blocked + "/registry"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "SYSLOG: Unable To Store LogPath:\nAccess is denied.\n");
}

}  // namespace
}  // namespace qvnsyslog
