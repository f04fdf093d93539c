// The text driver: schema.ini parsing, loading data files into an
// in-memory SQLite database, and running one query there.
#include "reportengine/text_driver.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/text.h"

namespace reportengine {
namespace {

std::string Trim(const std::string& text) { return platform::Trim(text, " \t\r"); }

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
    for (char c : column->name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    std::string type = platform::FoldCase(w[1]);
    if (type == "char" || type == "text" || type == "memo") {
        column->type = SchemaColumn::kText;
        if (w.size() == 4 && platform::EqualsNoCase(w[2], "width")) {
            char* end = nullptr;
            long width = std::strtol(w[3].c_str(), &end, 10);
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

std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Splits one data line into fields.
std::vector<std::string> SplitFields(const std::string& line, const SchemaTable& table) {
    std::vector<std::string> fields;
    std::string field;
    bool inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (table.quoted && c == '"') {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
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
    fields.push_back(field);
    return fields;
}

}  // namespace

bool ParseSchemaIni(const std::string& text, std::vector<SchemaTable>* tables,
                    std::string* error) {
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
            if (t.back() != ']' || t.size() < 3) return fail("bad section header");
            SchemaTable table;
            table.fileName = t.substr(1, t.size() - 2);
            result.push_back(table);
            continue;
        }
        if (result.empty()) return fail("setting outside a section");
        size_t eq = t.find('=');
        if (eq == std::string::npos) return fail("expected Key=Value");
        std::string key = Trim(t.substr(0, eq));
        std::string value = Trim(t.substr(eq + 1));
        SchemaTable& table = result.back();
        if (platform::EqualsNoCase(key, "ColNameHeader")) {
            table.columnNameHeader = platform::EqualsNoCase(value, "True");
        } else if (platform::EqualsNoCase(key, "Format")) {
            if (platform::EqualsNoCase(value, "TabDelimited")) {
                table.delimiter = '\t';
            } else if (platform::EqualsNoCase(value, "CSVDelimited")) {
                table.delimiter = ',';
                table.quoted = true;
            } else if (value.size() == 12 && platform::CompareNoCaseN(value.c_str(), "Delimited(", 10) == 0 &&
                       value[11] == ')') {
                table.delimiter = value[10];
            } else {
                return fail("unknown format \"" + value + "\"");
            }
        } else if (key.size() > 3 && platform::CompareNoCaseN(key.c_str(), "Col", 3) == 0) {
            char* end = nullptr;
            long index = std::strtol(key.c_str() + 3, &end, 10);
            if (*end != 0 || index != static_cast<long>(table.columns.size()) + 1)
                return fail("columns must be numbered Col1, Col2, ... in order");
            SchemaColumn column;
            if (!ParseColumn(value, &column)) return fail("bad column \"" + value + "\"");
            table.columns.push_back(column);
        }
        // Other keys (MaxScanRows, CharacterSet, DateTimeFormat) are kept by
        // the file but mean nothing here.
    }
    for (const SchemaTable& table : result) {
        if (table.columns.empty()) {
            *error = "schema.ini section [" + table.fileName + "] has no columns";
            return false;
        }
    }
    *tables = std::move(result);
    return true;
}

struct TextDriver::Database {
    sqlite3* handle = nullptr;
    ~Database() { sqlite3_close(handle); }
};

TextDriver::TextDriver() = default;
TextDriver::~TextDriver() { delete db; }

bool TextDriver::Open(const std::string& dir, std::string* error) {
    directory = dir;
    std::ifstream in(directory + "/schema.ini", std::ios::binary);
    if (!in) {
        *error = "schema.ini not found in " + directory;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseSchemaIni(text.str(), &tables, error);
}

bool TextDriver::CreateTables(const std::string& sql, std::vector<const SchemaTable*>* used,
                              std::string* error) {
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
    if (!sqlite3_stmt_readonly(statement) || Trim(tail ? tail : "").find_first_not_of(";") != std::string::npos) {
        sqlite3_finalize(statement);
        *error = "the query must be one SELECT statement";
        return nullptr;
    }
    return statement;
}

}  // namespace

bool TextDriver::Prepare(const std::string& sql, std::vector<std::string>* columns,
                         std::string* error) {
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

bool TextDriver::LoadTable(const SchemaTable& table, const std::function<void(long long)>& loaded,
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
    sqlite3_exec(db->handle, "BEGIN", nullptr, nullptr, nullptr);
    bool ok = true;
    std::string line;
    long long number = 0;
    auto fail = [&](const std::string& what) {
        *error = table.fileName + " line " + std::to_string(number) + ": " + what;
        ok = false;
    };
    // Lines are read through a bounded buffer, so one endless line cannot
    // take all memory.
    std::vector<char> buffer(kMaxLineBytes + 2);
    while (ok) {
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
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
        sqlite3_reset(statement);
        for (size_t i = 0; i < fields.size() && ok; ++i) {
            const SchemaColumn& column = table.columns[i];
            std::string value = Trim(fields[i]);
            int slot = static_cast<int>(i) + 1;
            if (column.type == SchemaColumn::kText) {
                std::string text = fields[i].substr(0, column.width);
                sqlite3_bind_text(statement, slot, text.c_str(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            } else if (value.empty()) {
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

bool TextDriver::Run(const std::string& sql,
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
            values[i] = text ? reinterpret_cast<const char*>(text) : "";
        }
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

}  // namespace reportengine
