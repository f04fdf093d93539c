// For tests: a FILE* that collects what is written to it in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class MemoryOutput {
public:
    MemoryOutput() : file(open_memstream(&buffer, &size)) {}
    ~MemoryOutput() {
        if (file) std::fclose(file);
        std::free(buffer);
    }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

    std::FILE* File() { return file; }
    std::string Text() {
        std::fflush(file);
        return std::string(buffer, size);
    }

private:
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file;
};
