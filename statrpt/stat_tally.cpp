// The per-device tally of the one pass, and the reading of a kept line's
// numbers.
#include "statrpt/stat_tally.h"

#include <algorithm>
#include <cstddef>
#include <climits>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"
#include "statrpt/export_record.h"
#include "statrpt/short_copy.h"

namespace {

// Writes `value` in decimal ("%ld") at `text`; returns the length.
size_t WriteNumber(int32_t value, char* text) {
    char digits[12];
    size_t n = 0;
    int64_t v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    size_t at = 0;
    if (negative) text[at++] = '-';
    while (n > 0) text[at++] = digits[--n];
    return at;
}

// The decimal texts of 0 to 9999, the TIME of nearly every export line,
// made once: four bytes of text (the unused ones after it) and a length.
struct TimeTexts {
    char text[10000][4];
    uint8_t size[10000];
    TimeTexts() {
        for (int32_t time = 0; time < 10000; ++time) {
            char digits[12] = {};
            size[time] = static_cast<uint8_t>(WriteNumber(time, digits));
            std::memcpy(text[time], digits, 4);
        }
    }
};

// Writes TIME as WriteNumber does; returns the length.
size_t WriteTime(int32_t time, char* to) {
    static const TimeTexts texts;
    if (time < 0 || time >= 10000) return WriteNumber(time, to);
    std::memcpy(to, texts.text[time], 4);
    return texts.size[time];
}

// The next tab-separated field of [at, end): its end, and `at` moves past
// its tab (to `end` without one).
const char* FieldEnd(const char*& at, const char* end) {
    const char* fieldEnd = at;
    while (fieldEnd < end && *fieldEnd != '\t') ++fieldEnd;  // fields are short
    at = fieldEnd < end ? fieldEnd + 1 : end;
    return fieldEnd;
}

// A whole number read from its leading digits, as platform::AtoL reads the
// field as a text.
int32_t ReadWhole(const char* text, size_t size) {
    if (size > 0 && size <= 9) {
        int32_t value = 0;
        size_t i = 0;
        for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
        if (i == size) return value;
    }
    return platform::AtoLN(text, size);
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// A field of [at, end) that is a plain decimal: 1 to 15 digits with at most
// one point, up to a tab or the end. Then `value` is its exact reading,
// `at` moves past the tab, and the result is true; otherwise false and
// nothing changes.
bool ReadPlainDecimal(const char*& at, const char* end, double& value) {
    const char* p = at;
    uint64_t mantissa = 0;  // may wrap on a long field, which is refused
    while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    ptrdiff_t digits = p - at;
    ptrdiff_t fraction = 0;
    if (p < end && *p == '.') {
        const char* first = ++p;
        while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        fraction = p - first;
        digits += fraction;
    }
    if (digits == 0 || digits > 15 || (p < end && *p != '\t')) return false;
    value = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    at = p < end ? p + 1 : end;
    return true;
}

// A field of [at, end) that is 1 to 9 digits up to a tab or the end: as
// ReadPlainDecimal, for a whole number.
bool ReadPlainWhole(const char*& at, const char* end, int32_t& value) {
    const char* p = at;
    const char* limit = end - at > 9 ? at + 9 : end;
    int32_t v = 0;
    while (p < limit && IsDigit(*p)) v = v * 10 + (*p++ - '0');
    if (p == at || (p < end && *p != '\t')) return false;
    value = v;
    at = p < end ? p + 1 : end;
    return true;
}

#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define QVN_WORD_NUMBERS 1

constexpr uint64_t kKeep[9] = {0,
                               0xFF00000000000000ull,
                               0xFFFF000000000000ull,
                               0xFFFFFF0000000000ull,
                               0xFFFFFFFF00000000ull,
                               0xFFFFFFFFFF000000ull,
                               0xFFFFFFFFFFFF0000ull,
                               0xFFFFFFFFFFFFFF00ull,
                               0xFFFFFFFFFFFFFFFFull};

// The number of the last `length` (0 to 8) bytes of `word`, eight bytes
// of text; `bad` gets a bit set unless those bytes are all digits. All
// eight at once: the bytes before the number read as leading zeros, pairs
// of digits are joined, then pairs of pairs. A byte below '0' borrows
// from the next, but shows itself with its top bit; a byte above '9'
// shows itself when 0x76 is added.
uint64_t WordDigits(uint64_t word, unsigned length, uint64_t& bad) {
    constexpr uint64_t kZeros = 0x3030303030303030ull;
    const uint64_t keep = kKeep[length];
    word = ((word & keep) | (kZeros & ~keep)) - kZeros;
    bad |= ((word + 0x7676767676767676ull) | word) & 0x8080808080808080ull;
    word = word * 10 + (word >> 8);
    constexpr uint64_t kPairs = 0x000000FF000000FFull;
    return (((word & kPairs) * (100 + (1000000ull << 32))) + (((word >> 16) & kPairs) * (1 + (10000ull << 32)))) >> 32;
}

// The same for the `length` digits that end at `end`; the eight bytes
// before `end` are readable.
uint64_t EightDigits(const char* end, unsigned length, uint64_t& bad) {
    uint64_t word;
    std::memcpy(&word, end - 8, 8);
    return WordDigits(word, length, bad);
}

// A rest of four short plain fields, as nearly every line of a real log
// has: AVGRTT of 1 to 8 characters, digits with at most one point and at
// least one digit, then MAXRTT, MINRTT and MISSED of 1 to 8 digits, each
// ending at a tab (MISSED at a tab or the end). `tabs`: bit i for a tab
// at byte i of the rest (of `size` bytes, no bit at or above it); the
// eight bytes before `base` are readable. Reads the numbers as
// ReadPlainDecimal and ReadPlainWhole would and returns true; false for
// any other rest.
[[gnu::always_inline]] inline bool ReadFourFields(const char* base, size_t size, uint64_t tabs,
                                                  StatNumbers& numbers) {
    // The first three tabs, and the fourth or the end.
    if (tabs == 0) return false;
    const unsigned t0 = static_cast<unsigned>(__builtin_ctzll(tabs));
    tabs &= tabs - 1;
    if (tabs == 0) return false;
    const unsigned t1 = static_cast<unsigned>(__builtin_ctzll(tabs));
    tabs &= tabs - 1;
    if (tabs == 0) return false;
    const unsigned t2 = static_cast<unsigned>(__builtin_ctzll(tabs));
    tabs &= tabs - 1;
    const unsigned t3 = tabs != 0 ? static_cast<unsigned>(__builtin_ctzll(tabs)) : static_cast<unsigned>(size);
    // Lengths of 1 to 8.
    if (t0 - 1 > 7 || t1 - t0 - 2 > 7 || t2 - t1 - 2 > 7 || t3 - t2 - 2 > 7) return false;
    uint64_t bad = 0;
    uint64_t avgWord;
    std::memcpy(&avgWord, base + t0 - 8, 8);
    // The points of AVGRTT: 0x80 in each byte equal to '.', exactly (no
    // carry between bytes), in the field's bytes only.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = avgWord ^ 0x2E2E2E2E2E2E2E2Eull;
    const uint64_t points = ~(((x & kLow7) + kLow7) | x | kLow7) & kKeep[t0];
    uint64_t mantissa = 0;
    unsigned fraction = 0;
    if (points == 0) {
        mantissa = WordDigits(avgWord, t0, bad);
    } else {
        // The digits before the first point moved up onto it: one number
        // of t0 - 1 digits (a second point is no digit).
        if (t0 == 1) return false;
        const unsigned pointByte = static_cast<unsigned>(__builtin_ctzll(points)) / 8;
        fraction = 7 - pointByte;
        const uint64_t below = (uint64_t{1} << (8 * pointByte)) - 1;
        const uint64_t above = ~(below | (uint64_t{0xFF} << (8 * pointByte)));
        mantissa = WordDigits((avgWord & above) | ((avgWord & below) << 8), t0 - 1, bad);
    }
    const uint64_t maxRtt = EightDigits(base + t1, t1 - t0 - 1, bad);
    const uint64_t minRtt = EightDigits(base + t2, t2 - t1 - 1, bad);
    const uint64_t missed = EightDigits(base + t3, t3 - t2 - 1, bad);
    if (bad != 0) return false;
    numbers.avgRtt = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    numbers.maxRtt = static_cast<int32_t>(maxRtt);
    numbers.minRtt = static_cast<int32_t>(minRtt);
    numbers.missed = static_cast<int32_t>(missed);
    return true;
}

// ReadFourFields for a rest whose tabs are not known. `before`: the
// readable bytes before `rest`, which spare copying a rest that has
// enough of them.
[[gnu::always_inline]] inline bool ReadShortPlainNumbers(const char* rest, size_t size, size_t before,
                                                          StatNumbers& numbers) {
    if (size < 7 || size > 32) return false;
    // Two 16-byte reads that end with the rest, with eight bytes before
    // the rest for the reads of EightDigits that end in its first field;
    // a copy when the line has not that many.
    alignas(16) char text[48];
    const char* window = rest + size - 32;
    const char* base = rest;
    if (before + size < 32 || before < 8) {
        std::memset(text, 0, sizeof text);
        CopyShort(text + 8, rest, size);
        window = text + 8;
        base = window;
    }
    const unsigned offset = static_cast<unsigned>(base - window);  // bits of the bytes before the rest
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16));
    const uint64_t tabs =
        (static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, tab)))) |
         static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, tab)))) << 16) >>
        offset;
    return ReadFourFields(base, size, tabs, numbers);
}
#endif

}  // namespace

StatReportKind ReportKindOf(const std::string& reportName) {
    if (reportName == "detail") return StatReportKind::daily;
    if (reportName == "export") return StatReportKind::exportLines;
    if (reportName == "dow") return StatReportKind::weekday;
    return StatReportKind::none;
}

std::string RecordText(const KeptLine& line) {
    return platform::Format("%s%c%ld%c%ld%c%s\n", std::string(line.name, line.nameSize).c_str(), '\t',
                            static_cast<long>(line.date), '\t', static_cast<long>(line.time), '\t',
                            std::string(line.rest, line.restSize).c_str());
}

size_t ExportText(const KeptLine& line, char* text) {
    size_t at = 0;
    std::memcpy(text, line.name, line.nameSize);
    at += line.nameSize;
    text[at++] = '\t';
    at += WriteNumber(line.date, text + at);
    text[at++] = '\t';
    at += WriteNumber(line.time, text + at);
    text[at++] = '\t';
    std::memcpy(text + at, line.rest, line.restSize);
    at += line.restSize;
    // The reader never makes a record longer than kLinePieceLimit before
    // its line feed; at exactly that length the line feed is not printed.
    if (at < kLinePieceLimit) text[at++] = '\n';
    return at;
}

double ReadDecimalField(const char* text, size_t size) {
    // The fast way: blanks, a sign, up to 19 digits with at most one point,
    // then a tab or the end. The digits make a whole number below 2^53 and
    // the fraction has at most 22 digits, so one division by an exact power
    // of ten gives the correctly rounded value, as the full conversion does.
    const char* p = text;
    const char* end = text + size;
    while (p < end && (*p == ' ' || (*p >= 9 && *p <= 13))) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    uint64_t mantissa = 0;
    int digits = 0;
    int fraction = -1;  // digits after the point, -1 before a point
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            ++digits;
            if (fraction >= 0) ++fraction;
            if (digits > 19) break;
        } else if (*p == '.' && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    const bool plain = digits > 0 && digits <= 19 && mantissa < (1ull << 53) && fraction <= 22 &&
                       (p == end || (*p != 'e' && *p != 'E' && !(*p >= '0' && *p <= '9')));
    if (plain) {
        const double value = static_cast<double>(mantissa) / kPowersOfTen[fraction < 0 ? 0 : fraction];
        return negative ? -value : value;
    }
    return ReadDecimal(std::string(text, size).c_str());
}

namespace {

// ReadLineNumbers for any rest, a field at a time.
void ReadFieldNumbers(const char* rest, size_t size, StatNumbers& numbers) {
    const char* at = rest;
    const char* end = rest + size;
    // AVGRTT, MAXRTT, MINRTT and MISSED: missing fields read as 0. Plain
    // numbers are read as their field is found; anything else goes the
    // general way.
    if (!ReadPlainDecimal(at, end, numbers.avgRtt)) {
        const char* field = at;
        const char* fieldEnd = FieldEnd(at, end);
        numbers.avgRtt = ReadDecimalField(field, static_cast<size_t>(fieldEnd - field));
    }
    int32_t* wholes[] = {&numbers.maxRtt, &numbers.minRtt, &numbers.missed};
    for (int32_t* whole : wholes) {
        if (!ReadPlainWhole(at, end, *whole)) {
            const char* field = at;
            const char* fieldEnd = FieldEnd(at, end);
            *whole = ReadWhole(field, static_cast<size_t>(fieldEnd - field));
        }
    }
}


}  // namespace

// The reports' way to the numbers: the short plain rest read where it is
// used, the rest through a call.
[[gnu::always_inline]] inline void ReadNumbers(const char* rest, size_t size, size_t before, StatNumbers& numbers) {
#if defined(QVN_WORD_NUMBERS)
    if (ReadShortPlainNumbers(rest, size, before, numbers)) return;
#else
    (void)before;
#endif
    ReadFieldNumbers(rest, size, numbers);
}

// The same for a kept line, whose tabs the filter may have found.
[[gnu::always_inline]] inline void ReadNumbers(const KeptLine& line, StatNumbers& numbers) {
#if defined(QVN_WORD_NUMBERS)
    if (line.restTabsKnown && line.restAt >= 8) {
        if (ReadFourFields(line.rest, line.restSize, line.restTabs, numbers)) return;
        ReadFieldNumbers(line.rest, line.restSize, numbers);
        return;
    }
#endif
    ReadNumbers(line.rest, line.restSize, line.restAt, numbers);
}

void ReadLineNumbers(const char* rest, size_t size, size_t before, StatNumbers& numbers) {
    ReadNumbers(rest, size, before, numbers);
}

void ReadRecordNumbers(const KeptLine& line, StatRecord& record) {
    record.date = line.date;
    record.time = line.time;
    StatNumbers numbers;
    ReadNumbers(line, numbers);
    record.avgRtt = numbers.avgRtt;
    record.maxRtt = numbers.maxRtt;
    record.minRtt = numbers.minRtt;
    record.missed = numbers.missed;
}

StatTally::StatTally(StatReportKind kind, size_t memoryLimit) : kind(kind), spool(memoryLimit) {}

StatTally::~StatTally() { CloseFile(); }

void StatTally::UseFile(std::FILE* spillFile) {
    CloseFile();
    file = spillFile;
    spool.UseFile(file);
}

void StatTally::CloseFile() {
    if (file) std::fclose(file);
    file = nullptr;
}

void StatTally::AddDevice(const std::string& name) {
    auto [found, added] = groups.emplace(platform::FoldCase(name), static_cast<uint32_t>(groupCount));
    if (added) {
        ++groupCount;
        if (kind == StatReportKind::daily) {
            daily.emplace_back();
            dailyClosing.emplace_back();
            dailyFinished.push_back(false);
        }
        if (kind == StatReportKind::weekday) weekday.emplace_back();
        if (kind == StatReportKind::exportLines) exportCursors.emplace_back();
    }
    deviceGroups.push_back(found->second);
    if (kind == StatReportKind::exportLines) deviceNames.push_back(name);
}

uint32_t StatTally::GroupOfName(const std::string& name) const { return groups.at(platform::FoldCase(name)); }

void StatTally::Add(const KeptLine& line) {
    if (line.newDevice) AddDevice(std::string(line.name, line.nameSize));
    const uint32_t group = deviceGroups[line.device];
    switch (kind) {
    case StatReportKind::none: break;
    case StatReportKind::daily: {
        StatNumbers numbers;
        ReadNumbers(line, numbers);
        if (daily[group].Add(line.date, numbers, dayLine)) spool.Append(group, dayLine.data(), dayLine.size());
        break;
    }
    case StatReportKind::weekday: {
        StatNumbers numbers;
        ReadNumbers(line, numbers);
        if (lastWeekday == -2 || line.date != weekdayDate || line.time != weekdayTime) {
            const std::optional<int> found = weekdays.Find(line.date, line.time);
            lastWeekday = found ? *found : -1;
            weekdayDate = line.date;
            weekdayTime = line.time;
        }
        weekday[group].Add(line.date, numbers, lastWeekday);
        break;
    }
    case StatReportKind::exportLines: {
        char* room = spool.Reserve(group, ExportRecordRoom(line.restSize));
        spool.Commit(EncodeExportRecord(line.device, line.date, line.time, line.rest, line.restSize, line.restAt,
                                        exportCursors[group], room));
        break;
    }
    }
}

bool StatTally::WriteDailyLines(uint32_t group, std::FILE* out) {
    if (!dailyFinished[group]) {
        dailyClosing[group] = daily[group].Finish();
        dailyFinished[group] = true;
    }
    const bool read = spool.ForEachPiece(group, [&](const char* text, size_t size) { std::fwrite(text, 1, size, out); });
    if (read) std::fputs(dailyClosing[group].c_str(), out);
    return read;
}

std::string StatTally::WeekdayLines(uint32_t group) { return weekday[group].Finish(); }

bool StatTally::WriteExportLines(uint32_t group, std::FILE* out) {
    return WriteExportLines(group, [out](std::unique_ptr<char[]>& piece, size_t size) {
        std::fwrite(piece.get(), 1, size, out);
    });
}

bool StatTally::WriteExportLines(uint32_t group, const PieceSink& put) {
    // The records come in pieces that need not end with a record; the
    // start of a record cut by a piece's end waits in `carry`.
    std::string carry;
    bool damaged = false;  // a record that this tally cannot have written
    ExportCursor cursor;
    std::unique_ptr<char[]> printed(new char[kPieceRoom]);
    size_t printedSize = 0;
    // Lines of one device and date start alike: "name\tdate\t" is made once.
    char start[kNameLimit + 16];
    size_t startSize = 0;
    uint32_t startDevice = UINT32_MAX;
    int32_t startDate = 0;
    // Prints the whole records of [at, end); returns where the first
    // record not whole there starts.
    auto printRecords = [&](const char* at, const char* end) {
        for (;;) {
            const size_t size = ExportRecordSize(at, static_cast<size_t>(end - at));
            if (size == 0 || size > static_cast<size_t>(end - at)) break;
            ExportRestPart rest;
            if (!ReadExportFields(at, cursor, rest) || cursor.device >= deviceNames.size()) {
                damaged = true;
                return end;
            }
            if (cursor.device != startDevice || cursor.date != startDate) {
                const std::string& name = deviceNames[cursor.device];
                std::memcpy(start, name.data(), name.size());
                startSize = name.size();
                start[startSize++] = '\t';
                startSize += WriteNumber(cursor.date, start + startSize);
                start[startSize++] = '\t';
                startDevice = cursor.device;
                startDate = cursor.date;
            }
            // As ExportText writes it, without its line feed at the length
            // of a whole piece. The rest may write the byte before it,
            // so its tab goes in after it.
            char* to = printed.get() + printedSize;
            size_t line = startSize;
            CopyShort(to, start, startSize);
            line += WriteTime(cursor.time, to + line);
            const size_t restSize = WriteExportRest(rest, to + line + 1);
            to[line] = '\t';
            line += 1 + restSize;
            if (line < kLinePieceLimit) to[line++] = '\n';
            printedSize += line;
            if (printedSize >= kPrintBatch) {
                put(printed, printedSize);
                printedSize = 0;
            }
            at += size;
        }
        return at;
    };
    const bool read = spool.ForEachPiece(group, [&](const char* text, size_t size) {
        if (damaged) return;
        const char* end = text + size;
        while (!carry.empty() && text < end) {
            // Complete the waiting record from the front of this piece, a
            // byte at a time until its size is known.
            const size_t whole = ExportRecordSize(carry.data(), carry.size());
            const size_t take = whole == 0 ? 1 : std::min(whole - carry.size(), static_cast<size_t>(end - text));
            carry.append(text, take);
            text += take;
            if (whole != 0 && carry.size() == whole) {
                printRecords(carry.data(), carry.data() + carry.size());
                carry.clear();
            }
        }
        const char* left = printRecords(text, end);
        carry.append(left, end);
    });
    if (printedSize > 0) put(printed, printedSize);
    return read && !damaged && carry.empty();
}

int FinishReport(StatRun& run, StatTally& tally, std::FILE* notices, const std::function<bool()>& write) {
    const bool written = write();
    if (!written) AppendFailure(run, platform::Format("Failed to read %s\n", run.tempPath.c_str()));
    tally.CloseFile();
    if (std::remove(run.tempPath.c_str()) != 0) std::fprintf(notices, "Could not delete %s\n", run.tempPath.c_str());
    return written ? 0 : 1;
}
