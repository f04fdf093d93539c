// DeviceSpool: text gathered per device in one pass over a log and given
// back device by device, each device's text in the order it was added. It
// holds up to a fixed amount in memory, as a chain of chunks per device;
// beyond that it moves all the chunks to a file (the run's temporary
// record file), a block per device, and starts again with empty memory,
// so memory never grows with the log, only the file does.
//
// Text is first written to a small tail per device, which stays in the
// processor's cache while hundreds of devices take turns; each full line
// of 64 bytes goes on to the device's chunk without passing through the
// cache, so the text kept for later does not push out what the pass over
// the log is using.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "statrpt/stream_line.h"

class DeviceSpool {
public:
    // `memoryLimit`: bytes of memory the chunks take at most (at least
    // kMinimumMemory is used). Memory is taken as chunks are first used.
    explicit DeviceSpool(size_t memoryLimit);
    ~DeviceSpool();
    DeviceSpool(const DeviceSpool&) = delete;
    DeviceSpool& operator=(const DeviceSpool&) = delete;

    // The file that takes the text beyond the memory limit, open for
    // reading and writing and empty; the caller keeps it open while the
    // spool is in use and closes it. Without a file, text beyond the limit
    // is lost and WriteFailed() says so.
    void UseFile(std::FILE* spillFile);

    // Adds `size` bytes to the text of `device` (any number; devices need
    // not be announced). `size` is at most kLargestPiece.
    void Append(uint32_t device, const char* text, size_t size);
    // The same in two steps, for text composed in place: room for `size`
    // bytes (at most kLargestPiece) of `device`, valid until Commit, which
    // adds the first `used` of them.
    char* Reserve(uint32_t device, size_t size) {
        if (device < devices.size() && size <= kTailSize - devices[device].tailUsed) {
            reservedFor = device;
            staged = false;
            return tails[device].bytes + devices[device].tailUsed;
        }
        return ReserveRoom(device, size);
    }
    void Commit(size_t used) {
        if (used == 0) return;
        if (staged) {
            CommitStaged(used);
            return;
        }
        Device& d = devices[reservedFor];
        d.tailUsed += static_cast<uint32_t>(used);
        if (d.tailUsed >= kCacheLine) MoveLine(reservedFor);
    }

    // True once moving text to the file failed: the spool's text is then
    // incomplete.
    bool WriteFailed() const { return writeFailed; }
    // True once text was moved to the file, or dropped for want of one.
    bool UsedFile() const { return fileEnd > 0 || writeFailed; }

    // Calls `each` with the pieces of the text of `device`, in order.
    // Returns false when the file could not be read back (the pieces given
    // until then are still the start of the text).
    bool ForEachPiece(uint32_t device, const std::function<void(const char*, size_t)>& each);

    static constexpr size_t kMinimumMemory = 8 * 1024;
    static constexpr size_t kLargestPiece = 4 * 1024;
    static constexpr size_t kChunkSize = 4 * 1024;

private:
    static constexpr size_t kTailSize = 2 * kCacheLine;
    static constexpr uint32_t kNone = UINT32_MAX;

    struct alignas(kCacheLine) Tail {
        char bytes[kTailSize];
    };
    struct Device {
        uint32_t tailUsed = 0;        // bytes in the tail: below kCacheLine between calls
        uint32_t lastChunkUsed = 0;   // bytes in the last chunk, whole lines
        uint32_t firstChunk = kNone;
        uint32_t lastChunk = kNone;
        int64_t firstBlock = -1;      // file offset of the first block, -1 for none
        int64_t lastBlock = -1;
    };

    // Reserve when the device is new or its tail has too little room.
    char* ReserveRoom(uint32_t device, size_t size);
    // Commit of text that Reserve put aside because the tail cannot hold it.
    void CommitStaged(size_t used);
    // The first line of the device's tail to its chunk, and the rest of
    // the tail to its front.
    void MoveLine(uint32_t device);
    // A free chunk for `device`, after its last one; moves every chunk to
    // the file first when none is free.
    void StartChunk(uint32_t device);
    void MoveToFile();
    char* ChunkData(uint32_t chunk) { return arena + static_cast<size_t>(chunk) * kChunkSize; }
    size_t UsedOf(const Device& d, uint32_t chunk) const {
        return chunk == d.lastChunk ? d.lastChunkUsed : kChunkSize;
    }

    size_t memorySize;
    char* arena = nullptr;    // mapped at the first chunk, so an unused spool costs no memory
    uint32_t chunkCount = 0;  // chunks the arena holds
    uint32_t chunksUsed = 0;  // chunks handed out since the last move to the file
    std::vector<uint32_t> nextChunk;   // by chunk: the device's next chunk, kNone for none
    std::vector<uint32_t> withChunks;  // devices holding chunks, in order of their first chunk
    uint32_t reservedFor = 0;  // the device of the room Reserve gave
    bool staged = false;       // Reserve gave `stage`
    std::vector<char> stage;
    std::vector<Device> devices;
    std::vector<Tail> tails;   // by device
    std::FILE* file = nullptr;
    int64_t fileEnd = 0;
    bool writeFailed = false;
};
