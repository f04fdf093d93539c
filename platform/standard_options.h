// The two options every installed program answers the way Debian's tools
// do, before it looks at its own command line: "--help" prints the
// program's usage text and "--version" its name and version, both on
// standard output and with exit code 0.
#pragma once

#include <string>

namespace platform {

enum class StandardOption { none, help, version };

// The first argument of argv[1..argc-1] that is exactly "--help" or
// "--version"; none when there is neither. Arguments that merely contain
// them (a map name, a mask) do not count.
StandardOption FindStandardOption(int argc, const char* const* argv);

// "<program> (Quorvane companions) <version>\n", the text of --version.
std::string VersionText(const char* program);

// For the programs whose usage text is a fixed text: prints `usageText` for
// --help or the version text of `program` for --version on standard output
// and returns true (the program then ends with exit code 0); false when
// neither was asked for.
bool AnswerStandardOption(int argc, const char* const* argv, const char* program,
                          const char* usageText);

}  // namespace platform
