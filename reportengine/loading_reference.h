// The reference report run for the tests: the text driver as it was when
// it loaded every row of the files a query names into an in-memory SQLite
// table before running the query (refusing more than 5,000,000 rows), and
// the run that turned each result row into texts, read its numbers with
// strtod and grouped rows with a fresh key and label for every row. Plainly
// correct and slow; the differential tests check the streaming engine
// against it on generated data files. It exists only for testing.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "reportengine/report_query.h"
#include "reportengine/schema_ini.h"

namespace reference {

using reportengine::SchemaTable;

constexpr size_t kMaxLineBytes = 64 * 1024;
constexpr long long kMaxRows = 5'000'000;

class LoadingTextDriver {
public:
    LoadingTextDriver();
    ~LoadingTextDriver();
    LoadingTextDriver(const LoadingTextDriver&) = delete;
    LoadingTextDriver& operator=(const LoadingTextDriver&) = delete;

    bool Open(const std::string& directory, std::string* error);
    bool Prepare(const std::string& sql, std::vector<std::string>* columns, std::string* error);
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

// The report run's data side as it was: false with the engine's error code
// and text.
bool ReportQuery(const reportengine::ReportQuery& request, reportengine::ReportDocument* document,
                 int16_t* code, std::string* error);

}  // namespace reference
