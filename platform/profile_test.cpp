/*
 * Checks the INI calls against a real file: what the readers return, and the exact text a write
 * leaves behind. A case puts the file in place with WriteFile or with the write call itself, then
 * reads it back through Get, through List for zero-separated answers, or whole with ReadFile. The
 * whole-file comparisons pin down line order, blank lines and line ends, which the readers would
 * hide. The last case forks writers onto one file to show that the lock and the rename keep
 * updates from being lost.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"
#include "testsupport/test_environment.h"

namespace {

const char kIni[] = "ini.ini";

std::string Get(const char* section, const char* key, const char* dflt = "dflt",
                DWORD size = 256) {
    // The buffer is one longer than the call is told and filled with '#', so buf[n] can be read
    // even when n equals size, and a missing terminator shows up as '#'.
    std::vector<char> buf(size + 1, '#');
    DWORD n = GetPrivateProfileStringA(section, key, dflt, buf.data(), size, kIni);
    EXPECT_EQ(buf[n], '\0');
    return std::string(buf.data(), n);
}

// Splits a zero-separated list as returned by the list calls.
std::vector<std::string> List(const char* buf) {
    std::vector<std::string> out;
    // An empty name ends the walk, so the buffer must end in two zeros: after "Zeta" the pointer
    // moves 5 and stands on the next name or on the extra zero.
    while (*buf) {
        out.push_back(buf);
        buf += out.back().size() + 1;
    }
    return out;
}

// Each case starts without the file.
class ProfileTest : public ::testing::Test {
protected:
    // The result is ignored because the file may well not be there.
    void SetUp() override { std::remove(kIni); }
};

TEST_F(ProfileTest, SectionsAndKeysWithoutRegardToCase) {
    // Both line ends are mixed in one file, and "Quoted" has an opening quote without a closing
    // one.
    testsupport::WriteFile(kIni,
                           "top=ignored\r\n"
                           "[Job One]\r\n"
                           "; a comment=not a key\r\n"
                           "  Query = \"select * from x\"  \r\n"
                           "Args=-Dlastw -x2\r\n"
                           "novalue\r\n"
                           "Empty=\r\n"
                           "Quoted=\"a\r\n"
                           "[Other]\n"
                           "Args=other\n");
    struct Row {
        const char* section;
        const char* key;
        std::string expected;
    } rows[] = {
        {"job one", "QUERY", "select * from x"},   // blanks trimmed, one pair of quotes removed
        {"JOB ONE", "args", "-Dlastw -x2"},
        {"Job One", "Empty", ""},
        {"Job One", "Quoted", "\"a"},              // no pair, nothing removed
        {"Job One", "novalue", "dflt"},            // no '=': no key
        {"Job One", "missing", "dflt"},
        {"Job One", "; a comment", "dflt"},
        {"Missing", "Args", "dflt"},
        {"other", "ARGS", "other"},
        {"", "top", "dflt"},                       // lines before any section belong to none
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        EXPECT_EQ(Get(row.section, row.key), row.expected);
    }
    char buf[8];
    // A null default reads as empty text, so the call still terminates the buffer and returns 0.
    EXPECT_EQ(GetPrivateProfileStringA("x", "y", nullptr, buf, sizeof buf, kIni), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetPrivateProfileStringA("x", "y", "d  ", buf, sizeof buf, kIni), 1u);
    EXPECT_STREQ(buf, "d");  // trailing blanks of the default dropped
    // A file that cannot be opened reads as one without sections, which leaves the default.
    EXPECT_EQ(GetPrivateProfileStringA("x", "y", "d", buf, sizeof buf, "no/such.ini"), 1u);
}

TEST_F(ProfileTest, ValuesCutAtTheBufferSize) {
    testsupport::WriteFile(kIni, "[S]\nK=abcdefgh\n");
    struct Row {
        DWORD size;
        std::string expected;
    } rows[] = {
        {9, "abcdefgh"},   // exactly room for the text and its zero
        {8, "abcdefg"},    // one short: cut
        {2, "a"},
        {1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(Get("S", "K", "", row.size), row.expected);
    }
    // A default is cut like a stored value: size 4 leaves three characters and the zero.
    EXPECT_EQ(Get("S", "missing", "defaultlong", 4), "def");
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", nullptr, 0, kIni), 0u);
}

TEST_F(ProfileTest, SectionNamesInFileOrder) {
    testsupport::WriteFile(kIni, "[Zeta]\na=1\n[alpha]\n[ Mid ]\n[ZETA]\nb=2\n");
    char buf[64];
    DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof buf, kIni);
    EXPECT_EQ(List(buf), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    // The count takes in each name's own zero but not the extra one: 5 + 6 + 4 = 15.
    EXPECT_EQ(n, 15u);  // "Zeta\0alpha\0Mid\0"
    // The same through GetPrivateProfileStringA with no section.
    std::vector<char> big(64);
    GetPrivateProfileStringA(nullptr, nullptr, "", big.data(), 64, kIni);
    EXPECT_EQ(List(big.data()), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
    // A section that appears twice gives the keys of both.
    GetPrivateProfileStringA("zeta", nullptr, "", big.data(), 64, kIni);
    EXPECT_EQ(List(big.data()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Get("zeta", "b"), "2");

    // Cut: the list ends in two zeros at the end of the buffer.
    char small[8];
    // The whole list needs 16 bytes. With 8, the first 6 are copied, which cuts "alpha" to "a",
    // and two zeros fill the rest.
    EXPECT_EQ(GetPrivateProfileSectionNamesA(small, sizeof small, kIni), 6u);
    // The length is given because a plain literal would stop at its first zero.
    EXPECT_EQ(std::string(small, 8), std::string("Zeta\0a\0\0", 8));
    // Nothing there: an empty list.
    EXPECT_EQ(GetPrivateProfileSectionNamesA(small, sizeof small, "none.ini"), 0u);
    // Even an empty list sets two zeros, so a caller that looks for the double zero finds it.
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[1], '\0');
}

TEST_F(ProfileTest, WriteAddsAndReplaces) {
    EXPECT_TRUE(WritePrivateProfileStringA("Job", "Query", "q1", kIni));
    EXPECT_TRUE(WritePrivateProfileStringA("Job", "Args", "-x", kIni));
    // Replaces the first value; the line keeps the spelling "Query" although the call says
    // "QUERY".
    EXPECT_TRUE(WritePrivateProfileStringA("job", "QUERY", "q2", kIni));
    EXPECT_TRUE(WritePrivateProfileStringA("Next", "A", "1", kIni));
    // The new key goes in after "Args=-x" and before the blank line that separates [Next], because
    // the insertion point steps back over blank lines.
    EXPECT_TRUE(WritePrivateProfileStringA("JOB", "Third", "3", kIni));
    EXPECT_TRUE(WritePrivateProfileStringA("Next", "B", "two\nlines", kIni));
    EXPECT_EQ(testsupport::ReadFile(kIni),
              "[Job]\nQuery=q2\nArgs=-x\nThird=3\n\n[Next]\nA=1\nB=two\n");
}

TEST_F(ProfileTest, KeyDeletedAndSectionDeleted) {
    testsupport::WriteFile(kIni, "; head\r\n[A]\r\nk1=1\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n[a]\r\nk3=3\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("a", "K2", nullptr, kIni));
    EXPECT_EQ(Get("A", "k2"), "dflt");
    EXPECT_EQ(Get("A", "k1"), "1");
    EXPECT_EQ(testsupport::ReadFile(kIni), "; head\n[A]\nk1=1\n\n[B]\nx=1\n[a]\nk3=3\n");
    // A section runs to the next header, so the blank line after k1 goes with [A].
    EXPECT_TRUE(WritePrivateProfileStringA("A", nullptr, nullptr, kIni));  // both [A] and [a]
    EXPECT_EQ(testsupport::ReadFile(kIni), "; head\n[B]\nx=1\n");
    char buf[16];
    GetPrivateProfileSectionNamesA(buf, sizeof buf, kIni);
    EXPECT_EQ(List(buf), std::vector<std::string>{"B"});
    // Deleting what is not there changes nothing and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringA("Z", nullptr, nullptr, kIni));
    EXPECT_TRUE(WritePrivateProfileStringA("B", "none", nullptr, kIni));
    // With no file and nothing to store, the call returns before the open that would create one.
    EXPECT_TRUE(WritePrivateProfileStringA("B", "none", nullptr, "absent.ini"));
    EXPECT_TRUE(testsupport::ReadFile("absent.ini").empty());
}

TEST_F(ProfileTest, UnwritablePlaceFails) {
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "V", "no/such/dir/x.ini"));
    // A null section is accepted only when key and value are null too.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "K", "V", kIni));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "V", nullptr));
}

// Six processes store ten keys each, 60 in all, into two shared sections. A writer working from a
// stale copy would drop keys that another had just saved.
TEST_F(ProfileTest, ProcessesWritingAtOnceLoseNothing) {
    const int kProcesses = 6, kKeys = 10;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            int failures = 0;
            for (int k = 0; k < kKeys; ++k) {
                std::string key = platform::Format("K%d_%d", p, k);
                failures += !WritePrivateProfileStringA(k % 2 ? "Odd" : "Even", key.c_str(),
                                                        key.c_str(), kIni);
            }
            // The child reports through its exit status, as a failed expectation here would stay
            // in its own memory. _exit also keeps it from running the parent's exit handlers.
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // WIFEXITED comes first because the exit code means nothing for a child ended by a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k) {
            std::string key = platform::Format("K%d_%d", p, k);
            // Each value equals its key, so a lost key shows as "dflt" and a mixed-up one as
            // another key's name.
            EXPECT_EQ(Get(k % 2 ? "Odd" : "Even", key.c_str()), key);
        }
}

}  // namespace
