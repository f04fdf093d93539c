// DeviceSpool: text gathered per device in one pass over a log and given
// back device by device, each device's text in the order it was added. It
// holds up to a fixed amount in memory (twice that while it sorts the text
// by device); beyond that it moves the text, a block per device, to a file
// (the run's temporary record file), so memory never grows with the log,
// only the file does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

class DeviceSpool {
public:
    // `memoryLimit`: bytes of text held in memory (at least kMinimumMemory
    // is used).
    explicit DeviceSpool(size_t memoryLimit);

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
        if (size <= kLargestPiece && memoryUsed + kPieceHeaderSize + size <= memorySize && device < devices.size() &&
            memory) {
            reservedFor = device;
            return memory.get() + memoryUsed + kPieceHeaderSize;
        }
        return ReserveRoom(device, size);
    }
    void Commit(size_t used) {
        if (used == 0) return;
        if (used > kLargestPiece) used = kLargestPiece;
        const uint32_t header[2] = {reservedFor, static_cast<uint32_t>(used)};  // a PieceHeader
        std::memcpy(memory.get() + memoryUsed, header, kPieceHeaderSize);
        memoryUsed += kPieceHeaderSize + used;
        devices[reservedFor].memoryBytes += used;
        isGrouped = false;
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

private:
    // Reserve when the memory is not yet taken or full, or the device new.
    char* ReserveRoom(uint32_t device, size_t size);
    static constexpr size_t kPieceHeaderSize = 8;  // device number and size, before each piece

    struct Device {
        int64_t firstBlock = -1;    // file offset of the first block, -1 for none
        int64_t lastBlock = -1;
        uint64_t memoryBytes = 0;   // text bytes in memory
        uint64_t groupedAt = 0;     // offset of its text in `grouped` once grouped
    };
    // Copies the memory's text into `grouped`, device by device, each
    // device's text after a block header. Returns the bytes used.
    size_t Group();
    void MoveToFile();

    // Text as added: device number, size, text; one after the other. Taken
    // at the first piece, so an unused spool costs no memory.
    std::unique_ptr<char[]> memory;
    size_t memorySize;
    size_t memoryUsed = 0;
    uint32_t reservedFor = 0;  // the device of the room Reserve gave
    // The same text grouped by device, for the file or for reading back.
    std::unique_ptr<char[]> grouped;
    size_t groupedSize = 0;
    bool isGrouped = false;  // `grouped` holds the memory's text
    std::vector<Device> devices;
    std::FILE* file = nullptr;
    int64_t fileEnd = 0;
    bool writeFailed = false;
};
