// The device spool. Text is added to memory in the order it comes; when
// memory is full, one sequential pass sorts it by device into a second
// buffer (a counting sort: the sizes per device are known) and that buffer
// goes to the file in one write, a block per device. Each device's blocks
// form a chain through their headers.
#include "statrpt/device_spool.h"

#include <cstddef>
#include <cstring>

namespace {

struct PieceHeader {
    uint32_t device;
    uint32_t size;
};

struct BlockHeader {
    int64_t next;   // file offset of the device's next block, -1 for none
    uint64_t size;  // text bytes after the header
};

constexpr size_t kReadChunk = 256 * 1024;

}  // namespace

DeviceSpool::DeviceSpool(size_t memoryLimit)
    : memorySize(memoryLimit < kMinimumMemory ? kMinimumMemory : memoryLimit) {}

void DeviceSpool::UseFile(std::FILE* spillFile) {
    file = spillFile;
    fileEnd = 0;
}

char* DeviceSpool::ReserveRoom(uint32_t device, size_t size) {
    static_assert(sizeof(PieceHeader) == kPieceHeaderSize);
    if (size > kLargestPiece) size = kLargestPiece;
    if (!memory) memory.reset(new char[memorySize]);
    if (memoryUsed + sizeof(PieceHeader) + size > memorySize) MoveToFile();
    if (device >= devices.size()) devices.resize(device + 1);
    reservedFor = device;
    return memory.get() + memoryUsed + sizeof(PieceHeader);
}

void DeviceSpool::Append(uint32_t device, const char* text, size_t size) {
    if (size == 0) return;
    if (size > kLargestPiece) size = kLargestPiece;
    std::memcpy(Reserve(device, size), text, size);
    Commit(size);
}

size_t DeviceSpool::Group() {
    size_t total = 0;
    for (Device& d : devices) {
        if (d.memoryBytes == 0) continue;
        d.groupedAt = total + sizeof(BlockHeader);
        const BlockHeader header{-1, d.memoryBytes};
        total += sizeof header + d.memoryBytes;
    }
    if (total > groupedSize) {
        grouped.reset(new char[total]);
        groupedSize = total;
    }
    // Headers, then each piece behind the pieces of its device before it.
    std::vector<uint64_t> fill(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        const Device& d = devices[i];
        if (d.memoryBytes == 0) continue;
        const BlockHeader header{-1, d.memoryBytes};
        std::memcpy(grouped.get() + d.groupedAt - sizeof header, &header, sizeof header);
        fill[i] = d.groupedAt;
    }
    for (size_t at = 0; at < memoryUsed;) {
        PieceHeader piece;
        std::memcpy(&piece, memory.get() + at, sizeof piece);
        std::memcpy(grouped.get() + fill[piece.device], memory.get() + at + sizeof piece, piece.size);
        fill[piece.device] += piece.size;
        at += sizeof piece + piece.size;
    }
    isGrouped = true;
    return total;
}

void DeviceSpool::MoveToFile() {
    if (!file || writeFailed) {
        // Nowhere to put the text: it is dropped, and the spool says so.
        writeFailed = true;
    } else {
        const size_t total = Group();
        std::vector<std::pair<int64_t, int64_t>> links;  // block to patch, its next block
        for (Device& d : devices) {
            if (d.memoryBytes == 0) continue;
            const int64_t block = fileEnd + static_cast<int64_t>(d.groupedAt - sizeof(BlockHeader));
            if (d.lastBlock >= 0) {
                links.emplace_back(d.lastBlock, block);
            } else {
                d.firstBlock = block;
            }
            d.lastBlock = block;
        }
        if (std::fseek(file, fileEnd, SEEK_SET) != 0 || std::fwrite(grouped.get(), 1, total, file) != total) {
            writeFailed = true;
        }
        for (const auto& [block, next] : links) {
            if (writeFailed) break;
            if (std::fseek(file, block + static_cast<int64_t>(offsetof(BlockHeader, next)), SEEK_SET) != 0 ||
                std::fwrite(&next, sizeof next, 1, file) != 1) {
                writeFailed = true;
            }
        }
        if (std::fflush(file) != 0) writeFailed = true;
        fileEnd += static_cast<int64_t>(total);
    }
    for (Device& d : devices) d.memoryBytes = 0;
    memoryUsed = 0;
    isGrouped = false;
}

bool DeviceSpool::ForEachPiece(uint32_t device, const std::function<void(const char*, size_t)>& each) {
    if (device >= devices.size()) return true;
    if (!isGrouped) Group();
    const Device& d = devices[device];
    if (d.firstBlock >= 0) {
        if (!file) return false;
        std::unique_ptr<char[]> chunk(new char[kReadChunk]);
        for (int64_t block = d.firstBlock; block >= 0;) {
            BlockHeader header;
            if (std::fseek(file, block, SEEK_SET) != 0 || std::fread(&header, sizeof header, 1, file) != 1) {
                return false;
            }
            for (uint64_t left = header.size; left > 0;) {
                const size_t want = left < kReadChunk ? static_cast<size_t>(left) : kReadChunk;
                if (std::fread(chunk.get(), 1, want, file) != want) return false;
                each(chunk.get(), want);
                left -= want;
            }
            block = header.next;
        }
    }
    if (d.memoryBytes > 0) each(grouped.get() + d.groupedAt, d.memoryBytes);
    return true;
}
