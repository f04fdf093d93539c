// The private runtime folder: made only when the environment has none,
// private to the user, and gone again afterwards.
#include "platform/runtime_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// Restores XDG_RUNTIME_DIR as the test found it.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* value = std::getenv("XDG_RUNTIME_DIR");
        // Kept apart from the text, because a variable that is set but empty must come back as
        // empty, not unset.
        had = value != nullptr;
        if (had) saved = value;
    }
    void TearDown() override {
        if (had) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    bool had = false;
    std::string saved;
};

TEST_F(RuntimeFolderTest, UnsetOrEmptyGetsAPrivateFolderThatIsRemovedAfterwards) {
    // The null pointer stands for an unset variable and "" for an empty one. The cast gives both
    // list items the same type, which the loop needs.
    for (const char* start : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(start ? "empty" : "unset");
        if (start) ::setenv("XDG_RUNTIME_DIR", start, 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        // Lives outside the inner block so that the path is still known after the destructor has
        // run.
        std::string made;
        {
            platform::PrivateRuntimeFolder folder;
            made = folder.Path();
            ASSERT_FALSE(made.empty());
            ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
            EXPECT_EQ(made, std::getenv("XDG_RUNTIME_DIR"));
            struct stat info {};
            // lstat does not follow links, so a symbolic link to a folder would fail the check
            // below.
            ASSERT_EQ(::lstat(made.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0700u);
            EXPECT_EQ(info.st_uid, ::getuid());
            // Something a library left inside goes with the folder.
            std::filesystem::create_directory(made + "/left-over");
        }
        EXPECT_FALSE(std::filesystem::exists(made));
        // Holds for the empty start too: the destructor unsets the variable and does not put the
        // empty text back.
        EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    }
}

TEST_F(RuntimeFolderTest, AFolderTheEnvironmentNamesIsKept) {
    std::string own = std::filesystem::current_path().string() + "/run";
    std::filesystem::create_directory(own);
    ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    {
        platform::PrivateRuntimeFolder folder;
        // An empty path also tells the destructor that there is nothing to remove, which is why
        // the folder and the variable survive the block.
        EXPECT_TRUE(folder.Path().empty());
        EXPECT_EQ(own, std::getenv("XDG_RUNTIME_DIR"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(own));
    EXPECT_EQ(own, std::getenv("XDG_RUNTIME_DIR"));
}

}  // namespace
