// Printing of the extractor's messages.
#include "mibsift/run_state.h"

#include <cstdarg>
#include <cstdio>

#include "platform/text.h"

namespace mibsift {

void RunState::Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Just one branch reads the arguments, so no va_copy is needed; capturing appends and keeps
    // what earlier messages left.
    if (capture) {
        *capture += platform::FormatV(format, args);
    } else {
        std::vfprintf(stdout, format, args);
    }
    va_end(args);
}

}  // namespace mibsift
