// The error events of the receiver's service: one syslog(3) record per
// event, with the source as the ident, facility daemon and priority err,
// the event's strings joined by " - ".
//
// For tests: when QVN_EVENT_LOG names a file, each event is appended to it
// as one line "<source>: <text>\n" instead of going to the system log, so a
// test can read what the system log would have got.
#pragma once

#include <string>
#include <vector>

namespace platform {

constexpr const char* kEventLogFileVariable = "QVN_EVENT_LOG";

// The record text of an event: its strings joined by " - ".
std::string EventText(const std::vector<std::string>& strings);

// Writes the event. The system log gives no answer, so this cannot fail.
void ReportErrorEvent(const std::string& source, const std::vector<std::string>& strings);

}  // namespace platform
