// Tests of the export record: every line read back exactly, whatever its
// rest, its steps of DATE and TIME or its changes of device, and a record
// that cannot have been written is refused.
#include "statrpt/export_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Line {
    uint32_t device;
    int32_t date;
    int32_t time;
    std::string rest;
};

// Writes the lines as one group's records, reads them back one by one and
// compares; returns the bytes the records took.
// Each rest is read once after as many bytes of a line as `before` says
// (in place, past 15) and once alone.
size_t ExpectRoundTrip(const std::vector<Line>& lines, size_t before = 0) {
    std::string records;
    ExportCursor writer;
    char room[kLargestExportRecord];
    for (const Line& line : lines) {
        const std::string text = std::string(before, '\t') + line.rest;
        const size_t size = EncodeExportRecord(line.device, line.date, line.time, text.data() + before,
                                               line.rest.size(), before, writer, room);
        EXPECT_LE(size, ExportRecordRoom(line.rest.size()));
        records.append(room, size);
    }
    ExportCursor reader;
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        // The size is unknown from too few bytes, and known from enough.
        const size_t size = ExportRecordSize(records.data() + at, records.size() - at);
        EXPECT_NE(size, 0u);
        for (size_t part = 0; part < size; ++part) {
            const size_t known = ExportRecordSize(records.data() + at, part);
            EXPECT_TRUE(known == 0 || known == size) << part;
        }
        ExportRestPart part;
        if (!ReadExportFields(records.data() + at, reader, part)) {
            ADD_FAILURE() << "refused";
            return 0;
        }
        char rest[1 + kLargestExportRest + kExportRestSlack];
        const size_t restSize = WriteExportRest(part, rest + 1);
        EXPECT_EQ(std::string(rest + 1, restSize), lines[i].rest);
        EXPECT_EQ(reader.device, lines[i].device);
        EXPECT_EQ(reader.date, lines[i].date);
        EXPECT_EQ(reader.time, lines[i].time);
        at += size;
    }
    EXPECT_EQ(at, records.size());
    return records.size();
}

TEST(ExportRecordTest, LinesReadBackExactly) {
    // Rests of every kind: coded, cut from coding by one character, empty,
    // tabs before zeros, the longest.
    const std::vector<Line> fixed = {
        {0, 20250105, 0, "122.30\t140\t61\t0"},
        {0, 20250105, 25, "35.27\t67\t17\t0"},
        {0, 20250105, 25, ""},
        {1, 20250105, 1000, "\t0\t0\t00\t\t0"},
        {1, 20250105, 900, "-1.5\t 2\t3\t-0"},
        {1, 20250106, -999, "1.5\t2\t3\t4x"},
        {7949, -2147483647 - 1, 9999, "12345678901234567890123456789012"},
        {7949, 2147483647, 9999, "123456789012345678901234567890"},
        {7949, 2147483647, 9999, "1234567890123456789012345678901"},
        {65535, 0, 0, std::string(kLinePieceLimit, '\xff')},
        {65535, 0, 255, std::string("a\0b\r", 4)},
        {65535, 0, 0, "0"},
    };
    for (size_t before : {0, 7, 15, 16, 64}) ExpectRoundTrip(fixed, before);

    std::mt19937 random(7);
    const std::string alphabet = "0123456789..\t\t\t-  xE\r";
    for (int round = 0; round < 200; ++round) {
        std::vector<Line> lines;
        Line line{0, 20250101, 0, {}};
        for (int i = 0; i < 300; ++i) {
            if (random() % 8 == 0) line.device = random() % 4 == 0 ? random() % 65536 : random() % 3;
            if (random() % 10 == 0) line.date += static_cast<int32_t>(random() % 3) - 1;
            const uint32_t step = random() % 6;
            line.time = step < 2   ? line.time + static_cast<int32_t>(random() % 300)
                        : step < 4 ? static_cast<int32_t>(random() % 24 * 100 + random() % 60)
                        : step < 5 ? static_cast<int32_t>(random() % 11000) - 999
                                   : line.time;
            line.rest.clear();
            const size_t size = random() % 8 == 0 ? random() % 80 : random() % 24;
            for (size_t c = 0; c < size; ++c) line.rest += alphabet[random() % alphabet.size()];
            lines.push_back(line);
        }
        ExpectRoundTrip(lines, round % 3 == 0 ? 0 : 64);
    }
}

TEST(ExportRecordTest, PollsAtAFixedIntervalTakeEightBytes) {
    // Every 25 minutes: the step across the hours is the same.
    std::vector<Line> lines;
    for (int32_t minute = 0; minute < 1440; minute += 25)
        lines.push_back({3, 20250105, minute / 60 * 100 + minute % 60, "122.30\t140\t61\t0"});
    EXPECT_EQ(ExpectRoundTrip(lines), 8 * lines.size() + 10);  // the first says device, date and time
}

TEST(ExportRecordTest, RecordsThatCannotHaveBeenWrittenAreRefused) {
    const uint16_t tooLong = kLargestExportRest + 1;
    const std::string bad[] = {
        {3, 16, 0},                     // a second flags byte with unknown bits
        {static_cast<char>(3 | 8), 8, 0, 0, 0},  // a plain rest with code bytes as well
        {3, 8, 0, static_cast<char>(tooLong & 0xff), static_cast<char>(tooLong >> 8)},  // longer than a piece
    };
    for (const std::string& record : bad) {
        ExportCursor cursor;
        ExportRestPart part;
        EXPECT_FALSE(ReadExportFields(record.data(), cursor, part)) << static_cast<int>(record[0]);
    }
}

}  // namespace
