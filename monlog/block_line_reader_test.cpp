// BlockLineReader against a character-at-a-time bounded text read, over
// generated texts with long lines, CR LF, lone CR and NUL bytes, read
// through blocks small enough that pieces straddle them; with the line
// ends as read, against fgets.
#include "monlog/block_line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "testsupport/test_environment.h"

namespace {
// One character at a time: at most `limit` characters, up to a line feed;
// "\r\n" reads as "\n".
std::vector<std::string> SlowPieces(const std::string& text, size_t limit) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        std::string piece;
        while (piece.size() < limit && at < text.size()) {
            char c = text[at++];
            if (c == '\r' && at < text.size() && text[at] == '\n') {
                c = '\n';
                ++at;
            }
            piece.push_back(c);
            if (c == '\n') break;
        }
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<std::string> FastPieces(const std::string& path, size_t limit, size_t block,
                                    BlockLineReader::LineEnds lineEnds = BlockLineReader::LineEnds::kFoldCrLf) {
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    BlockLineReader reader(fd, block, lineEnds);
    std::vector<std::string> pieces;
    std::string_view piece;
    while (reader.NextPiece(limit, piece)) pieces.emplace_back(piece);
    EXPECT_FALSE(reader.Failed());
    close(fd);
    return pieces;
}

// The pieces with the line ends as read, each cut at its first NUL.
std::vector<std::string> CutPieces(const std::string& path, size_t limit, size_t block) {
    std::vector<std::string> pieces = FastPieces(path, limit, block, BlockLineReader::LineEnds::kAsRead);
    for (std::string& piece : pieces) piece = std::string(CutAtNul(piece));
    return pieces;
}

// What fgets into a buffer of limit + 1 bytes leaves as texts.
std::vector<std::string> LinePieces(const std::string& path, size_t limit) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    std::vector<char> buffer(limit + 1);
    std::vector<std::string> pieces;
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file)) pieces.emplace_back(buffer.data());
    std::fclose(file);
    return pieces;
}
}  // namespace

TEST(BlockLineReaderTest, PiecesAsABoundedTextReadCutsThem) {
    const struct {
        const char* name;
        std::string text;
        size_t limit;
        std::vector<std::string> pieces;
    } rows[] = {
        {"lines", "a\nbc\n", 10, {"a\n", "bc\n"}},
        {"last line without a line end", "a\nbc", 10, {"a\n", "bc"}},
        {"CR LF reads as LF", "a\r\nb\r\n", 10, {"a\n", "b\n"}},
        {"lone CR is a character", "a\rb\n\r", 10, {"a\rb\n", "\r"}},
        {"long line in pieces", "abcdefg\n", 3, {"abc", "def", "g\n"}},
        {"line feed after a full piece", "abc\n", 3, {"abc", "\n"}},
        {"CR LF as the last character of a full piece", "ab\r\n", 3, {"ab\n"}},
        {"CR LF just past a full piece", "abc\r\nd", 3, {"abc", "\n", "d"}},
        {"NUL bytes stay", std::string("a\0b\n", 4), 10, {std::string("a\0b\n", 4)}},
        {"empty file", "", 10, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::WriteFile("text", row.text);
        EXPECT_EQ(FastPieces("text", row.limit, 4096), row.pieces);
        EXPECT_EQ(SlowPieces(row.text, row.limit), row.pieces);
    }
    EXPECT_EQ(CutAtNul(std::string_view("a\0b", 3)), "a");
    EXPECT_EQ(CutAtNul("ab"), "ab");
}

TEST(BlockLineReaderTest, SamePiecesAsACharacterRead) {
    std::mt19937 random(11);
    static const char kAlphabet[] = "ab\t\r\n\n";  // and NUL, the terminator
    for (int round = 0; round < 400; ++round) {
        std::string text(random() % 20000, '\0');
        // Every other round has lines of tens of characters, as logs do.
        const unsigned plain = round % 2 ? 10 : 0;
        for (char& c : text) c = random() % (plain + 1) != 0 ? 'a' : kAlphabet[random() % sizeof kAlphabet];
        // Some long lines, so that pieces come from every part of a block.
        if (round % 3 == 0) text.insert(random() % (text.size() + 1), std::string(9000, 'x'));
        size_t limit = 1 + random() % 5000;
        testsupport::WriteFile("text", text);
        ASSERT_EQ(FastPieces("text", limit, 4096), SlowPieces(text, limit))
            << "round " << round << " limit " << limit;
    }
}

TEST(BlockLineReaderTest, LineEndsAsReadCutAtNulAsFgetsLeavesThem) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;  // with a limit of 4
    } rows[] = {
        {"CR LF stays", "ab\r\ncd\r\n", {"ab\r\n", "cd\r\n"}},
        {"CR LF past a full piece", "abc\r\nx", {"abc\r", "\n", "x"}},
        {"at the limit", "abcd\nx\n", {"abcd", "\n", "x\n"}},
        {"long line", "abcdefghij\n", {"abcd", "efgh", "ij\n"}},
        {"NUL cuts the piece", std::string("ab\0cd\nef\n", 9), {"ab", "d\n", "ef\n"}},  // "ab\0c", "d\n"
        {"NUL first", std::string("\0abcdef", 7), {"", "def"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::WriteFile("text", row.text);
        EXPECT_EQ(CutPieces("text", 4, 4096), row.pieces);
        EXPECT_EQ(LinePieces("text", 4), row.pieces);
    }
}

TEST(BlockLineReaderTest, LineEndsAsReadAgreeWithFgetsOnGeneratedFiles) {
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\n', '\n', '\t', '\r', '\0'};
    for (int round = 0; round < 200; ++round) {
        std::string text(random() % 20000, 'x');
        const unsigned plain = round % 2 ? 10 : 0;  // longer lines every other round
        for (char& c : text) c = random() % (plain + 1) != 0 ? 'b' : alphabet[random() % sizeof alphabet];
        if (round % 3 == 0) text.insert(random() % (text.size() + 1), std::string(9000, 'x'));
        const size_t limit = 1 + random() % 5000;
        testsupport::WriteFile("text", text);
        ASSERT_EQ(CutPieces("text", limit, 4096), LinePieces("text", limit)) << "round " << round << " limit " << limit;
    }
}
