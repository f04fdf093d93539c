// Scheduling priority of one thread: the receiver's views give way to its
// receiving thread when both want the processor.
#pragma once

namespace platform {

// Lowers the calling thread's priority by `steps` levels of niceness (not
// below the lowest), so that the process's other threads win the processor
// whenever they want it; the thread still runs when they wait. Only the
// calling thread changes; threads it starts afterwards inherit its new
// priority. Nothing happens when the system refuses.
void LowerThreadPriority(int steps);

}  // namespace platform
