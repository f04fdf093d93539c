// The pattern matcher written out step by step, for the tests and the fuzz
// target only: it copies each group alternative and keeps no results, so it
// is slow on patterns of many groups or ".*", but it is easy to hold
// against the language's rules. PatternSearch must give the same answer.
//
// Where the two are meant to agree: patterns short enough for this version
// to finish, at most kMaxPatternNesting "(" and "*" characters (it has no
// nesting limit of its own), and counts of a few digits after "{" and ","
// (it reads them as a long where PatternSearch reads a 32-bit number, and
// it walks the room of a count one character at a time).
#pragma once

// The same contract as PatternSearch (statrpt/pattern.h) for non-null
// arguments.
const char* ReferenceSearch(const char* text, const char* pattern, bool exactCase, bool anywhere);
