// The syslog listener and log writer: one UDP socket, one stamped line per
// datagram, appended to the log file of the current week and handed to the
// receiver's view, which shows the newest line on top.
//
// Line formats (local time of composing; the text up to its first zero
// byte, each LF and then each CR replaced by a space):
//   with sender  "yyyymmdd\tHHMMSS\ta.b.c.d - text "
//   own message  "yyyymmdd\tHHMMSS\t - text "
// On disk every line ends in exactly CR LF. The week's file is
// "<LogPath>/SL-yyyy-mm-dd.tab", named after the week's Sunday, opened for
// appending at the first line and reopened whenever the day of the month
// has changed since it was opened (checked for every line).
//
// A read notification takes every datagram that waits, up to a batch, in
// one receive; their lines go to the file in one write before the next
// receive, so no line is ever held in memory across a receive. The view
// gets the batch through its feed and shows it at its next refresh: the
// receiver never waits for a view.
//
// When the file cannot take the lines (a full disk, a folder that is gone),
// no part of a line stays in it: a write the disk cut short is cut back to
// its last whole line. The loss is reported once to the system log when it
// begins, and the lines go to the file again as soon as it takes them. A
// file that lost its name (its folder was removed) is reopened by name
// before the next write, so no line goes to a file nobody can find.
//
// Everything here runs on the one thread that receives (the window's
// receiving thread, the loop's thread or the service's worker), so the
// process-wide state needs no lock; only the feed is shared with the view,
// and the write guard with the end of the process.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/udp_socket.h"
#include "syslog/view_feed.h"

namespace qvnsyslog {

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
    // window goes and its loop ends. May come from the receiving thread.
    virtual void Close() = 0;
};

// The lines composed since the last FlushLogBatch, each with its CR LF,
// oldest first.
struct LogBatch {
    std::string text;
    size_t lines = 0;
    size_t unwritten = 0;  // offset of the first byte no file has had yet
};

// The stamp of the second last composed in, "yyyymmdd\tHHMMSS\t", kept so
// that the local time is broken down once a second, not once a line.
struct StampCache {
    time_t second = -1;
    int day = 0;  // day of the month, 1..31
    std::string text;
};

// Process-wide state of the listener.
struct ListenerState {
    int listeningSocket = -1;
    ViewFeed* view = nullptr;        // null when nobody shows the lines (the service)
    platform::AppendFile logFile;    // the current week's file, or none
    int rememberedDay = 0;           // 1..31: day of the month when logFile was opened
    time_t openedAt = 0;             // the moment whose week named logFile
    bool losingLines = false;        // lines are being lost to the file (reported once)
    // Held while lines are being written: whoever ends the process with the
    // receiver still running takes it first, so no write is cut in half.
    std::mutex writeGuard;
    int lastSocketError = 0;         // socket number of the last failed open or fatal receive
    LogBatch batch;
    StampCache stamp;
    std::unique_ptr<platform::DatagramBatch> datagrams;  // made at the first receive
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

constexpr size_t kReceiveLimit = 1024;  // bytes of a datagram read
constexpr int kReceiveBatch = 64;       // datagrams taken by one receive at most
constexpr const char* kOpenSocketFailedText = "Unable To Open Socket";
constexpr const char* kSyslogCaption = "QVNSyslog";
constexpr const char* kLogFilePrefix = "SL";
constexpr const char* kLogFileExtension = "tab";
// The source of the receiver's events in the system log.
constexpr const char* kEventSource = "Quorvane Syslog";
// The step named in the event of lines lost to the log file.
constexpr const char* kLogFileLossFormat = "Write log file %s (lines are lost until it can be written)";

// Creates the socket, asks for a large receive queue, binds it to every
// local address and the low 16 bits of ReadSyslogPort, and asks `window`
// for read notifications. On failure: the box "Unable To Open Socket", a
// line "QVNSyslog - Unable To Open Socket" without sender, false.
bool OpenSyslogSocket(MainWindow& window);
// Handles one read notification: one receive of up to kReceiveBatch
// datagrams, one line each (two for a datagram over 1024 bytes), all
// written before it returns; a failed receive gives an error pair, and
// error 10014 closes `window`. Returns 0.
int OnSyslogSocket(MainWindow& window, uintptr_t wParam, intptr_t lParam);
// Releases the listening socket (what the window does when it closes).
void CloseListeningSocket();

// Compose a line (with or without sender), write it and hand it to the view.
void LogReceivedLine(platform::SenderAddress sender, const char* text);
void LogLocalLine(const char* text);
// Compose a line into the batch; the day check runs for each line, and a
// changed day writes out what the batch holds to the old file first.
// `text` is read up to `length` bytes or its first zero byte.
void AddReceivedLine(platform::SenderAddress sender, const char* text, size_t length);
void AddLocalLine(const char* text);
// Writes what the batch holds to the week's file in one write (the log
// writer: a line that found no file to open is dropped from the file's
// share, a file that lost its name is reopened first, and a write the
// disk cuts short keeps only whole lines) and hands its lines to the view
// (PrependToView); the batch is empty afterwards.
void FlushLogBatch();
// Opens the file of the week of `now` for appending (LogPath read afresh)
// into `file`; false when it cannot be opened.
bool OpenWeekLogFile(time_t now, platform::AppendFile& file);
// `now` minus one whole day (86,400 s) per day since Sunday, by the local
// day of the week. Across a daylight-saving change this lands an hour off
// the local midnight, which can name the week after the Saturday before.
time_t WeekStart(time_t now);
// Hands `lines` lines (`text`, each with CR LF, oldest first) to the view,
// which puts them at its top, the newest first, at its next refresh;
// nothing when there is no view.
void PrependToView(ViewFeed* view, std::string text, size_t lines);

// Pure pieces of the above.
std::string FlattenLineBreaks(const char* text);
// "yyyymmdd\tHHMMSS\t" of `local`.
std::string LineStamp(const struct tm& local);
// Appends the line "<stamp>a.b.c.d - <text> " (no line end) to `out`,
// `text` read up to `length` bytes or its first zero byte, LF and CR
// turned into spaces on the way.
void AppendReceivedLine(std::string& out, std::string_view stamp, platform::SenderAddress sender,
                        const char* text, size_t length);
// The same for "<stamp> - <text> ".
void AppendLocalLine(std::string& out, std::string_view stamp, const char* text, size_t length);
std::string FormatReceivedLine(const struct tm& local, platform::SenderAddress sender,
                               const std::string& text);
std::string FormatLocalLine(const struct tm& local, const std::string& text);
// How many of the first `written` bytes of `text` (lines, each ending in
// CR LF) make whole lines.
size_t WholeLinesLength(std::string_view text, size_t written);
// "<directory>/SL-yyyy-mm-dd.tab" for the local date in `weekStart`; the
// directory is used as it is, so one ending in '/' gives "//".
std::string WeekLogFileName(const std::string& directory, const struct tm& weekStart);

}  // namespace qvnsyslog
