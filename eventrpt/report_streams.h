// ReportStreams: the text of many report sections (one per device group)
// written in log order and printed later in the report's own order. Kept in
// memory up to a budget; past it, every section's text so far goes to a
// temporary file ("qvn*", removed at once, so nothing is left behind), so
// the memory a report needs does not grow with the log.
//
// In memory the pieces of all sections lie in one buffer in the order they
// are written, each behind a small header naming its section: writing goes
// to one place, not to a thousand. Only when the text goes to the file, or
// is printed, are the pieces sorted by section (a stable counting sort into
// a second buffer), so a section has one piece of the file per spill.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ReportStreams {
public:
    // `budgetBytes`: text (with its headers) kept in memory before it goes
    // to the file.
    explicit ReportStreams(size_t budgetBytes = 16 << 20);
    ~ReportStreams();
    ReportStreams(const ReportStreams&) = delete;
    ReportStreams& operator=(const ReportStreams&) = delete;

    // A new, empty stream; returns its number.
    uint32_t Add();

    // Starts a piece of `stream`: the caller appends its text to the
    // returned string (and nothing else), then calls End. Pieces are
    // written one at a time.
    std::string& Begin(uint32_t stream);
    // Ends the piece begun last; an empty piece leaves no trace.
    void End();

    // Bytes written to `stream` so far.
    uint64_t Length(uint32_t stream) const { return streams[stream].length; }

    // Copies the bytes `from` to `to` of `stream` to `out`. False when the
    // temporary file cannot be read back. Writing may go on afterwards.
    bool Print(uint32_t stream, uint64_t from, uint64_t to, std::FILE* out);

    // True once the temporary file could not be created or written (text
    // is dropped from then on; the report is not to be printed).
    bool Failed() const { return failed; }

private:
    struct Header {
        uint32_t stream;
        uint32_t length;  // of the text that follows
    };
    struct Chunk {
        uint64_t offset = 0;  // in the file
        uint64_t length = 0;
    };
    struct Stream {
        std::vector<Chunk> chunks;  // earlier text, in the file, in order
        uint64_t spilled = 0;       // bytes in chunks
        uint64_t length = 0;        // bytes written
        uint64_t pending = 0;       // bytes in `pieces`
        uint64_t sortedAt = 0;      // where its pending bytes start in `sorted`
    };

    // Sorts the pieces by stream into `sorted`; returns the bytes there.
    size_t Sort();
    // Moves every stream's pending text to the file.
    void Spill();
    // Opens the temporary file; false when it cannot be made.
    bool OpenFile();

    // Text read back from the file goes out through a buffer of this size.
    static constexpr size_t kPrintBlock = 1 << 20;

    std::vector<Stream> streams;
    size_t budget;
    std::string pieces;     // headers and texts in the order written
    size_t pieceStart = 0;  // of the header of the piece begun last
    std::unique_ptr<char[]> sorted;  // the pending text by stream
    size_t sortedCapacity = 0;
    bool sortedValid = false;        // `sorted` holds `pieces` as they are
    size_t sortedBytes = 0;          // then: the bytes in it
    std::unique_ptr<char[]> block;   // for Print
    int fd = -1;
    std::string filePath;  // while it could not be removed at once
    uint64_t fileLength = 0;
    bool failed = false;
};
