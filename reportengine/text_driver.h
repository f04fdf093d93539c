// The text driver: tab-separated (or comma-separated) data files of one
// data directory, described by that directory's "schema.ini", seen as SQL
// tables. A query is run by loading every file it names into an in-memory
// SQLite database (one table per file, named exactly like the file) and
// running the query text there as one read-only SQL statement.
//
// schema.ini holds one section per file:
//
//   [qvnstatdata.tab]
//   ColNameHeader=False
//   Format=TabDelimited            TabDelimited | CSVDelimited | Delimited(x)
//   Col1=DATE Char Width 8         types: Char/Text [Width n], Float/Double,
//   Col5=AVGRTT Float                     Integer/Long/Short
//
// Other keys (MaxScanRows, CharacterSet) are accepted and ignored.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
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

// The limits that keep a broken or hostile data file from exhausting the
// machine: longer lines and more rows are refused with an error.
constexpr size_t kMaxLineBytes = 64 * 1024;
constexpr long long kMaxRows = 5'000'000;

class TextDriver {
public:
    TextDriver();
    ~TextDriver();
    TextDriver(const TextDriver&) = delete;
    TextDriver& operator=(const TextDriver&) = delete;

    // Reads "<directory>/schema.ini". False (with *error) when it is missing
    // or malformed.
    bool Open(const std::string& directory, std::string* error);

    // Checks a query against the tables' columns without loading data:
    // true with the result's column names, or false with SQLite's message.
    bool Prepare(const std::string& sql, std::vector<std::string>* columns, std::string* error);

    // Loads the files the query names and runs it. `row` receives each
    // result row as texts (NULL as an empty text) and returns false to stop.
    // `loaded` is told the rows loaded so far now and then; `cancel` is
    // polled and stops the run with the error "cancelled". False with
    // *error on any failure (bad data file, refused query, limits).
    bool Run(const std::string& sql, const std::function<bool(const std::vector<std::string>&)>& row,
             const std::function<void(long long)>& loaded, const std::atomic<bool>* cancel,
             std::string* error);

private:
    struct Database;
    bool CreateTables(const std::string& sql, std::vector<const SchemaTable*>* used,
                      std::string* error);
    bool LoadTable(const SchemaTable& table, const std::function<void(long long)>& loaded,
                   const std::atomic<bool>* cancel, long long* total, std::string* error);

    std::string directory;
    std::vector<SchemaTable> tables;
    Database* db = nullptr;
};

}  // namespace reportengine
