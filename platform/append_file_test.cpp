// Append-only files: existing bytes kept, every append on disk at once,
// a folder that does not exist refused, a removed file noticed, and the
// end of a file cut back.
#include "platform/append_file.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/test_environment.h"

namespace platform {
namespace {

TEST(AppendFileTest, AppendsToExistingBytesAndIsReadableAtOnce) {
    std::string path = testsupport::SandboxDir() + "/week.tab";
    testsupport::WriteFile(path, "old\r\n");
    AppendFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Append("one\r\n", 5));
    // Read before closing: nothing waits in the process.
    EXPECT_EQ(testsupport::ReadFile(path), "old\r\none\r\n");
    std::string big(1 << 20, 'x');
    ASSERT_TRUE(file.Append(big.data(), big.size()));
    EXPECT_EQ(testsupport::ReadFile(path).size(), 10 + big.size());
    ASSERT_TRUE(file.Open(path));  // reopening keeps everything
    ASSERT_TRUE(file.Append("two\r\n", 5));
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(testsupport::ReadFile(path).substr(10 + big.size()), "two\r\n");
}

TEST(AppendFileTest, MissingFolderIsRefused) {
    AppendFile file;
    EXPECT_FALSE(file.Open(testsupport::SandboxDir() + "/missing/week.tab"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Append("x", 1));
    EXPECT_EQ(file.Error(), EBADF);
    EXPECT_EQ(file.Path(), testsupport::SandboxDir() + "/missing/week.tab");
}

TEST(AppendFileTest, RemovedFileIsUnlinkedAndEndCanBeCut) {
    std::string path = testsupport::SandboxDir() + "/cut.tab";
    AppendFile file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.Append("whole\r\nhalf", 11));
    EXPECT_FALSE(file.Unlinked());
    ASSERT_TRUE(file.TrimEnd(4));
    EXPECT_EQ(testsupport::ReadFile(path), "whole\r\n");
    EXPECT_FALSE(file.TrimEnd(100));  // no more bytes than the file has
    std::filesystem::remove(path);
    EXPECT_TRUE(file.Unlinked());
}

}  // namespace
}  // namespace platform
