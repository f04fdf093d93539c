// The data side of a report run: the job's query over the text driver, the
// selection formula on each result row, and the rows that pass summarised
// into the ReportDocument that every output draws from. The rows stream
// through: nothing here holds more than the summary.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "reportengine/report_definition.h"
#include "reportengine/report_model.h"
#include "reportengine/run_state.h"

namespace reportengine {

struct ReportQuery {
    ReportDefinition definition;
    std::string title;           // the run's title; empty: the definition's
    std::string query;           // SQL over the files of the data directory
    std::string formula;         // selection formula, empty for every row
    std::string dataDirectory;   // holds schema.ini and the data files
};

// Runs the query into *document, keeping run.rowsRead and run.rowsSelected
// up to date and stopping when run.cancel is set. `loadedHook` (tests) is
// called once every row has been read. False with the engine's error code
// (engine.h: data source, query, formula, data file, cancelled) and text.
bool RunReportQuery(const ReportQuery& request, RunState& run, const std::function<void()>& loadedHook,
                    ReportDocument* document, int16_t* code, std::string* error);

}  // namespace reportengine
