// --help and --version are whole arguments, found wherever they stand.
#include "platform/standard_options.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs a table of argument lists through FindStandardOption and checks the shape of the version
// text. The rows cover position, precedence when both options appear, letter case, and arguments
// that only resemble or contain an option. Each list is given a program name in front, as the
// search skips the first element.
TEST(StandardOptionTest, WholeArgumentsOnly) {
    using platform::StandardOption;
    struct Row {
        std::vector<const char*> args;  // without the program name
        StandardOption expected;
    };
    const Row rows[] = {
        {{}, StandardOption::none},
        {{"--help"}, StandardOption::help},
        {{"--version"}, StandardOption::version},
        {{"-mMain", "--help"}, StandardOption::help},      // after other options
        {{"--version", "--help"}, StandardOption::version}, // the first one counts
        {{"-help"}, StandardOption::none},                 // QVNSyslog's own switch
        {{"-t--help"}, StandardOption::none},              // a value that contains it
        {{"--Help"}, StandardOption::none},
        {{"--help="}, StandardOption::none},
        {{"rfc/--version*.mib"}, StandardOption::none},
    };
    for (const Row& row : rows) {
        std::vector<const char*> argv{"program"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        // The joined arguments go into the trace, so a failing row can be told from the others.
        std::string shown;
        for (const char* a : row.args) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        int argc = static_cast<int>(argv.size());
        EXPECT_EQ(platform::FindStandardOption(argc, argv.data()), row.expected);
    }
}

TEST(StandardOptionTest, VersionTextNamesProgramAndRelease) {
    std::string text = platform::VersionText("qvnrpt");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("qvnrpt (Quorvane companions) ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    // Longer than the same text with nothing between the space and the line end, which shows that
    // the version is not empty.
    EXPECT_GT(text.size(), std::string("qvnrpt (Quorvane companions) \n").size());
}

}  // namespace
