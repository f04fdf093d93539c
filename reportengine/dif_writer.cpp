// DIF: a header of TABLE, VECTORS, TUPLES and DATA items, then the tuples.
// Readers find the format by the file starting with TABLE and "0,1".
#include "reportengine/dif_writer.h"

#include <cstdlib>

#include "platform/text.h"
#include "reportengine/code_page.h"
#include "reportengine/export_file.h"
#include "reportengine/sheet_rows.h"

namespace reportengine {
namespace {

// A DIF string: one line, quotes doubled (how the common readers write and
// read a quote inside a string), line breaks made blanks.
std::string Quoted(CodePageEncoder& encoder, const std::string& text) {
    std::string out = "\"";
    for (char c : encoder.Encode(text)) {
        if (c == '"') out += '"';
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return out + "\"";
}

// A number as fifteen significant digits, or seventeen when fifteen would
// not read back as the same double (near the largest doubles fifteen even
// round up past them, to a text that reads as infinity).
std::string NumberText(double value) {
    std::string text = platform::Format("%.15g", value);
    if (std::strtod(text.c_str(), nullptr) != value) text = platform::Format("%.17g", value);
    return text;
}

}  // namespace

std::string DifText(const ReportDocument& document) {
    CodePageEncoder encoder("CP1252");
    std::vector<SheetRow> rows = SheetRows(document);
    size_t columns = SheetColumnCount(document);
    // The title row of the sheet is the table's name here.
    std::string out = "TABLE\r\n0,1\r\n" + Quoted(encoder, document.title) + "\r\n";
    out += platform::Format("VECTORS\r\n0,%zu\r\n\"\"\r\n", columns);
    out += platform::Format("TUPLES\r\n0,%zu\r\n\"\"\r\n", rows.size() - 1);
    out += "DATA\r\n0,0\r\n\"\"\r\n";
    for (size_t r = 1; r < rows.size(); ++r) {
        out += "-1,0\r\nBOT\r\n";
        for (size_t c = 0; c < columns; ++c) {
            const SheetCell* cell = c < rows[r].size() ? &rows[r][c] : nullptr;
            if (cell && cell->kind == SheetCell::kNumber)
                out += "0," + NumberText(cell->number) + "\r\nV\r\n";
            else
                out += "1,0\r\n" + Quoted(encoder, cell ? cell->text : std::string()) + "\r\n";
        }
    }
    out += "-1,0\r\nEOD\r\n";
    return out;
}

bool WriteDifReport(const ReportDocument& document, const std::string& path, std::string* error) {
    return WriteExportFile(path, DifText(document), error);
}

}  // namespace reportengine
