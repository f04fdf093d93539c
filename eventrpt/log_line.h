// LogLine: the first fields of one piece of the event log (date, time, map)
// and the rest after them, found in one pass over the start of the piece.
// Normalising reads every line of the log this way before it knows whether
// the line matters, so this pass, and the one over the rest that looks for
// the line's words, are most of its time.
#pragma once

#include <string_view>

// Fields of a log line other than its rest hold at most this many
// characters; longer ones are cut.
inline constexpr size_t kLogFieldLimit = 255;

struct LogLine {
    std::string_view date;  // before the first tab
    std::string_view time;  // before the second tab; empty when there is none
    std::string_view map;   // before the third tab; empty when there is none
    // After the last of those tabs. While `open`, the line's end has not
    // been looked for in it: only its text before the first NUL, line feed
    // or carriage return belongs to the line (TextBeforeLineEnd).
    std::string_view rest;
    bool open = false;
};

// Splits `piece` as normalising reads it: its text ends at the first NUL,
// line feed or carriage return; each field is taken up to the next tab of
// that text, and a field without a tab after it stays empty and leaves the
// rest where it was (a line "d<TAB>t" has the time empty and "t" as rest).
// Fields are cut to kLogFieldLimit. Views into `piece`. False when no tab
// follows the date: such a piece carries no date.
bool SplitLogLine(std::string_view piece, LogLine& line);

// `text` up to its first NUL, line feed or carriage return.
std::string_view TextBeforeLineEnd(std::string_view text);

// The rest of `line` without what follows the line's end.
inline std::string_view LineRest(const LogLine& line) {
    return line.open ? TextBeforeLineEnd(line.rest) : line.rest;
}
