// The pattern language that selects map and device names in qvnstat and
// checks the layout of statistics lines in PerfGraph.
//
// It looks like a regular expression but is matched by one forward scan per
// start position that never gives back what it consumed: "." any character,
// "\d \D \s \S \w \W \p \P" classes, "\x" the character x with case,
// "%NNN" the character with that decimal code, "*", "+" and "{m,n}" after an
// atom, and "(a|b)" groups (not nested) that end the search when they fail.
// "^" and "$" are plain characters; there are no bracket sets and no "?".
#pragma once

// Searches `text` for `pattern`. Returns the position in `text` just after
// the matched characters, or nullptr when there is no match (also for an
// empty or null text, or a null pattern). `exactCase` false compares plain
// pattern letters with A-Z folded onto a-z; escaped and %-coded characters
// always compare with case. `anywhere` true retries at every later start
// position; false asks for a match that starts at the first character.
// Neither text nor pattern is changed; the result points into `text`.
//
// Work is polynomial in the lengths of text and pattern whatever the
// pattern holds. Nesting of groups and ".*" within one search is limited to
// kMaxPatternNesting levels; a pattern that would go deeper (it needs more
// than that many "(" and "*" characters) does not match.
const char* PatternSearch(const char* text, const char* pattern, bool exactCase, bool anywhere);

constexpr int kMaxPatternNesting = 1000;

// The class test of a backslash atom: `kind` is the letter after the
// backslash, one of d D s S w W p P (digits, white space 9-13 and 32,
// letters A-Z a-z and digits, punctuation 33-47 58-64 91-96 123-126; the
// upper-case letter negates). For any other `kind` the atom stands for the
// character `x` itself, and `c` fits when it equals `x` with case. Bytes
// 128-255 are in none of the classes.
bool ClassMatches(char kind, unsigned char c, unsigned char x);

// True for the letters that make a backslash atom a class.
bool IsClassLetter(char kind);
