// The reference report run: the loading text driver and the row-by-row
// summary as they were. Only for the tests.
#include "reportengine/loading_reference.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include "platform/text.h"
#include "reportengine/engine.h"
#include "reportengine/selection_formula.h"
#include "reportengine/text_table.h"

namespace reference {

using namespace reportengine;

namespace {

// Runs a report query over text data files by copying them into an in-memory SQLite database and
// grouping the result rows by device and key. ReportQuery drives it: Open reads the table
// descriptions, Prepare gets the column names from empty tables so that the formula can be bound,
// and Run fills the tables and hands each result row to a callback. The callback drops rows the
// formula rejects and passes the rest to Builder, whose Finish makes the document. Open has to
// come first, since Prepare and Run both work from the tables it read.
std::string Trim(const std::string& text) { return platform::Trim(text, " \t\r"); }

}  // namespace

bool LoadingTextDriver::Open(const std::string& dir, std::string* error) {
    directory = dir;
    return ReadSchemaIni(directory, &tables, error);
}

struct LoadingTextDriver::Database {
    sqlite3* handle = nullptr;
    // sqlite3_close takes null without harm, but it refuses to close while a statement is still
    // open, so each prepared statement has to be finalized before this runs.
    ~Database() { sqlite3_close(handle); }
};

LoadingTextDriver::LoadingTextDriver() = default;
LoadingTextDriver::~LoadingTextDriver() { delete db; }

bool LoadingTextDriver::CreateTables(const std::string& sql, std::vector<const SchemaTable*>* used,
                                     std::string* error) {
    // A fresh database for each call: ReportQuery calls Prepare and then Run on one driver, and a
    // second CREATE TABLE of the same name would fail in a database kept from the first.
    delete db;
    db = new Database;
    if (sqlite3_open_v2(":memory:", &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        *error = "cannot open the in-memory database";
        return false;
    }
    used->clear();
    for (const SchemaTable& table : tables) {
        // A file is part of the query when the query names it.
        if (platform::FindNoCase(sql, table.fileName) == std::string::npos) continue;
        // SQLite compares table names without case, so two descriptions of one file would clash at
        // CREATE TABLE. The first one wins.
        bool duplicate = false;
        for (const SchemaTable* u : *used)
            if (platform::EqualsNoCase(u->fileName, table.fileName)) duplicate = true;
        if (duplicate) continue;
        std::string create = "CREATE TABLE " + QuoteIdentifier(table.fileName) + " (";
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const SchemaColumn& c = table.columns[i];
            if (i) create += ", ";
            create += QuoteIdentifier(c.name);
            create += c.type == SchemaColumn::kText    ? " TEXT"
                      : c.type == SchemaColumn::kFloat ? " REAL"
                                                       : " INTEGER";
        }
        create += ")";
        char* message = nullptr;
        if (sqlite3_exec(db->handle, create.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            *error = message ? message : "cannot create a table";
            sqlite3_free(message);
            return false;
        }
        used->push_back(&table);
    }
    return true;
}

namespace {

// One statement, read-only; anything else is refused.
sqlite3_stmt* PrepareSelect(sqlite3* db, const std::string& sql, std::string* error) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail) !=
        SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return nullptr;
    }
    if (!statement) {
        *error = "the query is empty";
        return nullptr;
    }
    // tail starts just behind the first statement. "SELECT 1;;" leaves ";" and passes; "SELECT 1;
    // SELECT 2" leaves the second statement and is refused, as is a statement that writes to the
    // database.
    if (!sqlite3_stmt_readonly(statement) || Trim(tail ? tail : "").find_first_not_of(";") != std::string::npos) {
        sqlite3_finalize(statement);
        *error = "the query must be one SELECT statement";
        return nullptr;
    }
    return statement;
}

}  // namespace

bool LoadingTextDriver::Prepare(const std::string& sql, std::vector<std::string>* columns,
                                std::string* error) {
    // The tables stay empty here: SQLite needs only their columns to compile the query and name
    // its results, so no data file is read and a missing one shows up only in Run.
    std::vector<const SchemaTable*> used;
    if (!CreateTables(sql, &used, error)) return false;
    sqlite3_stmt* statement = PrepareSelect(db->handle, sql, error);
    if (!statement) return false;
    columns->clear();
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
        columns->push_back(sqlite3_column_name(statement, i));
    sqlite3_finalize(statement);
    return true;
}

bool LoadingTextDriver::LoadTable(const SchemaTable& table, const std::function<void(long long)>& loaded,
                                  const std::atomic<bool>* cancel, long long* total,
                                  std::string* error) {
    std::string path = directory + "/" + table.fileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read data file " + table.fileName;
        return false;
    }
    std::string insert = "INSERT INTO " + QuoteIdentifier(table.fileName) + " VALUES (";
    for (size_t i = 0; i < table.columns.size(); ++i) insert += i ? ",?" : "?";
    insert += ")";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db->handle, insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db->handle);
        return false;
    }
    // One transaction around the whole file saves a commit for each row and lets a failed load be
    // rolled back as a whole.
    sqlite3_exec(db->handle, "BEGIN", nullptr, nullptr, nullptr);
    bool ok = true;
    std::string line;
    long long number = 0;
    // Takes the line number by reference, so the message names the line being read. The variables
    // called number in the field loop hide it there but do not change what fail prints.
    auto fail = [&](const std::string& what) {
        *error = table.fileName + " line " + std::to_string(number) + ": " + what;
        ok = false;
    };
    // Lines are read through a bounded buffer, so one endless line cannot
    // take all memory.
    std::vector<char> buffer(kMaxLineBytes + 2);
    while (ok) {
        // getline keeps one byte for the closing NUL, which leaves 65,537: a line of 65,536 bytes
        // and its carriage return.
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // A last line without a line feed sets eof but has characters counted, so it is still
        // processed. A read that meets the end and takes nothing stops the loop.
        if (in.bad() || (in.eof() && in.gcount() == 0)) break;
        ++number;
        if (in.fail() && !in.eof()) {
            fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
            break;
        }
        line.assign(buffer.data());
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 && table.columnNameHeader) continue;
        if (line.empty()) continue;
        // total runs on over all the files of one query, so the limit is for their sum, not for
        // each file.
        if (++*total > kMaxRows) {
            fail("more than " + std::to_string(kMaxRows) + " rows");
            break;
        }
        std::vector<std::string> fields = SplitFields(line, table);
        if (fields.size() != table.columns.size()) {
            fail(std::to_string(fields.size()) + " fields, expected " +
                 std::to_string(table.columns.size()));
            break;
        }
        // A statement that has been stepped must be reset before it takes new values. Old bindings
        // need no clearing, since a row that gets as far as the insert has bound each slot anew.
        sqlite3_reset(statement);
        for (size_t i = 0; i < fields.size() && ok; ++i) {
            const SchemaColumn& column = table.columns[i];
            std::string value = Trim(fields[i]);
            int slot = static_cast<int>(i) + 1;
            // Text keeps its blanks and is cut to the column width; the trimmed value serves only
            // for numbers.
            if (column.type == SchemaColumn::kText) {
                std::string text = fields[i].substr(0, column.width);
                // SQLITE_TRANSIENT makes SQLite copy the text, which is gone before the statement
                // is stepped.
                sqlite3_bind_text(statement, slot, text.c_str(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            } else if (value.empty()) {
                // A blank number is NULL and not 0, so AVG, MIN and COUNT of the column leave it
                // out.
                sqlite3_bind_null(statement, slot);
            } else {
                char* end = nullptr;
                errno = 0;
                if (column.type == SchemaColumn::kFloat) {
                    double number = std::strtod(value.c_str(), &end);
                    if (*end != 0 || errno == ERANGE) {
                        fail(column.name + " is not a number: \"" + value + "\"");
                        break;
                    }
                    sqlite3_bind_double(statement, slot, number);
                } else {
                    // Base 10 keeps a leading zero from meaning octal: "010" is 10. Conversion of
                    // "3.5" stops at the point, so end is not at the NUL and the row is refused.
                    long long number = std::strtoll(value.c_str(), &end, 10);
                    if (*end != 0 || errno == ERANGE) {
                        fail(column.name + " is not a whole number: \"" + value + "\"");
                        break;
                    }
                    sqlite3_bind_int64(statement, slot, number);
                }
            }
        }
        if (!ok) break;
        if (sqlite3_step(statement) != SQLITE_DONE) {
            fail(sqlite3_errmsg(db->handle));
            break;
        }
        // Looked at once in 4,096 lines to keep the cost low. The header and empty lines never get
        // here, so a multiple that falls on one of them passes without a check.
        if (number % 4096 == 0) {
            if (cancel && cancel->load()) {
                *error = "cancelled";
                ok = false;
                break;
            }
            if (loaded) loaded(*total);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db->handle, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    if (ok && loaded) loaded(*total);
    return ok;
}

bool LoadingTextDriver::Run(const std::string& sql,
                            const std::function<bool(const std::vector<std::string>&)>& row,
                            const std::function<void(long long)>& loaded,
                            const std::atomic<bool>* cancel, std::string* error) {
    std::vector<const SchemaTable*> used;
    if (!CreateTables(sql, &used, error)) return false;
    long long total = 0;
    for (const SchemaTable* table : used)
        if (!LoadTable(*table, loaded, cancel, &total, error)) return false;
    sqlite3_stmt* statement = PrepareSelect(db->handle, sql, error);
    if (!statement) return false;
    int count = sqlite3_column_count(statement);
    std::vector<std::string> values(count);
    int rc;
    long long steps = 0;
    bool ok = true;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            // NULL becomes an empty text. The vector is reused for the next row, so a callback
            // that needs the values later has to copy them.
            values[i] = text ? reinterpret_cast<const char*>(text) : "";
        }
        // A callback that returns false ends the run without an error: rc is still SQLITE_ROW,
        // which the test after the loop lets pass.
        if (!row(values)) break;
        if (++steps % 4096 == 0 && cancel && cancel->load()) {
            *error = "cancelled";
            ok = false;
            break;
        }
    }
    if (ok && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db->handle);
        ok = false;
    }
    sqlite3_finalize(statement);
    return ok;
}

namespace {

constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

// The group key and its label for one row.
void KeyOf(Grouping group, const StatRow& row, std::string* key, std::string* label) {
    // Weekday, month and hour keys are texts that sort in calendar order, with unknown values
    // last: "9" comes after Saturday's "6", "99" after month "12" and hour "23".
    switch (group) {
    case Grouping::kDay:
        *key = row.date;
        *label = NumericDateText(row.date);
        return;
    case Grouping::kWeekday: {
        int day = WeekdayOf(row.date);
        *key = day < 0 ? "9" : std::to_string(day);
        *label = day < 0 ? "?" : kWeekdays[day];
        return;
    }
    case Grouping::kMonth: {
        // The month sits at offset 4 of the date: "20011105" gives 11, so key "11" and label
        // November. A date shorter than six characters counts as month 0 and so as unknown.
        int month = row.date.size() >= 6 ? platform::AtoLN(row.date.c_str() + 4, 2) : 0;
        bool valid = month >= 1 && month <= 12;
        *key = valid ? platform::Format("%02d", month) : "99";
        *label = valid ? kMonths[month - 1] : "?";
        return;
    }
    case Grouping::kHour: {
        // TIME is HHMM, or HHMMSS when it has more than four digits.
        int32_t value = platform::AtoL(row.time);
        // The length of the text decides, because leading zeros are lost in the number: "0930" is
        // 930 / 100 = 9, "093015" is 93015 / 10000 = 9.
        int hour = row.time.size() > 4 ? value / 10000 : value / 100;
        if (hour < 0 || hour > 23) hour = 99;
        *key = platform::Format("%02d", hour);
        *label = hour == 99 ? "?" : platform::Format("%02d:00", hour);
        return;
    }
    }
}

struct Device {
    struct Group {
        std::string label;
        MeasureAccumulator sums;
    };
    std::vector<std::string> order;   // keys in first-seen order
    std::map<std::string, Group> groups;
};

// The summary as it was built: a new key and label for every row, the
// device and group looked up by name each time.
struct Builder {
    ReportDocument document;
    std::vector<std::string> deviceOrder;
    std::map<std::string, std::unique_ptr<Device>> devices;

    void Add(const StatRow& row) {
        auto [it, inserted] = devices.try_emplace(row.device);
        if (inserted) {
            it->second = std::make_unique<Device>();
            deviceOrder.push_back(row.device);
        }
        Device& device = *it->second;
        std::string key, label;
        KeyOf(document.definition.group, row, &key, &label);
        auto [g, newKey] = device.groups.try_emplace(key);
        if (newKey) {
            g->second.label = label;
            device.order.push_back(key);
        }
        g->second.sums.Add(row);
        ++document.rowCount;
    }

    ReportDocument Finish() {
        const ReportDefinition& definition = document.definition;
        for (const std::string& name : deviceOrder) {
            Device& device = *devices[name];
            DeviceSection section;
            section.device = name;
            std::vector<std::string> keys = device.order;
            // Days stay in the order the query gave them. The other keys have one width within
            // their kind, so sorting them as text puts them in calendar order.
            if (definition.group != Grouping::kDay) std::sort(keys.begin(), keys.end());
            for (const std::string& key : keys) {
                const Device::Group& group = device.groups[key];
                GroupLine line;
                line.key = key;
                line.label = group.label;
                for (Measure m : definition.measures) line.values.push_back(group.sums.Value(m));
                for (Measure m : definition.chartMeasures)
                    line.chartValues.push_back(group.sums.Value(m));
                section.lines.push_back(std::move(line));
            }
            document.devices.push_back(std::move(section));
        }
        devices.clear();
        deviceOrder.clear();
        return std::move(document);
    }
};

int ColumnIndex(const std::vector<std::string>& columns, const char* name) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (platform::EqualsNoCase(columns[i], name)) return static_cast<int>(i);
    return -1;
}

}  // namespace

bool ReportQuery(const reportengine::ReportQuery& config, ReportDocument* result, int16_t* code,
                 std::string* error) {
    auto fail = [&](int16_t value, const std::string& text) {
        *code = value;
        *error = text;
        return false;
    };
    LoadingTextDriver driver;
    if (!driver.Open(config.dataDirectory, error)) return fail(kErrorDataSource, *error);
    std::vector<std::string> columns;
    if (!driver.Prepare(config.query, &columns, error)) return fail(kErrorQuery, *error);
    SelectionFormula formula;
    // Bind needs the parsed formula and the query's column names, which is why Prepare runs first;
    // Matches is later given the values in that same column order.
    if (!formula.Parse(config.formula, error) || !formula.Bind(columns, error)) return fail(kErrorFormula, *error);
    int device = ColumnIndex(columns, "DEVICE");
    // DEVICE is the one column a report cannot do without. The others may be missing: their index
    // stays -1 and the helpers below give an empty text or 0.
    if (device < 0) return fail(kErrorQuery, "The query gives no DEVICE column.");
    int date = ColumnIndex(columns, "DATE"), time = ColumnIndex(columns, "TIME"),
        map = ColumnIndex(columns, "MAPNAME"), avg = ColumnIndex(columns, "AVGRTT"),
        max = ColumnIndex(columns, "MAXRTT"), min = ColumnIndex(columns, "MINRTT"),
        missed = ColumnIndex(columns, "MISSED");
    auto text = [](const std::vector<std::string>& v, int i) { return i < 0 ? std::string() : v[i]; };
    auto number = [](const std::vector<std::string>& v, int i) {
        return i < 0 ? 0.0 : std::strtod(v[i].c_str(), nullptr);
    };
    Builder builder;
    builder.document.definition = config.definition;
    builder.document.title = config.title.empty() ? config.definition.title : config.title;
    bool ok = driver.Run(
        config.query,
        [&](const std::vector<std::string>& values) {
            // True goes on to the next row; false would end the whole run.
            if (!formula.Matches(values)) return true;
            builder.Add({text(values, date), text(values, time), text(values, map), values[device],
                         number(values, avg), number(values, max), number(values, min),
                         number(values, missed)});
            return true;
        },
        nullptr, nullptr, error);
    // *result is written only after a complete run, so a failure leaves it as it was.
    if (!ok) return fail(kErrorDataFile, *error);
    *result = builder.Finish();
    return true;
}

}  // namespace reference
