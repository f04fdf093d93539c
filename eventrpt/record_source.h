// Line-by-line reading of the event log and of the record file, the way a
// bounded text-mode read sees them: a line longer than the piece size comes
// in several pieces, "\r\n" reads as "\n", and a NUL byte ends the piece's
// text. The reports read records only through RecordSource, so they do not
// care whether the records come from the file or from memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "eventrpt/report_run.h"

// Piece sizes, in characters including the line end (fgets buffers less one).
inline constexpr size_t kLogPieceLimit = 2047;      // event log, export
inline constexpr size_t kDetailPieceLimit = 5097;   // detail report
inline constexpr size_t kSummaryPieceLimit = 15999; // downtime summary

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Reads the next piece: at most `limit` characters, up to and including
    // the next "\n". False at the end (or on a read error).
    virtual bool ReadPiece(size_t limit, std::string& piece) = 0;
    // Back to the first line.
    virtual void Rewind() = 0;
    // Remembers / restores the read position; false when that fails.
    virtual bool GetPosition(int64_t& position) = 0;
    virtual bool SetPosition(int64_t position) = 0;
};

// Reads an open stream from its current start, through a buffer of its
// own (so the stream's own position is not that of the records); does not
// own the stream.
class FileRecordSource : public RecordSource {
public:
    explicit FileRecordSource(std::FILE* file);
    bool ReadPiece(size_t limit, std::string& piece) override;
    void Rewind() override { SetPosition(0); }
    bool GetPosition(int64_t& position) override;
    bool SetPosition(int64_t position) override;

private:
    // Makes the next byte available; false at the end of the stream.
    bool Fill();

    std::FILE* file;
    std::vector<char> buffer;
    int64_t bufferStart = 0;  // stream offset of buffer[0]
    size_t used = 0;          // bytes of buffer holding data
    size_t next = 0;          // next byte to hand out
};

// Reads a text held in memory (records built by a test, or kept by a
// report that has already read them).
class StringRecordSource : public RecordSource {
public:
    explicit StringRecordSource(std::string text) : text(std::move(text)) {}
    bool ReadPiece(size_t limit, std::string& piece) override;
    void Rewind() override { offset = 0; }
    bool GetPosition(int64_t& position) override;
    bool SetPosition(int64_t position) override;

private:
    std::string text;
    size_t offset = 0;
};

// Opens a file for reading as text; null when it cannot be opened or is no
// regular file: a directory (which the C library on Linux would open and
// then fail to read), a FIFO (never waited for) or a device.
std::FILE* OpenForReading(const std::string& path);

// Hands the records of the record file run.tempPath to `write`, then deletes
// the file when `write` returned 0 (printing "Could not delete <path>" to
// `out` when it cannot). Returns 1 when the file cannot be read (reason
// appended to run.failureText) or `write` did not return 0, the file then
// left in place; 0 otherwise.
int ReadRecordFile(ReportRun& run, std::FILE* out,
                   const std::function<int(RecordSource& records)>& write);

// Cuts a piece's text at its first NUL byte, as a C string would end there.
void CutAtNul(std::string& piece);

// A record read back without its line end (the report formats end their
// lines themselves).
void DropLineEnd(std::string& piece);
