// Piece-wise reading of MIB files and data files.
#include "mibsift/piece_reader.h"

#include <sys/stat.h>

namespace mibsift {

PieceReader::PieceReader(const std::string& path) {
    file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        Close();
        return;
    }
    identity = {info.st_dev, info.st_ino};
}

PieceReader::~PieceReader() { Close(); }

void PieceReader::Close() {
    if (file) std::fclose(file);
    file = nullptr;
}

bool PieceReader::Next(char* piece) {
    if (!file) return false;
    size_t length = 0;
    while (length < kPieceSize - 1) {
        int c = getc_unlocked(file);
        if (c == EOF) break;
        if (c == '\r') {
            int after = getc_unlocked(file);
            if (after == '\n') {
                c = '\n';
            } else if (after != EOF) {
                ungetc(after, file);
            }
        }
        piece[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    piece[length] = '\0';
    return length > 0;
}

}  // namespace mibsift
