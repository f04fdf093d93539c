// A report's query run into its summary.
#include "reportengine/report_query.h"

#include "platform/text.h"
#include "reportengine/engine.h"
#include "reportengine/selection_formula.h"
#include "reportengine/text_driver.h"

namespace reportengine {
namespace {

// Runs a report's query and streams the result rows into a ReportBuilder. The driver is opened,
// the query prepared and the formula bound to the column names before any row is read, so errors
// in these come back early, each with its own code. Columns are found by name without regard to
// case, and -1 stands for an absent one, which later reads as 0 or empty text. The caller's
// document is assigned only on success.
int ColumnIndex(const std::vector<std::string>& columns, const std::string& name) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (platform::EqualsNoCase(columns[i], name)) return static_cast<int>(i);
    return -1;
}

// Returns false so that callers can fail in a single return statement. The text may be *error
// itself, in which case the assignment changes nothing.
bool Failed(int16_t value, const std::string& text, int16_t* code, std::string* error) {
    *code = value;
    *error = text;
    return false;
}

}  // namespace

bool RunReportQuery(const ReportQuery& request, RunState& run, const std::function<void()>& loadedHook,
                    ReportDocument* document, int16_t* code, std::string* error) {
    TextDriver driver;
    if (!driver.Open(request.dataDirectory, error)) return Failed(kErrorDataSource, *error, code, error);
    std::vector<std::string> columns;
    if (!driver.Prepare(request.query, &columns, error)) return Failed(kErrorQuery, *error, code, error);
    SelectionFormula formula;
    if (!formula.Parse(request.formula, error) || !formula.Bind(columns, error))
        return Failed(kErrorFormula, *error, code, error);
    int device = ColumnIndex(columns, "DEVICE");
    if (device < 0) return Failed(kErrorQuery, "The query gives no DEVICE column.", code, error);
    int date = ColumnIndex(columns, "DATE"), time = ColumnIndex(columns, "TIME"),
        map = ColumnIndex(columns, "MAPNAME"), avg = ColumnIndex(columns, "AVGRTT"),
        max = ColumnIndex(columns, "MAXRTT"), min = ColumnIndex(columns, "MINRTT"),
        missed = ColumnIndex(columns, "MISSED");
    // Only the columns somebody reads are turned into text: the formula's
    // fields and the row's names.
    std::vector<int> textColumns;
    // Skips absent columns and those already listed, so a field used by both the formula and the
    // row is converted once per row.
    auto need = [&](int column) {
        if (column < 0) return;
        for (int c : textColumns)
            if (c == column) return;
        textColumns.push_back(column);
    };
    for (const std::string& field : formula.Fields()) need(ColumnIndex(columns, field));
    for (int column : {date, time, map, device}) need(column);

    // Indexed by result column, as the formula was bound; entries outside textColumns stay empty.
    std::vector<std::string> values(columns.size());
    auto text = [&](int i) -> const std::string& {
        static const std::string kNone;
        return i < 0 ? kNone : values[static_cast<size_t>(i)];
    };
    ReportBuilder builder(request.definition, request.title.empty() ? request.definition.title : request.title);
    // Lives outside the row callback so that its strings can reuse their storage from row to row.
    StatRow row;
    bool ok = driver.RunRows(
        request.query,
        [&](const ResultRow& result) {
            auto number = [&](int i) { return i < 0 ? 0.0 : result.Number(i); };
            row.avgRtt = number(avg);
            row.maxRtt = number(max);
            row.minRtt = number(min);
            row.missed = number(missed);
            for (int i : textColumns) values[static_cast<size_t>(i)] = result.Text(i);
            // Returning true goes on to the next row; a row that fails the formula is neither
            // summarised nor counted as selected.
            if (!formula.Matches(values)) return true;
            row.date = text(date);
            row.time = text(time);
            row.mapName = text(map);
            row.device = text(device);
            builder.Add(row);
            ++run.rowsSelected;
            return true;
        },
        [&](long long loaded) { run.rowsRead = loaded; }, &run.cancel, error);
    if (!ok) {
        // The cancel flag is looked at first, so a cancelled run is not reported as a data file
        // error.
        if (run.cancel) return Failed(kErrorCancelled, "The report was cancelled.", code, error);
        return Failed(kErrorDataFile, *error, code, error);
    }
    if (loadedHook) loadedHook();
    // Cancelling may also happen after the last row or during the hook, when RunRows has already
    // succeeded.
    if (run.cancel) return Failed(kErrorCancelled, "The report was cancelled.", code, error);
    *document = builder.Finish();
    return true;
}

}  // namespace reportengine
