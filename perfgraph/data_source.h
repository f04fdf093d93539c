// The statistics data source the report definitions read through the text
// driver: the merged data file "qvnstatdata.tab" and "schema.ini" in the
// data source directory, and the SQL text the report engine runs over it.
#pragma once

#include <string>

#include "monlog/log_file_set.h"
#include "perfgraph/job_settings.h"
#include "perfgraph/program_settings.h"

// The "schema.ini" section body that describes a statistics data file
// (no line end after its last line).
extern const char kSchemaText[];
// The statistics line layout in the pattern language: yyyymmdd, HHMM(SS),
// anything, then four numbers, separated by white space.
extern const char kLinePattern[];
// The column list of every query.
extern const char kSelectClause[];

// The merged data file and the schema file of the data source directory.
std::string MergedDataPath(const ProgramSettings& program);
std::string SchemaPath(const ProgramSettings& program);

// Brings job.rangeStart and job.rangeEnd into 19800101..20380101 (a text
// shorter than 8 characters becomes the bound on its side), then merges
// the monitor's weekly "ST" files of that period from program.logDir into
// MergedDataPath, replacing the earlier one; `interactive` shows a write
// error as a box. True when the merge copied every weekly file whole
// (fileSet.mergeFailure empty) and the merged file has at least one line.
bool PrepareDataFile(JobSettings& job, const ProgramSettings& program, LogFileSet& fileSet,
                     bool interactive);

// Makes sure "schema.ini" describes the data file `name`: true when it has
// a section "[name]" or one was appended now. kDefaultDataFile is always
// registered, without looking at it. Another file is registered only when
// `checkLine` is set and its second line (its first when it has only one)
// has the statistics layout; `name` is opened as given, relative to the
// current directory. False otherwise.
bool RegisterDataFile(const ProgramSettings& program, const std::string& name, bool checkLine);

// True when `line` starts with the statistics line layout (kLinePattern,
// letters compared without regard to case).
bool HasStatLineLayout(const std::string& line);

// "ORDER BY" device, date, time: ascending for the sort mode "ascend"
// (exactly), else descending.
std::string OrderClause(bool ascending);
std::string OrderClause(const std::string& sortMode);
// "FROM `<dataFile>` A", backquotes removed from the name.
std::string FromClause(const std::string& dataFile);
// The date condition, non-digits removed from both dates: both, start
// only, end only ("Where ..."), or empty.
std::string WhereClause(const std::string& rangeStart, const std::string& rangeEnd);

// "<select> <from> <where> <order>" for job.dataFile, the period and
// `orderClause` (an empty where clause leaves two blanks).
std::string BuildQuery(const JobSettings& job, const std::string& orderClause);
// The same with the order of job.sortMode.
std::string BuildQuery(const JobSettings& job);
