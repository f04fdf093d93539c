// Bounded text-mode reading of the event log and the record file.
#include "eventrpt/record_source.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace {
// Only the size of one fread, not a bound on a piece: ReadPiece refills the buffer as often as a
// longer piece needs.
constexpr size_t kBufferSize = 64 * 1024;
}  // namespace

FileRecordSource::FileRecordSource(std::FILE* file) : file(file), buffer(kBufferSize) {
    // Positions count from the start of the stream, so bytes read before this object took over are
    // included; a stream that cannot tell its offset counts from 0.
    off_t at = ftello(file);
    bufferStart = at < 0 ? 0 : at;
}

// Once the buffer is used up, bufferStart moves on by the bytes it held, so bufferStart + next
// stays the stream offset of the next byte. At the end used becomes 0, and further calls leave
// bufferStart alone.
bool FileRecordSource::Fill() {
    if (next < used) return true;
    bufferStart += static_cast<int64_t>(used);
    used = std::fread(buffer.data(), 1, buffer.size(), file);
    next = 0;
    return used > 0;
}

bool FileRecordSource::ReadPiece(size_t limit, std::string& piece) {
    piece.clear();
    while (piece.size() < limit && Fill()) {
        const char* start = buffer.data() + next;
        size_t window = std::min(used - next, limit - piece.size());
        const void* lf = std::memchr(start, '\n', window);
        const void* cr = std::memchr(start, '\r', window);
        if (cr && (!lf || cr < lf)) {
            // "\r\n" reads as one "\n"; a lone "\r" stays.
            size_t count = static_cast<const char*>(cr) - start;
            // The text is copied before Fill, which may overwrite the buffer. Looking past the
            // window for the "\n" lets "abcd\r\n" with limit 5 come out as the one piece "abcd\n".
            piece.append(start, count);
            next += count + 1;
            if (Fill() && buffer[next] == '\n') {
                ++next;
                piece.push_back('\n');
                break;
            }
            piece.push_back('\r');
            continue;
        }
        if (lf) {
            size_t count = static_cast<const char*>(lf) - start + 1;
            piece.append(start, count);
            next += count;
            break;
        }
        piece.append(start, window);
        next += window;
    }
    // Tested before the cut: a line that starts with a NUL gives an empty piece but still returns
    // true, so callers read on.
    if (piece.empty()) return false;
    CutAtNul(piece);
    return true;
}

bool FileRecordSource::GetPosition(int64_t& position) {
    position = bufferStart + static_cast<int64_t>(next);
    return true;
}

bool FileRecordSource::SetPosition(int64_t position) {
    // A position inside the buffer, its end included, needs no seek, which keeps short look-aheads
    // cheap.
    if (position >= bufferStart && position <= bufferStart + static_cast<int64_t>(used)) {
        next = static_cast<size_t>(position - bufferStart);
        return true;
    }
    if (position < 0 || fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) return false;
    bufferStart = position;
    // Zero here also stops the next Fill from adding the old byte count to the new bufferStart.
    used = 0;
    next = 0;
    return true;
}

bool StringRecordSource::ReadPiece(size_t limit, std::string& piece) {
    piece.clear();
    // Without the limit test, a limit of 0 would return true with nothing read, and a caller's
    // loop would not end.
    if (limit == 0 || offset >= text.size()) return false;
    while (piece.size() < limit && offset < text.size()) {
        char c = text[offset++];
        if (c == '\r' && offset < text.size() && text[offset] == '\n') {
            c = '\n';
            ++offset;
        }
        piece.push_back(c);
        if (c == '\n') break;
    }
    CutAtNul(piece);
    return true;
}

bool StringRecordSource::GetPosition(int64_t& position) {
    position = static_cast<int64_t>(offset);
    return true;
}

bool StringRecordSource::SetPosition(int64_t position) {
    if (position < 0 || static_cast<size_t>(position) > text.size()) return false;
    offset = static_cast<size_t>(position);
    return true;
}

std::FILE* OpenForReading(const std::string& path) {
    return platform::OpenRegularFileForReading(path);
}

int ReadRecordFile(ReportRun& run, std::FILE* out,
                   const std::function<int(RecordSource& records)>& write) {
    std::FILE* file = OpenForReading(run.tempPath);
    if (!file) {
        AppendFailure(run, platform::Format("Failed to read %s\n", run.tempPath.c_str()));
        return 1;
    }
    FileRecordSource records(file);
    int result = write(records);
    std::fclose(file);
    if (result != 0) return 1;
    if (std::remove(run.tempPath.c_str()) != 0)
        std::fprintf(out, "Could not delete %s\n", run.tempPath.c_str());
    return 0;
}

void CutAtNul(std::string& piece) {
    size_t nul = piece.find('\0');
    if (nul != std::string::npos) piece.resize(nul);
}

void DropLineEnd(std::string& piece) {
    if (!piece.empty() && piece.back() == '\n') piece.pop_back();
}
