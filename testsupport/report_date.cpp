/*
 * Replaces what follows the first label up to the newline, which is kept, or up to the end of the
 * text when none follows.
 */
#include "testsupport/report_date.h"

namespace testsupport {

std::string FixReportDate(std::string text, const std::string& fixed) {
    const std::string label = "Report Date: ";
    size_t at = text.find(label);
    if (at != std::string::npos) {
        size_t from = at + label.size();
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        text.replace(from, end - from, fixed);
    }
    return text;
}

}  // namespace testsupport
