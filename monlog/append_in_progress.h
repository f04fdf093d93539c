// Reading a log file that its writer is still appending to. An append that
// crosses a page boundary becomes visible one page at a time, so a read
// that reaches the end of such a file can end inside a line the writer is
// still writing. The merge and the block line reader read on past that
// point, so that they only ever take whole lines of a growing file.
#pragma once

#include <cstdint>
#include <functional>

// How long a reader waits, at most, for the rest of a line that a read
// ended inside at a page boundary (milliseconds).
inline constexpr int kAppendWaitMs = 200;
// Times a reader reads on past an end inside a line before it takes the
// file as it is.
inline constexpr int kAppendRounds = 8;

// True when a read that reached byte `end` of a file, whose last byte read
// was `lastByte`, ended inside a line that is still arriving: the last byte
// is no line feed and `length` (the file's current length, negative when
// unknown) has grown past `end`, at once or, when `end` lies on a page
// boundary, within kAppendWaitMs. A file that ends without a line feed and
// does not grow is taken as it is: false (after the wait when `end` lies on
// a page boundary).
bool AppendInProgress(uint64_t end, char lastByte, const std::function<int64_t()>& length);
