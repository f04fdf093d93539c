// The text driver: the in-memory database with one virtual table per data
// file a query names, and running one read-only query there.
#include "reportengine/text_driver.h"

#include <cmath>
#include <cstdlib>

#include "platform/text.h"

namespace reportengine {
namespace {

// One statement, read-only; anything else is refused.
sqlite3_stmt* PrepareSelect(sqlite3* db, const std::string& sql, std::string* error) {
    // The text is compiled up to the end of its first statement, and `tail` is left pointing at
    // whatever follows it. The rest is not compiled, so it has to be looked at separately below.
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail) !=
        SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return nullptr;
    }
    // SQLite reports success with a null statement when the text holds nothing to run, such as an
    // empty string or a lone comment.
    if (!statement) {
        *error = "the query is empty";
        return nullptr;
    }
    // Extra semicolons after the statement are accepted: "SELECT 1;;" leaves ";" as the tail and
    // passes, while "SELECT 1; DELETE ..." leaves more than semicolons and is refused.
    if (!sqlite3_stmt_readonly(statement) ||
        platform::Trim(tail ? tail : "", " \t\r").find_first_not_of(";") != std::string::npos) {
        sqlite3_finalize(statement);
        *error = "the query must be one SELECT statement";
        return nullptr;
    }
    // The caller owns the statement and must finalize it before the connection is closed, because
    // sqlite3_close refuses a connection that still has statements.
    return statement;
}

// True when `value` is the double nearest to a decimal of at most 15
// significant digits with at most 4 after the point. SQLite writes such a
// value as that decimal (15 digits), and strtod reads it back as `value`:
// the text detour can then be skipped.
bool ShortDecimal(double value) {
    // Below 1e11 there are at most 11 digits before the point, which with 4 after it makes 15. The
    // negated comparison also turns away NaN.
    if (!(std::fabs(value) < 1e11)) return false;
    double scale = 1;
    for (int places = 0; places <= 4; ++places, scale *= 10) {
        double scaled = value * scale;
        // For 12.5, scale 1 fails because 12.5 is not whole; scale 10 gives 125, and 125 / 10 is
        // 12.5 again, so the answer is true. Dividing back is needed because the multiplication
        // may itself round to a whole number.
        if (scaled == std::nearbyint(scaled) && scaled / scale == value) return true;
    }
    return false;
}

}  // namespace

// The view points into memory SQLite owns, so a caller that keeps the text past the row must copy
// it.
std::string_view ResultRow::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

double ResultRow::Number(int column) const {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return 0;
    // Both this conversion and strtod round to the nearest double, so large integers come out the
    // same either way.
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        double value = sqlite3_column_double(statement, column);
        if (ShortDecimal(value)) return value;
        // A value such as 1.0 / 3 gets here and takes the text path, so the caller receives the
        // number its printed digits stand for.
        break;
    }
    default: break;
    }
    // Text that does not start with a number yields 0, as NULL does.
    std::string text(Text(column));
    return std::strtod(text.c_str(), nullptr);
}

TextDriver::TextDriver() = default;
// The connection is closed before the members are destroyed, which matters because its module
// holds pointers to `tables` and `progress`. Closing a null handle does nothing.
TextDriver::~TextDriver() { sqlite3_close(db); }

bool TextDriver::Open(const std::string& dir, std::string* error) {
    directory = dir;
    return ReadSchemaIni(directory, &tables, error);
}

// Builds a fresh database for each query, so tables of an earlier query cannot be seen by the next
// one.
bool TextDriver::CreateTables(const std::string& sql, std::string* error) {
    sqlite3_close(db);
    db = nullptr;
    // The connection is used by one thread at a time.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = "cannot open the in-memory database";
        return false;
    }
    // The module keeps the addresses of these members for as long as the connection lives.
    if (!RegisterTextTables(db, directory, &tables, &progress, error)) return false;
    std::vector<const SchemaTable*> used;
    for (size_t i = 0; i < tables.size(); ++i) {
        const SchemaTable& table = tables[i];
        // A file is part of the query when the query names it.
        if (platform::FindNoCase(sql, table.fileName) == std::string::npos) continue;
        bool duplicate = false;
        for (const SchemaTable* u : used)
            if (platform::EqualsNoCase(u->fileName, table.fileName)) duplicate = true;
        // SQLite compares table names without case, so a second section with the same name would
        // make its CREATE fail. The first section wins.
        if (duplicate) continue;
        // The argument is the section's position in `tables`, which Connect looks up: the first
        // section becomes USING qvn_text(0).
        std::string create = "CREATE VIRTUAL TABLE " + QuoteIdentifier(table.fileName) + " USING qvn_text(" +
                             std::to_string(i) + ")";
        char* message = nullptr;
        if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            *error = message ? message : "cannot create a table";
            sqlite3_free(message);
            return false;
        }
        used.push_back(&table);
    }
    return true;
}

bool TextDriver::Prepare(const std::string& sql, std::vector<std::string>* columns, std::string* error) {
    if (!CreateTables(sql, error)) return false;
    sqlite3_stmt* statement = PrepareSelect(db, sql, error);
    if (!statement) return false;
    // The caller's list is left untouched when the query is refused.
    columns->clear();
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
        columns->push_back(sqlite3_column_name(statement, i));
    sqlite3_finalize(statement);
    return true;
}

bool TextDriver::RunRows(const std::string& sql, const std::function<bool(const ResultRow&)>& row,
                         const std::function<void(long long)>& loaded, const std::atomic<bool>* cancel,
                         std::string* error) {
    if (!CreateTables(sql, error)) return false;
    // Assigned in place, since the module already points at this object. The row count starts
    // again from 0 with each run.
    progress = ScanProgress{loaded, cancel, 0};
    sqlite3_stmt* statement = PrepareSelect(db, sql, error);
    if (!statement) return false;
    ResultRow result(statement);
    int rc;
    long long steps = 0;
    bool ok = true;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Stopping here leaves `rc` at SQLITE_ROW, which the check after the loop counts as
        // success.
        if (!row(result)) break;
        // Advance polls `cancel` while a file is read; this poll covers the rows that come out
        // after reading is over, as with a sorted result.
        if (++steps % 4096 == 0 && cancel && cancel->load()) {
            *error = "cancelled";
            ok = false;
            break;
        }
    }
    // A bad line or a cancel seen by the table module arrives here as a failed step, with the
    // module's own text as the message. It is copied before the statement is finalized.
    if (ok && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        ok = false;
    }
    sqlite3_finalize(statement);
    return ok;
}

bool TextDriver::Run(const std::string& sql, const std::function<bool(const std::vector<std::string>&)>& row,
                     const std::function<void(long long)>& loaded, const std::atomic<bool>* cancel,
                     std::string* error) {
    std::vector<std::string> values;
    return RunRows(
        sql,
        [&](const ResultRow& result) {
            // One vector serves all rows, so a callback that wants to keep a row has to copy it.
            values.resize(static_cast<size_t>(result.Count()));
            for (size_t i = 0; i < values.size(); ++i) values[i] = result.Text(static_cast<int>(i));
            return row(values);
        },
        loaded, cancel, error);
}

}  // namespace reportengine
