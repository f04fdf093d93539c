// Fuzz target of the INI reader: the input is a profile file. Its section
// names, the keys of each section and each key's value are read with
// buffers of several sizes (each exactly as large as it claims, so a write
// past it is caught); every answer must be zero terminated inside its
// buffer, the length returned must be what the buffer holds, lists must
// end in two zeros, and a cut answer must be the start of the whole one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace {

std::string iniPath;

void Fail(const char* what, const std::string& name) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, name.c_str());
    std::abort();
}

// The sizes each question is asked with: the smallest ones, and one that
// holds every answer of the file.
const DWORD kSizes[] = {1, 2, 3, 7, 64};

// A list answer (names, each zero terminated, then an extra zero) of
// `length` (less than `size`, at least 2) ends in two zeros: the last
// name's and the extra one, or, cut, the two at the buffer's end.
bool ListEnds(const char* buffer, DWORD size, DWORD length) {
    if (buffer[length] != '\0') return false;
    return (length > 0 && buffer[length - 1] == '\0') || (length + 1 < size && buffer[length + 1] == '\0');
}

// Asks with a buffer that holds the whole answer, then with every size of
// kSizes; returns the whole answer.
template <class Ask>
std::string AskAll(Ask ask, bool list, size_t whole, const char* what) {
    std::unique_ptr<char[]> wholeBuffer(new char[whole]);
    const DWORD wholeLength = ask(wholeBuffer.get(), static_cast<DWORD>(whole));
    if (wholeLength >= whole) Fail(what, "length past the whole buffer");
    const std::string full(wholeBuffer.get(), wholeLength);
    for (DWORD size : kSizes) {
        std::unique_ptr<char[]> buffer(new char[size]);
        std::memset(buffer.get(), 'x', size);
        const DWORD length = ask(buffer.get(), size);
        if (length >= size) Fail(what, "length past the buffer");
        if (list) {
            if (size == 1 ? length != 0 || buffer[0] != '\0' : !ListEnds(buffer.get(), size, length))
                Fail(what, "list end");
        } else if (buffer[length] != '\0') {
            Fail(what, "value end");
        }
        if (length > full.size() || std::memcmp(buffer.get(), full.data(), length) != 0)
            Fail(what, "a cut answer is not the start of the whole one");
    }
    return full;
}

std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos) end = list.size();
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/profile_fuzz.XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    iniPath = std::string(folder) + "/fuzz.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(iniPath.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
    const char* path = iniPath.c_str();
    // No answer is longer than the file, with its zeros.
    const size_t whole = size + 2;

    const std::string sectionList = AskAll(
        [&](char* b, DWORD n) { return GetPrivateProfileSectionNamesA(b, n, path); }, true, whole, "section names");
    const std::string sameList = AskAll(
        [&](char* b, DWORD n) { return GetPrivateProfileStringA(nullptr, nullptr, nullptr, b, n, path); }, true,
        whole, "section names through GetPrivateProfileStringA");
    if (sectionList != sameList) Fail("the two section lists differ", sectionList);

    int asked = 0;
    for (const std::string& section : Names(sectionList)) {
        const std::string keyList = AskAll(
            [&](char* b, DWORD n) { return GetPrivateProfileStringA(section.c_str(), nullptr, nullptr, b, n, path); },
            true, whole, "keys");
        for (const std::string& key : Names(keyList)) {
            if (++asked > 64) return 0;  // enough of one file
            const std::string value = AskAll(
                [&](char* b, DWORD n) {
                    return GetPrivateProfileStringA(section.c_str(), key.c_str(), "default", b, n, path);
                },
                false, whole + 8, "value");
            if (value.find('\n') != std::string::npos) Fail("value holds a line feed", value);
        }
    }
    return 0;
}
