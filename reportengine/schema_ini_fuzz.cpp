// Fuzz target of schema.ini and the field splitting of its data files. The
// input is the text of a schema.ini, then a NUL byte and data lines. A
// schema that parses has sections with columns, named by letters, digits
// and "_", text widths 1..65535; written out again in the same form it
// parses to the same tables. Each data line splits into one more field
// than it has delimiters outside quotes: joined again with the delimiter
// (quoted as a CSVDelimited file quotes) the fields give the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reportengine/schema_ini.h"

namespace {

using reportengine::SchemaColumn;
using reportengine::SchemaTable;

// Ends the run, naming the line of the check that failed.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "check failed at %s:%d\n", __FILE__, line);
    std::abort();
}

bool SameTables(const std::vector<SchemaTable>& a, const std::vector<SchemaTable>& b) {
    if (a.size() != b.size()) return false;
    for (size_t t = 0; t < a.size(); ++t) {
        const SchemaTable& x = a[t];
        const SchemaTable& y = b[t];
        if (x.fileName != y.fileName || x.columnNameHeader != y.columnNameHeader || x.delimiter != y.delimiter ||
            x.quoted != y.quoted || x.columns.size() != y.columns.size())
            return false;
        for (size_t c = 0; c < x.columns.size(); ++c) {
            if (x.columns[c].name != y.columns[c].name || x.columns[c].type != y.columns[c].type ||
                x.columns[c].width != y.columns[c].width)
                return false;
        }
    }
    return true;
}

// The tables in schema.ini form.
std::string Format(const std::vector<SchemaTable>& tables) {
    std::string text;
    for (const SchemaTable& table : tables) {
        text += "[" + table.fileName + "]\r\n";
        text += std::string("ColNameHeader=") + (table.columnNameHeader ? "True" : "False") + "\r\n";
        if (table.quoted) {
            text += "Format=CSVDelimited\r\n";
        } else if (table.delimiter == '\t') {
            text += "Format=TabDelimited\r\n";
        } else {
            text += std::string("Format=Delimited(") + table.delimiter + ")\r\n";
        }
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const SchemaColumn& column = table.columns[i];
            text += "Col" + std::to_string(i + 1) + "=" + column.name;
            if (column.type == SchemaColumn::kFloat) text += " Float";
            if (column.type == SchemaColumn::kInteger) text += " Integer";
            if (column.type == SchemaColumn::kText) text += " Char Width " + std::to_string(column.width);
            text += "\r\n";
        }
    }
    return text;
}

// One line from fields, as the table's files hold them.
std::string Join(const std::vector<std::string>& fields, const SchemaTable& table) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += table.delimiter;
        if (!table.quoted) {
            line += fields[i];
            continue;
        }
        line += '"';
        for (char c : fields[i]) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

void CheckSplit(const std::string& line, const SchemaTable& table) {
    const std::vector<std::string> fields = reportengine::SplitFields(line, table);
    size_t delimiters = 0;
    bool inQuotes = false;
    for (char c : line) {
        if (table.quoted && c == '"') inQuotes = !inQuotes;
        if (c == table.delimiter && !inQuotes) ++delimiters;
    }
    Check(fields.size() == delimiters + 1);
    if (!table.quoted) Check(Join(fields, table) == line);
    Check(reportengine::SplitFields(Join(fields, table), table) == fields);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string schema = input.substr(0, split);
    const std::string lines = split == std::string::npos ? std::string() : input.substr(split + 1);

    std::vector<SchemaTable> tables;
    std::string error;
    if (!reportengine::ParseSchemaIni(schema, &tables, &error)) {
        Check(!error.empty());
        return 0;
    }
    for (const SchemaTable& table : tables) {
        Check(!table.columns.empty());
        for (const SchemaColumn& column : table.columns) {
            Check(!column.name.empty());
            Check(column.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") ==
                  std::string::npos);
            Check(column.width >= 1 && column.width <= 65535);
        }
    }
    std::vector<SchemaTable> again;
    Check(reportengine::ParseSchemaIni(Format(tables), &again, &error));
    Check(SameTables(tables, again));

    // At most the first few tables and lines, to keep each input quick.
    size_t start = 0;
    for (int n = 0; n < 8 && start <= lines.size(); ++n) {
        const size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (size_t t = 0; t < tables.size() && t < 4; ++t) CheckSplit(line, tables[t]);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}
