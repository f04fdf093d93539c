// Report sections in one buffer in log order, sorted by section when they
// go to the temporary file or are printed.
#include "eventrpt/report_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace {
// Room kept beyond the budget, so that the piece that passes it seldom
// makes the buffer grow.
constexpr size_t kPieceSlack = 64 << 10;

// Writes `count` bytes to `fd`, going on after partial writes. False on a
// write error.
bool WriteAll(int fd, const char* from, size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, from, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        from += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Reads `count` bytes at `offset` of `fd`. False when they cannot all be read.
bool ReadAt(int fd, char* to, size_t count, uint64_t offset) {
    while (count > 0) {
        ssize_t got = ::pread(fd, to, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        count -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}
}  // namespace

ReportStreams::ReportStreams(size_t budgetBytes) : budget(budgetBytes) {}

ReportStreams::~ReportStreams() {
    if (fd >= 0) ::close(fd);
    if (!filePath.empty()) std::remove(filePath.c_str());
}

uint32_t ReportStreams::Add() {
    streams.emplace_back();
    return static_cast<uint32_t>(streams.size() - 1);
}

std::string& ReportStreams::Begin(uint32_t stream) {
    // Reserved once: the buffer is not moved while it stays within budget.
    if (pieces.capacity() < budget + kPieceSlack) pieces.reserve(budget + kPieceSlack);
    pieceStart = pieces.size();
    Header header{stream, 0};
    pieces.append(reinterpret_cast<const char*>(&header), sizeof header);
    return pieces;
}

void ReportStreams::End() {
    size_t length = pieces.size() - pieceStart - sizeof(Header);
    if (length == 0) {
        pieces.resize(pieceStart);
        return;
    }
    Header header;
    std::memcpy(&header, pieces.data() + pieceStart, sizeof header);
    header.length = static_cast<uint32_t>(length);
    std::memcpy(pieces.data() + pieceStart, &header, sizeof header);
    Stream& s = streams[header.stream];
    s.pending += length;
    s.length += length;
    sortedValid = false;
    if (pieces.size() > budget) Spill();
}

size_t ReportStreams::Sort() {
    if (sortedValid) return sortedBytes;
    size_t total = 0;
    for (Stream& s : streams) {
        s.sortedAt = total;
        total += s.pending;
    }
    if (sortedCapacity < total) {
        sortedCapacity = std::max(total, std::min(pieces.capacity(), budget + kPieceSlack));
        sorted.reset(new char[sortedCapacity]);
    }
    // Each stream's next byte in `sorted`, starting where its text starts.
    std::vector<uint64_t> cursor(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) cursor[i] = streams[i].sortedAt;
    for (size_t at = 0; at < pieces.size();) {
        Header header;
        std::memcpy(&header, pieces.data() + at, sizeof header);
        at += sizeof header;
        std::memcpy(sorted.get() + cursor[header.stream], pieces.data() + at, header.length);
        cursor[header.stream] += header.length;
        at += header.length;
    }
    sortedValid = true;
    sortedBytes = total;
    return total;
}

bool ReportStreams::OpenFile() {
    std::string path = platform::CreateTempFile(platform::TempDirectory(), "qvn");
    if (path.empty()) return false;
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::remove(path.c_str());
        return false;
    }
    if (std::remove(path.c_str()) != 0) filePath = path;
    return true;
}

void ReportStreams::Spill() {
    if (!failed && fd < 0 && !OpenFile()) failed = true;
    size_t total = failed ? 0 : Sort();
    if (!failed && !WriteAll(fd, sorted.get(), total)) failed = true;
    for (Stream& s : streams) {
        if (s.pending == 0) continue;
        if (!failed) s.chunks.push_back({fileLength + s.sortedAt, s.pending});
        s.spilled += s.pending;
        s.pending = 0;
    }
    fileLength += total;
    pieces.clear();
    sortedValid = false;
}

bool ReportStreams::Print(uint32_t stream, uint64_t from, uint64_t to, std::FILE* out) {
    const Stream& s = streams[stream];
    uint64_t at = 0;  // stream offset of the piece below
    for (const Chunk& chunk : s.chunks) {
        uint64_t begin = std::max(from, at);
        uint64_t end = std::min(to, at + chunk.length);
        if (begin < end) {
            // One buffer for every stream printed, made once and not cleared.
            if (!block) block.reset(new char[kPrintBlock]);
            uint64_t offset = chunk.offset + (begin - at);
            for (uint64_t left = end - begin; left > 0;) {
                size_t count = static_cast<size_t>(std::min<uint64_t>(left, kPrintBlock));
                if (!ReadAt(fd, block.get(), count, offset)) return false;
                std::fwrite(block.get(), 1, count, out);
                left -= count;
                offset += count;
            }
        }
        at += chunk.length;
    }
    uint64_t begin = std::max(from, at);
    uint64_t end = std::min(to, at + s.pending);
    if (begin < end) {
        Sort();
        std::fwrite(sorted.get() + s.sortedAt + (begin - at), 1, end - begin, out);
    }
    return true;
}
