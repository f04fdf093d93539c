// The report programs print the moment of the run after "Report Date: ";
// tests that compare whole reports put a fixed text in its place.
#pragma once

#include <string>

namespace testsupport {

// `text` with the rest of the line after its first "Report Date: " replaced
// by `fixed` (unchanged when the label is absent).
std::string FixReportDate(std::string text, const std::string& fixed = "*");

}  // namespace testsupport
