// Unit files, the quoting of the program path and the events between
// threads of the receiver's service.
#include "platform/service_control.h"

#include <gtest/gtest.h>

#include "platform/event_log.h"
#include "testsupport/test_environment.h"

namespace platform {
namespace {

// Checks how program paths are quoted for a unit file, the life of a unit file from creation to
// deletion, the dispatcher's refusal without a service manager, and the joining of event strings.
// The unit test works on real files in whatever folder UnitDirectory names, and its steps build on
// one another. Failures are checked through both the return value and the thread's stored error.
TEST(QuoteExecPathTest, EscapesWhatSystemdWouldInterpret) {
    struct Row { const char* path; const char* quoted; } rows[] = {
        {"/opt/qvn/bin/QVNSyslog", "\"/opt/qvn/bin/QVNSyslog\""},
        {"/opt/Program Files/QVNSyslog", "\"/opt/Program Files/QVNSyslog\""},
        {"/opt/a\"b\\c/QVNSyslog", "\"/opt/a\\\"b\\\\c/QVNSyslog\""},
        {"/opt/100%/$HOME/x", "\"/opt/100%%/$$HOME/x\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(QuoteExecPath(row.path), row.quoted);
    }
}

TEST(ServiceUnitTest, CreateOnceThenExistsThenDelete) {
    const std::string name = "test-unit.service";
    EXPECT_FALSE(ServiceUnitExists(name));
    ASSERT_TRUE(CreateServiceUnit(name, "[Unit]\nDescription=T\n"));
    EXPECT_EQ(testsupport::ReadFile(UnitDirectory() + "/" + name), "[Unit]\nDescription=T\n");

    // The second create must fail and leave the first content untouched, which the read below
    // confirms; it exercises the link() step that refuses an existing name.
    EXPECT_FALSE(CreateServiceUnit(name, "other"));
    EXPECT_EQ(LastSystemError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
    EXPECT_EQ(SystemMessageText(LastSystemError()), "The specified service already exists.");
    EXPECT_EQ(testsupport::ReadFile(UnitDirectory() + "/" + name), "[Unit]\nDescription=T\n");

    EXPECT_TRUE(DeleteServiceUnit(name));
    EXPECT_FALSE(ServiceUnitExists(name));
    // Deleting again is an error, not a silent success: unlink reports ENOENT, which maps to
    // ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(DeleteServiceUnit(name));
    EXPECT_EQ(LastSystemError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(ServiceDispatcherTest, RefusedWithoutServiceManager) {
    // Removed for the whole test process, so that the result does not depend on how the tests were
    // started.
    unsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(StartServiceDispatcher([] {}));
    EXPECT_EQ(LastSystemError(), static_cast<DWORD>(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT));
    // Refused because no dispatcher is running, the failed start above having returned before it
    // set the flag.
    EXPECT_FALSE(RegisterServiceControlHandler([](DWORD) {}));
    EXPECT_EQ(NotifyServiceManager("READY=1"), 0);
}

TEST(EventLogTest, StringsJoinedWithHyphen) {
    EXPECT_EQ(EventText({"Quorvane Syslog error: 5", "Set service status"}),
              "Quorvane Syslog error: 5 - Set service status");
    EXPECT_EQ(EventText({}), "");
}

}  // namespace
}  // namespace platform
