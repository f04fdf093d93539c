// The syslog listener and the weekly log writer.
#include "syslog/listener.h"

#include <cstring>

#include "platform/local_time.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "syslog/settings.h"

namespace qvnsyslog {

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

std::string FormatReceivedLine(const struct tm& local, platform::SenderAddress sender,
                               const std::string& text) {
    return platform::Format("%d%02d%02d\t%02d%02d%02d\t%d.%d.%d.%d - %s ", local.tm_year + 1900,
                            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec, sender.octets[0], sender.octets[1], sender.octets[2],
                            sender.octets[3], text.c_str());
}

std::string FormatLocalLine(const struct tm& local, const std::string& text) {
    return platform::Format("%d%02d%02d\t%02d%02d%02d\t - %s ", local.tm_year + 1900,
                            local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                            local.tm_sec, text.c_str());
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

std::FILE* OpenWeekLogFile(time_t now) {
    std::string name = WeekLogFileName(ReadLogPath(), platform::LocalTime(WeekStart(now)));
    return std::fopen(name.c_str(), "abe");
}

int WriteLogText(const std::string& text) {
    ListenerState& s = Listener();
    time_t now = platform::Now();
    int today = platform::LocalTime(now).tm_mday;
    if (!s.logFile || today != s.rememberedDay) {
        if (s.logFile) std::fclose(s.logFile);
        s.logFile = OpenWeekLogFile(now);
        s.rememberedDay = today;
        if (!s.logFile) return 0;
    }
    std::fwrite(text.data(), 1, text.size(), s.logFile);
    return std::fflush(s.logFile);
}

void PrependToView(ReceiverView* view, const std::string& text) {
    if (view) view->InsertAtTop(text);
}

namespace {

void Distribute(const std::string& line) {
    // Line and line end go to the file in one write, so a day change can
    // never come between them.
    WriteLogText(line + "\r\n");
    PrependToView(Listener().view, "\r\n");
    PrependToView(Listener().view, line);
}

}  // namespace

void LogReceivedLine(platform::SenderAddress sender, const char* text) {
    struct tm local = platform::LocalTime(platform::Now());
    Distribute(FormatReceivedLine(local, sender, FlattenLineBreaks(text)));
}

void LogLocalLine(const char* text) {
    struct tm local = platform::LocalTime(platform::Now());
    Distribute(FormatLocalLine(local, FlattenLineBreaks(text)));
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

    // Both cleared before each receive: after a failed receive the first
    // line of the error pair shows an empty text from 0.0.0.0.
    char buffer[kReceiveLimit + 1] = {};
    platform::SenderAddress sender;
    int code = 0;
    long n = platform::ReceiveDatagram(Listener().listeningSocket, buffer, kReceiveLimit, &sender,
                                       &code);
    if (n >= 0 && static_cast<size_t>(n) <= kReceiveLimit) {
        buffer[n] = '\0';
        LogReceivedLine(sender, buffer);
        return 0;
    }
    if (n >= 0) code = platform::WSAEMSGSIZE;  // cut: the buffer holds its first 1024 bytes
    // The last byte read is given up for the terminating zero, so a cut
    // datagram shows its first 1023 bytes.
    buffer[kReceiveLimit - 1] = '\0';
    LogReceivedLine(sender, buffer);
    LogReceivedLine(sender, platform::Format("*** Socket error on read (%d)", code).c_str());
    if (code == platform::WSAEFAULT) {
        Listener().lastSocketError = code;
        window.Close();
    }
    return 0;
}

}  // namespace qvnsyslog
