// The receiver without a window: the same listener on a readiness loop,
// with the terminal as its view (window mode without a display) or with no
// view at all (the service, whose window nobody sees).
#pragma once

#include <cstdio>
#include <string>

#include "syslog/listener.h"

namespace qvnsyslog {

// Prints each line to a stream as it comes, oldest first as a terminal
// reads. Control characters other than tab are shown as \xHH, so a
// datagram cannot drive the terminal.
class TerminalView : public ReceiverView {
public:
    explicit TerminalView(std::FILE* out) : out(out) {}
    // The CR LF that ends a line in the window's view is the printed line's
    // own line end here.
    void InsertAtTop(const std::string& text) override;

private:
    std::FILE* out;
};

// `text` with every byte below 0x20 except tab, and 0x7F, written as \xHH.
std::string EscapeForTerminal(const std::string& text);

// Opens the socket and runs the loop until the window is closed (a fatal
// receive error). `view` may be null. Returns false when the socket could
// not be opened (the loop is then not entered).
bool RunReceiverLoop(ReceiverView* view);

}  // namespace qvnsyslog
