// Measures the syslog receiver: a sender process sends datagrams to a
// running QVNSyslog (terminal view sent to /dev/null) at rising rates, one
// second each; the week's file tells how many lines arrived. Prints, per
// rate, the lines written and lost, then the highest rate without loss and
// the lines per second written when the sender goes flat out.
//
//   syslog_receiver_rate [QVNSyslog path]
//
// Uses a registry and log folder of its own under $TMPDIR.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int FreePort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Lines (CR LF) in every file of the folder, read incrementally: only the
// bytes added since the last count are scanned.
struct LineCounter {
    std::map<std::string, std::pair<long, long>> files;  // name -> bytes read, lines
    long Count(const std::string& dir) {
        long lines = 0;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                if (e->d_name[0] == '.') continue;
                auto& [offset, count] = files[e->d_name];
                std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
                in.seekg(offset);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // Only whole lines count; a partial one is read again next time.
                size_t end = bytes.rfind("\r\n");
                if (end != std::string::npos) {
                    for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos && at <= end; at += 2)
                        ++count;
                    offset += static_cast<long>(end + 2);
                }
                lines += count;
            }
            ::closedir(d);
        }
        return lines;
    }
};

LineCounter counter;
long CountLines(const std::string& dir) { return counter.Count(dir); }

// Waits until the line count stops growing for 300 ms; *lastChange is when
// it last grew.
long SettledLines(const std::string& dir, Clock::time_point* lastChange = nullptr) {
    long now = CountLines(dir);
    auto changed = Clock::now();
    while (Clock::now() - changed < std::chrono::milliseconds(300)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        long next = CountLines(dir);
        if (next != now) {
            now = next;
            changed = Clock::now();
        }
    }
    if (lastChange) *lastChange = changed;
    return now;
}

// Sends `count` datagrams of about 100 bytes at `rate` per second (0: as
// fast as possible) from a child process.
void SendFromChild(int port, long count, long rate) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string pad(60, 'x');
        auto start = Clock::now();
        for (long i = 0; i < count; ++i) {
            if (rate > 0) {
                auto due = start + std::chrono::nanoseconds(i * 1000000000L / rate);
                while (Clock::now() < due) {
                }
            }
            std::string text = "<13>bench: message " + std::to_string(i) + " " + pad;
            ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        ::_exit(0);
    }
    int status;
    ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : QVN_SYSLOG_PROGRAM;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvnbench-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
    std::string registry = base + "/registry", logs = base + "/logs";
    ::mkdir(registry.c_str(), 0755);
    ::mkdir(logs.c_str(), 0755);
    int port = FreePort();
    std::ofstream(registry + "/system.reg")
        << "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\n"
        << "\"SyslogPort\"=\"" << port << "\"\n\"LogPath\"=\"" << logs << "\"\n";

    pid_t receiver = ::fork();
    if (receiver == 0) {
        ::setenv("QVN_REGISTRY", registry.c_str(), 1);
        ::setenv("DISPLAY", "", 1);
        ::setenv("WAYLAND_DISPLAY", "", 1);
        ::unsetenv("NOTIFY_SOCKET");
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait for the receiver to take datagrams.
    for (int i = 0; i < 100 && CountLines(logs) == 0; ++i) {
        SendFromChild(port, 1, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    long total = SettledLines(logs);
    if (total == 0) {
        std::fprintf(stderr, "receiver did not start: %s\n", program.c_str());
        ::kill(receiver, SIGKILL);
        return 1;
    }

    std::printf("%10s %10s %10s %8s\n", "rate/s", "sent", "written", "lost");
    long best = 0;
    for (long rate : {5000L, 10000L, 20000L, 40000L, 80000L, 160000L, 320000L}) {
        SendFromChild(port, rate, rate);  // one second's worth
        long now = SettledLines(logs);
        long written = now - total;
        total = now;
        std::printf("%10ld %10ld %10ld %8ld\n", rate, rate, written, rate - written);
        std::fflush(stdout);
        if (written == rate) best = rate;
    }
    const long burst = 200000;
    auto start = Clock::now();
    SendFromChild(port, burst, 0);
    Clock::time_point end;
    long now = SettledLines(logs, &end);
    double seconds = std::chrono::duration<double>(end - start).count();
    long written = now - total;
    std::printf("highest rate without loss: %ld/s\n", best);
    std::printf("flat out: %ld of %ld written, %.0f lines/s\n", written, burst, written / seconds);
    ::kill(receiver, SIGTERM);
    ::waitpid(receiver, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
    return 0;
}
