// JobSettings: PerfGraph's one current report job, the record that the job
// store, the report run and both windows read and write. Plain data with no
// widgets, so every rule over it can be tested without a window.
//
// Texts are held in std::string; the capacities below are the most
// characters a field takes from outside (an option, a job file value, a
// window field). Texts the program derives itself (the quoted value lists,
// the clauses and the formula built from them) are never cut.
#pragma once

#include <cstddef>
#include <string>

// Capacities in characters.
constexpr size_t kJobNameCapacity = 260;
constexpr size_t kDescriptionCapacity = 1019;
constexpr size_t kReportFileCapacity = 255;
constexpr size_t kDataFileCapacity = 259;
constexpr size_t kSortModeCapacity = 31;
constexpr size_t kRangeDateCapacity = 255;
constexpr size_t kMailTextCapacity = 1019;
constexpr size_t kMapTextCapacity = 263;
constexpr size_t kDeviceTextCapacity = 511;

// The report and data file a run uses when the job names none.
constexpr const char kDefaultReportFile[] = "qvnstatall.rpt";
constexpr const char kDefaultDataFile[] = "qvnstatdata.tab";
// The sort mode meaning ascending order; any other text is descending.
constexpr const char kSortAscend[] = "ascend";

// Values of JobSettings::dateOption.
enum DateOption : int {
    kDateAll = 0,         // 19800101 through today
    kDateToday = 1,
    kDateWeekToDate = 2,  // Sunday of this week through today
    kDateLastWeek = 3,    // Sunday through Saturday of the week before
    kDateMonthToDate = 4,
    kDateLastMonth = 5,
    kDateCustom = 6,      // rangeStart and rangeEnd as given
};

// Values of mapCondition and deviceCondition.
enum SelectCondition : int {
    kSelectAll = 0,
    kSelectContains = 1,
    kSelectNotContains = 2,
    kSelectStartsWith = 3,
    kSelectNotStartsWith = 4,
};

struct JobSettings {
    std::string jobName;        // section name in the job file
    std::string description;
    std::string reportFile;     // report definition file name (-r); empty: kDefaultReportFile
    std::string dataFile;       // statistics data file name (-l); empty: kDefaultDataFile
    std::string sortMode;       // -o; kSortAscend or anything else
    int dateOption = kDateAll;  // DateOption, 0..6
    std::string rangeStart;     // yyyymmdd
    std::string rangeEnd;       // yyyymmdd
    int exportFormat = 0;       // index into the export format list; 0 shows the report
    int zoomPercent = 100;      // zoom of the report window
    int zoomIndex = 4;          // position of zoomPercent in the zoom list (4 = 100%)
    bool stampName = false;     // add runStamp to export file names (-u)
    bool mailDestination = false;
    std::string mailTo;         // MAPI_To
    std::string mailCc;         // MAPI_CC
    std::string mailSubject;    // MAPI_Subject
    int mapCondition = kSelectAll;     // SelectCondition, 0..4
    int deviceCondition = kSelectAll;  // SelectCondition, 0..4
    std::string mapText;        // comma-separated map names, or their quoted-list form after a save
    std::string deviceText;     // comma-separated device names, likewise
    std::string mapClause;      // formula clauses last built from the conditions
    std::string deviceClause;
    std::string selectionFormula;  // QUERY: the report selection formula
    bool interactive = true;    // messages as boxes (true) or into perfgraph.out (false)
    bool exitAfterRun = false;  // set by -x: end the program after the run
    std::string runStamp;       // "yyyymmdd HHMM" of the last date computation
    std::string argumentMessage;  // caption left by the argument parser, empty when none

    bool operator==(const JobSettings&) const = default;
};

// `text` cut to at most `capacity` characters.
std::string CutToCapacity(std::string text, size_t capacity);

// The zoom list: 400, 300, 200, 150, 100, 75, 50 and 25 percent at
// positions 0 to 7. An unlisted percentage gives position 4; an unlisted
// position gives 100.
int ZoomIndexFromPercent(int percent);
int ZoomPercentFromIndex(int index);
