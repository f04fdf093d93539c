// The virtual table module over the text data files: a buffered line
// reader, the checks of each line, and the cursor SQLite walks.
#include "reportengine/text_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace reportengine {
namespace {

// Returns a part of the caller's text, so the result lives no longer than that text does. Text of
// nothing but blanks gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Reads a file a line at a time through one buffer. A line is the text
// before a line feed (or the end of the file); lines longer than
// kMaxLineBytes + 1 bytes (room for the CR of a CR LF) are reported as too
// long.
class LineReader {
public:
    // Closing here is what releases the file when Filter starts a scan again or the cursor is
    // deleted, since the cursor owns the reader.
    ~LineReader() {
        if (fd >= 0) close(fd);
    }
    bool Open(const std::string& path) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // A hint for read-ahead; the reader works the same if the system ignores it.
        if (fd >= 0) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return fd >= 0;
    }
    enum Result { kLine, kEnd, kTooLong, kReadError };
    // The returned view points into the buffer and holds until the next call, which may move the
    // bytes or read over them. After kTooLong or kReadError the position has not moved past the
    // line, so the caller has to stop.
    Result Next(std::string_view* line) {
        constexpr size_t kLimit = kMaxLineBytes + 1;
        for (;;) {
            size_t available = end - start;
            const char* base = buffer.get() + start;
            // The search begins after the bytes already looked at, so a line that needs several
            // reads is not scanned from its start each time.
            const char* feed = static_cast<const char*>(memchr(base + scanned, '\n', available - scanned));
            if (feed) {
                size_t length = static_cast<size_t>(feed - base);
                if (length > kLimit) return kTooLong;
                *line = std::string_view(base, length);
                start += length + 1;
                scanned = 0;
                return kLine;
            }
            // No line feed in what is there. The count is relative to `start`, so it stays right
            // when Fill moves the line to the front.
            scanned = available;
            // Giving up here, before the line's end is found, bounds the unfinished line to 65537
            // bytes. Fill relies on this for free room in the 1 MiB buffer.
            if (available > kLimit) return kTooLong;
            // What is left at the end of the file is a last line without a line feed. It is
            // returned once, and with `start` at `end` the next call returns kEnd.
            if (atEnd) {
                if (available == 0) return kEnd;
                *line = std::string_view(base, available);
                start = end;
                scanned = 0;
                return kLine;
            }
            if (!Fill()) return kReadError;
        }
    }

private:
    static constexpr size_t kBufferBytes = 1 << 20;
    // Moves the unfinished line to the front and reads more after it.
    bool Fill() {
        // The regions may overlap, hence memmove. Views handed out earlier are invalid from here
        // on.
        if (start > 0) {
            memmove(buffer.get(), buffer.get() + start, end - start);
            end -= start;
            start = 0;
        }
        for (;;) {
            // There is room for at least one byte, so a result of 0 means the end of the file and
            // not a full buffer.
            ssize_t got = read(fd, buffer.get() + end, kBufferBytes - end);
            // A read interrupted by a signal before it got any data is simply tried again.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return false;
            if (got == 0) atEnd = true;
            end += static_cast<size_t>(got);
            return true;
        }
    }

    int fd = -1;
    std::unique_ptr<char[]> buffer{new char[kBufferBytes]};
    size_t start = 0, end = 0;   // the unread bytes
    size_t scanned = 0;          // bytes after start known to hold no line feed
    bool atEnd = false;
};

// SQLite handles this through its sqlite3_vtab base. `schema` and `progress` are borrowed and must
// outlive the connection.
struct TextTable : sqlite3_vtab {
    const SchemaTable* schema = nullptr;
    std::string path;
    ScanProgress* progress = nullptr;
};

// One value of the current row.
struct Value {
    enum Kind { kNull, kText, kFloat, kInteger } kind = kNull;
    // Points into the reader's buffer or into `quotedFields`, so it is good for the current row
    // and no longer.
    std::string_view text;
    double real = 0;
    long long integer = 0;
};

// The state of one scan. `fields` and `values` are kept between rows to reuse their memory, and
// the views in them are replaced at each Advance.
struct TextCursor : sqlite3_vtab_cursor {
    std::unique_ptr<LineReader> reader;
    long long lineNumber = 0;
    long long rowid = 0;
    bool eof = true;
    std::vector<std::string_view> fields;
    std::vector<std::string> quotedFields;   // CSVDelimited lines, split with quotes
    std::vector<Value> values;
};

// SQLite sets pVtab after OpenCursor returns, so this works from Filter onward.
TextTable& TableOf(sqlite3_vtab_cursor* cursor) { return *static_cast<TextTable*>(cursor->pVtab); }

// The message must come from SQLite's allocator, since SQLite frees it. The "%s" keeps a percent
// sign in quoted file data from being read as a format.
int Fail(sqlite3_vtab* table, const std::string& message) {
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s", message.c_str());
    return SQLITE_ERROR;
}

// Gives one field more than there are delimiters: "a\t\tb" has three, the middle one empty, and a
// delimiter at the end adds an empty last field.
void SplitPlain(std::string_view line, char delimiter, std::vector<std::string_view>* fields) {
    fields->clear();
    size_t from = 0;
    for (;;) {
        size_t at = line.find(delimiter, from);
        if (at == std::string_view::npos) {
            fields->push_back(line.substr(from));
            return;
        }
        fields->push_back(line.substr(from, at - from));
        from = at + 1;
    }
}

// Checks the line and turns its fields into the row's values; an error
// text otherwise.
bool ReadRow(TextCursor& cursor, const SchemaTable& schema, std::string_view line, std::string* what) {
    if (schema.quoted) {
        cursor.quotedFields = SplitFields(line, schema);
        // The views refer to the strings in the cursor, which is why those are a member and not a
        // local.
        cursor.fields.assign(cursor.quotedFields.begin(), cursor.quotedFields.end());
    } else {
        SplitPlain(line, schema.delimiter, &cursor.fields);
    }
    const auto& columns = schema.columns;
    // Checked before the loop, which indexes `fields` by column.
    if (cursor.fields.size() != columns.size()) {
        *what = std::to_string(cursor.fields.size()) + " fields, expected " + std::to_string(columns.size());
        return false;
    }
    cursor.values.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const SchemaColumn& column = columns[i];
        Value& value = cursor.values[i];
        if (column.type == SchemaColumn::kText) {
            value.kind = Value::kText;
            // Text keeps its blanks and is cut to the width in bytes, and an empty field stays an
            // empty text. The numeric columns below are trimmed first, and an empty field becomes
            // NULL.
            value.text = cursor.fields[i].substr(0, static_cast<size_t>(column.width));
            continue;
        }
        std::string_view field = TrimBlanks(cursor.fields[i]);
        if (field.empty()) {
            value.kind = Value::kNull;
        } else if (column.type == SchemaColumn::kFloat) {
            if (!ParseFloatField(field, &value.real)) {
                *what = column.name + " is not a number: \"" + std::string(field) + "\"";
                return false;
            }
            // A stored table keeps a whole-numbered REAL as an integer, so a
            // negative zero comes back as zero; so it does here.
            if (value.real == 0) value.real = 0;
            value.kind = Value::kFloat;
        } else {
            if (!ParseIntegerField(field, &value.integer)) {
                *what = column.name + " is not a whole number: \"" + std::string(field) + "\"";
                return false;
            }
            value.kind = Value::kInteger;
        }
    }
    return true;
}

// Reads lines up to the next data row, or to the end of the file.
int Advance(TextCursor& cursor) {
    TextTable& table = TableOf(&cursor);
    const SchemaTable& schema = *table.schema;
    ScanProgress& progress = *table.progress;
    // Loops to pass over a header or blank lines; a data row, the end of the file or an error
    // leaves it.
    for (;;) {
        std::string_view line;
        LineReader::Result result = cursor.reader->Next(&line);
        if (result == LineReader::kEnd) {
            cursor.eof = true;
            // The last report, made at the end of each scan. The count is shared by all tables of
            // the query, so a file scanned twice counts twice.
            if (progress.loaded) progress.loaded(progress.rowsRead);
            return SQLITE_OK;
        }
        ++cursor.lineNumber;
        // Sets `eof` so that the cursor does not offer a half-filled row after the error. The line
        // has been counted already, so the number is that of the failing line.
        auto fail = [&](const std::string& what) {
            cursor.eof = true;
            return Fail(&table, schema.fileName + " line " + std::to_string(cursor.lineNumber) + ": " + what);
        };
        // Opening a directory for reading succeeds, for example, and the failure shows up here at
        // the first read.
        if (result == LineReader::kReadError) return fail("cannot be read");
        if (result == LineReader::kTooLong)
            return fail("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        // The line ends at its first NUL byte. Without one, find returns npos and the whole line
        // is kept.
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The header is skipped before its fields are counted or checked, but it still takes up
        // line number 1.
        if (cursor.lineNumber == 1 && schema.columnNameHeader) continue;
        if (line.empty()) continue;
        ++progress.rowsRead;
        std::string what;
        if (!ReadRow(cursor, schema, line, &what)) return fail(what);
        ++cursor.rowid;
        if (cursor.lineNumber % 4096 == 0) {
            if (progress.cancel && progress.cancel->load()) {
                cursor.eof = true;
                return Fail(&table, "cancelled");
            }
            if (progress.loaded) progress.loaded(progress.rowsRead);
        }
        return SQLITE_OK;
    }
}

struct ModuleContext {
    std::string directory;
    const std::vector<SchemaTable>* tables;
    ScanProgress* progress;
};

// Serves both CREATE VIRTUAL TABLE and later connections. SQLite puts the module, database and
// table names in the first three arguments, so the section index is the fourth.
int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error) {
    auto* context = static_cast<ModuleContext*>(aux);
    char* end = nullptr;
    long index = argc == 4 ? std::strtol(argv[3], &end, 10) : -1;
    // Negative, trailing characters and past the end are all refused here, because the index goes
    // straight into the vector below.
    if (index < 0 || (end && *end) || static_cast<size_t>(index) >= context->tables->size()) {
        *error = sqlite3_mprintf("qvn_text needs the index of a schema.ini section");
        return SQLITE_ERROR;
    }
    const SchemaTable& schema = (*context->tables)[static_cast<size_t>(index)];
    // SQLite takes the columns and their types from this text and ignores the name x. The types
    // decide how values are converted in comparisons.
    std::string declaration = "CREATE TABLE x (";
    for (size_t i = 0; i < schema.columns.size(); ++i) {
        const SchemaColumn& c = schema.columns[i];
        if (i) declaration += ", ";
        declaration += QuoteIdentifier(c.name);
        declaration += c.type == SchemaColumn::kText    ? " TEXT"
                       : c.type == SchemaColumn::kFloat ? " REAL"
                                                        : " INTEGER";
    }
    declaration += ")";
    int rc = sqlite3_declare_vtab(db, declaration.c_str());
    if (rc != SQLITE_OK) return rc;
    auto* table = new TextTable();
    // A pointer into the driver's vector, which therefore must not change while this connection is
    // in use.
    table->schema = &schema;
    table->path = context->directory + "/" + schema.fileName;
    table->progress = context->progress;
    *out = table;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* table) {
    sqlite3_free(table->zErrMsg);
    // The cast is required: the base struct has no virtual destructor, so deleting through it
    // would leave the path string behind.
    delete static_cast<TextTable*>(table);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    // One way through a file: from its first line to its last.
    info->estimatedCost = 1e6;
    // No constraint and no order is claimed, so SQLite applies WHERE and ORDER BY itself to the
    // rows it gets.
    info->estimatedRows = 1000000;
    return SQLITE_OK;
}

int OpenCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new TextCursor();
    return SQLITE_OK;
}

int CloseCursor(sqlite3_vtab_cursor* cursor) {
    delete static_cast<TextCursor*>(cursor);
    return SQLITE_OK;
}

// Starts a scan, and may be called many times on one cursor, as for the inner table of a join.
// Everything is therefore reset and the file opened anew. It also leaves the cursor on the first
// row, as SQLite expects.
int Filter(sqlite3_vtab_cursor* base, int, const char*, int, sqlite3_value**) {
    auto& cursor = *static_cast<TextCursor*>(base);
    TextTable& table = TableOf(base);
    cursor.reader = std::make_unique<LineReader>();
    cursor.lineNumber = 0;
    cursor.rowid = 0;
    // Stays true if the file cannot be opened, and is cleared just before the first Advance.
    cursor.eof = true;
    if (!cursor.reader->Open(table.path)) return Fail(&table, "cannot read data file " + table.schema->fileName);
    cursor.eof = false;
    return Advance(cursor);
}

int Next(sqlite3_vtab_cursor* cursor) { return Advance(*static_cast<TextCursor*>(cursor)); }

int Eof(sqlite3_vtab_cursor* cursor) { return static_cast<TextCursor*>(cursor)->eof; }

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int index) {
    const Value& value = static_cast<TextCursor*>(base)->values[static_cast<size_t>(index)];
    switch (value.kind) {
    case Value::kNull: sqlite3_result_null(context); break;
    case Value::kText:
        // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because the next
        // line may overwrite the bytes.
        sqlite3_result_text(context, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
        break;
    case Value::kFloat: sqlite3_result_double(context, value.real); break;
    case Value::kInteger: sqlite3_result_int64(context, value.integer); break;
    }
    return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = static_cast<TextCursor*>(cursor)->rowid;
    return SQLITE_OK;
}

// Members not set here are null. Without xUpdate SQLite treats the tables as read-only and refuses
// a DELETE when it is compiled.
sqlite3_module MakeModule() {
    sqlite3_module module{};
    module.xCreate = Connect;
    module.xConnect = Connect;
    module.xBestIndex = BestIndex;
    module.xDisconnect = Disconnect;
    module.xDestroy = Disconnect;
    module.xOpen = OpenCursor;
    module.xClose = CloseCursor;
    module.xFilter = Filter;
    module.xNext = Next;
    module.xEof = Eof;
    module.xColumn = Column;
    module.xRowid = Rowid;
    return module;
}

// SQLite keeps the address of the module, so it has to live as long as any connection.
const sqlite3_module kModule = MakeModule();

// Indexed by the number of decimals, 0 to 15. These powers are all exact in a double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace

// Doubles each quote inside the name, so a"b becomes "a""b" and cannot end the identifier early.
std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

bool ParseFloatField(std::string_view text, double* value) {
    // The usual field, at most 15 digits with an optional decimal point, is
    // read exactly here: the digits as a whole number divided by a power of
    // ten, both exact in a double, gives the correctly rounded value, which
    // is what strtod gives. Everything else goes to strtod.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long digits = 0;
    int count = 0, fraction = 0;
    bool point = false, fast = true;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + (c - '0');
            if (point) ++fraction;
            // Leading zeros count too. Fifteen digits stay below 2^53, so the whole number
            // converts to a double without rounding.
            if (++count > 15) {
                fast = false;
                break;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            fast = false;
            break;
        }
    }
    if (fast && count > 0) {
        // "10.0" gives digits 100 and fraction 1, so 100 / 10 = 10.
        double number = static_cast<double>(digits) / kPowersOfTen[fraction];
        *value = negative ? -number : number;
        return true;
    }
    std::string copy(text);
    char* end = nullptr;
    // strtod does not clear errno, so an old ERANGE would otherwise look like a failure of this
    // field.
    errno = 0;
    *value = std::strtod(copy.c_str(), &end);
    // "fast" stops at its first letter and fails the first test; "1e999" is read to its end but
    // overflows and fails the second.
    return *end == 0 && errno != ERANGE;
}

bool ParseIntegerField(std::string_view text, long long* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Eighteen digits cannot overflow a long long. Longer texts go to strtoll, which detects the
    // overflow.
    if (i < text.size() && text.size() - i <= 18) {
        long long number = 0;
        bool digitsOnly = true;
        for (; i < text.size() && digitsOnly; ++i) {
            digitsOnly = text[i] >= '0' && text[i] <= '9';
            number = number * 10 + (text[i] - '0');
        }
        // When a character was not a digit, `number` is meaningless and is dropped. For "0.5"
        // strtoll then stops at the point, and the field is refused.
        if (digitsOnly) {
            *value = negative ? -number : number;
            return true;
        }
    }
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(copy.c_str(), &end, 10);
    return *end == 0 && errno != ERANGE;
}

bool RegisterTextTables(sqlite3* db, const std::string& directory, const std::vector<SchemaTable>* tables,
                        ScanProgress* progress, std::string* error) {
    // SQLite owns the context from the next call on and deletes it through the callback when the
    // connection closes, or at once if the registration fails. Deleting it in the error branch
    // would free it twice.
    auto* context = new ModuleContext{directory, tables, progress};
    int rc = sqlite3_create_module_v2(db, "qvn_text", &kModule, context,
                                      [](void* p) { delete static_cast<ModuleContext*>(p); });
    if (rc != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

}  // namespace reportengine
