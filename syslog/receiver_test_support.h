// Helpers of the receiver's tests: a free UDP port, the settings hive, the
// fixture they start from, a datagram sender on loopback, floods and the
// check of their lines, and a receiver process started in the background
// with its output in a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qvnsyslog::testing {

// True in the sanitizer build, where the receiver runs several times
// slower: floods are scaled down there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A UDP port nobody listens on at the moment (bound once, then released).
int FreeUdpPort();

// Writes the HKEY_LOCAL_MACHINE hive with the receiver's key and these
// values ("" for a value leaves it out).
void WriteSettingsHive(const std::string& port, const std::string& logPath);

// The start of every receiver test: a "logs" folder in the sandbox and a
// free UDP port, both written to the settings hive. A fixture that adds to
// SetUp calls this one first and returns when it failed.
class ReceiverFixture : public ::testing::Test {
protected:
    void SetUp() override;
    std::string logDir;
    int port = 0;
};

// True when some socket of the machine is bound to UDP `port` (read from
// /proc/net/udp, so the check itself never takes the port).
bool PortBound(int port);

// Sends `bytes` to 127.0.0.1:port as one datagram.
void SendDatagram(int port, const std::string& bytes);

// "A 0000042 A0000042": a sender's tag, the sequence number, and both
// again, so that a line made of two datagrams' pieces cannot pass. Tags
// from 'a' on pad the text to about 900 bytes, so that a batch of lines
// spans many pages of the file.
std::string FloodText(char tag, int sequence);
// Sends `count` flood datagrams tagged `tag` to 127.0.0.1:port as fast as
// the socket takes them (the receiver may drop some when its queue fills).
void SendFlood(int port, char tag, int count);
// Checks that every line of a log file is whole: stamped, ending in CR LF,
// and either a flood line or one of `others` (unstamped); each sender's
// lines in the order sent. Returns the number of flood lines per tag.
std::map<char, int> CheckFloodLines(const std::string& fileBytes, const std::vector<std::string>& others);

// Waits until `done` is true, up to `limit`; returns its last answer.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// A QVNSyslog process; killed (SIGKILL) and reaped when still running at
// destruction.
class ReceiverProcess {
public:
    // Starts QVNSyslog with `args` and extra environment; standard output
    // and error go to files in the sandbox (standard output to `stdoutFd`
    // when one is given). No display: the terminal view.
    ReceiverProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                    int stdoutFd = -1);
    ~ReceiverProcess();
    pid_t Pid() const { return pid; }
    std::string Out() const;
    std::string Err() const;
    // Sends `signal` and waits for the process; returns its exit code, or
    // 128 + the signal number that ended it.
    int Stop(int signal);
    // Waits for the process to end by itself (up to 20 s); -1 when it did not.
    int Wait();

private:
    pid_t pid = -1;
    std::string outPath, errPath;
};

// The environment entries that run a process under a clock read from
// `timeFile` ("2001-03-10 23:59:59"), re-read at every clock call.
std::vector<std::string> FakeClockEnvironment(const std::string& timeFile);

// The lines of a log file without their stamp ("yyyymmdd\tHHMMSS\t"),
// checking that every line has one and ends in CR LF.
std::vector<std::string> UnstampedLines(const std::string& fileBytes);

}  // namespace qvnsyslog::testing
