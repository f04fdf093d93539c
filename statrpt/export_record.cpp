// The export record: flags, changed fields, and the rest four bits a
// character where it can be.
//
// The flags byte: bits 0 and 1 say how TIME is kept (a step, the same
// step as before, or whole); bit 2 that the rest ends with a tab and a 0,
// left out of the codes; bits 3 to 7 the number of code bytes. A record
// that changes the device or DATE or keeps its rest as it is has 3 in bits
// 0 and 1, and a second byte: bits 0 and 1 for TIME (3: with DATE), bit 2
// for a new device, bit 3 for a rest kept as it is.
#include "statrpt/export_record.h"

#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define QVN_CODE_SSE2 1
#endif

#include "statrpt/short_copy.h"

namespace {

constexpr unsigned kTimeStep = 0;    // TIME: one byte, the step from the previous TIME
constexpr unsigned kSameStep = 1;    // TIME: the previous TIME and the same step again
constexpr unsigned kTimeWhole = 2;   // TIME: two bytes
constexpr unsigned kMoreFlags = 3;   // a second flags byte follows
constexpr unsigned kDateTime = 3;    // in the second byte: DATE, four bytes, then TIME, two bytes
constexpr unsigned kTimeMask = 3;
constexpr unsigned kTabZero = 4;     // the rest ends with "\t0"
constexpr unsigned kCodeBytesShift = 3;
constexpr size_t kLargestCodeBytes = 31;
constexpr size_t kLargestCoded = 2 * kLargestCodeBytes;  // characters
// The second byte.
constexpr unsigned kNewDevice = 4;   // the device number follows first, two bytes
constexpr unsigned kPlainRest = 8;   // the rest as it is, after its size in two bytes

// The four-bit codes: 0 to 9 the digits, then these; 15 is nothing (it
// fills the last byte of an odd number of codes).
constexpr uint8_t kPoint = 10, kTab = 11, kMinus = 12, kBlank = 13, kNothing = 15;
constexpr uint8_t kNotCoded = 0xFF;
constexpr char kCodeChars[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '\t', '-', ' ', 0, 0};

#if !defined(QVN_CODE_SSE2)
struct CodeTable {
    uint8_t code[256];
    CodeTable() {
        std::memset(code, kNotCoded, sizeof code);
        for (uint8_t c = 0; c < 14; ++c) code[static_cast<unsigned char>(kCodeChars[c])] = c;
    }
};
#endif

// The `size` characters of `text` (at most kLargestCoded) as code bytes at
// `to`, with room for eight more bytes than they take: two characters a
// byte, the first in the low four bits, the last character in the high
// four bits of the last byte (an odd number starts with the code for
// nothing). False, with `to` left in any state, when a character has no
// code. `before`: the readable bytes before `text`.
bool CodeText(const char* text, size_t size, size_t before, char* to) {
#if defined(QVN_CODE_SSE2)
    // Sixteen characters at a time, in windows that end with the text's
    // end, read in place when the bytes before the text allow, else from a
    // copy; the lanes before the text get the code for nothing.
    const size_t blocks = (size + 15) / 16;
    const size_t outside = 16 * blocks - size;  // lanes of the first window before the text
    alignas(16) char copy[16 + kLargestCoded + 2];
    const char* first = text - outside;
    if (before < outside) {
        std::memset(copy, 0, sizeof copy);
        CopyShort(copy + 16, text, size);
        first = copy + 16 - outside;
    }
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (size_t block = 0; block < blocks; ++block) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 16 * block));
        const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
        const __m128i isPoint = _mm_cmpeq_epi8(c, _mm_set1_epi8('.'));
        const __m128i isTab = _mm_cmpeq_epi8(c, _mm_set1_epi8('\t'));
        const __m128i isMinus = _mm_cmpeq_epi8(c, _mm_set1_epi8('-'));
        const __m128i isBlank = _mm_cmpeq_epi8(c, _mm_set1_epi8(' '));
        // Lanes below `outside` in the first window: their index is less.
        const __m128i isOutside = block == 0 ? _mm_cmplt_epi8(lane, _mm_set1_epi8(static_cast<char>(outside)))
                                             : _mm_setzero_si128();
        const __m128i known = _mm_or_si128(_mm_or_si128(_mm_or_si128(isDigit, isPoint), _mm_or_si128(isTab, isMinus)),
                                           _mm_or_si128(isBlank, isOutside));
        if (_mm_movemask_epi8(known) != 0xFFFF) return false;
        __m128i code = _mm_and_si128(_mm_andnot_si128(isOutside, isDigit), digit);
        code = _mm_or_si128(code, _mm_and_si128(isPoint, _mm_set1_epi8(kPoint)));
        code = _mm_or_si128(code, _mm_and_si128(isTab, _mm_set1_epi8(kTab)));
        code = _mm_or_si128(code, _mm_and_si128(isMinus, _mm_set1_epi8(kMinus)));
        code = _mm_or_si128(code, _mm_and_si128(isBlank, _mm_set1_epi8(kBlank)));
        code = _mm_or_si128(code, _mm_and_si128(isOutside, _mm_set1_epi8(kNothing)));
        const __m128i pairs = _mm_or_si128(_mm_and_si128(code, _mm_set1_epi16(0x00FF)),
                                           _mm_and_si128(_mm_srli_epi16(code, 4), _mm_set1_epi16(0x00F0)));
        uint64_t bytes = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(pairs, _mm_setzero_si128())));
        // The first window's pairs wholly before the text are left out.
        const size_t dropped = block == 0 ? outside / 2 : 0;
        bytes >>= 8 * dropped;
        std::memcpy(to, &bytes, 8);
        to += 8 - dropped;
    }
    return true;
#else
    (void)before;
    static const CodeTable table;
    const size_t odd = size % 2;
    for (size_t i = 0; i < size + odd; i += 2) {
        const uint8_t low = i == 0 && odd ? kNothing : table.code[static_cast<unsigned char>(text[i - odd])];
        const uint8_t high = table.code[static_cast<unsigned char>(text[i + 1 - odd])];
        if (low == kNotCoded || high == kNotCoded) return false;
        to[i / 2] = static_cast<char>(low | (high << 4));
    }
    return true;
#endif
}

#if defined(QVN_CODE_SSE2)
// The `size` (1 to 8) bytes at `from` as the low bytes of a word, read
// without touching the bytes after them. Put together in registers: a
// word read back from smaller stores would wait for them.
uint64_t LoadWord(const char* from, size_t size) {
    uint64_t word;
    if (size == 8) {
        std::memcpy(&word, from, 8);
    } else if (size >= 4) {
        uint32_t low, high;
        std::memcpy(&low, from, 4);
        std::memcpy(&high, from + size - 4, 4);
        word = low | static_cast<uint64_t>(high) << (8 * (size - 4));
    } else {
        word = 0;
        for (size_t i = 0; i < size; ++i) word |= static_cast<uint64_t>(static_cast<uint8_t>(from[i])) << (8 * i);
    }
    return word;
}
#endif

// The characters of `bytes` (1 to kLargestCodeBytes) code bytes, written
// at `to`, with up to 64 bytes written from there; when the first code is
// nothing, its byte goes to `to` as well and the characters follow.
void DecodeText(const char* from, size_t bytes, char* to) {
#if defined(QVN_CODE_SSE2)
    const __m128i low = _mm_set1_epi8(0x0F);
    for (size_t at = 0; at < bytes; at += 8) {
        const uint64_t word = LoadWord(from + at, bytes - at < 8 ? bytes - at : 8);
        const __m128i packed = _mm_cvtsi64_si128(static_cast<long long>(word));
        const __m128i code = _mm_unpacklo_epi8(_mm_and_si128(packed, low), _mm_and_si128(_mm_srli_epi16(packed, 4), low));
        // A digit is '0' plus its code; the others are put in their place.
        __m128i c = _mm_add_epi8(code, _mm_set1_epi8('0'));
        const __m128i isPoint = _mm_cmpeq_epi8(code, _mm_set1_epi8(kPoint));
        const __m128i isTab = _mm_cmpeq_epi8(code, _mm_set1_epi8(kTab));
        const __m128i isMinus = _mm_cmpeq_epi8(code, _mm_set1_epi8(kMinus));
        const __m128i isBlank = _mm_cmpeq_epi8(code, _mm_set1_epi8(kBlank));
        const __m128i special = _mm_or_si128(_mm_or_si128(isPoint, isTab), _mm_or_si128(isMinus, isBlank));
        __m128i put = _mm_and_si128(isPoint, _mm_set1_epi8('.'));
        put = _mm_or_si128(put, _mm_and_si128(isTab, _mm_set1_epi8('\t')));
        put = _mm_or_si128(put, _mm_and_si128(isMinus, _mm_set1_epi8('-')));
        put = _mm_or_si128(put, _mm_and_si128(isBlank, _mm_set1_epi8(' ')));
        c = _mm_or_si128(_mm_andnot_si128(special, c), put);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * at), c);
    }
#else
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t byte = static_cast<uint8_t>(from[i]);
        to[2 * i] = kCodeChars[byte & 15];
        to[2 * i + 1] = kCodeChars[byte >> 4];
    }
#endif
}

template <typename T>
void Put(char*& to, T value) {
    std::memcpy(to, &value, sizeof value);
    to += sizeof value;
}

template <typename T>
T Take(const char*& from) {
    T value;
    std::memcpy(&value, from, sizeof value);
    from += sizeof value;
    return value;
}

constexpr size_t kTimeBytes[4] = {1, 0, 2, 6};

// Steps of TIME: minutes between two times of day (HHMM), so that polls at
// a fixed interval take the same step across the hours; the difference of
// the numbers after any other TIME.
bool IsTimeOfDay(int32_t time) { return time >= 0 && time < 2400 && time % 100 < 60; }
int32_t MinuteOfDay(int32_t time) { return time / 100 * 60 + time % 100; }

// The step from `from` to `to`, when there is one of 0 to 255.
bool StepOf(int32_t from, int32_t to, int32_t& step) {
    if (IsTimeOfDay(from)) {
        if (!IsTimeOfDay(to)) return false;
        step = MinuteOfDay(to) - MinuteOfDay(from);
    } else {
        step = to - from;
    }
    return step >= 0 && step <= 255;
}

int32_t TimeAfterStep(int32_t from, int32_t step) {
    if (!IsTimeOfDay(from)) return from + step;
    const int32_t minute = MinuteOfDay(from) + step;
    return minute / 60 * 100 + minute % 60;
}

}  // namespace

size_t EncodeExportRecord(uint32_t device, int32_t date, int32_t time, const char* rest, size_t restSize,
                          size_t before, ExportCursor& cursor, char* to) {
    int32_t step = 0;
    unsigned timeMode = kTimeStep;
    if (!cursor.started || date != cursor.date) {
        timeMode = kDateTime;
    } else if (!StepOf(cursor.time, time, step)) {
        timeMode = kTimeWhole;
    } else if (step == cursor.step) {
        timeMode = kSameStep;
    }
    const bool newDevice = !cursor.started || device != cursor.device;
    cursor.device = device;
    cursor.date = date;
    cursor.time = time;
    if (timeMode == kTimeStep) cursor.step = step;
    cursor.started = true;

    // The rest coded where it can be. A new device or DATE needs the
    // second flags byte, and a new device its number, before the fields; a
    // rest that cannot be coded needs the second flags byte but no codes.
    size_t coded = restSize;
    unsigned tabZero = 0;
    if (coded >= 2 && rest[coded - 2] == '\t' && rest[coded - 1] == '0') {
        coded -= 2;
        tabZero = kTabZero;
    }
    const bool more = newDevice || timeMode == kDateTime;
    char* codes = to + (more ? 2 : 1) + (newDevice ? 2 : 0) + kTimeBytes[timeMode];
    const bool isCoded = coded <= kLargestCoded && CodeText(rest, coded, before, codes);

    char* at = to;
    if (!more && isCoded) {
        *at++ = static_cast<char>(timeMode | tabZero | ((coded + 1) / 2) << kCodeBytesShift);
    } else {
        *at++ = static_cast<char>(kMoreFlags | (isCoded ? tabZero | ((coded + 1) / 2) << kCodeBytesShift : 0));
        *at++ = static_cast<char>(timeMode | (newDevice ? kNewDevice : 0) | (isCoded ? 0 : kPlainRest));
        if (newDevice) Put(at, static_cast<uint16_t>(device));
    }
    switch (timeMode) {
    case kTimeStep: Put(at, static_cast<uint8_t>(step)); break;
    case kSameStep: break;
    case kTimeWhole: Put(at, static_cast<int16_t>(time)); break;
    default:
        Put(at, date);
        Put(at, static_cast<int16_t>(time));
        break;
    }
    if (isCoded) return static_cast<size_t>(at - to) + (coded + 1) / 2;
    Put(at, static_cast<uint16_t>(restSize));
    std::memcpy(at, rest, restSize);
    return static_cast<size_t>(at - to) + restSize;
}

size_t ExportRecordSize(const char* from, size_t available) {
    if (available == 0) return 0;
    const unsigned flags = static_cast<unsigned char>(from[0]);
    const size_t codeBytes = flags >> kCodeBytesShift;
    if ((flags & kTimeMask) != kMoreFlags) return 1 + kTimeBytes[flags & kTimeMask] + codeBytes;
    if (available < 2) return 0;
    const unsigned more = static_cast<unsigned char>(from[1]);
    const size_t fields = 2 + ((more & kNewDevice) ? 2 : 0) + kTimeBytes[more & kTimeMask];
    if (!(more & kPlainRest)) return fields + codeBytes;
    if (available < fields + 2) return 0;
    uint16_t restSize;
    std::memcpy(&restSize, from + fields, 2);
    return fields + 2 + restSize;
}

bool ReadExportFields(const char* from, ExportCursor& cursor, ExportRestPart& rest) {
    rest.flags = static_cast<unsigned char>(*from++);
    unsigned timeMode = rest.flags & kTimeMask;
    rest.more = 0;
    if (timeMode == kMoreFlags) {
        rest.more = static_cast<unsigned char>(*from++);
        timeMode = rest.more & kTimeMask;
        if ((rest.more & ~(kTimeMask | kNewDevice | kPlainRest)) != 0) return false;
        if ((rest.more & kPlainRest) && rest.flags != kMoreFlags) return false;
        if (rest.more & kNewDevice) cursor.device = Take<uint16_t>(from);
    }
    switch (timeMode) {
    case kTimeStep:
        cursor.step = Take<uint8_t>(from);
        cursor.time = TimeAfterStep(cursor.time, cursor.step);
        break;
    case kSameStep: cursor.time = TimeAfterStep(cursor.time, cursor.step); break;
    case kTimeWhole: cursor.time = Take<int16_t>(from); break;
    default:
        cursor.date = Take<int32_t>(from);
        cursor.time = Take<int16_t>(from);
        break;
    }
    cursor.started = true;
    rest.at = from;
    if (rest.more & kPlainRest) {
        uint16_t size;
        std::memcpy(&size, from, 2);
        if (size > kLargestExportRest) return false;
    }
    return true;
}

size_t WriteExportRest(const ExportRestPart& rest, char* to) {
    if (rest.more & kPlainRest) {
        uint16_t size;
        std::memcpy(&size, rest.at, 2);
        CopyShort(to, rest.at + 2, size);
        return size;
    }
    const size_t bytes = rest.flags >> kCodeBytesShift;
    size_t size = 0;
    if (bytes > 0) {
        const size_t skip = (static_cast<uint8_t>(rest.at[0]) & 15) == kNothing ? 1 : 0;
        DecodeText(rest.at, bytes, to - skip);
        size = 2 * bytes - skip;
    }
    if (rest.flags & kTabZero) {
        to[size++] = '\t';
        to[size++] = '0';
    }
    return size;
}
