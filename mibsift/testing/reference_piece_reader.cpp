// Reference extractor for the differential tests (mibsift_test only): the
// slow, plainly correct implementation the program must agree with byte for
// byte. What follows describes it as it describes the program.
// Piece-wise reading of MIB files and data files.
#include "mibsift/testing/reference_piece_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mibsift::reference {

PieceReader::PieceReader(const std::string& path) {
    // Only regular files: a directory cannot be read, and a pipe or a
    // device could block the open or never end.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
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

}  // namespace mibsift::reference
