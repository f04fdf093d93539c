// schema.ini parsing and the field splitting of its data files.
#include "reportengine/schema_ini.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace reportengine {
namespace {

// Turns the text of a schema.ini into a list of tables and cuts data lines into fields by a
// table's settings. ReadSchemaIni loads the file and passes its text to ParseSchemaIni, which goes
// line by line: a section header starts a table, and the settings after it apply to that latest
// table, with column values going through ParseColumn. SplitFields is the later step and needs
// just the delimiter and quoting of a parsed table.
std::string Trim(const std::string& text) { return platform::Trim(text, " \t\r"); }

// Stream extraction skips runs of whitespace, so extra blanks between words never give empty
// words.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::stringstream in(text);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// "Col3=MAPNAME Char Width 255"
bool ParseColumn(const std::string& value, SchemaColumn* column) {
    std::vector<std::string> w = Words(value);
    if (w.size() < 2) return false;
    column->name = w[0];
    // The cast matters: isalnum is undefined for negative values, which bytes above 127 become
    // where char is signed.
    for (char c : column->name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    std::string type = platform::FoldCase(w[1]);
    if (type == "char" || type == "text" || type == "memo") {
        column->type = SchemaColumn::kText;
        // Text takes exactly two or four words; with two, the width keeps its default of 255.
        if (w.size() == 4 && platform::EqualsNoCase(w[2], "width")) {
            char* end = nullptr;
            long width = std::strtol(w[3].c_str(), &end, 10);
            // The check on end refuses "8x". A number too large for long comes back as LONG_MAX
            // and fails the upper limit.
            if (*end != 0 || width < 1 || width > 65535) return false;
            column->width = static_cast<int>(width);
        } else if (w.size() != 2) {
            return false;
        }
        return true;
    }
    if (w.size() != 2) return false;
    if (type == "float" || type == "double" || type == "single" || type == "currency") {
        column->type = SchemaColumn::kFloat;
        return true;
    }
    if (type == "integer" || type == "long" || type == "short" || type == "byte") {
        column->type = SchemaColumn::kInteger;
        return true;
    }
    return false;
}

}  // namespace

// In a quoted table with a comma delimiter, a,"b,""c""",d gives three fields: a, then b,"c", then
// d. An empty line gives one empty field, and an unclosed quote takes the rest of the line into
// its field.
std::vector<std::string> SplitFields(std::string_view line, const SchemaTable& table) {
    std::vector<std::string> fields;
    std::string field;
    bool inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (table.quoted && c == '"') {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                // Steps over the second quote of the pair, which would otherwise close the field.
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == table.delimiter && !inQuotes) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no delimiter after it, so "a," ends with an empty second field.
    fields.push_back(field);
    return fields;
}

bool ParseSchemaIni(const std::string& text, std::vector<SchemaTable>* tables,
                    std::string* error) {
    // Collected locally, so the caller's tables stay untouched when parsing fails.
    std::vector<SchemaTable> result;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        *error = "schema.ini line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            // The size test refuses "[]", which would give a table without a name.
            if (t.back() != ']' || t.size() < 3) return fail("bad section header");
            SchemaTable table;
            table.fileName = t.substr(1, t.size() - 2);
            result.push_back(table);
            continue;
        }
        if (result.empty()) return fail("setting outside a section");
        // Splits at the first "=", so later ones stay in the value.
        size_t eq = t.find('=');
        if (eq == std::string::npos) return fail("expected Key=Value");
        std::string key = Trim(t.substr(0, eq));
        std::string value = Trim(t.substr(eq + 1));
        SchemaTable& table = result.back();
        // Must come before the "Col" prefix test below, which would take this key as a column with
        // a bad number.
        if (platform::EqualsNoCase(key, "ColNameHeader")) {
            table.columnNameHeader = platform::EqualsNoCase(value, "True");
        } else if (platform::EqualsNoCase(key, "Format")) {
            // A later Format line replaces an earlier one, quoting included.
            if (platform::EqualsNoCase(value, "TabDelimited")) {
                table.delimiter = '\t';
                table.quoted = false;
            } else if (platform::EqualsNoCase(value, "CSVDelimited")) {
                table.delimiter = ',';
                table.quoted = true;
            } else if (value.size() == 12 && platform::CompareNoCaseN(value.c_str(), "Delimited(", 10) == 0 &&
                       value[11] == ')') {
                // Twelve characters are the ten of "Delimited(", the delimiter and ")":
                // "Delimited(;)" has ";" at index 10.
                table.delimiter = value[10];
                table.quoted = false;
            } else {
                return fail("unknown format \"" + value + "\"");
            }
        } else if (key.size() > 3 && platform::CompareNoCaseN(key.c_str(), "Col", 3) == 0) {
            char* end = nullptr;
            long index = std::strtol(key.c_str() + 3, &end, 10);
            // With two columns read, the next must be Col3; a gap or a repeated number fails.
            if (*end != 0 || index != static_cast<long>(table.columns.size()) + 1)
                return fail("columns must be numbered Col1, Col2, ... in order");
            SchemaColumn column;
            if (!ParseColumn(value, &column)) return fail("bad column \"" + value + "\"");
            table.columns.push_back(column);
        }
        // Other keys (MaxScanRows, CharacterSet, DateTimeFormat) are kept by
        // the file but mean nothing here.
    }
    // Has to wait until all lines are read, since a section's columns follow its header. A text
    // without sections passes and gives an empty list.
    for (const SchemaTable& table : result) {
        if (table.columns.empty()) {
            *error = "schema.ini section [" + table.fileName + "] has no columns";
            return false;
        }
    }
    *tables = std::move(result);
    return true;
}

bool ReadSchemaIni(const std::string& directory, std::vector<SchemaTable>* tables,
                   std::string* error) {
    std::ifstream in(directory + "/schema.ini", std::ios::binary);
    if (!in) {
        *error = "schema.ini not found in " + directory;
        return false;
    }
    std::stringstream text;
    // An empty file sets the fail state of text here, which does no harm because str() still
    // returns the empty content.
    text << in.rdbuf();
    return ParseSchemaIni(text.str(), tables, error);
}

}  // namespace reportengine
