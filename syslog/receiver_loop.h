// The receiver's loops: the readiness loop that carries the socket's read
// notifications when there is no window (terminal or service), the same loop
// on a thread of its own for the window, and the terminal view, which shows
// the lines from its own thread so that a slow terminal never holds up the
// receiver.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/udp_socket.h"
#include "syslog/view_feed.h"

namespace qvnsyslog {

// Prints the received lines to a stream, oldest first as a terminal reads,
// in batches about 30 times a second from a thread of its own. Control
// characters other than tab are shown as \xHH, so a datagram cannot drive
// the terminal. When the stream takes longer than the lines come (a slow
// terminal, a pipe nobody reads), the lines it could not show in time are
// skipped and a notice says how many.
class TerminalView {
public:
    explicit TerminalView(std::FILE* out);
    // Shows what is left and ends the thread (waits for the stream).
    ~TerminalView();
    TerminalView(const TerminalView&) = delete;
    TerminalView& operator=(const TerminalView&) = delete;

    // Where the receiver hands its lines (Listener().view).
    ViewFeed& Feed() { return feed; }

private:
    void Show(ViewFeed::Taken taken);
    std::FILE* out;
    ViewFeed feed{kViewLineLimit};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

// `text` with every byte below 0x20 except tab, and 0x7F, written as \xHH;
// the C1 controls U+0080 to U+009F in their UTF-8 form (C2 80 to C2 9F),
// which a terminal obeys like the others, as their two bytes \xc2\xHH.
// Other bytes, invalid UTF-8 among them, stay as they are.
std::string EscapeForTerminal(std::string_view text);
// The terminal's line for lines it skipped.
std::string SkippedLinesNotice(uint64_t skipped);

// Opens the socket and runs the loop on the calling thread until the window
// is closed (a fatal receive error). `view` (may be null) gets the lines.
// Returns false when the socket could not be opened (the loop is then not
// entered). With `stopBetweenBatches`, SIGTERM and SIGINT end the process
// (by that signal) only once the batch in progress is written, so the file
// never keeps half a line; the view may miss the last lines, as it would
// without it.
bool RunReceiverLoop(ViewFeed* view, bool stopBetweenBatches = false);

// The readiness loop on a thread of its own: the window's receiver.
class ReceivingThread {
public:
    ReceivingThread() = default;
    ~ReceivingThread() { Stop(); }
    ReceivingThread(const ReceivingThread&) = delete;
    ReceivingThread& operator=(const ReceivingThread&) = delete;

    // Starts a thread that calls `onReadable` whenever `socket` is readable,
    // until Quit or Stop. While it runs, SIGTERM and SIGINT end the process
    // (by that signal) once the notification in progress is handled, so a
    // batch of lines is never cut off in the middle of its write. A thread
    // still running is stopped first. False when the thread or its loop
    // could not be made.
    bool Start(int socket, std::function<void()> onReadable);
    // Ends the loop after the notification in progress; from any thread.
    void Quit();
    // Quit, then wait for the thread to end. Not from the thread itself.
    void Stop();

private:
    std::unique_ptr<platform::ReadinessLoop> loop;
    std::thread thread;
};

}  // namespace qvnsyslog
