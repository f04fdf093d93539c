// The 32-bit addresses of engine records: a table of registered buffers.
#include "reportengine/engine_records.h"

#include <map>
#include <mutex>
#include <vector>

namespace reportengine {
namespace {

// Guards both containers below. The public functions take it once each, and AddressedText only
// through ResolveAddress, since std::mutex cannot be locked twice by one thread.
std::mutex tableMutex;
std::vector<const void*>& Table() {
    static std::vector<const void*> table;   // token - 1 -> buffer
    return table;
}
std::map<const void*, uint32_t>& Tokens() {
    static std::map<const void*, uint32_t> tokens;
    return tokens;
}

}  // namespace

uint32_t RecordAddress(const void* buffer) {
    if (!buffer) return 0;
    std::lock_guard<std::mutex> lock(tableMutex);
    // The 0 is a placeholder until the buffer is in the table. The token is the table size after
    // the push, so the first buffer gets 1 and 0 stays free for null.
    auto [it, inserted] = Tokens().try_emplace(buffer, 0);
    if (inserted) {
        Table().push_back(buffer);
        it->second = static_cast<uint32_t>(Table().size());
    }
    return it->second;
}

const void* ResolveAddress(uint32_t address) {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (address == 0 || address > Table().size()) return nullptr;
    return Table()[address - 1];
}

std::string AddressedText(uint32_t address) {
    const char* text = static_cast<const char*>(ResolveAddress(address));
    return text ? std::string(text) : std::string();
}

}  // namespace reportengine
