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

#include "statrpt/stat_run.h"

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

// The size of the record that starts at `from`, of which `available`
// bytes are there; 0 while too few are there to tell.
size_t ExportRecordSize(const char* from, size_t available);

// A record is read in two steps: its fields, then its rest, which goes
// straight where the export line needs it.
struct ExportRestPart {
    const char* at = nullptr;
    unsigned flags = 0;
    unsigned more = 0;
};

// Reads the fields of the whole record at `from`: `cursor` takes its
// device, DATE and TIME, and `rest` says where and how its rest is kept.
// False for a record that EncodeExportRecord cannot have written.
bool ReadExportFields(const char* from, ExportCursor& cursor, ExportRestPart& rest);

// Writes the rest at `to` and returns its length (at most
// kLargestExportRest). Writes up to kExportRestSlack bytes from `to` even
// for a shorter rest, and may write the byte before `to`.
size_t WriteExportRest(const ExportRestPart& rest, char* to);
constexpr size_t kExportRestSlack = 64;
