// qvnreg: the administrator's registry tool, with the verbs and switches
// of the Windows "reg" command, working on the hive files of the platform
// layer (platform/registry.h):
//
//   qvnreg query  KEY [/v NAME | /ve] [/s]
//   qvnreg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
//   qvnreg delete KEY [/v NAME | /ve | /va] [/f]
//   qvnreg import FILE
//   qvnreg export KEY FILE [/y]
//
// KEY is ROOT[\SUBKEY] with ROOT one of HKLM, HKEY_LOCAL_MACHINE, HKCU,
// HKEY_CURRENT_USER. Switches may start with '/' or '-', in any letter case.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qvnreg {

// Runs one command (the arguments after the program name). Results go to
// `out`, errors to `err`; questions (overwrite? delete?) are read from
// `in` when /f or /y is not given. Returns the exit code: 0 done, 1 failed
// or cancelled (nothing changed).
int RunRegCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

// The bytes `reg add` stores for /t TYPE and /d DATA: REG_SZ and
// REG_EXPAND_SZ as the text and a terminating zero; REG_MULTI_SZ as the
// parts between separators (default the two characters "\0"), each with its
// zero, and a final zero; REG_DWORD and REG_QWORD from decimal or 0x hex,
// little-endian; REG_BINARY and REG_NONE from pairs of hex digits. False
// when the data does not suit the type.
bool EncodeData(uint32_t type, const std::string& data, const std::string& separator,
                std::string* bytes);

// The type for a name such as "REG_DWORD" (any letter case); false when
// it names none.
bool TypeFromName(const std::string& name, uint32_t* type);
std::string TypeName(uint32_t type);

// How `query` shows a value's data: text up to its first zero, DWORD and
// QWORD as 0x hex, REG_MULTI_SZ parts joined by "\0", other types as
// upper-case hex digits.
std::string DisplayData(uint32_t type, const std::string& bytes);

}  // namespace qvnreg
