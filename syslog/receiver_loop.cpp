// The window-less receiver loop, the window's receiving thread and the
// terminal view.
#include "syslog/receiver_loop.h"

#include <optional>
#include <system_error>

#include "platform/stop_signals.h"
#include "platform/text.h"
#include "platform/thread_priority.h"
#include "syslog/listener.h"

namespace qvnsyslog {
namespace {
// Runs the receive loop on the calling thread or on one of its own, and prints received lines from
// a further thread. Without a window, RunReceiverLoop opens the socket through a LoopWindow, whose
// readiness loop turns a readable socket into an FD_READ notification, and points the listener at
// the caller's ViewFeed while the loop runs. TerminalView empties its feed in batches, escapes the
// lines and writes them, so receiver and stream meet only in the feed.
constexpr const char* kSkippedLinesFormat = "*** %llu lines not shown here (the log file has them)";
}  // namespace

namespace {

bool ShownEscaped(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// The lead byte of the UTF-8 form of U+0080 to U+00BF; the C1 controls
// follow it with 0x80 to 0x9F.
constexpr unsigned char kC1Lead = 0xC2;
// The caller has already matched text[i] to the lead byte. The mask keeps the top three bits of
// the next one: 0x9B gives 0x80 and counts, 0xA0 gives 0xA0 and does not. A lead byte that ends
// the text is plain.
bool IsC1Control(std::string_view text, size_t i) {
    return i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
}

void AppendHex(std::string& out, unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Appends `text` to `out` escaped for the terminal: runs of plain bytes in
// one piece.
void AppendEscaped(std::string& out, std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!ShownEscaped(c) && c != kC1Lead) continue;
        if (c == kC1Lead && !IsC1Control(text, i)) continue;
        out.append(text.substr(start, i - start));
        AppendHex(out, c);
        // Takes the second byte of the pair too, so that start lands after both and it is not
        // copied again raw.
        if (c == kC1Lead) AppendHex(out, static_cast<unsigned char>(text[++i]));
        start = i + 1;
    }
    out.append(text.substr(start));
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    AppendEscaped(shown, text);
    return shown;
}

std::string SkippedLinesNotice(uint64_t skipped) {
    return platform::Format(kSkippedLinesFormat, static_cast<unsigned long long>(skipped));
}

TerminalView::TerminalView(std::FILE* out) : out(out) {
    // Started in the constructor body, when the feed, mutex and flag the thread uses already
    // exist.
    thread = std::thread([this] {
        platform::LowerThreadPriority(kViewPriorityDrop);
        for (bool last = false; !last;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait_for(lock, kViewRefreshInterval, [this] { return stopping; });
                last = stopping;
            }
            // Runs without the lock, so a slow write never holds the mutex. Once stopping is seen
            // there is still this one pass, which shows what was left.
            Show(feed.Take());
        }
    });
}

TerminalView::~TerminalView() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, or the thread could test the flag, miss the notification and sleep
        // out its interval.
        stopping = true;
    }
    wake.notify_all();
    thread.join();
}

void TerminalView::Show(ViewFeed::Taken taken) {
    if (taken.lines.empty() && taken.skipped == 0) return;
    std::string text;
    if (taken.skipped) text += SkippedLinesNotice(taken.skipped) + "\n";
    size_t bytes = text.size();
    for (std::string_view line : taken.lines) bytes += line.size() + 1;
    // The extra eighth leaves room for escapes, which turn one byte into four.
    text.reserve(bytes + bytes / 8);
    for (std::string_view line : taken.lines) {
        AppendEscaped(text, line);
        text += '\n';
    }
    // May wait as long as the terminal does; the receiver goes on meanwhile.
    std::fwrite(text.data(), 1, text.size(), out);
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

bool RunReceiverLoop(ViewFeed* view, bool stopBetweenBatches) {
    LoopWindow window;
    Listener().view = view;
    bool opened = OpenSyslogSocket(window);
    if (opened) {
        std::optional<platform::StopSignalsQuitLoop> stop;
        if (stopBetweenBatches) stop.emplace(window.loop);
        window.loop.Run();
        if (stop && stop->Caught()) platform::EndBySignal(stop->Caught());
    }
    // The listener must not keep a pointer to a feed the caller may now destroy.
    Listener().view = nullptr;
    return opened;
}

bool ReceivingThread::Start(int socket, std::function<void()> onReadable) {
    // Assigning to a std::thread that is still joinable ends the process, and the old thread still
    // uses the old loop.
    Stop();
    loop = std::make_unique<platform::ReadinessLoop>();
    if (!loop->Watch(socket, std::move(onReadable))) return false;
    try {
        thread = std::thread([run = loop.get()] {
            platform::StopSignalsQuitLoop stop(*run);
            run->Run();
            if (stop.Caught()) platform::EndBySignal(stop.Caught());
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ReceivingThread::Quit() {
    if (loop) loop->Quit();
}

void ReceivingThread::Stop() {
    // Also covers a Start that failed after making its loop: there is no thread to wait for.
    if (!thread.joinable()) return;
    loop->Quit();
    thread.join();
}

}  // namespace qvnsyslog
