// The report selection formula of a job (the job file's QUERY value): at
// most a map clause and a device clause joined by " and ", each made of a
// condition and a list of quoted names, for example
//   {_.MAPNAME} like ["*Main.qvm"] and not({_.DEVICE} startswith ["srv2","srv1"])
// The names are passed to the report engine's like and startswith
// operators unchanged, wildcards "?" and "*" included.
#pragma once

#include <string>

#include "perfgraph/job_settings.h"

constexpr const char kMapField[] = "_.MAPNAME";
constexpr const char kDeviceField[] = "_.DEVICE";

// Deletes every `c` from `text`.
void RemoveChar(std::string& text, char c);

// The quoted value list of a comma-separated text: each item in double
// quotes, items joined by ",", from the last item to the first ("a,b,c"
// gives "\"c\",\"b\",\"a\""). Items are kept as they are, blanks and empty
// items included. Never cut.
std::string QuoteList(const std::string& text);

// The clause of `condition` (1 like, 2 not like, 3 startswith, 4 not
// startswith) for `field` (kMapField or kDeviceField) over the quoted list
// `quotedList`; empty when the list is empty or the condition is not 1..4.
std::string BuildClause(int condition, const std::string& quotedList, const char* field);

// The map clause, " and ", the device clause; whichever is not empty when
// only one is; empty when both are.
std::string CombineClauses(const std::string& mapClause, const std::string& deviceClause);
std::string CombineClauses(const JobSettings& job);

// Builds job.mapClause and job.deviceClause from the texts and conditions,
// as a save does: a non-empty text loses its double quotes and is replaced
// by its QuoteList form; an empty text gives an empty clause.
void BuildSelectionClauses(JobSettings& job);

// Recovers mapCondition, mapText, deviceCondition and deviceText from a
// formula. Both conditions become 0 first; a text keeps its value unless a
// clause for its field is found, and then holds the names without quotes
// in their stored order (cut to its capacity). Text that is not in the
// written format ends the parse at the first clause it cannot read.
void ParseSelectionFormula(JobSettings& job, const std::string& formula);
