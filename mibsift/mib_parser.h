// The MIB module parser. It is not grammar-driven: it joins the lines of a
// MIB file into statements by a few textual rules (quotes, "--" comments,
// "::=" followed by "}", an empty line after an SMIv1 trap), recognises
// them by keywords, and adds object definitions to the trees, traps and
// notifications to the trap list, and follows IMPORTS into the files of
// the imported modules first. Also the light pre-pass that only learns
// which file defines which module.
#pragma once

#include <cstdint>
#include <string>

#include "mibsift/mib_run.h"
#include "mibsift/oid_tree.h"
#include "mibsift/statement_reader.h"

namespace mibsift {

// Parses one MIB file (and, through IMPORTS, the files of modules it
// needs) into `tree` and the global tree. 1 when the file was parsed and
// none of its modules had rejected definitions, 0 otherwise (also when it
// cannot be opened).
int ParseMibFile(MibRun& mib, const std::string& path, OidTree& tree);

// Parses the modules named after each " FROM " of an IMPORTS statement,
// unless they are processed already or being parsed. 1 when every parse it
// tried succeeded.
int ProcessImports(MibRun& mib, const char* statement, const std::string& importingPath,
                   OidTree& tree);

// Hands a complete statement to the trap or object handler by its
// keywords. Works in place: the text may be cut. Returns what the handler
// returned, 0 for a statement of no interest.
int HandleStatement(MibRun& mib, char* statement, OidTree& tree);

// `value` is the text after the "{" of "::= { parent number }". 1 when a
// definition was added. Works in place on `value`.
int HandleObjectDefinition(MibRun& mib, const char* name, char* value, OidTree& tree);

// Adds the trap of a TRAP-TYPE or NOTIFICATION-TYPE statement; `number`
// is the value after its "::=". Always 0.
int HandleTrapDefinition(MibRun& mib, const char* statement, int32_t number);

// The pre-pass: records the module names the file's headers declare in
// ModuleFiles. 1 when the file could be opened, 0 otherwise (silently).
int ScanMibFile(MibRun& mib, const std::string& path);

// Text tests the statement rules use.
// True when the text holds an odd number of double quotes.
bool HasUnbalancedQuote(const char* text);
// The position inside the last "::=" (its second ":") when the text's last
// ":" belongs to one, otherwise the first "::="; none without "::=".
const char* AssignmentPosition(const char* text);
// The first `keyword` of the text when it lies wholly before the text's
// first double quote (the quoted texts, such as a DESCRIPTION, may name
// anything); none otherwise.
const char* FindBeforeQuote(const char* text, const char* keyword);
// The name under which a file being parsed is listed in OpenModules: the
// path cut at its first ".", after its last "/".
std::string OpenModuleBaseName(const std::string& path);
// The file an import of `module` falls back to: the importing file's
// directory, the module name and the importing file's extension.
std::string ImportFileBeside(const std::string& importingPath, const std::string& module);

}  // namespace mibsift
