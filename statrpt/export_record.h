// ExportRecord: a kept line as the export holds it until it prints it, in
// about a third of the room of its text, so that the lines of hundreds of
// devices over months stay in memory instead of going through the
// temporary record file.
//
// A record is a byte of flags, then only what differs from the previous
// record of the same group of devices: the device number when it changes,
// DATE when it changes, TIME as a step of 0 to 255 minutes from the
// previous TIME (nothing when the step is the same as the last) or whole,
// and the rest of the line (AVGRTT onwards). A rest made of
// digits, points, tabs, minus signs and blanks, as nearly every rest is,
// takes four bits a character (a tab before a 0 takes four bits for both);
// any other rest is kept as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "statrpt/short_copy.h"
#include "statrpt/stat_run.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define QVN_CODE_SSE2 1
#endif

// What the records of a group have said so far: the state that the writer
// and the reader of one group's records each keep.
struct ExportCursor {
    uint32_t device = 0;
    int32_t date = 0;
    int32_t time = 0;  // -999 to 9999: four characters read as a number
    int32_t step = 0;  // the last step of TIME kept as a step (0 to 255)
    bool started = false;
};

// The room the record of a line with a rest of `restSize` bytes needs
// while it is written (a few bytes more than it keeps), the most of that,
// and the longest rest a record gives back.
constexpr size_t ExportRecordRoom(size_t restSize) { return 20 + restSize; }
constexpr size_t kLargestExportRecord = ExportRecordRoom(kLinePieceLimit);
constexpr size_t kLargestExportRest = kLinePieceLimit;

// Writes the record of a kept line at `to` (room for
// ExportRecordRoom(restSize) bytes) and returns its size; `cursor` moves on
// to the line. `device` is below 65,536 and `restSize` at most
// kLinePieceLimit; `before` is the number of readable bytes before `rest`
// (the rest is read in place when there are enough).
size_t EncodeExportRecord(uint32_t device, int32_t date, int32_t time, const char* rest, size_t restSize,
                          size_t before, ExportCursor& cursor, char* to);

// A record is read in two steps: its fields, then its rest, which goes
// straight where the export line needs it.
struct ExportRestPart {
    const char* at = nullptr;
    unsigned flags = 0;
    unsigned more = 0;
};

// The bytes WriteExportRest may write past a rest.
constexpr size_t kExportRestSlack = 64;

// The format, and the reading of records, inline: the export prints
// millions of them in one loop.
//
// The flags byte: bits 0 and 1 say how TIME is kept (a step, the same
// step as before, or whole); bit 2 that the rest ends with a tab and a 0,
// left out of the codes; bits 3 to 7 the number of code bytes. A record
// that changes the device or DATE or keeps its rest as it is has 3 in bits
// 0 and 1, and a second byte: bits 0 and 1 for TIME (3: with DATE), bit 2
// for a new device, bit 3 for a rest kept as it is. The fields follow in
// that order: device, DATE, TIME, then the rest.
namespace export_record {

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

// Bytes of TIME (and DATE) by the two bits that say how it is kept.
constexpr size_t kTimeBytes[4] = {1, 0, 2, 6};

// Steps of TIME: minutes between two times of day (HHMM), so that polls at
// a fixed interval take the same step across the hours; the difference of
// the numbers after any other TIME.
inline bool IsTimeOfDay(int32_t time) { return time >= 0 && time < 2400 && time % 100 < 60; }
inline int32_t MinuteOfDay(int32_t time) { return time / 100 * 60 + time % 100; }

inline int32_t TimeAfterStep(int32_t from, int32_t step) {
    if (!IsTimeOfDay(from)) return from + step;
    const int32_t minute = MinuteOfDay(from) + step;
    return minute / 60 * 100 + minute % 60;
}

template <typename T>
inline T Take(const char*& from) {
    T value;
    std::memcpy(&value, from, sizeof value);
    from += sizeof value;
    return value;
}

#if defined(QVN_CODE_SSE2)
// The `size` (1 to 8) bytes at `from` as the low bytes of a word, read
// without touching the bytes after them. Put together in registers: a
// word read back from smaller stores would wait for them.
inline uint64_t LoadWord(const char* from, size_t size) {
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
inline void DecodeText(const char* from, size_t bytes, char* to) {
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

// The size of the record that starts at `from`, of which `available`
// bytes are there; 0 while too few are there to tell.
inline size_t ExportRecordSize(const char* from, size_t available) {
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

// Reads the fields of the whole record at `from`: `cursor` takes its
// device, DATE and TIME, and `rest` says where and how its rest is kept.
// False for a record that EncodeExportRecord cannot have written.
inline bool ReadExportFields(const char* from, ExportCursor& cursor, ExportRestPart& rest) {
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

// Writes the rest at `to` and returns its length (at most
// kLargestExportRest). Writes up to kExportRestSlack bytes from `to` even
// for a shorter rest, and may write the byte before `to`.
inline size_t WriteExportRest(const ExportRestPart& rest, char* to) {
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

}  // namespace export_record

using export_record::ExportRecordSize;
using export_record::ReadExportFields;
using export_record::WriteExportRest;
