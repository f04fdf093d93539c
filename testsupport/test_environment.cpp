/*
 * Gives a test process its own directory tree and environment, and runs child programs with their
 * output captured. PrepareSandbox makes the tree, keeps its path in a string shared by this code
 * and points environment variables into it; RemoveSandbox reads the same string to delete the
 * tree, so the two go around the test run in that order. The path helpers read the environment at
 * each call, so a changed variable takes effect at the next lookup. Run serves the child's three
 * pipes from one poll loop and then collects its exit status.
 */
#include "testsupport/test_environment.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {
std::string sandbox;

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}
}  // namespace

void PrepareSandbox() {
    // Where the built programs, the checkout and the shared data are, for
    // the tests and for the programs they start; a caller's own setting wins.
    setenv("QVN_BIN_DIR", QVN_TEST_BIN_DIR, 0);
    setenv("QVN_SOURCE_DIR", QVN_TEST_SOURCE_DIR, 0);
    setenv("QVN_SHARED_DIR", QVN_TEST_SHARED_DIR, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("UBSAN_OPTIONS", "print_stacktrace=1", 0);
    // Read before TMPDIR is replaced below, so the sandbox itself lies in the caller's temporary
    // directory.
    std::string base = EnvOr("TMPDIR", "/tmp");
    std::string templ = base + "/qvntest-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed: " + templ);
    sandbox = buf.data();
    std::filesystem::create_directories(sandbox + "/registry");
    std::filesystem::create_directories(sandbox + "/tmp");
    std::filesystem::create_directories(sandbox + "/work");
    setenv("QVN_REGISTRY", (sandbox + "/registry").c_str(), 1);
    setenv("TMPDIR", (sandbox + "/tmp").c_str(), 1);
    setenv("QVN_UNIT_DIR", (sandbox + "/units").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sandbox + "/config").c_str(), 1);
    if (!std::getenv("TZ")) setenv("TZ", "UTC", 1);
    tzset();
    if (chdir((sandbox + "/work").c_str()) != 0) throw std::runtime_error("chdir failed");
}

void RemoveSandbox() {
    if (sandbox.empty() || std::getenv("QVN_KEEP_TEST_DIR")) return;
    // Leaves the tree before deleting it, since the working directory lies inside.
    if (chdir("/") != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(sandbox, ec);
}

const std::string& SandboxDir() { return sandbox; }

std::string BinPath(const std::string& program) {
    return EnvOr("QVN_BIN_DIR", ".") + "/" + program;
}

std::string SourceDir() { return EnvOr("QVN_SOURCE_DIR", "."); }

std::string SharedDir() {
    std::string dir = EnvOr("QVN_SHARED_DIR", SourceDir() + "/../shared");
    std::error_code ec;
    // With an error_code a missing folder gives false instead of an exception.
    if (!std::filesystem::is_directory(dir, ec)) return {};
    return std::filesystem::weakly_canonical(dir, ec).string();
}

void SetTimeZone(const std::string& zone) {
    setenv("TZ", zone.c_str(), 1);
    tzset();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

RunResult Run(const std::vector<std::string>& argv, const std::string& input,
              const std::vector<std::string>& extraEnv) {
    int inPipe[2], outPipe[2], errPipe[2];
    // The copies dup2 makes lose O_CLOEXEC, so the program keeps only 0, 1 and 2. Otherwise it
    // would hold the write end of its own input and never see its end.
    if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // putenv keeps the pointer, not a copy; extraEnv outlives it here because execv follows at
        // once.
        for (const auto& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails; _exit skips the exit handlers and buffers copied from the
        // parent.
        _exit(127);
    }
    close(inPipe[0]);
    // While the parent held these write ends, its reads would never reach end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    size_t written = 0;
    if (input.empty()) {
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    // poll ignores entries whose descriptor is negative, so setting -1 retires a pipe.
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
    int open = 2;
    while (open > 0) {
        int nfds = inPipe[1] >= 0 ? 3 : 2;
        if (poll(fds, nfds, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: after the last byte it may come alone, and the read then returns
            // 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (inPipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) {
                close(inPipe[1]);
                inPipe[1] = -1;
                fds[2].fd = -1;
            }
        }
    }
    if (inPipe[1] >= 0) close(inPipe[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives 3; a child killed by signal 9 gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace testsupport
