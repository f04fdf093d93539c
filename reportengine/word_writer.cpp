// Word 97 binary: the FIB at the start of the WordDocument stream, the text
// at 0x400 (8-bit, one piece), one page of character runs (all default),
// pages of paragraph properties (table cells and row ends carry the "in
// table" and table-definition properties), and in the 1Table stream the
// piece table, the stylesheet with "Normal", one font, one section and the
// document properties. Offsets of the 1Table parts go into the FIB.
#include "reportengine/word_writer.h"

#include <cstdint>
#include <vector>

#include "reportengine/code_page.h"
#include "reportengine/compound_file.h"
#include "reportengine/export_file.h"
#include "reportengine/report_layout.h"

namespace reportengine {
namespace {

constexpr uint32_t kTextStart = 0x400;
constexpr size_t kPage = 512;

void Put16(std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}
void Add16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Add32(std::string& s, uint32_t v) {
    Add16(s, v & 0xFFFF);
    Add16(s, v >> 16);
}
void AddUtf16(std::string& s, const std::string& ascii) {
    for (char c : ascii) Add16(s, static_cast<unsigned char>(c));
    Add16(s, 0);
}

enum class ParaKind { kText, kCell, kRowEnd };

struct Para {
    ParaKind kind;
    uint32_t end;   // character position after its mark
};

// The document's text and its paragraphs.
struct Body {
    std::string text;
    std::vector<Para> paras;
    CodePageEncoder encoder{"CP1252"};

    void Add(const std::string& utf8, ParaKind kind) {
        for (char c : encoder.Encode(utf8)) {
            auto byte = static_cast<unsigned char>(c);
            text.push_back(byte < 0x20 && byte != '\t' ? ' ' : c);
        }
        text.push_back(kind == ParaKind::kText ? '\r' : '\x07');
        paras.push_back({kind, static_cast<uint32_t>(text.size())});
    }
};

// A paragraph's properties as stored in a page: the length byte(s), style
// 0, the property modifiers.
std::string Papx(const std::string& sprms) {
    std::string body(2, '\0');  // istd 0
    body += sprms;
    std::string out;
    if (body.size() % 2) {
        out.push_back(static_cast<char>((body.size() + 1) / 2));
    } else {
        out.push_back('\0');
        out.push_back(static_cast<char>(body.size() / 2));
    }
    return out + body;
}

std::string RowEndSprms(const std::vector<int>& edges) {
    std::string s = "\x16\x24\x01\x17\x24\x01";  // in table; row end
    std::string def;
    def.push_back(static_cast<char>(edges.size() - 1));   // cells
    for (int edge : edges) Add16(def, static_cast<unsigned>(static_cast<int16_t>(edge)));
    def += std::string(20 * (edges.size() - 1), '\0');    // cell descriptors
    s += "\x08\xD6";                                      // table definition
    Add16(s, static_cast<unsigned>(def.size() + 1));
    return s + def;
}

// Pages of paragraph properties for `paras`, text starting at file offset
// kTextStart; appends the pages to `stream` (already page-aligned) and
// returns the first file offset of each page's text.
std::vector<uint32_t> PapxPages(const std::vector<Para>& paras, const std::vector<int>& edges, std::string& stream,
                                std::vector<uint32_t>* pageNumbers) {
    const std::string papx[] = {Papx(""), Papx(std::string("\x16\x24\x01", 3)), Papx(RowEndSprms(edges))};
    std::vector<uint32_t> starts;
    size_t next = 0;
    uint32_t fc = kTextStart;
    while (next < paras.size()) {
        std::string page(kPage, '\0');
        // The three property sets at the end of the page, at even offsets.
        size_t top = kPage - 1;
        size_t at[3];
        for (int k = 2; k >= 0; --k) {
            top = (top - papx[k].size()) & ~size_t(1);
            at[k] = top;
            page.replace(top, papx[k].size(), papx[k]);
        }
        size_t count = 0;
        while (next + count < paras.size() && 4 * (count + 2) + 13 * (count + 1) <= top) ++count;
        starts.push_back(fc);
        Put32(page, 0, fc);
        for (size_t i = 0; i < count; ++i) {
            const Para& p = paras[next + i];
            fc = kTextStart + p.end;
            Put32(page, 4 * (i + 1), fc);
            page[4 * (count + 1) + 13 * i] = static_cast<char>(at[static_cast<int>(p.kind)] / 2);
        }
        page[kPage - 1] = static_cast<char>(count);
        pageNumbers->push_back(static_cast<uint32_t>(stream.size() / kPage));
        stream += page;
        next += count;
    }
    return starts;
}

}  // namespace

bool WordFile(const ReportDocument& document, std::string* bytes, std::string* error) {
    const ReportDefinition& definition = document.definition;
    Body body;
    body.Add(document.title, ParaKind::kText);
    body.Add(SummaryText(document), ParaKind::kText);
    if (document.devices.empty()) body.Add("No data for this period.", ParaKind::kText);
    size_t measures = definition.measures.size();
    int labelWidth = 2000;
    int measureWidth = measures ? std::min(1400, (9360 - labelWidth) / static_cast<int>(measures)) : 0;
    std::vector<int> edges = {0, labelWidth};
    for (size_t i = 0; i < measures; ++i) edges.push_back(edges.back() + measureWidth);
    std::vector<std::string> header = {GroupingHeader(definition.group)};
    for (Measure m : definition.measures) header.push_back(MeasureHeader(m));
    for (const DeviceSection& device : document.devices) {
        body.Add("", ParaKind::kText);
        body.Add(device.device, ParaKind::kText);
        for (const std::string& cell : header) body.Add(cell, ParaKind::kCell);
        body.Add("", ParaKind::kRowEnd);
        for (const GroupLine& line : device.lines) {
            body.Add(line.label, ParaKind::kCell);
            for (size_t i = 0; i < measures; ++i) body.Add(FormatMeasure(definition.measures[i], line.values[i]), ParaKind::kCell);
            body.Add("", ParaKind::kRowEnd);
        }
    }
    body.Add("", ParaKind::kText);
    uint32_t ccpText = static_cast<uint32_t>(body.text.size());

    // WordDocument: FIB, text, character page, paragraph pages.
    std::string wd(kTextStart, '\0');
    wd += body.text;
    wd.resize((wd.size() + kPage - 1) / kPage * kPage, '\0');
    uint32_t fcMac = kTextStart + ccpText;
    std::string chpx(kPage, '\0');
    Put32(chpx, 0, kTextStart);
    Put32(chpx, 4, fcMac);
    chpx[kPage - 1] = 1;
    uint32_t chpxPage = static_cast<uint32_t>(wd.size() / kPage);
    wd += chpx;
    std::vector<uint32_t> papxPageNumbers;
    std::vector<uint32_t> papxStarts = PapxPages(body.paras, edges, wd, &papxPageNumbers);
    // Some readers take the WordDocument stream only from ordinary sectors,
    // which a compound file uses from 4096 bytes on: a short document is
    // padded (the FIB gives every offset, so the padding is never read).
    if (wd.size() < 4096) wd.resize(4096, '\0');

    // 1Table.
    std::string table;
    struct Part {
        int index;
        uint32_t fc, lcb;
    };
    std::vector<Part> parts;
    auto begin = [&] { return static_cast<uint32_t>(table.size()); };
    auto done = [&](int index, uint32_t start) { parts.push_back({index, start, begin() - start}); };
    uint32_t start = begin();
    Add16(table, 18);                                        // stylesheet header
    for (unsigned v : {1u, 10u, 1u, 0x5Bu, 0x0Fu, 0u, 0u, 0u, 0u}) Add16(table, v);
    Add16(table, 32);                                        // style "Normal"
    for (unsigned v : {0u, 0xFFF1u, 2u, 32u, 0u}) Add16(table, v);
    Add16(table, 6);
    AddUtf16(table, "Normal");
    for (unsigned v : {2u, 0u, 0u}) Add16(table, v);          // paragraph group: style 0; character group: empty
    done(0, start);
    parts.push_back({1, parts.back().fc, parts.back().lcb});
    start = begin();
    for (uint32_t v : {0u, ccpText}) Add32(table, v);        // one section
    Add16(table, 0);
    Add32(table, 0xFFFFFFFF);
    Add16(table, 0);
    Add32(table, 0);
    done(6, start);
    start = begin();
    for (uint32_t v : {kTextStart, fcMac, chpxPage}) Add32(table, v);
    done(12, start);
    start = begin();
    for (uint32_t fc : papxStarts) Add32(table, fc);
    Add32(table, fcMac);
    for (uint32_t pn : papxPageNumbers) Add32(table, pn);
    done(13, start);
    start = begin();
    Add16(table, 1);                                         // one font: Arial
    Add16(table, 0);
    std::string font;
    font.push_back(0x16);
    Add16(font, 400);
    font.push_back(0);
    font.push_back(0);
    font += std::string(34, '\0');
    AddUtf16(font, "Arial");
    table.push_back(static_cast<char>(font.size()));
    table += font;
    done(15, start);
    start = begin();
    table += std::string(500, '\0');                         // document properties: defaults
    done(31, start);
    start = begin();
    table.push_back(0x02);                                   // piece table: one 8-bit piece
    Add32(table, 4 * 2 + 8);
    Add32(table, 0);
    Add32(table, ccpText);
    Add16(table, 0);
    Add32(table, (kTextStart * 2) | 0x40000000u);
    Add16(table, 0);
    done(33, start);

    // The FIB.
    Put16(wd, 0x00, 0xA5EC);
    Put16(wd, 0x02, 0x00C1);
    Put16(wd, 0x06, 0x0409);
    Put16(wd, 0x0A, 0x1200);  // tables in "1Table"; extended characters
    Put16(wd, 0x0C, 0x00BF);
    Put32(wd, 0x18, kTextStart);
    Put32(wd, 0x1C, fcMac);
    Put16(wd, 0x20, 14);
    Put16(wd, 0x3E, 22);
    Put32(wd, 0x40, static_cast<uint32_t>(wd.size()));
    Put32(wd, 0x4C, ccpText);
    Put16(wd, 0x98, 0x5D);
    for (const Part& part : parts) {
        Put32(wd, 0x9A + 8 * part.index, part.fc);
        Put32(wd, 0x9A + 8 * part.index + 4, part.lcb);
    }
    Put16(wd, 0x382, 0);
    return CompoundFileBytes({{"WordDocument", wd}, {"1Table", table}}, bytes, error);
}

bool WriteWordReport(const ReportDocument& document, const std::string& path, std::string* error) {
    std::string bytes;
    if (!WordFile(document, &bytes, error)) return false;
    return WriteExportFile(path, bytes, error);
}

}  // namespace reportengine
