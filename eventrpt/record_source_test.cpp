/*
 * Checks that the file and memory sources cut a text into the same pieces, and that reading the
 * record file deletes it only after a successful report. One table of texts runs through both
 * sources, first from memory and then from a file written with the same bytes. A second test moves
 * both sources back to a saved position and to the start through the RecordSource interface. The
 * rest covers paths that must not open and what ReadRecordFile leaves on disk, in its output and
 * in run.failureText.
 */
#include "eventrpt/record_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "eventrpt/memory_output.h"
#include "testsupport/test_environment.h"

namespace {
// Reads until ReadPiece returns false, so a piece emptied by a NUL would still be listed while the
// end adds nothing.
std::vector<std::string> Pieces(RecordSource& source, size_t limit) {
    std::vector<std::string> pieces;
    std::string piece;
    while (source.ReadPiece(limit, piece)) pieces.push_back(piece);
    return pieces;
}
}  // namespace

// File and memory sources must cut the same pieces: the reports may read
// either.
TEST(RecordSourceTest, PiecesOfBoundedLength) {
    // The buffer edge row puts 65535 letters before "\r\n", so "\r" is the last byte of the first
    // 65536 byte buffer and "\n" has to come from the next fill. The NUL row gives its length, 9,
    // because the literal would otherwise end at the NUL.
    struct Row {
        const char* name;
        std::string text;
        size_t limit;
        std::vector<std::string> pieces;
    } rows[] = {
        {"short lines", "a\nbc\n", 10, {"a\n", "bc\n"}},
        {"last line without end", "a\nbc", 10, {"a\n", "bc"}},
        {"crlf reads as lf", "a\r\nb\r\n", 10, {"a\n", "b\n"}},
        {"lone cr kept", "a\rb\n", 10, {"a\rb\n"}},
        {"line at the limit", "abcd\n", 5, {"abcd\n"}},
        {"line one past the limit", "abcde\n", 5, {"abcde", "\n"}},
        {"crlf counts as one character", "abcd\r\n", 5, {"abcd\n"}},
        {"long line in pieces", "abcdefghij\n", 4, {"abcd", "efgh", "ij\n"}},
        {"nul ends the text", std::string("ab\0cd\nef\n", 9), 10, {"ab", "ef\n"}},
        {"empty", "", 10, {}},
        {"crlf across the file buffer's edge", std::string(65535, 'a') + "\r\nb\n", 100000,
         {std::string(65535, 'a') + "\n", "b\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringRecordSource memory(row.text);
        EXPECT_EQ(Pieces(memory, row.limit), row.pieces);

        testsupport::WriteFile("pieces.txt", row.text);
        std::FILE* file = OpenForReading("pieces.txt");
        ASSERT_NE(file, nullptr);
        FileRecordSource source(file);
        EXPECT_EQ(Pieces(source, row.limit), row.pieces);
        std::fclose(file);
    }
}

TEST(RecordSourceTest, PositionAndRewindReturnToTheSameRecord) {
    testsupport::WriteFile("records.txt", "one\r\ntwo\nthree\n");
    std::FILE* file = OpenForReading("records.txt");
    ASSERT_NE(file, nullptr);
    FileRecordSource fileSource(file);
    StringRecordSource memorySource("one\r\ntwo\nthree\n");
    for (RecordSource* source : {static_cast<RecordSource*>(&fileSource),
                                 static_cast<RecordSource*>(&memorySource)}) {
        std::string piece;
        ASSERT_TRUE(source->ReadPiece(100, piece));
        int64_t position = 0;
        ASSERT_TRUE(source->GetPosition(position));
        ASSERT_TRUE(source->ReadPiece(100, piece));
        ASSERT_TRUE(source->ReadPiece(100, piece));
        // Reading past the end empties the file source's buffer and moves bufferStart to 15, so
        // the SetPosition below, to offset 5 after "one\r\n", has to seek instead of moving within
        // the buffer.
        EXPECT_FALSE(source->ReadPiece(100, piece));
        ASSERT_TRUE(source->SetPosition(position));
        ASSERT_TRUE(source->ReadPiece(100, piece));
        EXPECT_EQ(piece, "two\n");
        source->Rewind();
        ASSERT_TRUE(source->ReadPiece(100, piece));
        EXPECT_EQ(piece, "one\n");
    }
    std::fclose(file);
}

TEST(RecordSourceTest, DirectoryAndMissingFileDoNotOpen) {
    EXPECT_EQ(OpenForReading("."), nullptr);
    EXPECT_EQ(OpenForReading("no-such-file"), nullptr);
}

// The reports read the record file once: it goes when the report is
// printed, and stays when the report fails.
TEST(ReadRecordFileTest, FileDeletedOnlyWhenTheReportSucceeds) {
    ReportRun run;
    run.tempPath = "records.tmp";
    testsupport::WriteFile(run.tempPath, "r1\tUP\r\n");
    MemoryOutput out;
    std::vector<std::string> seen;
    EXPECT_EQ(ReadRecordFile(run, out.File(),
                             [&](RecordSource& records) {
                                 seen = Pieces(records, 100);
                                 // A non-zero result stands for a failed report, after which the
                                 // file must still exist for the second call below.
                                 return 1;
                             }),
              1);
    EXPECT_EQ(seen, std::vector<std::string>{"r1\tUP\n"});
    EXPECT_TRUE(std::filesystem::exists(run.tempPath));

    EXPECT_EQ(ReadRecordFile(run, out.File(), [](RecordSource&) { return 0; }), 0);
    EXPECT_FALSE(std::filesystem::exists(run.tempPath));
    EXPECT_EQ(out.Text(), "");
    // Neither the failed nor the successful report adds a reason here; only the unreadable file
    // below does.
    EXPECT_EQ(run.failureText, kFailurePrefix);

    // Gone now: the report is not called and the failure names the file.
    bool called = false;
    EXPECT_EQ(ReadRecordFile(run, out.File(),
                             [&](RecordSource&) {
                                 called = true;
                                 return 0;
                             }),
              1);
    EXPECT_FALSE(called);
    EXPECT_EQ(run.failureText, std::string(kFailurePrefix) + "Failed to read records.tmp\n");
}
