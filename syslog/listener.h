// The syslog listener and log writer: one UDP socket, one stamped line per
// datagram, appended to the log file of the current week and put at the top
// of the receiver's view.
//
// Line formats (local time of composing; the text up to its first zero
// byte, each LF and then each CR replaced by a space):
//   with sender  "yyyymmdd\tHHMMSS\ta.b.c.d - text "
//   own message  "yyyymmdd\tHHMMSS\t - text "
// On disk every line ends in exactly CR LF. The week's file is
// "<LogPath>/SL-yyyy-mm-dd.tab", named after the week's Sunday, opened for
// appending at the first line and reopened whenever the day of the month
// has changed since it was opened.
//
// Everything here runs on the one thread that owns the receiver's window
// (or its loop), so the process-wide state needs no lock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/udp_socket.h"

namespace qvnsyslog {

// Where received lines are shown, newest first.
class ReceiverView {
public:
    virtual ~ReceiverView() = default;
    // Puts `text` at the very start of the view: a line, or the CR LF that
    // ends the line inserted after it.
    virtual void InsertAtTop(const std::string& text) = 0;
};

// The receiver's main window as the listener uses it. Abstract so that the
// Qt window and the window-less loop (terminal or service) serve alike.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    // Owner for message boxes (may be null).
    virtual void* MessageBoxOwner() = 0;
    // Asks for a read notification (OnSyslogSocket) whenever a datagram
    // waits on `socket`. False when that cannot be arranged.
    virtual bool SelectSocketReads(int socket) = 0;
    // The close request: the socket is released (CloseListeningSocket), the
    // window goes and its loop ends.
    virtual void Close() = 0;
};

// Process-wide state of the listener.
struct ListenerState {
    int listeningSocket = -1;
    ReceiverView* view = nullptr;   // null until the window has created its view
    std::FILE* logFile = nullptr;   // the current week's file, or none
    int rememberedDay = 0;          // 1..31: day of the month when logFile was opened
    int lastSocketError = 0;        // socket number of the last failed open or fatal receive
};
ListenerState& Listener();

// The notification that OpenSyslogSocket asks for, with the event in the low
// word of lParam and an error in the high word.
constexpr unsigned kSyslogSocketMessage = 1025;
constexpr unsigned FD_READ = 1;
constexpr unsigned FD_WRITE = 2;
inline intptr_t MakeSelectLParam(unsigned event, unsigned error) {
    return static_cast<intptr_t>((error << 16) | (event & 0xFFFF));
}

constexpr size_t kReceiveLimit = 1024;  // bytes of a datagram read; the buffer has one more
constexpr const char* kOpenSocketFailedText = "Unable To Open Socket";
constexpr const char* kSyslogCaption = "QVNSyslog";
constexpr const char* kLogFilePrefix = "SL";
constexpr const char* kLogFileExtension = "tab";

// Creates the socket, asks for a large receive queue, binds it to every
// local address and the low 16 bits of ReadSyslogPort, and asks `window`
// for read notifications. On failure: the box "Unable To Open Socket", a
// line "QVNSyslog - Unable To Open Socket" without sender, false.
bool OpenSyslogSocket(MainWindow& window);
// Handles one read notification: one receive, one or two lines. A receive
// error 10014 closes `window`. Returns 0.
int OnSyslogSocket(MainWindow& window, uintptr_t wParam, intptr_t lParam);
// Releases the listening socket (what the window does when it closes).
void CloseListeningSocket();

// Compose a line (with or without sender) and hand it to the file and the view.
void LogReceivedLine(platform::SenderAddress sender, const char* text);
void LogLocalLine(const char* text);
// Appends `text` to the week's file, (re)opening it first when none is
// open or the day has changed. Returns the result of the flush, or 0 when
// no file could be opened (the text is then dropped).
int WriteLogText(const std::string& text);
// Opens the file of the week of `now` for appending (LogPath read afresh);
// null when it cannot be opened.
std::FILE* OpenWeekLogFile(time_t now);
// `now` minus one whole day (86,400 s) per day since Sunday, by the local
// day of the week. Across a daylight-saving change this lands an hour off
// the local midnight, which can name the week after the Saturday before.
time_t WeekStart(time_t now);
// view->InsertAtTop(text); nothing when there is no view.
void PrependToView(ReceiverView* view, const std::string& text);

// Pure pieces of the above.
std::string FlattenLineBreaks(const char* text);
std::string FormatReceivedLine(const struct tm& local, platform::SenderAddress sender,
                               const std::string& text);
std::string FormatLocalLine(const struct tm& local, const std::string& text);
// "<directory>/SL-yyyy-mm-dd.tab" for the local date in `weekStart`; the
// directory is used as it is, so one ending in '/' gives "//".
std::string WeekLogFileName(const std::string& directory, const struct tm& weekStart);

}  // namespace qvnsyslog
