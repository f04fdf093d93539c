// Private-profile (INI) files with their Windows meaning:
//
//   [Section]
//   Key=Value
//
// Sections and keys are found without regard to letter case; a value is
// the text after the first '=' up to the line end, blanks around it
// trimmed, one pair of surrounding double quotes removed. Results are cut
// to the buffer size minus one and zero terminated. Lines of either "\n" or
// "\r\n" are read; "\n" is written. Writes take an exclusive lock, rewrite
// the whole file to a temporary file and rename it over the original.
//
// A section that appears twice counts as one: its keys are found through
// both in file order, its name is listed once, deleting it deletes both.
// Lines before the first section, lines without '=' and comment lines (';')
// are never keys but are kept when the file is rewritten. A section name
// is found without regard to blanks at its ends (as its line reads back).
// A missing file reads as empty.
#pragma once

#include "platform/win_types.h"

// section null: the names of all sections, each zero terminated, the list
// ended by an extra zero; key null: the keys of the section, the same way.
// Otherwise the value, or `defaultText` (null: "") when the key is missing.
// Returns the number of characters copied, not counting the final zero.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* buffer, DWORD size, const char* fileName);

// value null deletes the key; key null deletes the whole section. A new
// section is added at the end of the file, a new key at the end of its
// section; an existing key keeps its spelling. A value is cut at its first
// line break (it would otherwise start a line of its own). FALSE when the
// file cannot be written or the section or key name holds a line break;
// deleting what is not there is TRUE and writes nothing.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);

// The section names in file order, each zero terminated, the list ended by
// an extra zero. When they do not fit, the list is cut and size - 2 returned.
DWORD GetPrivateProfileSectionNamesA(char* buffer, DWORD size, const char* fileName);
