// Lotus worksheet records: 2-byte id, 2-byte body length, body. WKS and WK1
// address a cell as column, row; WK3 as row, sheet, column.
#include "reportengine/lotus_writer.h"

#include <cmath>
#include <cstring>

#include "platform/text.h"
#include "reportengine/code_page.h"
#include "reportengine/export_file.h"
#include "reportengine/sheet_rows.h"

namespace reportengine {
namespace {

// Turns a report's sheet rows into the bytes of a Lotus worksheet and writes them to a file.
// LotusFile checks the row limit first, then appends the opening records, one record per filled
// cell and a closing record to an Out buffer; its wk3 flag picks the cell address layout and the
// number encoding. The caller's *bytes is set only at the end, so a refused report leaves it as it
// was. WriteLotusReport goes on to the export file only when LotusFile succeeds.
const char* VersionName(LotusVersion version) {
    switch (version) {
    case LotusVersion::kWks: return "Lotus 1-2-3 WKS";
    case LotusVersion::kWk1: return "Lotus 1-2-3 WK1";
    case LotusVersion::kWk3: return "Lotus 1-2-3 WK3";
    }
    return "Lotus 1-2-3";
}

struct Out {
    std::string bytes;
    void U8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void Record(unsigned id, const std::string& body) {
        U16(id);
        // The length field has 16 bits, which is ample: the longest body built here is a WKS or
        // WK1 label with 1 format byte, 4 address bytes, the quote, 240 characters and a NUL, 247
        // bytes.
        U16(body.size());
        bytes += body;
    }
};

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return out;
}

// WKS/WK1 cell format byte: bit 7 protected, bits 4-6 the kind, bits 0-3
// decimals or the special format.
constexpr unsigned kFormatDefault = 0xFF;     // protected, the sheet's default
constexpr unsigned kFormatDate = 0x79;        // special 9: MM/DD/YY
// decimals must lie in 0 to 15, since a larger number would run into the kind bits. Two decimals
// give 0x02, which is also unprotected.
unsigned FixedFormat(int decimals) { return 0x00 | static_cast<unsigned>(decimals); }  // fixed

// The middle byte is the sheet, always the first one; the column has a single byte, so it must
// stay below 256.
std::string Wk3Address(size_t row, size_t column) {
    return Le16(static_cast<unsigned>(row)) + std::string(1, '\0') + std::string(1, static_cast<char>(column));
}

}  // namespace

size_t LotusMaxRows(LotusVersion version) { return version == LotusVersion::kWks ? 2048 : 8192; }

std::string LotusExtended(double value) {
    std::string out(10, '\0');
    // Zero, infinities and NaN have no normalized significand and all become ten zero bytes.
    if (value == 0 || !std::isfinite(value)) return out;
    int exponent = 0;
    double mantissa = std::frexp(std::fabs(value), &exponent);  // 0.5 <= mantissa < 1
    // The 64-bit significand with its integer bit explicit: mantissa x 2^64,
    // taken in two 32-bit halves so no wider float is needed.
    double high = std::ldexp(mantissa, 32);
    // Both halves are exact, since a double has 53 significant bits and at most 21 are left for
    // the lower one. 37200 is 0x9150, so its upper half is 0x91500000 and its lower half 0.
    uint64_t upper = static_cast<uint64_t>(high);
    uint64_t lower = static_cast<uint64_t>(std::ldexp(high - static_cast<double>(upper), 32));
    uint64_t significand = (upper << 32) | lower;
    // frexp puts the mantissa below 1, but the format counts from 1 up, hence exponent - 1. For
    // 37200 the exponent is 16, giving 15 + 16383 = 0x400E; a negative value also sets the top
    // bit.
    unsigned field = static_cast<unsigned>(exponent - 1 + 16383) | (value < 0 ? 0x8000u : 0u);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((significand >> (8 * i)) & 0xFF);
    out[8] = static_cast<char>(field & 0xFF);
    out[9] = static_cast<char>(field >> 8);
    return out;
}

bool LotusFile(const ReportDocument& document, LotusVersion version, std::string* bytes, std::string* error) {
    size_t rowCount = SheetRowCount(document);
    if (rowCount > LotusMaxRows(version)) {
        *error = platform::Format(
            "The report has %zu rows with its title and header; a %s worksheet holds at most %zu rows. "
            "Choose a shorter period or another export format.",
            rowCount, VersionName(version), LotusMaxRows(version));
        return false;
    }
    std::vector<SheetRow> rows = SheetRows(document);
    size_t columns = SheetColumnCount(document);
    CodePageEncoder encoder("IBM437");
    Out out;
    bool wk3 = version == LotusVersion::kWk3;
    if (wk3) {
        std::string bof = Le16(0x1000) + Le16(0x0004) + Wk3Address(0, 0) + Wk3Address(rows.size() - 1, columns - 1);
        out.Record(0x0000, bof + std::string(14, '\0'));
    } else {
        out.Record(0x0000, Le16(version == LotusVersion::kWks ? 0x0404 : 0x0406));
        out.Record(0x0006, Le16(0) + Le16(0) + Le16(static_cast<unsigned>(columns - 1)) +
                               Le16(static_cast<unsigned>(rows.size() - 1)));  // RANGE
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const SheetCell& cell = rows[r][c];
            bool number = cell.kind == SheetCell::kNumber || (cell.kind == SheetCell::kDate && !wk3);
            std::string address =
                wk3 ? Wk3Address(r, c) : Le16(static_cast<unsigned>(c)) + Le16(static_cast<unsigned>(r));
            if (number) {
                if (wk3) {
                    out.Record(0x0017, address + LotusExtended(cell.number));
                } else {
                    unsigned format = cell.kind == SheetCell::kDate ? kFormatDate : FixedFormat(cell.decimals);
                    out.Record(0x000E, std::string(1, static_cast<char>(format)) + address + F64(cell.number));
                }
                continue;
            }
            // Cut after encoding, so the limit counts bytes as they stand in the file.
            std::string text = encoder.Encode(cell.text).substr(0, kLotusMaxLabel);
            // 1-2-3 labels hold no control characters: a tab becomes a blank.
            for (char& ch : text)
                if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
            // No record at all leaves the cell empty.
            if (text.empty()) continue;
            // Left-aligned label: the prefix ', the text, a NUL.
            std::string label = "'" + text + std::string(1, '\0');
            if (wk3)
                out.Record(0x0016, address + label);
            else
                out.Record(0x000F, std::string(1, static_cast<char>(kFormatDefault)) + address + label);
        }
    }
    out.Record(0x0001, "");
    *bytes = std::move(out.bytes);
    return true;
}

bool WriteLotusReport(const ReportDocument& document, LotusVersion version, const std::string& path,
                      std::string* error) {
    std::string bytes;
    if (!LotusFile(document, version, &bytes, error)) return false;
    return WriteExportFile(path, bytes, error);
}

}  // namespace reportengine
