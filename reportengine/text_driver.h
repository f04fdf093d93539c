// The text driver: tab-separated (or comma-separated) data files of one
// data directory, described by that directory's "schema.ini"
// (schema_ini.h), seen as SQL tables. Every file a query names becomes a
// table of exactly that name in an in-memory SQLite database, a virtual
// table that reads the file while the query runs (text_table.h), and the
// query text runs there as one read-only SQL statement. Nothing limits the
// number of rows: memory stays flat however long the file is.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reportengine/schema_ini.h"
#include "reportengine/text_table.h"

namespace reportengine {

// One result row of a running query; valid during the row callback only.
class ResultRow {
public:
    explicit ResultRow(sqlite3_stmt* statement) : statement(statement) {}
    int Count() const { return sqlite3_data_count(statement); }
    // The value as text (SQLite's text of a number, NULL as empty).
    std::string_view Text(int column) const;
    // The value as strtod reads its text: numbers without the detour
    // through text where that gives the same double.
    double Number(int column) const;

private:
    sqlite3_stmt* statement;
};

class TextDriver {
public:
    TextDriver();
    ~TextDriver();
    TextDriver(const TextDriver&) = delete;
    TextDriver& operator=(const TextDriver&) = delete;

    // Reads "<directory>/schema.ini". False (with *error) when it is missing
    // or malformed.
    bool Open(const std::string& directory, std::string* error);

    // Checks a query against the tables' columns without reading data:
    // true with the result's column names, or false with SQLite's message.
    bool Prepare(const std::string& sql, std::vector<std::string>* columns, std::string* error);

    // Runs the query, reading the files it names as it goes. `row` receives
    // each result row and returns false to stop. `loaded` is told the data
    // rows read so far now and then; `cancel` is polled and stops the run
    // with the error "cancelled". False with *error on any failure (bad
    // data file, refused query).
    bool RunRows(const std::string& sql, const std::function<bool(const ResultRow&)>& row,
                 const std::function<void(long long)>& loaded, const std::atomic<bool>* cancel,
                 std::string* error);

    // The same with each row as texts (NULL as an empty text).
    bool Run(const std::string& sql, const std::function<bool(const std::vector<std::string>&)>& row,
             const std::function<void(long long)>& loaded, const std::atomic<bool>* cancel,
             std::string* error);

private:
    bool CreateTables(const std::string& sql, std::string* error);

    std::string directory;
    std::vector<SchemaTable> tables;
    ScanProgress progress;
    sqlite3* db = nullptr;
};

}  // namespace reportengine
