// The device spool. Memory is one mapped arena cut into chunks; a device's
// lines fill its last chunk and go on in the next free one, the chunks
// linked in `nextChunk`. When no chunk is free, every device's chunks go
// to the file in one pass, a block per device, each device's blocks
// forming a chain through their headers, and all chunks are free again.
// The tails stay where they are: they hold each device's newest text.
#include "statrpt/device_spool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

struct BlockHeader {
    int64_t next;   // file offset of the device's next block, -1 for none
    uint64_t size;  // text bytes after the header
};

constexpr size_t kReadChunk = 256 * 1024;

}  // namespace

DeviceSpool::DeviceSpool(size_t memoryLimit)
    : memorySize(memoryLimit < kMinimumMemory ? kMinimumMemory : memoryLimit) {}

DeviceSpool::~DeviceSpool() {
    if (arena) munmap(arena, static_cast<size_t>(chunkCount) * kChunkSize);
}

void DeviceSpool::UseFile(std::FILE* spillFile) {
    file = spillFile;
    fileEnd = 0;
}

void DeviceSpool::StartChunk(uint32_t device) {
    if (!arena) {
        chunkCount = static_cast<uint32_t>(memorySize / kChunkSize);
        const size_t bytes = static_cast<size_t>(chunkCount) * kChunkSize;
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        arena = static_cast<char*>(mapped);
        // Large pages, where the system gives them, spare most of the
        // faults of first use.
        madvise(arena, bytes, MADV_HUGEPAGE);
        nextChunk.assign(chunkCount, kNone);
    }
    if (chunksUsed == chunkCount) MoveToFile();
    Device& d = devices[device];
    const uint32_t chunk = chunksUsed++;
    nextChunk[chunk] = kNone;
    if (d.lastChunk == kNone) {
        d.firstChunk = chunk;
        withChunks.push_back(device);
    } else {
        nextChunk[d.lastChunk] = chunk;
    }
    d.lastChunk = chunk;
    d.lastChunkUsed = 0;
}

void DeviceSpool::MoveLine(uint32_t device) {
    Device& d = devices[device];
    char* tail = tails[device].bytes;
    const size_t lines = d.tailUsed / kCacheLine;
    for (size_t line = 0; line < lines; ++line) {
        if (d.lastChunk == kNone || d.lastChunkUsed == kChunkSize) StartChunk(device);
        StreamLine(ChunkData(d.lastChunk) + d.lastChunkUsed, tail + line * kCacheLine);
        d.lastChunkUsed += kCacheLine;
    }
    d.tailUsed -= static_cast<uint32_t>(lines * kCacheLine);
    std::memcpy(tail, tail + lines * kCacheLine, d.tailUsed);
}

char* DeviceSpool::ReserveRoom(uint32_t device, size_t size) {
    if (size > kLargestPiece) size = kLargestPiece;
    if (device >= devices.size()) {
        devices.resize(device + 1);
        tails.resize(device + 1);
    }
    reservedFor = device;
    if (size <= kTailSize - devices[device].tailUsed) {
        staged = false;
        return tails[device].bytes + devices[device].tailUsed;
    }
    // More than the tail holds: composed aside, then passed through it.
    stage.resize(kLargestPiece);
    staged = true;
    return stage.data();
}

void DeviceSpool::CommitStaged(size_t used) {
    staged = false;
    if (used > kLargestPiece) used = kLargestPiece;
    const char* from = stage.data();
    Device& d = devices[reservedFor];
    while (used > 0) {
        const size_t take = std::min<size_t>(used, kTailSize - d.tailUsed);
        std::memcpy(tails[reservedFor].bytes + d.tailUsed, from, take);
        d.tailUsed += static_cast<uint32_t>(take);
        from += take;
        used -= take;
        if (d.tailUsed >= kCacheLine) MoveLine(reservedFor);
    }
}

void DeviceSpool::Append(uint32_t device, const char* text, size_t size) {
    if (size == 0) return;
    if (size > kLargestPiece) size = kLargestPiece;
    std::memcpy(Reserve(device, size), text, size);
    Commit(size);
}

void DeviceSpool::MoveToFile() {
    SettleStreamedLines();
    if (!file || writeFailed) {
        // Nowhere to put the text: it is dropped, and the spool says so.
        writeFailed = true;
    } else {
        // The file is buffered: the blocks go to it as they are.
        if (std::fseek(file, fileEnd, SEEK_SET) != 0) writeFailed = true;
        auto put = [&](const void* bytes, size_t size) {
            if (!writeFailed && std::fwrite(bytes, 1, size, file) != size) writeFailed = true;
            fileEnd += static_cast<int64_t>(size);
        };
        std::vector<std::pair<int64_t, int64_t>> links;  // block to patch, its next block
        for (uint32_t device : withChunks) {
            Device& d = devices[device];
            uint64_t size = 0;
            for (uint32_t c = d.firstChunk; c != kNone; c = nextChunk[c]) size += UsedOf(d, c);
            const int64_t block = fileEnd;
            if (d.lastBlock >= 0) {
                links.emplace_back(d.lastBlock, block);
            } else {
                d.firstBlock = block;
            }
            d.lastBlock = block;
            const BlockHeader header{-1, size};
            put(&header, sizeof header);
            for (uint32_t c = d.firstChunk; c != kNone; c = nextChunk[c]) put(ChunkData(c), UsedOf(d, c));
        }
        for (const auto& [block, next] : links) {
            if (writeFailed) break;
            if (std::fseek(file, block + static_cast<int64_t>(offsetof(BlockHeader, next)), SEEK_SET) != 0 ||
                std::fwrite(&next, sizeof next, 1, file) != 1) {
                writeFailed = true;
            }
        }
        if (std::fflush(file) != 0) writeFailed = true;
    }
    for (uint32_t device : withChunks) {
        Device& d = devices[device];
        d.firstChunk = d.lastChunk = kNone;
        d.lastChunkUsed = 0;
    }
    withChunks.clear();
    chunksUsed = 0;
}

bool DeviceSpool::ForEachPiece(uint32_t device, const std::function<void(const char*, size_t)>& each) {
    if (device >= devices.size()) return true;
    SettleStreamedLines();
    const Device& d = devices[device];
    if (d.firstBlock >= 0) {
        if (!file) return false;
        std::vector<char> chunk(kReadChunk);
        for (int64_t block = d.firstBlock; block >= 0;) {
            BlockHeader header;
            if (std::fseek(file, block, SEEK_SET) != 0 || std::fread(&header, sizeof header, 1, file) != 1) {
                return false;
            }
            for (uint64_t left = header.size; left > 0;) {
                const size_t want = left < kReadChunk ? static_cast<size_t>(left) : kReadChunk;
                if (std::fread(chunk.data(), 1, want, file) != want) return false;
                each(chunk.data(), want);
                left -= want;
            }
            block = header.next;
        }
    }
    for (uint32_t c = d.firstChunk; c != kNone; c = nextChunk[c]) {
        const size_t used = UsedOf(d, c);
        if (used > 0) each(ChunkData(c), used);
    }
    if (d.tailUsed > 0) each(tails[device].bytes, d.tailUsed);
    return true;
}
