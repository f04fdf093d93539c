// Helpers of the receiver's tests.
#include "syslog/receiver_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "syslog/settings.h"
#include "testsupport/test_environment.h"

namespace qvnsyslog::testing {

// Runs the built receiver against a sandbox and checks what it writes. A free port comes from
// binding a socket to port 0 and reading back the kernel's choice; ReceiverFixture::SetUp puts it
// and the log folder into the settings hive before a test starts its ReceiverProcess. The receiver
// is a separate process, so tests poll with WaitUntil for its port, output or log to change.
// UnstampedLines strips the time stamps from a log, and CheckFloodLines compares the rest with
// FloodText, which also makes the datagrams SendFlood sends.
int FreeUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

namespace {
// Quotes a string value for a .reg file, with a backslash before each backslash and quote: C:\logs
// becomes "C:\\logs".
std::string RegText(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return "\"" + escaped + "\"";
}
}  // namespace

// An empty argument leaves its value out of the hive instead of writing an empty string.
// QVN_REGISTRY must be set, as its value goes straight into a std::string.
void WriteSettingsHive(const std::string& port, const std::string& logPath) {
    std::string hive =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\n";
    if (!port.empty()) hive += "\"SyslogPort\"=" + RegText(port) + "\n";
    if (!logPath.empty()) hive += "\"LogPath\"=" + RegText(logPath) + "\n";
    testsupport::WriteFile(std::string(std::getenv("QVN_REGISTRY")) + "/system.reg", hive);
}

// A failed assertion returns from this function only, so a derived SetUp has to test
// HasFatalFailure before it goes on.
void ReceiverFixture::SetUp() {
    logDir = testsupport::SandboxDir() + "/logs";
    // A LogPath too long to read would send the files to the root folder.
    ASSERT_LT(logDir.size() + 6, kSettingBufferSize);
    std::filesystem::create_directories(logDir);
    port = FreeUdpPort();
    WriteSettingsHive(std::to_string(port), logDir);
}

bool PortBound(int port) {
    // Lines such as "  12: 00000000:14BA 00000000:0000 07 ...": the local
    // address and port in hex.
    std::string table = testsupport::ReadFile("/proc/net/udp");
    char local[16];
    // The table has ports as four upper-case hex digits, so 5306 is searched as ":14BA ". The
    // colon and space keep the digits from matching inside a longer field.
    std::snprintf(local, sizeof local, ":%04X ", port);
    size_t at = 0;
    while ((at = table.find(local, at)) != std::string::npos) {
        // The first address of a line is the local one: 8 hex digits after ": ".
        if (at >= 10 && table.compare(at - 10, 2, ": ") == 0) return true;
        at += 1;
    }
    return false;
}

void SendDatagram(int port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ssize_t sent = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // Shows only that the kernel took the whole datagram; whether the receiver has read it must be
    // waited for.
    EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The number stands at both ends, so a line cut short or joined to another no longer matches. Tag
// 'A' with 5 gives "A 0000005 A0000005", 18 bytes; tags from 'a' up get 880 fill bytes between,
// 898 in all.
std::string FloodText(char tag, int sequence) {
    char text[32];
    std::snprintf(text, sizeof text, "%c %07d ", tag, sequence);
    std::string padded = text;
    if (tag >= 'a') padded.append(880, tag);
    std::snprintf(text, sizeof text, "%c%07d", tag, sequence);
    return padded + text;
}

void SendFlood(int port, char tag, int count) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    for (int i = 0; i < count; ++i) {
        std::string text = FloodText(tag, i);
        ssize_t sent = ::send(fd, text.data(), text.size(), 0);
        (void)sent;  // a full queue on the way is the receiver's loss, not the sender's
    }
    ::close(fd);
}

// Returns the number of lines found for each tag. Gaps are allowed, since datagrams may be lost,
// but numbers must rise within a tag: 3 then 5 counts two, 5 then 3 or a second 5 fails. Lines
// equal to one of `others`, given without stamps, are passed over.
std::map<char, int> CheckFloodLines(const std::string& fileBytes, const std::vector<std::string>& others) {
    std::map<char, int> count, last;
    EXPECT_TRUE(fileBytes.empty() ||
                (fileBytes.size() >= 2 && fileBytes.compare(fileBytes.size() - 2, 2, "\r\n") == 0))
        << "the file ends inside a line";
    for (const std::string& line : UnstampedLines(fileBytes)) {
        if (std::find(others.begin(), others.end(), line) != others.end()) continue;
        char tag = 0;
        int sequence = -1;
        // The scan only recovers tag and number; building the full line again from them is what
        // finds missing or foreign bytes.
        if (std::sscanf(line.c_str(), "127.0.0.1 - %c %d", &tag, &sequence) != 2 ||
            line != "127.0.0.1 - " + FloodText(tag, sequence) + " ") {
            ADD_FAILURE() << "not a whole line: " << ::testing::PrintToString(line);
            break;
        }
        if (last.count(tag) && sequence <= last[tag]) {
            ADD_FAILURE() << "out of order: " << line;
            break;
        }
        last[tag] = sequence;
        ++count[tag];
    }
    return count;
}

// Tests the condition before the deadline, so it is tried at least once and a zero limit still
// succeeds if it already holds.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ReceiverProcess::ReceiverProcess(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env, int stdoutFd) {
    // Numbers the output files, so a second receiver in the same sandbox does not overwrite those
    // of the first.
    static int count = 0;
    ++count;
    outPath = testsupport::SandboxDir() + "/receiver-" + std::to_string(count) + ".out";
    errPath = testsupport::SandboxDir() + "/receiver-" + std::to_string(count) + ".err";
    std::vector<std::string> argv = {testsupport::BinPath("QVNSyslog")};
    argv.insert(argv.end(), args.begin(), args.end());
    // The empty display variables select the terminal view. The caller's entries come later and so
    // win when the child sets them in order.
    std::vector<std::string> environment = {"DISPLAY=", "WAYLAND_DISPLAY="};
    environment.insert(environment.end(), env.begin(), env.end());
    pid = ::fork();
    if (pid == 0) {
        int out = stdoutFd >= 0 ? stdoutFd : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // putenv keeps the pointer instead of copying, which works because these strings live
        // until execv replaces the process.
        for (auto& e : environment) ::putenv(e.data());
        std::vector<char*> a;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        // Reached only when execv fails. Standard error is already the file that Err reads, so the
        // reason turns up there.
        std::fprintf(stderr, "cannot run %s: %s\n", a[0], std::strerror(errno));
        ::_exit(127);
    }
}

ReceiverProcess::~ReceiverProcess() {
    if (pid > 0) Stop(SIGKILL);
}

std::string ReceiverProcess::Out() const { return testsupport::ReadFile(outPath); }
std::string ReceiverProcess::Err() const { return testsupport::ReadFile(errPath); }

// Gives the exit code, or 128 plus the signal number as a shell does: 143 for SIGTERM. Clearing
// pid afterwards keeps the destructor from signalling a process that has been reaped.
int ReceiverProcess::Stop(int signal) {
    if (pid <= 0) return -1;
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ReceiverProcess::Wait() {
    if (pid <= 0) return -1;
    int status = 0;
    // Polls without blocking. On a timeout pid is kept, so the destructor can still kill the
    // process.
    bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> FakeClockEnvironment(const std::string& timeFile) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string(asan && *asan ? asan : "");
    if (!asanOptions.empty()) asanOptions += ":";
    // The sanitizer runtime wants to be loaded first; the preloaded clock
    // library comes before it and does no harm.
    asanOptions += "verify_asan_link_order=0";
    // Without the cache the time file is read again at each clock call, so a test can move the
    // clock of a running receiver. The monotonic clock stays real, which keeps timed waits
    // working.
    return {"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
            "FAKETIME_TIMESTAMP_FILE=" + timeFile, "FAKETIME_NO_CACHE=1",
            "FAKETIME_DONT_FAKE_MONOTONIC=1", "ASAN_OPTIONS=" + asanOptions};
}

std::vector<std::string> UnstampedLines(const std::string& fileBytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < fileBytes.size()) {
        size_t end = fileBytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF at byte " << start;
        if (end == std::string::npos) break;
        std::string line = fileBytes.substr(start, end - start);
        // A stamp is 8 digits, tab, 6 digits, tab: tabs at 8 and 15, text from 16. A line without
        // one fails the test but is returned whole.
        bool stamped = line.size() >= 16 && line[8] == '\t' && line[15] == '\t';
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14})
            stamped = stamped && i < static_cast<int>(line.size()) && std::isdigit(static_cast<unsigned char>(line[i]));
        EXPECT_TRUE(stamped) << line;
        lines.push_back(stamped ? line.substr(16) : line);
        start = end + 2;
    }
    return lines;
}

}  // namespace qvnsyslog::testing
