// The syslog listener and the weekly log writer.
#include "syslog/listener.h"

#include <cstring>

#include "platform/event_log.h"
#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/service_control.h"
#include "platform/text.h"
#include "syslog/settings.h"

namespace qvnsyslog {
namespace {
constexpr const char* kReadErrorFormat = "*** Socket error on read (%d)";
}  // namespace

ListenerState& Listener() {
    // Never destroyed: a service's worker may still be using it while the
    // process ends.
    static ListenerState* state = new ListenerState;
    return *state;
}

std::string FlattenLineBreaks(const char* text) {
    std::string flat(text);
    for (char& c : flat)
        if (c == '\n') c = ' ';
    for (char& c : flat)
        if (c == '\r') c = ' ';
    return flat;
}

std::string LineStamp(const struct tm& local) {
    return platform::Format("%d%02d%02d\t%02d%02d%02d\t", local.tm_year + 1900, local.tm_mon + 1,
                            local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

namespace {

// The text up to `length` bytes or its first zero byte, LF and CR as spaces.
void AppendFlattened(std::string& out, const char* text, size_t length) {
    const void* zero = std::memchr(text, '\0', length);
    if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - text);
    size_t at = out.size();
    out.resize(at + length);
    char* to = out.data() + at;
    // A select per byte, which the compiler turns into vector code.
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        to[i] = (c == '\n' || c == '\r') ? ' ' : c;
    }
}

void AppendOctet(std::string& out, unsigned value) {
    if (value >= 100) out += static_cast<char>('0' + value / 100);
    if (value >= 10) out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

void AppendReceivedLine(std::string& out, std::string_view stamp, platform::SenderAddress sender,
                        const char* text, size_t length) {
    out.append(stamp);
    for (int i = 0; i < 4; ++i) {
        if (i) out += '.';
        AppendOctet(out, sender.octets[i]);
    }
    out.append(" - ");
    AppendFlattened(out, text, length);
    out += ' ';
}

void AppendLocalLine(std::string& out, std::string_view stamp, const char* text, size_t length) {
    out.append(stamp);
    out.append(" - ");
    AppendFlattened(out, text, length);
    out += ' ';
}

std::string FormatReceivedLine(const struct tm& local, platform::SenderAddress sender,
                               const std::string& text) {
    std::string line;
    AppendReceivedLine(line, LineStamp(local), sender, text.c_str(), text.size());
    return line;
}

std::string FormatLocalLine(const struct tm& local, const std::string& text) {
    std::string line;
    AppendLocalLine(line, LineStamp(local), text.c_str(), text.size());
    return line;
}

std::string WeekLogFileName(const std::string& directory, const struct tm& weekStart) {
    return platform::Format("%s/%s-%d-%02d-%02d.%s", directory.c_str(), kLogFilePrefix,
                            weekStart.tm_year + 1900, weekStart.tm_mon + 1, weekStart.tm_mday,
                            kLogFileExtension);
}

time_t WeekStart(time_t now) {
    struct tm local = platform::LocalTime(now);
    return now - static_cast<time_t>(local.tm_wday) * 86400;
}

size_t WholeLinesLength(std::string_view text, size_t written) {
    size_t end = text.substr(0, written).rfind("\r\n");
    return end == std::string_view::npos ? 0 : end + 2;
}

bool OpenWeekLogFile(time_t now, platform::AppendFile& file) {
    std::string name = WeekLogFileName(ReadLogPath(), platform::LocalTime(WeekStart(now)));
    return file.Open(name);
}

namespace {

// The stamp and day of `now`, broken down afresh when the second changed.
const StampCache& StampAt(time_t now) {
    StampCache& cache = Listener().stamp;
    if (cache.second != now) {
        struct tm local = platform::LocalTime(now);
        cache.second = now;
        cache.day = local.tm_mday;
        cache.text = LineStamp(local);
    }
    return cache;
}

// Lines that could not go to the file: reported to the system log when the
// loss begins, not again until the file has taken lines once more.
void LoseLines(ListenerState& s, int error) {
    if (s.losingLines) return;
    s.losingLines = true;
    std::string first = platform::Format("%s error: %d", kEventSource,
                                         static_cast<int>(platform::SystemErrorFromErrno(error)));
    platform::ReportErrorEvent(kEventSource,
                               {first, platform::Format(kLogFileLossFormat, s.logFile.Path().c_str())});
}

// Writes what the batch holds beyond `unwritten` to the open file (if any)
// in one write. A file that lost its name is reopened by name first. What
// the file cannot take is lost to it, whole lines only; the view still
// gets every line.
void WriteOutBatch(ListenerState& s) {
    LogBatch& b = s.batch;
    if (b.unwritten < b.text.size() && s.logFile.IsOpen()) {
        std::lock_guard<std::mutex> guard(s.writeGuard);
        if (s.logFile.Unlinked()) OpenWeekLogFile(s.openedAt, s.logFile);
        const char* data = b.text.data() + b.unwritten;
        size_t size = b.text.size() - b.unwritten;
        size_t written = 0;
        if (!s.logFile.IsOpen()) {
            LoseLines(s, s.logFile.Error());
        } else if (s.logFile.Append(data, size, &written)) {
            s.losingLines = false;
        } else {
            int error = s.logFile.Error();
            size_t whole = WholeLinesLength(std::string_view(data, size), written);
            if (whole < written) s.logFile.TrimEnd(written - whole);
            LoseLines(s, error);
        }
    }
    b.unwritten = b.text.size();
}

// The day check before a line: with no file open, or on a new day, what the
// batch holds goes to the file it was meant for, and the week's file is
// (re)opened. False when no file is open afterwards.
bool SelectWeekFile(ListenerState& s, time_t now, int today) {
    if (s.logFile.IsOpen() && today == s.rememberedDay) return true;
    WriteOutBatch(s);
    s.logFile.Close();
    if (!OpenWeekLogFile(now, s.logFile)) LoseLines(s, s.logFile.Error());
    s.rememberedDay = today;
    s.openedAt = now;
    return s.logFile.IsOpen();
}

// After a line was composed into the batch: a line that has no file to go
// to is dropped from the file's share (the view still gets it).
void EndLine(ListenerState& s, bool haveFile) {
    s.batch.text.append("\r\n");
    ++s.batch.lines;
    if (!haveFile) s.batch.unwritten = s.batch.text.size();
}

std::string ReadErrorText(int code) { return platform::Format(kReadErrorFormat, code); }

}  // namespace

void AddReceivedLine(platform::SenderAddress sender, const char* text, size_t length) {
    ListenerState& s = Listener();
    time_t now = platform::Now();
    const StampCache& stamp = StampAt(now);
    bool haveFile = SelectWeekFile(s, now, stamp.day);
    AppendReceivedLine(s.batch.text, stamp.text, sender, text, length);
    EndLine(s, haveFile);
}

void AddLocalLine(const char* text) {
    ListenerState& s = Listener();
    time_t now = platform::Now();
    const StampCache& stamp = StampAt(now);
    bool haveFile = SelectWeekFile(s, now, stamp.day);
    AppendLocalLine(s.batch.text, stamp.text, text, std::strlen(text));
    EndLine(s, haveFile);
}

void FlushLogBatch() {
    ListenerState& s = Listener();
    WriteOutBatch(s);
    LogBatch& b = s.batch;
    if (s.view) {
        PrependToView(s.view, std::move(b.text), b.lines);
        b.text = std::string();
        b.text.reserve(kReceiveBatch * 160);
    } else {
        b.text.clear();
    }
    b.lines = 0;
    b.unwritten = 0;
}

void PrependToView(ViewFeed* view, std::string text, size_t lines) {
    if (view) view->Add(std::move(text), lines);
}

void LogReceivedLine(platform::SenderAddress sender, const char* text) {
    AddReceivedLine(sender, text, std::strlen(text));
    FlushLogBatch();
}

void LogLocalLine(const char* text) {
    AddLocalLine(text);
    FlushLogBatch();
}

void CloseListeningSocket() {
    ListenerState& s = Listener();
    platform::CloseSocket(s.listeningSocket);
    s.listeningSocket = -1;
}

bool OpenSyslogSocket(MainWindow& window) {
    ListenerState& s = Listener();
    CloseListeningSocket();
    int error = 0;
    s.listeningSocket = platform::CreateDatagramSocket(&error);
    if (s.listeningSocket >= 0) {
        // The default queue holds a few hundred small datagrams; bursts from
        // many devices need far more.
        platform::SetReceiveBuffer(s.listeningSocket, ReadReceiveBufferSize());
        uint16_t port = static_cast<uint16_t>(ReadSyslogPort() & 0xFFFF);
        if (platform::BindAnyAddress(s.listeningSocket, port, &error)) {
            if (window.SelectSocketReads(s.listeningSocket)) return true;
            error = platform::WSAEINVAL;
        }
    }
    s.lastSocketError = error;
    MessageBoxA(window.MessageBoxOwner(), kOpenSocketFailedText, kSyslogCaption, MB_ICONERROR);
    LogLocalLine(platform::Format("%s - %s", kSyslogCaption, kOpenSocketFailedText).c_str());
    return false;
}

int OnSyslogSocket(MainWindow& window, uintptr_t, intptr_t lParam) {
    unsigned event = static_cast<unsigned>(lParam) & 0xFFFF;
    unsigned error = (static_cast<unsigned>(lParam) >> 16) & 0xFFFF;
    if (error != 0 || event != FD_READ) return 0;

    ListenerState& s = Listener();
    if (!s.datagrams) s.datagrams = std::make_unique<platform::DatagramBatch>(kReceiveBatch, kReceiveLimit);
    platform::DatagramBatch& datagrams = *s.datagrams;
    int code = 0;
    int n = datagrams.Receive(s.listeningSocket, &code);
    for (int i = 0; i < n; ++i) {
        platform::SenderAddress sender = datagrams.Sender(i);
        long length = datagrams.Length(i);
        if (length <= static_cast<long>(kReceiveLimit)) {
            AddReceivedLine(sender, datagrams.Data(i), static_cast<size_t>(length));
        } else {
            // Cut: of its first 1024 bytes the last is given up for the
            // terminating zero, so the line shows 1023.
            AddReceivedLine(sender, datagrams.Data(i), kReceiveLimit - 1);
            std::string error = ReadErrorText(platform::WSAEMSGSIZE);
            AddReceivedLine(sender, error.data(), error.size());
        }
    }
    if (n < 0) {
        // Nothing was received: the first line of the error pair shows an
        // empty text from 0.0.0.0 (buffer and sender cleared).
        platform::SenderAddress none;
        AddReceivedLine(none, "", 0);
        std::string error = ReadErrorText(code);
        AddReceivedLine(none, error.data(), error.size());
    }
    FlushLogBatch();
    if (n < 0 && code == platform::WSAEFAULT) {
        s.lastSocketError = code;
        window.Close();
    }
    return 0;
}

}  // namespace qvnsyslog
