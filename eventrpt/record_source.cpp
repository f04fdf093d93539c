// Bounded text-mode reading of the event log and the record file.
#include "eventrpt/record_source.h"

#include <sys/stat.h>

#include <cstring>

bool FileRecordSource::ReadPiece(size_t limit, std::string& piece) {
    piece.clear();
    if (limit == 0) return false;
    while (piece.size() < limit) {
        int c = getc_unlocked(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = getc_unlocked(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                ungetc(next, file);
            }
        }
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    if (piece.empty()) return false;
    CutAtNul(piece);
    return true;
}

void FileRecordSource::Rewind() { std::rewind(file); }

bool FileRecordSource::GetPosition(int64_t& position) {
    off_t at = ftello(file);
    if (at < 0) return false;
    position = at;
    return true;
}

bool FileRecordSource::SetPosition(int64_t position) {
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool StringRecordSource::ReadPiece(size_t limit, std::string& piece) {
    piece.clear();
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
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return nullptr;
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void CutAtNul(std::string& piece) {
    size_t nul = piece.find('\0');
    if (nul != std::string::npos) piece.resize(nul);
}

void DropLineEnd(std::string& piece) {
    if (!piece.empty() && piece.back() == '\n') piece.pop_back();
}
