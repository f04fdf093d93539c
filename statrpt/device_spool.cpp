// The device spool. Memory is one mapped arena cut into chunks; a device's
// text fills its last chunk and goes on in the next free one, the chunks
// linked through their headers. A piece that does not fit the room left in
// the last chunk starts a new chunk (the rest of the old one stays unused),
// so pieces of ordinary size can be written in place. When no chunk is
// free, every device's chunks go to the file in one pass, a block per
// device, each device's blocks forming a chain through their headers, and
// all chunks are free again.
#include "statrpt/device_spool.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace {

struct BlockHeader {
    int64_t next;   // file offset of the device's next block, -1 for none
    uint64_t size;  // text bytes after the header
};

constexpr size_t kReadChunk = 256 * 1024;
constexpr size_t kWriteBatch = 256 * 1024;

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

uint32_t& DeviceSpool::NextChunk(uint32_t chunk) {
    return *reinterpret_cast<uint32_t*>(arena + static_cast<size_t>(chunk) * kChunkSize);
}

uint32_t& DeviceSpool::ChunkUsed(uint32_t chunk) {
    return *reinterpret_cast<uint32_t*>(arena + static_cast<size_t>(chunk) * kChunkSize + 4);
}

size_t DeviceSpool::UsedOf(const Device& d, uint32_t chunk) {
    if (chunk == d.lastChunk) return static_cast<size_t>(d.write - ChunkData(chunk));
    return ChunkUsed(chunk);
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
    }
    if (chunksUsed == chunkCount) MoveToFile();
    Device& d = devices[device];
    const uint32_t chunk = chunksUsed++;
    NextChunk(chunk) = kNone;
    if (d.lastChunk == kNone) {
        d.firstChunk = chunk;
        withChunks.push_back(device);
    } else {
        ChunkUsed(d.lastChunk) = static_cast<uint32_t>(d.write - ChunkData(d.lastChunk));
        NextChunk(d.lastChunk) = chunk;
    }
    d.lastChunk = chunk;
    d.write = ChunkData(chunk);
    d.room = kChunkData;
}

char* DeviceSpool::ReserveRoom(uint32_t device, size_t size) {
    if (size > kLargestPiece) size = kLargestPiece;
    if (device >= devices.size()) devices.resize(device + 1);
    reservedFor = device;
    if (size > kChunkData) {
        // More than a chunk holds: composed aside, then spread over chunks.
        stage.resize(kLargestPiece);
        staged = true;
        return stage.data();
    }
    staged = false;
    if (size > devices[device].room) StartChunk(device);
    return devices[device].write;
}

void DeviceSpool::CommitStaged(size_t used) {
    staged = false;
    if (used > kLargestPiece) used = kLargestPiece;
    const char* from = stage.data();
    while (used > 0) {
        Device& d = devices[reservedFor];
        if (d.room == 0) {
            StartChunk(reservedFor);
            continue;
        }
        const size_t take = used < d.room ? used : d.room;
        std::memcpy(d.write, from, take);
        d.write += take;
        d.room -= take;
        from += take;
        used -= take;
    }
}

void DeviceSpool::Append(uint32_t device, const char* text, size_t size) {
    if (size == 0) return;
    if (size > kLargestPiece) size = kLargestPiece;
    std::memcpy(Reserve(device, size), text, size);
    Commit(size);
}

void DeviceSpool::MoveToFile() {
    if (!file || writeFailed) {
        // Nowhere to put the text: it is dropped, and the spool says so.
        writeFailed = true;
    } else {
        std::vector<char> batch;
        batch.reserve(kWriteBatch);
        int64_t at = fileEnd;  // file offset of the end of `batch`
        auto flush = [&] {
            if (!batch.empty() && !writeFailed &&
                (std::fseek(file, fileEnd, SEEK_SET) != 0 || std::fwrite(batch.data(), 1, batch.size(), file) != batch.size())) {
                writeFailed = true;
            }
            fileEnd = at;
            batch.clear();
        };
        auto put = [&](const void* bytes, size_t size) {
            if (batch.size() + size > kWriteBatch) flush();  // chunks are far smaller than a batch
            batch.insert(batch.end(), static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size);
            at += static_cast<int64_t>(size);
        };
        std::vector<std::pair<int64_t, int64_t>> links;  // block to patch, its next block
        for (uint32_t device : withChunks) {
            Device& d = devices[device];
            uint64_t size = 0;
            for (uint32_t c = d.firstChunk; c != kNone; c = NextChunk(c)) size += UsedOf(d, c);
            if (size == 0) continue;
            const int64_t block = at;
            if (d.lastBlock >= 0) {
                links.emplace_back(d.lastBlock, block);
            } else {
                d.firstBlock = block;
            }
            d.lastBlock = block;
            const BlockHeader header{-1, size};
            put(&header, sizeof header);
            for (uint32_t c = d.firstChunk; c != kNone; c = NextChunk(c)) put(ChunkData(c), UsedOf(d, c));
        }
        flush();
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
        d.write = nullptr;
        d.room = 0;
    }
    withChunks.clear();
    chunksUsed = 0;
}

bool DeviceSpool::ForEachPiece(uint32_t device, const std::function<void(const char*, size_t)>& each) {
    if (device >= devices.size()) return true;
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
    for (uint32_t c = d.firstChunk; c != kNone; c = NextChunk(c)) {
        const size_t used = UsedOf(d, c);
        if (used > 0) each(ChunkData(c), used);
    }
    return true;
}
