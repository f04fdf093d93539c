// The window-less receiver loop and the terminal view.
#include "syslog/receiver_loop.h"

#include "platform/text.h"
#include "platform/udp_socket.h"

namespace qvnsyslog {

std::string EscapeForTerminal(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) shown += platform::Format("\\x%02x", c);
        else shown += static_cast<char>(c);
    }
    return shown;
}

void TerminalView::InsertAtTop(const std::string& text) {
    if (text == "\r\n") return;
    std::string line = EscapeForTerminal(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

namespace {

class LoopWindow : public MainWindow {
public:
    void* MessageBoxOwner() override { return nullptr; }
    bool SelectSocketReads(int socket) override {
        return loop.Watch(socket, [this] {
            OnSyslogSocket(*this, static_cast<uintptr_t>(Listener().listeningSocket),
                           MakeSelectLParam(FD_READ, 0));
        });
    }
    void Close() override {
        CloseListeningSocket();
        loop.Quit();
    }
    platform::ReadinessLoop loop;
};

}  // namespace

bool RunReceiverLoop(ReceiverView* view) {
    LoopWindow window;
    Listener().view = view;
    bool opened = OpenSyslogSocket(window);
    if (opened) window.loop.Run();
    Listener().view = nullptr;
    return opened;
}

}  // namespace qvnsyslog
