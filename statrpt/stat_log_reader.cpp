// The statistics log reader: date filter, name patterns, device list, and
// the one pass that feeds the report's tally.
#include "statrpt/stat_log_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "monlog/block_line_reader.h"
#include "monlog/report_utilities.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// A new device is refused once the list holds this many characters. The
// list was sized for 16000; a long last name may take it up to 16155,
// which the growable text holds safely.
constexpr size_t kDeviceListFull = 15900;
constexpr char kOverflowText[] = "Buffer overflow. Stat log file to large!";

// Finds the first tabs of [line, end), at most four, before the first
// carriage return or NUL byte; such a byte found moves `end` onto it.
// Returns the number of tabs found. Sixteen bytes at a time where the
// machine allows.
int FindTabs(const char* line, const char*& end, const char* tabs[4]) {
    int found = 0;
    const char* p = line;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned tabBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)));
        const unsigned endBits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, nul))));
        if (endBits != 0) tabBits &= (endBits & (0u - endBits)) - 1;  // the tabs before the text's end
        while (tabBits != 0) {
            tabs[found++] = p + __builtin_ctz(tabBits);
            if (found == 4) return found;
            tabBits &= tabBits - 1;
        }
        if (endBits != 0) {
            end = p + __builtin_ctz(endBits);
            return found;
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\t') {
            tabs[found++] = p;
            if (found == 4) return found;
        } else if (*p == '\r' || *p == '\0') {
            end = p;
            return found;
        }
    }
    return found;
}

#if defined(__SSE2__)
// The tabs of a line of 16 to 64 bytes before its first carriage return or
// NUL byte: bit i for a tab at byte i. Four reads of sixteen bytes at
// most, the last ending with the line. `size` is cut at such a byte.
uint64_t LineTabs(const char* line, size_t& size) {
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    uint64_t tabs = 0;
    uint64_t ends = 0;
    for (size_t at = 0;; at += 16) {
        const size_t from = at + 16 <= size ? at : size - 16;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + from));
        tabs |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)))) << from;
        ends |= static_cast<uint64_t>(static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, nul)))))
                << from;
        if (at + 16 >= size) break;
    }
    if (ends != 0) {
        size = static_cast<size_t>(__builtin_ctzll(ends));
        tabs &= (uint64_t{1} << size) - 1;
    }
    return tabs;
}
#endif

// The first carriage return or NUL byte of [from, end), or `end`; the
// bytes from `line` to `from` are readable too.
const char* TextEnd(const char* line, const char* from, const char* end) {
    const char* p = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    auto endBits = [&](const char* at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, nul))));
    };
    for (; end - p >= 16; p += 16) {
        const unsigned bits = endBits(p);
        if (bits != 0) return p + __builtin_ctz(bits);
    }
    if (p < end && end - line >= 16) {
        // The last sixteen bytes of the line, less those before p.
        const unsigned bits = endBits(end - 16) >> (16 - (end - p));
        return bits != 0 ? p + __builtin_ctz(bits) : end;
    }
#else
    (void)line;
#endif
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\0') return p;
    }
    return end;
}

// DATE: the field read as a whole number from its leading digits.
int32_t ReadDate(const char* field, size_t size) {
    if (size == 8) {
        int32_t value = 0;
        size_t i = 0;
        for (; i < 8 && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
        if (i == 8) return value;
    }
    return platform::AtoLN(field, size);
}

// TIME: the first four characters of its field read as a whole number.
int32_t ReadTime(const char* field, size_t size) {
    if (size >= 4 && field[0] >= '0' && field[0] <= '9' && field[1] >= '0' && field[1] <= '9' &&
        field[2] >= '0' && field[2] <= '9' && field[3] >= '0' && field[3] <= '9') {
        return (field[0] - '0') * 1000 + (field[1] - '0') * 100 + (field[2] - '0') * 10 + (field[3] - '0');
    }
    return platform::AtoLN(field, std::min<size_t>(size, 4));
}

// The case-insensitive order of the device names, in the direction of
// sortAscending. Stable, so it puts the names where the adjacent-exchange
// sort puts them, without its passes over thousands of names.
void SortDeviceNames(std::vector<std::string>& names) {
    if (sortAscending) {
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return platform::CompareNoCase(a, b) < 0;
        });
    } else {
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return platform::CompareNoCase(a, b) > 0;
        });
    }
}

}  // namespace

StatLineFilter::StatLineFilter(StatRun& run, size_t namesRemembered)
    : run(run),
      maps(run.mapPattern, namesRemembered),
      devices(run.devicePattern.empty() ? (run.devicePattern = ".") : run.devicePattern, namesRemembered),
      pairs(namesRemembered) {}

NameEntry* StatLineFilter::AddPair(const char* pair, size_t pairSize, const char* tab3, const char* tab4) {
    const char* mapName = pair;
    NameEntry answer{false, NameMatchCache::kNoNumber};
    const char* device = tab3 + 1;
    const size_t deviceSize = std::min<size_t>(static_cast<size_t>(tab4 - device), kNameLimit);
    if (maps.Find(mapName, std::min<size_t>(static_cast<size_t>(tab3 - mapName), kNameLimit)).matches) {
        NameMatchCache::Entry& entry = devices.Find(device, deviceSize);
        if (entry.matches && entry.number == NameMatchCache::kNoNumber) {
            // Not remembered: listed before, or new.
            std::string name(device, deviceSize);
            auto found = listed.find(name);
            if (found != listed.end()) {
                entry.number = static_cast<int32_t>(found->second);
            } else {
                if (run.deviceList.size() >= kDeviceListFull) {
                    AppendFailure(run, kOverflowText);
                    return nullptr;
                }
                run.deviceList += name;
                run.deviceList += '\t';
                const uint32_t number = static_cast<uint32_t>(listed.size());
                listed.emplace(name, number);
                deviceAdded = true;
                run.deviceNames.push_back(std::move(name));
                entry.number = static_cast<int32_t>(number);
            }
        }
        answer = entry;
    }
    return &pairs.AddNext(pair, pairSize, answer);
}

int StatLineFilter::FilterStatLine(const char* piece, size_t size, KeptLine& line, bool& kept) {
    kept = false;
    // The line ends at its line feed (only the last byte of a piece), at
    // its first carriage return, and at its first NUL byte, where the text
    // a line read leaves ends. One scan finds the first four tabs
    // before the end (a line of at most 64 bytes: all its tabs and its
    // end at once); the fields are short, so a plain loop beats a search
    // call per field.
    if (size > 0 && piece[size - 1] == '\n') --size;
    const char* tabs[4] = {nullptr, nullptr, nullptr, nullptr};
    // The tabs after the fourth when all were found at once; the reports
    // read the numbers with them.
    uint64_t laterTabs = 0;
    bool tabsKnown = false;
    const char* end = piece + size;
#if defined(__SSE2__)
    if (size >= 16 && size <= 64) {
        uint64_t lineTabs = LineTabs(piece, size);
        end = piece + size;
        for (const char*& found : tabs) {
            if (lineTabs == 0) break;
            found = piece + __builtin_ctzll(lineTabs);
            lineTabs &= lineTabs - 1;
        }
        laterTabs = lineTabs;
        tabsKnown = true;
    } else {
        FindTabs(piece, end, tabs);
    }
#else
    FindTabs(piece, end, tabs);
#endif

    const char* tab1 = tabs[0];
    if (!tab1) return 0;
    // The lines of one poll share their DATE: its bytes compared with the
    // last line's spare reading it again.
    int32_t date;
    if (tab1 - piece == 8) {
        uint64_t bytes;
        std::memcpy(&bytes, piece, 8);
        if (!lastDateSet || bytes != lastDateBytes) {
            lastDate = ReadDate(piece, 8);
            lastDateBytes = bytes;
            lastDateSet = true;
        }
        date = lastDate;
    } else {
        date = ReadDate(piece, static_cast<size_t>(tab1 - piece));
    }

    if (run.startCheckPending) {
        if (date < run.startDate) return 0;
        run.startCheckPending = false;
    }
    if (run.firstRecordPending) {
        run.firstRecordPending = false;
        run.startDate = date;
    }
    if (run.startDate == 0) run.startDate = date;
    if (date > run.endDate) return 0;
    run.lastDate = date;

    // A map name needs a tab after it and a device name too; an empty
    // name never matches. The map and the device are looked up together.
    const char* tab2 = tabs[1];
    const char* tab3 = tabs[2];
    const char* tab4 = tabs[3];
    if (!tab4) return 0;
    const char* pair = tab2 + 1;
    const size_t pairSize = static_cast<size_t>(tab4 - pair);
    NameEntry* entry = pairs.FindNext(pair, pairSize);
    if (!entry) {
        entry = AddPair(pair, pairSize, tab3, tab4);
        if (!entry) return 1;
    }
    if (!entry->matches) return 0;

    const char* device = tab3 + 1;
    line.device = static_cast<uint32_t>(entry->number);
    // A device is listed by the line that first selects it.
    line.newDevice = deviceAdded;
    deviceAdded = false;
    line.name = device;
    line.nameSize = std::min<size_t>(static_cast<size_t>(tab4 - device), kNameLimit);
    line.date = date;
    // TIME: the first four characters of the second field, which runs to
    // the next tab; shared by the lines of one poll as well.
    const char* timeField = tab1 + 1;
    const size_t timeSize = static_cast<size_t>(tab2 - timeField);
    if (timeSize >= 4) {
        uint32_t bytes;
        std::memcpy(&bytes, timeField, 4);
        if (!lastTimeSet || bytes != lastTimeBytes) {
            lastTime = ReadTime(timeField, timeSize);
            lastTimeBytes = bytes;
            lastTimeSet = true;
        }
        line.time = lastTime;
    } else {
        line.time = ReadTime(timeField, timeSize);
    }
    // The rest of the line runs to the end of the line or a carriage
    // return or NUL after the fourth tab.
    line.rest = tab4 + 1;
    line.restAt = static_cast<size_t>(line.rest - piece);
    line.restTabsKnown = tabsKnown;
    if (tabsKnown) {
        line.restTabs = line.restAt < 64 ? laterTabs >> line.restAt : 0;  // the end is known as well
    } else {
        end = TextEnd(piece, line.rest, end);
        line.restTabs = 0;
    }
    line.restSize = static_cast<size_t>(end - line.rest);
    kept = true;
    return 0;
}

int ReadStatLog(StatRun& run, const std::string& path, StatTally& tally, size_t pipeBatch) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> logFile(std::fopen(path.c_str(), "r"), std::fclose);
    if (!logFile) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    run.tempPath = platform::CreateTempFile(platform::TempDirectory(), "qvn");
    std::FILE* temp = run.tempPath.empty() ? nullptr : std::fopen(run.tempPath.c_str(), "w+");
    if (!temp) {
        AppendFailure(run, platform::Format("Failed to write temp file %s\n", run.tempPath.c_str()));
        return 1;
    }
    // The temporary file takes large blocks: a large buffer spares calls.
    std::setvbuf(temp, nullptr, _IOFBF, 1 << 20);
    tally.UseFile(temp);

    StatLineFilter filter(run);
    // The tally takes the kept lines on a second thread, while this one
    // reads on.
    TallyPipe pipe(tally, pipeBatch);
    // The filter ends a line's text at its carriage return or NUL byte, so
    // the pieces come as they are in the file.
    BlockLineReader log(fileno(logFile.get()), 1 << 20, BlockLineReader::LineEnds::kAsRead);
    std::string_view piece;
    KeptLine line;
    bool kept = false;
    while (log.NextPiece(kLinePieceLimit, piece)) {
        if (filter.FilterStatLine(piece.data(), piece.size(), line, kept) == 1) return 1;
        if (kept) pipe.Add(line);
    }
    pipe.Finish();
    // A read error partway would leave the rest of the log out unseen.
    if (log.Failed()) {
        AppendFailure(run, platform::Format("Failed to read %s\n", path.c_str()));
        return 1;
    }
    // Text that did not reach the temporary file would vanish from the
    // report without a word: a failed write fails the run.
    if (tally.WriteFailed()) {
        AppendFailure(run, platform::Format("Failed to write temp file %s\n", run.tempPath.c_str()));
        return 1;
    }

    SortDeviceNames(run.deviceNames);
    if (run.deviceList == "\t") {
        AppendFailure(run, platform::Format(" Log contains no statistics for this map! %s\n",
                                            run.title.c_str()));
        return 1;
    }
    return 0;
}
