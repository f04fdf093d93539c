// Report sections in memory, and in a temporary file past a budget.
#include "eventrpt/report_streams.h"

#include <algorithm>

#include "platform/files.h"

ReportStreams::ReportStreams(size_t budgetBytes) : budget(budgetBytes) {}

ReportStreams::~ReportStreams() {
    if (file) std::fclose(file);
    if (!filePath.empty()) std::remove(filePath.c_str());
}

uint32_t ReportStreams::Add() {
    streams.emplace_back();
    return static_cast<uint32_t>(streams.size() - 1);
}

void ReportStreams::Written(size_t count) {
    inMemory += count;
    if (inMemory > budget) Spill();
}

uint64_t ReportStreams::Length(uint32_t stream) const {
    return streams[stream].spilled + streams[stream].tail.size();
}

void ReportStreams::Spill() {
    inMemory = 0;
    if (failed) return;
    if (!file) {
        std::string path = platform::CreateTempFile(platform::TempDirectory(), "qvn");
        file = path.empty() ? nullptr : std::fopen(path.c_str(), "w+b");
        if (!file) {
            failed = true;
            if (!path.empty()) std::remove(path.c_str());
            return;
        }
        if (std::remove(path.c_str()) != 0) filePath = path;
    }
    for (Stream& stream : streams) {
        if (stream.tail.empty()) continue;
        if (std::fwrite(stream.tail.data(), 1, stream.tail.size(), file) != stream.tail.size()) {
            failed = true;
            return;
        }
        stream.chunks.push_back({fileLength, stream.tail.size()});
        fileLength += stream.tail.size();
        stream.spilled += stream.tail.size();
        std::string().swap(stream.tail);  // gives the memory back
    }
    if (std::fflush(file) != 0) failed = true;
}

bool ReportStreams::Print(uint32_t stream, uint64_t from, uint64_t to, std::FILE* out) {
    const Stream& s = streams[stream];
    uint64_t at = 0;  // stream offset of the chunk below
    for (const Chunk& chunk : s.chunks) {
        uint64_t begin = std::max(from, at);
        uint64_t end = std::min(to, at + chunk.length);
        if (begin < end) {
            // One buffer for every stream printed, made once and not cleared.
            if (!block) block.reset(new char[kPrintBlock]);
            if (fseeko(file, static_cast<off_t>(chunk.offset + (begin - at)), SEEK_SET) != 0)
                return false;
            for (uint64_t left = end - begin; left > 0;) {
                size_t count = static_cast<size_t>(std::min<uint64_t>(left, kPrintBlock));
                if (std::fread(block.get(), 1, count, file) != count) return false;
                std::fwrite(block.get(), 1, count, out);
                left -= count;
            }
        }
        at += chunk.length;
    }
    uint64_t begin = std::max(from, at);
    uint64_t end = std::min(to, at + s.tail.size());
    if (begin < end) std::fwrite(s.tail.data() + (begin - at), 1, end - begin, out);
    return true;
}
