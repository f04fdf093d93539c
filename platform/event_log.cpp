// Error events through syslog(3).
#include "platform/event_log.h"

#include <syslog.h>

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
    // openlog keeps the ident pointer: the text must live until closelog.
    std::string ident = source;
    ::openlog(ident.c_str(), LOG_PID, LOG_DAEMON);
    ::syslog(LOG_ERR, "%s", EventText(strings).c_str());
    ::closelog();
}

}  // namespace platform
