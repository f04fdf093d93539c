// schema.ini of a data directory: which text files are tables, and their
// columns. One section per file:
//
//   [qvnstatdata.tab]
//   ColNameHeader=False
//   Format=TabDelimited            TabDelimited | CSVDelimited | Delimited(x)
//   Col1=DATE Char Width 8         types: Char/Text [Width n], Float/Double,
//   Col5=AVGRTT Float                     Integer/Long/Short
//
// Other keys (MaxScanRows, CharacterSet) are accepted and ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reportengine {

struct SchemaColumn {
    enum Type { kText, kFloat, kInteger } type = kText;
    std::string name;
    int width = 255;     // kText: longer values are cut to this many bytes
};

struct SchemaTable {
    std::string fileName;     // the section name
    bool columnNameHeader = false;
    char delimiter = '\t';
    bool quoted = false;      // CSVDelimited: double quotes group a field
    std::vector<SchemaColumn> columns;
};

// Parses the text of schema.ini. Sections that are not well formed make the
// whole file fail, with a message naming the line.
bool ParseSchemaIni(const std::string& text, std::vector<SchemaTable>* tables,
                    std::string* error);

// Reads "<directory>/schema.ini". False (with *error) when it is missing or
// malformed.
bool ReadSchemaIni(const std::string& directory, std::vector<SchemaTable>* tables,
                   std::string* error);

// Splits one data line of the table into its fields (quotes of a
// CSVDelimited file grouping a field and "" standing for one quote).
std::vector<std::string> SplitFields(std::string_view line, const SchemaTable& table);

}  // namespace reportengine
