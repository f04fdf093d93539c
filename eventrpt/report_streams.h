// ReportStreams: the text of many report sections (one per device group)
// written in log order and printed later in the report's own order. Kept in
// memory up to a budget; past it, every section's text so far goes to a
// temporary file ("qvn*", removed at once, so nothing is left behind), so
// the memory a report needs does not grow with the log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ReportStreams {
public:
    // `budgetBytes`: text kept in memory before it goes to the file.
    explicit ReportStreams(size_t budgetBytes = 16 << 20);
    ~ReportStreams();
    ReportStreams(const ReportStreams&) = delete;
    ReportStreams& operator=(const ReportStreams&) = delete;

    // A new, empty stream; returns its number.
    uint32_t Add();
    // The text of `stream`, appended to by the caller; call Written after.
    std::string& Text(uint32_t stream) { return streams[stream].tail; }
    // Tells that `count` bytes were appended to Text(stream).
    void Written(size_t count);
    // Bytes written to `stream` so far.
    uint64_t Length(uint32_t stream) const;

    // Copies the bytes `from` to `to` of `stream` to `out`. False when the
    // temporary file cannot be read back.
    bool Print(uint32_t stream, uint64_t from, uint64_t to, std::FILE* out);

    // True once the temporary file could not be created or written.
    bool Failed() const { return failed; }

private:
    struct Chunk {
        uint64_t offset = 0;  // in the file
        uint64_t length = 0;
    };
    struct Stream {
        std::vector<Chunk> chunks;  // earlier text, in the file, in order
        uint64_t spilled = 0;       // bytes in chunks
        std::string tail;           // later text, in memory
    };
    // Moves every stream's text in memory to the file.
    void Spill();

    // Text read back from the file goes out through a buffer of this size.
    static constexpr size_t kPrintBlock = 1 << 20;

    std::vector<Stream> streams;
    std::unique_ptr<char[]> block;  // for Print
    size_t budget;
    size_t inMemory = 0;
    std::FILE* file = nullptr;
    std::string filePath;  // while it could not be removed at once
    uint64_t fileLength = 0;
    bool failed = false;
};
