// The mail destination's own pieces: how a server is named in messages
// (never with a login), and the private folder of a mail's files.
#include "reportengine/mail_destination.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/test_environment.h"

namespace reportengine {
namespace {

TEST(ServerNameTest, SchemeHostAndPortWithoutLogin) {
    struct Case {
        const char* url;
        const char* expected;  // "" when it is no smtp or smtps URL
    } cases[] = {
        {"smtp://mail.example.com:25", "smtp://mail.example.com:25"},
        {"SMTP://mail.example.com", "smtp://mail.example.com:25"},
        {"smtps://mail.example.com", "smtps://mail.example.com:465"},
        {"smtp://reports:s3cret@mail.example.com:587/perf.example.com", "smtp://mail.example.com:587"},
        {"smtp://127.0.0.1:2525", "smtp://127.0.0.1:2525"},
        {"http://mail.example.com", ""},
        {"mail.example.com:25", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ServerName(c.url), c.expected) << c.url;
}

TEST(MailStagingTest, MainFileFirstAndNothingLeft) {
    std::string path;
    {
        MailStaging staging;
        std::string error;
        ASSERT_TRUE(staging.Create(&error)) << error;
        path = staging.Path();
        EXPECT_EQ(path.rfind(testsupport::SandboxDir() + "/tmp/qvnmail", 0), 0u) << path;
        for (const char* name : {"chart2.svg", "index.html", "chart1.svg"})
            testsupport::WriteFile(path + "/" + name, name);
        std::vector<std::string> expected = {path + "/index.html", path + "/chart1.svg", path + "/chart2.svg"};
        EXPECT_EQ(staging.Files("index.html"), expected);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace reportengine
