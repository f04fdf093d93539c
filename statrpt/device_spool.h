// DeviceSpool: text gathered per device in one pass over a log and given
// back device by device, each device's text in the order it was added. It
// holds up to a fixed amount in memory, as a chain of small chunks per
// device; beyond that it moves all the chunks to a file (the run's
// temporary record file), a block per device, and starts again with empty
// memory, so memory never grows with the log, only the file does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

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
        if (device < devices.size() && size <= devices[device].room) {
            reservedFor = device;
            staged = false;
            return devices[device].write;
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
        d.write += used;
        d.room -= used;
        // The device's next bytes, asked for now: hundreds of devices take
        // turns, so each device's next line of memory would otherwise
        // arrive only when it is written.
        __builtin_prefetch(d.write + 64, 1);
    }

    // True once moving text to the file failed: the spool's text is then
    // incomplete.
    bool WriteFailed() const { return writeFailed; }

    // Calls `each` with the pieces of the text of `device`, in order.
    // Returns false when the file could not be read back (the pieces given
    // until then are still the start of the text).
    bool ForEachPiece(uint32_t device, const std::function<void(const char*, size_t)>& each);

    static constexpr size_t kMinimumMemory = 8 * 1024;
    static constexpr size_t kLargestPiece = 4 * 1024;
    static constexpr size_t kChunkSize = 4 * 1024;

private:
    struct Device {
        char* write = nullptr;       // next free byte of the last chunk
        size_t room = 0;             // free bytes there
        uint32_t firstChunk = kNone;
        uint32_t lastChunk = kNone;
        int64_t firstBlock = -1;     // file offset of the first block, -1 for none
        int64_t lastBlock = -1;
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    // Reserve when the device is new or its last chunk has too little room.
    char* ReserveRoom(uint32_t device, size_t size);
    // Commit of text that Reserve put aside because no one chunk holds it.
    void CommitStaged(size_t used);
    // A free chunk for `device`, after its last one; moves everything to
    // the file first when no chunk is free.
    void StartChunk(uint32_t device);
    void MoveToFile();
    char* ChunkData(uint32_t chunk) { return arena + static_cast<size_t>(chunk) * kChunkSize + kChunkHeaderSize; }
    uint32_t& NextChunk(uint32_t chunk);
    uint32_t& ChunkUsed(uint32_t chunk);
    // The text bytes of a chunk of `d`: all it holds for the last, the
    // size written when it was closed for the others.
    size_t UsedOf(const Device& d, uint32_t chunk);

    static constexpr size_t kChunkHeaderSize = 8;  // next chunk, bytes used
    static constexpr size_t kChunkData = kChunkSize - kChunkHeaderSize;

    size_t memorySize;
    char* arena = nullptr;    // mapped at the first chunk, so an unused spool costs no memory
    uint32_t chunkCount = 0;  // chunks the arena holds
    uint32_t chunksUsed = 0;  // chunks handed out since the last move to the file
    std::vector<uint32_t> withChunks;  // devices holding chunks, in order of their first chunk
    uint32_t reservedFor = 0;  // the device of the room Reserve gave
    bool staged = false;       // Reserve gave `stage`
    std::vector<char> stage;
    std::vector<Device> devices;
    std::FILE* file = nullptr;
    int64_t fileEnd = 0;
    bool writeFailed = false;
};
