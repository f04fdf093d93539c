// The device spool. In memory each device's pieces form a chain through the
// memory buffer; in the file each move writes one block per device, and the
// device's blocks form a chain through their headers.
#include "statrpt/device_spool.h"

#include <cstddef>
#include <cstring>

namespace {

struct PieceHeader {
    uint32_t next;  // 1 + offset of the device's next piece, 0 for none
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

void DeviceSpool::Append(uint32_t device, const char* text, size_t size) {
    if (size == 0) return;
    if (size > kLargestPiece) size = kLargestPiece;
    if (!memory) memory.reset(new char[memorySize]);
    if (memoryUsed + sizeof(PieceHeader) + size > memorySize) MoveToFile();
    if (device >= devices.size()) devices.resize(device + 1);
    Device& d = devices[device];
    const uint32_t at = static_cast<uint32_t>(memoryUsed);
    const PieceHeader header{0, static_cast<uint32_t>(size)};
    std::memcpy(memory.get() + at, &header, sizeof header);
    std::memcpy(memory.get() + at + sizeof header, text, size);
    memoryUsed += sizeof header + size;
    if (d.lastPiece != 0) {
        const uint32_t link = at + 1;
        std::memcpy(memory.get() + (d.lastPiece - 1) + offsetof(PieceHeader, next), &link, sizeof link);
    } else {
        d.firstPiece = at + 1;
    }
    d.lastPiece = at + 1;
    d.memoryBytes += size;
}

bool DeviceSpool::WriteOut(const char* data, size_t size) {
    if (std::fwrite(data, 1, size, file) != size) writeFailed = true;
    return !writeFailed;
}

void DeviceSpool::MoveToFile() {
    if (!file || writeFailed) {
        // Nowhere to put the text: it is dropped, and the spool says so.
        writeFailed = true;
    } else {
        struct Link {
            int64_t block;  // a block whose next-block field is to be set
            int64_t next;
        };
        std::vector<Link> links;
        std::fseek(file, fileEnd, SEEK_SET);
        for (Device& d : devices) {
            if (d.memoryBytes == 0) continue;
            const BlockHeader header{-1, d.memoryBytes};
            if (!WriteOut(reinterpret_cast<const char*>(&header), sizeof header)) break;
            for (uint32_t piece = d.firstPiece; piece != 0;) {
                PieceHeader ph;
                std::memcpy(&ph, memory.get() + piece - 1, sizeof ph);
                if (!WriteOut(memory.get() + piece - 1 + sizeof ph, ph.size)) break;
                piece = ph.next;
            }
            if (d.lastBlock >= 0) {
                links.push_back(Link{d.lastBlock, fileEnd});
            } else {
                d.firstBlock = fileEnd;
            }
            d.lastBlock = fileEnd;
            fileEnd += static_cast<int64_t>(sizeof header + d.memoryBytes);
        }
        for (const Link& link : links) {
            if (writeFailed) break;
            std::fseek(file, link.block + static_cast<int64_t>(offsetof(BlockHeader, next)), SEEK_SET);
            WriteOut(reinterpret_cast<const char*>(&link.next), sizeof link.next);
        }
        if (std::fflush(file) != 0) writeFailed = true;
    }
    for (Device& d : devices) d = Device{d.firstBlock, d.lastBlock, 0, 0, 0};
    memoryUsed = 0;
}

bool DeviceSpool::ForEachPiece(uint32_t device, const std::function<void(const char*, size_t)>& each) {
    if (device >= devices.size()) return true;
    const Device& d = devices[device];
    if (d.firstBlock >= 0) {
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
    for (uint32_t piece = d.firstPiece; piece != 0;) {
        PieceHeader ph;
        std::memcpy(&ph, memory.get() + piece - 1, sizeof ph);
        each(memory.get() + piece - 1 + sizeof ph, ph.size);
        piece = ph.next;
    }
    return true;
}
