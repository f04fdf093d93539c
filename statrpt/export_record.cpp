// The writing of export records: flags, changed fields, and the rest four
// bits a character where it can be (the format is in the header).
#include "statrpt/export_record.h"

#include <cstring>

#include "statrpt/short_copy.h"

namespace {

using namespace export_record;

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

template <typename T>
void Put(char*& to, T value) {
    std::memcpy(to, &value, sizeof value);
    to += sizeof value;
}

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

