// Error events through syslog(3), or into the file a test names.
#include "platform/event_log.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string EventText(const std::vector<std::string>& strings) {
    std::string text;
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i) text += " - ";
        text += strings[i];
    }
    return text;
}

void ReportErrorEvent(const std::string& source, const std::vector<std::string>& strings) {
    const char* testFile = std::getenv(kEventLogFileVariable);
    if (testFile && *testFile) {
        std::string line = source + ": " + EventText(strings) + "\n";
        int fd = ::open(testFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ssize_t written = ::write(fd, line.data(), line.size());
            (void)written;
            ::close(fd);
        }
        return;
    }
    // openlog keeps the ident pointer: the text must live until closelog.
    std::string ident = source;
    ::openlog(ident.c_str(), LOG_PID, LOG_DAEMON);
    ::syslog(LOG_ERR, "%s", EventText(strings).c_str());
    ::closelog();
}

}  // namespace platform
