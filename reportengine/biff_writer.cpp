// BIFF record streams. Every record is a 2-byte id, a 2-byte body length
// and the body, little-endian. BIFF2 to BIFF4 have no built-in number
// formats: a format's index is the order of its FORMAT record, and a cell
// takes its number format from the XF record it names.
#include "reportengine/biff_writer.h"

#include <cstring>

#include "platform/text.h"
#include "reportengine/code_page.h"
#include "reportengine/compound_file.h"
#include "reportengine/export_file.h"
#include "reportengine/sheet_rows.h"

namespace reportengine {
namespace {

// The number formats, in FORMAT record order; XF n uses format n.
constexpr const char* kFormats[] = {"General", "0", "0.0", "0.00", "yyyy/mm/dd"};
constexpr int kDateFormat = 4;

const char* VersionName(BiffVersion version) {
    switch (version) {
    case BiffVersion::kBiff2: return "Excel 2.1";
    case BiffVersion::kBiff3: return "Excel 3.0";
    case BiffVersion::kBiff4: return "Excel 4.0";
    case BiffVersion::kBiff5: return "Excel 5.0";
    }
    return "Excel";
}

class Records {
public:
    std::string bytes;

    void U8(unsigned v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(static_cast<uint32_t>(bits));
        U32(static_cast<uint32_t>(bits >> 32));
    }
    void Text8(const std::string& text) {  // u8 length + bytes
        U8(text.size());
        bytes += text;
    }
    // Starts a record; End fills in its length.
    void Begin(unsigned id) {
        U16(id);
        lengthAt = bytes.size();
        U16(0);
    }
    void End() {
        size_t length = bytes.size() - lengthAt - 2;
        bytes[lengthAt] = static_cast<char>(length & 0xFF);
        bytes[lengthAt + 1] = static_cast<char>(length >> 8);
    }
    void Empty(unsigned id) {
        Begin(id);
        End();
    }

private:
    size_t lengthAt = 0;
};

// The XF index of a cell.
int XfOf(const SheetCell& cell) {
    if (cell.kind == SheetCell::kDate) return kDateFormat;
    if (cell.kind == SheetCell::kNumber) return 1 + std::min(cell.decimals, 2);
    return 0;
}

// The cells of a sheet, in the records of one version. `xfBase` is the
// index of XF 0 of the table above (BIFF5 has 16 XFs before its own).
void SheetCells(Records& out, const std::vector<SheetRow>& rows, BiffVersion version, int xfBase) {
    CodePageEncoder encoder("CP1252");
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const SheetCell& cell = rows[r][c];
            int xf = XfOf(cell);
            bool number = cell.kind != SheetCell::kText;
            std::string text;
            if (!number) {
                text = encoder.Encode(cell.text).substr(0, kBiffMaxLabel);
                if (text.empty()) continue;
            }
            if (version == BiffVersion::kBiff2) {
                out.Begin(number ? 0x0003 : 0x0004);
                out.U16(r);
                out.U16(c);
                // Cell attributes: XF index, format index, alignment.
                out.U8(xf);
                out.U8(xf);
                out.U8(0);
            } else {
                out.Begin(number ? 0x0203 : 0x0204);
                out.U16(r);
                out.U16(c);
                out.U16(xfBase + xf);
            }
            if (number) {
                out.F64(cell.number);
            } else if (version == BiffVersion::kBiff2) {
                out.Text8(text);
            } else {
                out.U16(text.size());
                out.bytes += text;
            }
            out.End();
        }
    }
}

void Dimensions(Records& out, BiffVersion version, size_t rows, size_t columns) {
    out.Begin(version == BiffVersion::kBiff2 ? 0x0000 : 0x0200);
    out.U16(0);
    out.U16(rows);
    out.U16(0);
    out.U16(columns);
    if (version != BiffVersion::kBiff2) out.U16(0);
    out.End();
}

// BIFF2 to BIFF4: one worksheet.
std::string WorksheetStream(const std::vector<SheetRow>& rows, size_t columns, BiffVersion version) {
    Records out;
    static const unsigned kBof[] = {0x0009, 0x0209, 0x0409};
    int v = static_cast<int>(version);
    out.Begin(kBof[v]);
    out.U16(0x0200 + 0x0100 * v);
    out.U16(0x0010);  // worksheet
    if (version != BiffVersion::kBiff2) out.U16(0);
    out.End();
    out.Begin(0x0042);  // CODEPAGE
    out.U16(1252);
    out.End();
    for (const char* format : kFormats) {
        out.Begin(version == BiffVersion::kBiff4 ? 0x041E : 0x001E);
        if (version == BiffVersion::kBiff4) out.U16(0);
        out.Text8(format);
        out.End();
    }
    out.Begin(version == BiffVersion::kBiff2 ? 0x0031 : 0x0231);  // FONT
    out.U16(200);                                                // 10 pt
    out.U16(0);
    if (version != BiffVersion::kBiff2) out.U16(0x7FFF);         // automatic colour
    out.Text8("Arial");
    out.End();
    for (int format = 0; format < static_cast<int>(std::size(kFormats)); ++format) {
        switch (version) {
        case BiffVersion::kBiff2:
            out.Begin(0x0043);
            out.U8(0);                // font
            out.U8(0);
            out.U8(0x40 | format);    // locked, number format
            out.U8(0);
            break;
        case BiffVersion::kBiff3:
            out.Begin(0x0243);
            out.U8(0);                // font
            out.U8(format);
            out.U8(0x01);             // locked cell XF
            out.U8(0);
            out.U16(0);
            out.U16(0);
            out.U32(0);
            break;
        default:
            out.Begin(0x0443);
            out.U8(0);                // font
            out.U8(format);
            out.U16(0x0001);          // locked cell XF
            out.U8(0x20);             // bottom aligned
            out.U8(0);
            out.U16(0);
            out.U32(0);
            break;
        }
        out.End();
    }
    Dimensions(out, version, rows.size(), columns);
    SheetCells(out, rows, version, 0);
    out.Empty(0x000A);  // EOF
    return out.bytes;
}

// BIFF5 ("Book" stream): the workbook globals, then the one worksheet.
// The globals carry four fonts and the fifteen style XFs that readers
// expect before the cell XFs; XF 15 is the default cell format, 16 on are
// the number formats of the table above.
constexpr int kBiff5CellXf = 15;
constexpr int kBiff5FirstFormat = 164;  // user formats; the built-in ones are implicit
constexpr const char* kSheetName = "Report";

void Biff5Bof(Records& out, unsigned type) {
    out.Begin(0x0809);
    out.U16(0x0500);
    out.U16(type);
    out.U16(2412);    // build and year of Excel 5.0 itself: readers tell
    out.U16(1993);    // Excel 5.0 from Excel 95 by them
    out.End();
}

void Biff5Xf(Records& out, unsigned format, bool style) {
    out.Begin(0x00E0);
    out.U16(0);                      // font
    out.U16(format);
    out.U16(style ? 0xFFF5 : 0x0001);  // style XF (no parent) or locked cell XF of style 0
    out.U16(0x0020);                 // bottom aligned
    out.U32(0x000020C0);             // default colours
    out.U32(0);                      // no borders
    out.End();
}

std::string WorkbookStream(const std::vector<SheetRow>& rows, size_t columns) {
    Records out;
    Biff5Bof(out, 0x0005);
    out.Begin(0x0042);  // CODEPAGE
    out.U16(1252);
    out.End();
    out.Begin(0x003D);  // WINDOW1
    for (unsigned v : {0u, 0u, 12000u, 8000u, 0x0038u, 0u, 0u, 1u, 600u}) out.U16(v);
    out.End();
    for (int font = 0; font < 4; ++font) {
        out.Begin(0x0031);
        out.U16(200);     // 10 pt
        out.U16(0);
        out.U16(0x7FFF);  // automatic colour
        out.U16(400);     // normal weight
        out.U16(0);
        out.U8(0);
        out.U8(0);
        out.U8(0);
        out.U8(0);
        out.Text8("Arial");
        out.End();
    }
    for (int format = 1; format < static_cast<int>(std::size(kFormats)); ++format) {
        out.Begin(0x041E);
        out.U16(kBiff5FirstFormat + format - 1);
        out.Text8(kFormats[format]);
        out.End();
    }
    for (int xf = 0; xf < kBiff5CellXf; ++xf) Biff5Xf(out, 0, true);
    Biff5Xf(out, 0, false);
    for (int format = 1; format < static_cast<int>(std::size(kFormats)); ++format)
        Biff5Xf(out, kBiff5FirstFormat + format - 1, false);
    out.Begin(0x0293);  // STYLE: Normal is XF 0
    out.U16(0x8000);
    out.U8(0);
    out.U8(0xFF);
    out.End();
    out.Begin(0x0085);  // BOUNDSHEET: where the sheet's BOF stands, filled in below
    size_t offsetAt = out.bytes.size();
    out.U32(0);
    out.U8(0);          // visible
    out.U8(0);          // worksheet
    out.Text8(kSheetName);
    out.End();
    out.Empty(0x000A);
    uint32_t sheetStart = static_cast<uint32_t>(out.bytes.size());
    for (int i = 0; i < 4; ++i) out.bytes[offsetAt + i] = static_cast<char>((sheetStart >> (8 * i)) & 0xFF);

    Biff5Bof(out, 0x0010);
    Dimensions(out, BiffVersion::kBiff5, rows.size(), columns);
    out.Begin(0x023E);  // WINDOW2
    out.U16(0x06B6);
    out.U16(0);
    out.U16(0);
    out.U32(0);
    out.End();
    SheetCells(out, rows, BiffVersion::kBiff5, kBiff5CellXf);
    out.Empty(0x000A);
    return out.bytes;
}

}  // namespace

bool BiffStream(const ReportDocument& document, BiffVersion version, std::string* bytes, std::string* error) {
    size_t rowCount = SheetRowCount(document);
    if (rowCount > kBiffMaxRows) {
        *error = platform::Format(
            "The report has %zu rows with its title and header; an %s sheet holds at most %zu rows. "
            "Choose a shorter period or another export format.",
            rowCount, VersionName(version), kBiffMaxRows);
        return false;
    }
    std::vector<SheetRow> rows = SheetRows(document);
    size_t columns = SheetColumnCount(document);
    if (version != BiffVersion::kBiff5) {
        *bytes = WorksheetStream(rows, columns, version);
        return true;
    }
    *bytes = WorkbookStream(rows, columns);
    return true;
}

bool WriteExcelReport(const ReportDocument& document, BiffVersion version, const std::string& path,
                      std::string* error) {
    std::string bytes;
    if (!BiffStream(document, version, &bytes, error)) return false;
    if (version == BiffVersion::kBiff5) {
        std::string file;
        if (!CompoundFileBytes({{"Book", bytes}}, &file, error)) return false;
        bytes = std::move(file);
    }
    return WriteExportFile(path, bytes, error);
}

}  // namespace reportengine
