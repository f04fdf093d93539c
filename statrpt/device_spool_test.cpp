// Tests of the device spool: each device's text comes back whole and in
// order, from memory and from the file, and a file that cannot be read back
// or written is reported.
#include "statrpt/device_spool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string TextOf(DeviceSpool& spool, uint32_t device, bool* read = nullptr) {
    std::string text;
    const bool ok = spool.ForEachPiece(device, [&](const char* piece, size_t size) { text.append(piece, size); });
    if (read) *read = ok;
    return text;
}

TEST(DeviceSpoolTest, TextComesBackPerDeviceInOrder) {
    for (size_t memory : {size_t{0}, size_t{20000}, size_t{1} << 24}) {
        SCOPED_TRACE(memory);
        std::FILE* file = std::tmpfile();
        DeviceSpool spool(memory);
        spool.UseFile(file);
        std::vector<std::string> expected(50);
        std::mt19937 random(3);
        for (int i = 0; i < 5000; ++i) {
            const uint32_t device = random() % 50;
            // Pieces about the sizes of export records and day lines, a few
            // longer than the room a device keeps at hand; some composed in
            // place in more room than they take.
            const size_t size = random() % 4 == 0 ? 1 + random() % 300 : 1 + random() % 40;
            const std::string piece(size, static_cast<char>('a' + i % 26));
            if (random() % 2) {
                spool.Append(device, piece.data(), piece.size());
            } else {
                std::memcpy(spool.Reserve(device, size + random() % 30), piece.data(), size);
                spool.Commit(size);
            }
            expected[device] += piece;
        }
        EXPECT_FALSE(spool.WriteFailed());
        for (uint32_t device = 0; device < 50; ++device) {
            EXPECT_EQ(TextOf(spool, device), expected[device]) << device;
            EXPECT_EQ(TextOf(spool, device), expected[device]) << "read twice";
        }
        EXPECT_EQ(TextOf(spool, 77), "");  // never added
        std::fclose(file);
    }
}

TEST(DeviceSpoolTest, FailuresOfTheFile) {
    // No file to move the text to: the text beyond memory is lost, and said to be.
    DeviceSpool nowhere(0);
    const std::string piece(1000, 'x');
    for (int i = 0; i < 20; ++i) nowhere.Append(0, piece.data(), piece.size());
    EXPECT_TRUE(nowhere.WriteFailed());

    // A file cut short behind the spool's back cannot be read back.
    std::FILE* file = std::tmpfile();
    DeviceSpool spool(0);
    spool.UseFile(file);
    for (int i = 0; i < 20; ++i) spool.Append(1, piece.data(), piece.size());
    ASSERT_FALSE(spool.WriteFailed());
    ASSERT_EQ(ftruncate(fileno(file), 100), 0);
    bool read = true;
    TextOf(spool, 1, &read);
    EXPECT_FALSE(read);
    std::fclose(file);
}

}  // namespace
