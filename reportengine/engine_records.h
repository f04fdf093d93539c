// The records PerfGraph hands the report engine by address, in their fixed
// byte layouts (little-endian, no gaps), and the 32-bit addresses that the
// records carry.
//
// The records keep 4-byte address fields. On a 64-bit machine a pointer
// does not fit, so an address here is a token: RecordAddress registers a
// buffer and gives its token, the engine turns the token back into the
// buffer with ResolveAddress. The caller keeps the buffer alive for as long
// as the engine may read it (the engine copies everything it needs while
// the call that receives the record runs).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the engine records are little-endian byte layouts");

namespace reportengine {

// 0 for null; the same buffer always gets the same token.
uint32_t RecordAddress(const void* buffer);
// The buffer behind a token; null for 0 or an unknown token.
const void* ResolveAddress(uint32_t address);
// The zero-terminated text behind a token; empty for 0 or an unknown token.
std::string AddressedText(uint32_t address);

#pragma pack(push, 1)

// Describes one export: the format module, its type and options, and the
// destination module with its options. 150 bytes.
struct ExportRecord {
    uint16_t structSize = sizeof(ExportRecord);
    char formatDll[64] = {};        // e.g. "u2fhtml.dll", zero-terminated
    uint32_t formatType = 0;        // variant within the format module
    uint32_t formatOptions = 0;     // address of a format options record, or 0
    char destinationDll[64] = {};   // "u2ddisk.dll" (disk) or "uxdmapi.dll" (mail)
    uint32_t destinationType = 0;   // 0
    uint32_t destinationOptions = 0;// address of DiskOptions or MailOptions
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
};
static_assert(sizeof(ExportRecord) == 150);
static_assert(offsetof(ExportRecord, formatType) == 66);
static_assert(offsetof(ExportRecord, formatOptions) == 70);
static_assert(offsetof(ExportRecord, destinationDll) == 74);
static_assert(offsetof(ExportRecord, destinationType) == 138);
static_assert(offsetof(ExportRecord, destinationOptions) == 142);

// Disk destination: the export file name. 6 bytes.
struct DiskOptions {
    uint16_t structSize = sizeof(DiskOptions);
    uint32_t fileName = 0;          // address of the file name text
};
static_assert(sizeof(DiskOptions) == 6);

// Mail destination: recipients, copies, subject and message. 24 bytes.
struct MailOptions {
    uint16_t structSize = sizeof(MailOptions);
    uint32_t toList = 0;
    uint32_t ccList = 0;
    uint32_t subject = 0;
    uint32_t message = 0;
    uint16_t reserved1 = 0;
    uint32_t reserved2 = 0;
};
static_assert(sizeof(MailOptions) == 24);

// HTML format options: the name of the index file. 6 bytes.
struct HtmlOptions {
    uint16_t structSize = sizeof(HtmlOptions);
    uint32_t fileName = 0;
};
static_assert(sizeof(HtmlOptions) == 6);

// PDF and RTF format options: no settings yet. 12 bytes.
struct PdfRtfOptions {
    uint16_t structSize = sizeof(PdfRtfOptions);
    uint16_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;
};
static_assert(sizeof(PdfRtfOptions) == 12);

// Separated-values options (CSV, tab, DIF, record style): no settings yet.
// 10 bytes.
struct SeparatedValuesOptions {
    uint16_t structSize = sizeof(SeparatedValuesOptions);
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
};
static_assert(sizeof(SeparatedValuesOptions) == 10);

// Paginated text options: lines per page. 4 bytes.
struct PaginatedTextOptions {
    uint16_t structSize = sizeof(PaginatedTextOptions);
    uint16_t linesPerPage = 66;
};
static_assert(sizeof(PaginatedTextOptions) == 4);

// The report window's controls, sixteen 2-byte words; word 0 is the size.
// A word set to 1 turns the control on. Words not named here are kept as
// they are and mean nothing to this engine.
struct WindowOptions {
    uint16_t words[16] = {sizeof(WindowOptions)};
};
static_assert(sizeof(WindowOptions) == 32);

// The words of WindowOptions that the preview window reads.
enum WindowOptionWord : int {
    kShowZoomControl = 1,
    kShowPageNavigation = 2,
    kShowCancelButton = 8,
    kShowProgressControls = 11,
    kShowPageCount = 13,
    kShowCloseButton = 14,
};

// What JobStatus fills. 24 bytes.
struct JobStatusRecord {
    uint16_t structSize = sizeof(JobStatusRecord);
    int16_t status = 0;             // the value JobStatus returns
    uint32_t rowsRead = 0;          // data rows loaded so far
    uint32_t rowsSelected = 0;      // rows that passed the selection formula
    uint32_t pagesDone = 0;         // pages laid out
    int16_t errorCode = 0;          // the job's last error, 0 for none
    uint16_t percentDone = 0;       // 0..100
    uint32_t reserved = 0;
};
static_assert(sizeof(JobStatusRecord) == 24);

#pragma pack(pop)

}  // namespace reportengine
