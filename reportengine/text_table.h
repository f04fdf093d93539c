// The data files of schema.ini as SQLite virtual tables. A query reads its
// files line by line while it runs, so a data file of any length is never
// held in memory: what a query keeps (a sort, a grouping) is SQLite's, which
// spills to temporary files.
//
// Every line is checked as it is read, and a bad line stops the query with
// an error naming the file and the line: a line with a different number of
// fields, text in a number column, a number out of range, a line longer than
// kMaxLineBytes. Empty lines are skipped; a line ending in CR LF loses the
// CR; a line is cut at a NUL byte. Empty number fields are NULL; number
// fields may have blanks around them; text is cut to its column's width.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reportengine/schema_ini.h"

namespace reportengine {

// Longer lines are refused, so one endless line cannot take all memory.
constexpr size_t kMaxLineBytes = 64 * 1024;

// What the scans of one query share: the data rows read so far (told to
// `loaded` every 4096 lines and at the end of each file) and the flag that
// stops the query with the error "cancelled".
struct ScanProgress {
    std::function<void(long long)> loaded;
    const std::atomic<bool>* cancel = nullptr;
    long long rowsRead = 0;
};

// Registers the module "qvn_text" with `db`. A table made with
//   CREATE VIRTUAL TABLE "<file name>" USING qvn_text(<n>)
// reads the file of tables[n], relative to `directory`. `tables` and
// `progress` must outlive the connection.
bool RegisterTextTables(sqlite3* db, const std::string& directory,
                        const std::vector<SchemaTable>* tables, ScanProgress* progress,
                        std::string* error);

// A number field read exactly as strtod reads it; false when the field is
// not a number as a whole or is out of range.
bool ParseFloatField(std::string_view text, double* value);
// A whole number field read as strtoll reads it; false when the field is
// not a whole number or is out of range.
bool ParseIntegerField(std::string_view text, long long* value);

// `name` as an SQL identifier: in double quotes, a quote in it doubled.
std::string QuoteIdentifier(const std::string& name);

}  // namespace reportengine
