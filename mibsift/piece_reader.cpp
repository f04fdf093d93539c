// Piece-wise reading of MIB files and data files, a block at a time.
#include "mibsift/piece_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mibsift {

PieceReader::PieceReader(const std::string& path) {
    // Only regular files: a directory cannot be read, and a pipe or a
    // device could block the open or never end.
    int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) return;
    struct stat info;
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(opened);
        return;
    }
    fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK);
    fd = opened;
    identity = {info.st_dev, info.st_ino};
    block = std::make_unique_for_overwrite<char[]>(kBlockSize);
}

PieceReader::~PieceReader() { Close(); }

void PieceReader::Close() {
    if (fd >= 0) close(fd);
    fd = -1;
    block.reset();
    start = end = 0;
}

void PieceReader::Fill() {
    if (atEnd || end - start >= kPieceSize) return;
    std::memmove(block.get(), block.get() + start, end - start);
    end -= start;
    start = 0;
    while (!atEnd && end < kBlockSize) {
        ssize_t got = read(fd, block.get() + end, kBlockSize - end);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            atEnd = true;  // a read error ends the file like its end does
        } else {
            end += static_cast<size_t>(got);
        }
    }
}

// A piece is the bytes up to and including the next line feed, at most
// 511 of them; a carriage return right before a line feed is dropped (so
// CR LF takes one place of the 511, as LF does), any other stays.
bool PieceReader::Next(char* piece) {
    if (fd < 0) return false;
    Fill();
    const char* from = block.get() + start;
    const size_t available = end - start;
    if (available == 0) return false;
    // A line feed at offset 511 still belongs to this piece when a carriage
    // return before it makes the pair the 511th character.
    const size_t window = available < kPieceSize ? available : kPieceSize;
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', window));
    size_t taken, length;
    if (lf && (lf - from < static_cast<ptrdiff_t>(kPieceSize - 1) || lf[-1] == '\r')) {
        taken = static_cast<size_t>(lf - from) + 1;
        length = taken;
        if (taken > 1 && lf[-1] == '\r') --length;  // CR LF reads as LF
        std::memcpy(piece, from, length - 1);
        piece[length - 1] = '\n';
    } else {
        taken = length = window < kPieceSize - 1 ? window : kPieceSize - 1;
        std::memcpy(piece, from, length);
    }
    piece[length] = '\0';
    start += taken;
    consumed += taken;
    return true;
}

size_t PieceReader::LastOccurrence(std::string_view needle) const {
    if (fd < 0 || needle.empty()) return kNowhere;
    auto buffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
    size_t last = kNowhere;
    size_t carried = 0;  // bytes kept from the previous block: a match may span blocks
    off_t position = 0;
    for (;;) {
        ssize_t got = pread(fd, buffer.get() + carried, kBlockSize - carried, position);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const size_t filled = carried + static_cast<size_t>(got);
        const off_t blockStart = position - static_cast<off_t>(carried);
        for (const char* from = buffer.get();;) {
            const size_t left = filled - static_cast<size_t>(from - buffer.get());
            const void* found = memmem(from, left, needle.data(), needle.size());
            if (!found) break;
            last = static_cast<size_t>(blockStart + (static_cast<const char*>(found) - buffer.get()));
            from = static_cast<const char*>(found) + 1;
        }
        position += got;
        carried = std::min(filled, needle.size() - 1);
        std::memmove(buffer.get(), buffer.get() + filled - carried, carried);
    }
    return last;
}

}  // namespace mibsift
