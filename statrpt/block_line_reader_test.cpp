// Tests of the block line reader: its pieces are those of a bounded line
// read, at every block size, over files with long lines and NUL bytes.
#include "statrpt/block_line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testsupport/test_environment.h"

namespace {

// Holds the block reader to two yardsticks: hand-written piece lists for the edge cases, and what
// fgets makes of the same file. Pieces copies each piece into a string of its own, since a piece
// lasts only until the next read, and LinePieces builds the reference list. Both tests that read a
// file repeat the comparison over several block sizes, because the block size must not show in the
// result.
std::vector<std::string> Pieces(const std::string& path, size_t limit, size_t blockSize) {
    BlockLineReader reader(limit, blockSize);
    EXPECT_TRUE(reader.Open(path));
    std::vector<std::string> pieces;
    const char* piece = nullptr;
    size_t size = 0;
    while (reader.Next(piece, size)) pieces.emplace_back(piece, size);
    return pieces;
}

// What fgets into a buffer of limit + 1 bytes leaves as texts.
std::vector<std::string> LinePieces(const std::string& path, size_t limit) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    // One byte more than the limit, for the NUL that fgets adds. The buffer is then taken as a C
    // string, which cuts the text before its first NUL byte.
    std::vector<char> buffer(limit + 1);
    std::vector<std::string> pieces;
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file)) pieces.emplace_back(buffer.data());
    std::fclose(file);
    return pieces;
}

TEST(BlockLineReaderTest, PiecesOfAFile) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> pieces;  // with a limit of 4
    } rows[] = {
        {"empty", "", {}},
        {"lines", "ab\ncd\n", {"ab\n", "cd\n"}},
        {"no final line feed", "ab\ncd", {"ab\n", "cd"}},
        {"at the limit", "abcd\nx\n", {"abcd", "\n", "x\n"}},
        {"long line", "abcdefghij\n", {"abcd", "efgh", "ij\n"}},
        {"NUL cuts the piece", std::string("ab\0cd\nef\n", 9), {"ab", "d\n", "ef\n"}},  // "ab\0c", "d\n"
        {"NUL first", std::string("\0abcdef", 7), {"", "def"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::WriteFile("f.txt", row.bytes);
        // A block size of 1 makes a buffer of 5 bytes here, so pieces straddle file reads; 1 << 20
        // holds each whole file. The fgets comparison checks the table itself.
        EXPECT_EQ(Pieces("f.txt", 4, 1), row.pieces);
        EXPECT_EQ(Pieces("f.txt", 4, 1 << 20), row.pieces);
        EXPECT_EQ(LinePieces("f.txt", 4), row.pieces);
    }
}

TEST(BlockLineReaderTest, AgreesWithLineReadsOnGeneratedFiles) {
    // The fixed seed gives the same files on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\n', '\n', '\t', '\r', '\0'};
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(random() % 3000), 'x');
        for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
        testsupport::WriteFile("f.txt", bytes);
        const size_t limit = 1 + random() % 40;
        const std::vector<std::string> expected = LinePieces("f.txt", limit);
        // Sizes below, near and far above the limits of 1 to 40 move the refills to different
        // places within a line.
        for (size_t block : {size_t{1}, size_t{7}, size_t{64}, size_t{1} << 20}) {
            ASSERT_EQ(Pieces("f.txt", limit, block), expected) << "round " << round << " block " << block;
        }
    }
}

TEST(BlockLineReaderTest, MissingFile) {
    BlockLineReader reader(10);
    EXPECT_FALSE(reader.Open("absent.txt"));
    const char* piece = nullptr;
    size_t size = 0;
    EXPECT_FALSE(reader.Next(piece, size));
}

}  // namespace
