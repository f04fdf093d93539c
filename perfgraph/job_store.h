// The job store: named report jobs as sections of the job file
// "perfgraph.ini" in the installation directory, read and written through
// the private-profile functions. A section holds
//   ARGS=<argument text>          always
//   QUERY=<selection formula>     when there is one
//   DESCRIPTION=<text>            when not empty
//   MAPI_To, MAPI_CC, MAPI_Subject  for a mail export (MAPI_To marks a mail job)
// The file is the only state of a job that outlives the process.
//
// Every message here is a box with an information icon, whether or not the
// program runs interactively.
#pragma once

#include <string>
#include <vector>

#include "perfgraph/job_settings.h"
#include "perfgraph/program_settings.h"

// The job name the command line's option text is saved and run under.
constexpr const char kLastCommandLineJob[] = "LastCommandLine";

// Shown (caption "Fail to Save Job!") for a job name the job file cannot
// hold: a section line ends at its first "]", and a control character
// (a line break above all) would not come back as it was written.
constexpr const char kBadJobNameText[] =
    "Failed to save: a job name cannot hold ] or control characters";

// True when `name` can be a section of the job file and reads back as
// written: not empty, no "]", no control character (0-31, 127). Names are
// found without regard to letter case and to blanks at their ends.
bool IsStorableJobName(const std::string& name);

// Writes `job` as the section `name` of program.jobFilePath. Builds the
// selection clauses first (BuildSelectionClauses, so mapText and deviceText
// hold their quoted-list form afterwards) and sets job.selectionFormula.
// A key that cannot be written is reported ("Fail to Save Job!") and the
// save goes on; true. A name that is not IsStorableJobName is refused with
// kBadJobNameText: nothing is written or built, false.
bool SaveJob(JobSettings& job, const ProgramSettings& program, const std::string& name);

// Reads the section `name` into `job`, overwriting only what the section
// names (a job without a date option keeps the period in effect). ARGS and
// QUERY are read whole, however long. False, with no message, when there
// is no such job; false with "Fail to Load Job!" when its ARGS is empty.
// Does not change job.jobName.
bool LoadJob(JobSettings& job, const ProgramSettings& program, const std::string& name);

// Removes the section `name` from the job file. False, after a "Fail to
// Delete Job!" box, when the file cannot be written.
bool DeleteJob(const ProgramSettings& program, const std::string& name);

// The job names in file order (all of them; no limit on their total length).
std::vector<std::string> ListJobs(const ProgramSettings& program);
